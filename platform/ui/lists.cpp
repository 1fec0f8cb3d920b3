/*
 * Implements a combo box and a date picker as self-drawn controls that keep their state in fields
 * and copy their text to the native window once it has a handle. Setting ItemIndex, Text or Date
 * from code changes the state without events. The user's paths (keys, clicks, and the choose-item
 * and pick-date messages) go through ChooseItem or PickDate, which also fire the events. Every
 * state change ends in Invalidate, so Paint reads the fields afresh.
 */
#include "ui/lists.h"

#include <algorithm>
#include <cstdlib>

#include "rtl/ustring.h"
#include "ui/stdctrls.h"

namespace ui {

using platform::int_to_text;

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  Color = clWindow;
  SetBounds(0, 0, 145, 21);
}

void TComboBox::AddItem(std::u16string text) {
  items_.push_back(std::move(text));
  Invalidate();
}

void TComboBox::ClearItems() {
  items_.clear();
  item_index_ = -1;
  // Only a drop-down list's text must name an item; an editable box keeps its typed text.
  if (Style == TComboBoxStyle::csDropDownList) text_.clear();
  Invalidate();
}

void TComboBox::SetItemIndex(int index) {
  // Out-of-range indexes are dropped silently; -1 clears both the selection and the text.
  if (index < -1 || index >= static_cast<int>(items_.size())) return;
  item_index_ = index;
  text_ = index >= 0 ? items_[index] : std::u16string();
  if (HandleAllocated()) winsys::SetWindowTextW(Handle(), text_);
  Invalidate();
}

void TComboBox::SetText(std::u16string text) {
  text_ = std::move(text);
  item_index_ = -1;
  // When items repeat, the first equal item wins; no match leaves the index at -1.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == text_) {
      item_index_ = static_cast<int>(i);
      break;
    }
  if (HandleAllocated()) winsys::SetWindowTextW(Handle(), text_);
  Invalidate();
}

void TComboBox::SetDroppedDown(bool dropped) {
  if (dropped_ == dropped) return;
  dropped_ = dropped;
  Invalidate();
}

void TComboBox::Click() {
  SetDroppedDown(!dropped_);
  TWinControl::Click();
}

void TComboBox::DoExit() {
  SetDroppedDown(false);
  TWinControl::DoExit();
}

void TComboBox::KeyDown(uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // The base class may consume the key by zeroing it; then nothing here acts.
  if (key == 0) return;
  const int last = static_cast<int>(items_.size()) - 1;
  int to = item_index_;
  switch (key) {
    case winsys::VK_UP:
      to = std::max(item_index_ - 1, 0);
      break;
    case winsys::VK_DOWN:
      to = std::min(item_index_ + 1, last);
      break;
    case winsys::VK_HOME:
      to = 0;
      break;
    case winsys::VK_END:
      to = last;
      break;
    // Enter and Esc only close the list and leave the key set for further handling.
    case winsys::VK_RETURN:
    case winsys::VK_ESCAPE:
      SetDroppedDown(false);
      return;
    default:
      return;
  }
  // Navigation keys are consumed even when the index stays put, as with Down on the last item: to
  // equals item_index_, so no event fires. On an empty list last is -1, so nothing is chosen.
  key = 0;
  if (last >= 0 && to != item_index_) ChooseItem(to);
}

void TComboBox::KeyPress(char16_t& key) {
  TWinControl::KeyPress(key);
  if (key < 0x20 || items_.empty()) return;
  const auto fold = [](char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
  };
  const int n = static_cast<int>(items_.size());
  for (int k = 1; k <= n; ++k) {
    // Starts after the current item and wraps around to end on it. With n = 3 and index 1, k =
    // 1..3 visits 2, 0, 1; with index -1 it visits 0, 1, 2.
    const int i = (std::max(item_index_, -1) + k + n) % n;
    if (!items_[i].empty() && fold(items_[i][0]) == fold(key)) {
      if (i != item_index_) ChooseItem(i);
      break;
    }
  }
  // Any printable key is consumed, even when no item starts with it.
  key = 0;
}

bool TComboBox::ChooseItem(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  // Closes first, then selects, then fires OnSelect before OnChange; the events fire even when
  // that index was already selected.
  SetDroppedDown(false);
  SetItemIndex(index);
  if (OnSelect) OnSelect(this);
  if (OnChange) OnChange(this);
  return true;
}

void TComboBox::StateText(std::u16string& out) {
  out += u"text: " + text_ + u"\nitem index: " + int_to_text(item_index_) + u"\n";
  if (dropped_) out += u"dropped down: 1\n";
  for (size_t i = 0; i < items_.size(); ++i)
    out += u"item " + int_to_text(static_cast<int64_t>(i)) + u": " + items_[i] + u"\n";
  TWinControl::StateText(out);
}

