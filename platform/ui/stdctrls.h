// Plain controls: TPanel (a coloured container with an optional bevel), TLabel (a line of text),
// TButton (a push button with a modal result) and TEdit (a one-line text field).
//
// Habits: setting an edit's Text from code fires OnChange when the text changes, as typing does;
// a button's click sets its form's ModalResult to its own before OnClick.
//
// Thread: the host's UI thread.
#pragma once

#include "ui/control.h"

namespace ui {

enum class TBevelCut { bvNone, bvLowered, bvRaised };
enum class TAlignment { taLeftJustify, taCenter, taRightJustify };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  TBevelCut BevelOuter = TBevelCut::bvRaised;
  bool ShowCaption = true;

 protected:
  std::u16string_view ClassName() const override { return u"TPanel"; }
  void Paint(TCanvas& canvas) override;
};

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Transparent = true;

 protected:
  std::u16string_view ClassName() const override { return u"TLabel"; }
  void Paint(TCanvas& canvas) override;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  int ModalResult = 0;

  void Click() override;
  void KeyDown(uint16_t& key, TShiftState shift) override;

 protected:
  std::u16string_view ClassName() const override { return u"TButton"; }
  void Paint(TCanvas& canvas) override;
  bool FocusOnClick() const override { return true; }
};

enum class TEditCharCase { ecNormal, ecUpperCase };

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);

  const std::u16string& Text() const override { return text_; }
  // Fires OnChange when the text changes.
  void SetText(std::u16string text) override;
  bool ReadOnly = false;
  TEditCharCase CharCase = TEditCharCase::ecNormal;
  bool BorderStyle = true;  // a single-line border
  TNotifyEvent OnChange;

  // Typed characters go to the end of the text; backspace removes the last one.
  void KeyPress(char16_t& key) override;
  void StateText(std::u16string& out) override;

 protected:
  std::u16string_view ClassName() const override { return u"TEdit"; }
  void Paint(TCanvas& canvas) override;
  bool FocusOnClick() const override { return true; }

 private:
  std::u16string text_;
};

// Draws a raised (or sunken) 3-D frame inside rect.
void draw_frame(TCanvas& canvas, const TRect& rect, bool sunken);

}  // namespace ui
