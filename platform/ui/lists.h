// TComboBox (a drop-down list of texts) and TDateTimePicker (a date field with a calendar).
//
// Habits: ItemIndex and Date set from code fire no OnChange; the user's choice (the window
// system's choose-item or pick-date input) does, even for the item or date already shown.
// Setting a combo box's Text shows that text and selects the item equal to it, or none.
//
// Thread: the host's UI thread.
#pragma once

#include <vector>

#include "rtl/dates.h"
#include "ui/control.h"

namespace ui {

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);

  TComboBoxStyle Style = TComboBoxStyle::csDropDown;
  bool AutoDropDown = false;
  bool AutoCloseUp = false;

  const std::vector<std::u16string>& Items() const { return items_; }
  void AddItem(std::u16string text);
  // Empties the list; the item index becomes -1 (a drop-down list also shows no text).
  void ClearItems();
  int ItemIndex() const { return item_index_; }
  // -1 or an index of an item; anything else is ignored. Fires nothing.
  void SetItemIndex(int index);
  const std::u16string& Text() const override { return text_; }
  void SetText(std::u16string text) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;

  // The user's choice of an item: selects it and fires OnSelect and OnChange.
  bool ChooseItem(int index);
  void StateText(std::u16string& out) override;

  // The list dropped below the box: a click on the box drops it or closes it; choosing an item,
  // Enter, Esc and the focus leaving close it.
  bool DroppedDown() const { return dropped_; }
  void SetDroppedDown(bool dropped);
  // Keys as the class library's list box: Up, Down, Home and End choose the item above, below,
  // first and last; a typed letter the next item starting with it (after the current one,
  // wrapping around). Each choice fires OnSelect and OnChange.
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char16_t& key) override;
  void Click() override;

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;
  std::u16string_view ClassName() const override { return u"TComboBox"; }
  void Paint(TCanvas& canvas) override;
  bool FocusOnClick() const override { return true; }
  void DoExit() override;

 private:
  std::vector<std::u16string> items_;
  int item_index_ = -1;
  std::u16string text_;
  bool dropped_ = false;
};

struct TCalColors {
  TColor BackColor = clWindow;
  TColor MonthBackColor = clWindow;
  TColor TitleBackColor = clHighlight;
};

class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* owner);

  const platform::date_t& Date() const { return date_; }
  // Sets the date from code: no OnChange.
  void SetDate(const platform::date_t& date);
  // The display pattern ("yyyy.MM.dd").
  std::u16string Format = u"yyyy.MM.dd";
  TCalColors CalColors;
  // The shown text: the date in Format.
  std::u16string DateText() const { return platform::format_date(date_, Format); }

  TNotifyEvent OnChange;

  // The user picked a date: it is taken and OnChange fires. False for an impossible date.
  bool PickDate(const platform::date_t& date);
  void StateText(std::u16string& out) override;
  // The window's text: the date as last set, empty before the first SetDate. A window made
  // after the date was set shows it too.
  const std::u16string& Text() const override { return window_text_; }

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;
  std::u16string_view ClassName() const override { return u"TDateTimePicker"; }
  void Paint(TCanvas& canvas) override;
  bool FocusOnClick() const override { return true; }

 private:
  platform::date_t date_;
  std::u16string window_text_;
};

}  // namespace ui