winsys::LRESULT TComboBox::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                   winsys::LPARAM lparam) {
  if (message == winsys::WM_KQ_CHOOSE_ITEM) {
    // wparam carries an index. A nonzero lparam instead points to a text that is looked up; an
    // unmatched text gives -1, which ChooseItem rejects with a 0 result.
    int index = static_cast<int>(static_cast<intptr_t>(wparam));
    if (lparam != 0) {
      const auto& text = *reinterpret_cast<const std::u16string*>(lparam);
      index = -1;
      for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == text) {
          index = static_cast<int>(i);
          break;
        }
    }
    // Focus moves here before the choice, so the events see this control focused.
    if (!Focused()) SetFocus();
    return ChooseItem(index) ? 1 : 0;
  }
  return TWinControl::WndProc(message, wparam, lparam);
}

void TComboBox::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Enabled() ? Color : clBtnFace;
  canvas.FillRect(ClientRect());
  draw_frame(canvas, ClientRect(), true);
  const int h = canvas.TextHeight(text_);
  canvas.Font.Color = Enabled() ? Font.Color : clGray;
  // The text stops 18 pixels short of the right edge, just left of the 17-pixel button.
  canvas.DrawText({3, (Height() - h) / 2, Width() - 18, Height()}, text_, TTextAlign::left);
  // The drop-down button.
  const TRect button{Width() - 17, 1, Width() - 1, Height() - 1};
  canvas.Brush.Color = clBtnFace;
  canvas.FillRect(button);
  draw_frame(canvas, button, false);
  canvas.Pen.Color = Enabled() ? clBlack : clGray;
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  // Four rows of a downward triangle. LineTo leaves out its end point, so row i spans 7 - 2i
  // pixels: 7, 5, 3, 1.
  for (int i = 0; i < 4; ++i) {
    canvas.MoveTo(cx - 3 + i, cy - 1 + i);
    canvas.LineTo(cx + 4 - i, cy - 1 + i);
  }
}

TDateTimePicker::TDateTimePicker(TComponent* owner) : TWinControl(owner) {
  Color = clWindow;
  date_ = platform::today();
  SetBounds(0, 0, 186, 21);
}

void TDateTimePicker::SetDate(const platform::date_t& date) {
  if (!platform::valid_date(date)) return;
  date_ = date;
  // Kept apart from DateText, so Text reports the date as last set even if Format changes later.
  window_text_ = DateText();
  if (HandleAllocated()) winsys::SetWindowTextW(Handle(), window_text_);
  Invalidate();
}

bool TDateTimePicker::PickDate(const platform::date_t& date) {
  if (!platform::valid_date(date)) return false;
  SetDate(date);
  // OnChange fires even when the picked date equals the current one.
  if (OnChange) OnChange(this);
  return true;
}

void TDateTimePicker::StateText(std::u16string& out) {
  out += u"date: " + DateText() + u"\n";
  TWinControl::StateText(out);
}

winsys::LRESULT TDateTimePicker::WndProc(winsys::UINT message, winsys::WPARAM wparam,
                                         winsys::LPARAM lparam) {
  if (message == winsys::WM_KQ_PICK_DATE) {
    // wparam holds the date as a number; an unconvertible number returns 0 without taking focus.
    const auto date = platform::date_from_number(static_cast<int64_t>(wparam));
    if (!date) return 0;
    if (!Focused()) SetFocus();
    return PickDate(*date) ? 1 : 0;
  }
  return TWinControl::WndProc(message, wparam, lparam);
}

void TDateTimePicker::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
  draw_frame(canvas, ClientRect(), true);
  const std::u16string text = DateText();
  // The date lies left of the button, whole: a narrow picker draws it smaller rather than
  // letting the button cover its last digits.
  const TRect button{Width() - 17, 1, Width() - 1, Height() - 1};
  // The text area starts at x = 3 and ends one pixel before the button. A 186-wide picker has its
  // button at 169, leaving 165 pixels of room.
  const int room = button.left - 1 - 3;
  // Each step moves Font.Height one unit toward zero, whatever its sign. The loop stops at a
  // magnitude of 6 even if the text still does not fit.
  while (canvas.TextWidth(text) > room && std::abs(canvas.Font.Height) > 6)
    canvas.Font.Height += canvas.Font.Height < 0 ? 1 : -1;
  const int h = canvas.TextHeight(text);
  canvas.DrawText({3, (Height() - h) / 2, button.left - 1, Height()}, text, TTextAlign::left);
  canvas.Brush.Color = clBtnFace;
  canvas.FillRect(button);
  draw_frame(canvas, button, false);
}

}  // namespace ui
