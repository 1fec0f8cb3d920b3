/*
 * Implements a panel, label, button and edit as self-drawn controls that paint fills, text and a
 * bevel frame shared through draw_frame. The button sets its form's modal result before the base
 * click. The edit routes every text change, typed or set, through SetText, so OnChange fires once
 * per real change.
 */
#include "ui/stdctrls.h"

#include "rtl/text_case.h"
#include "ui/form.h"

namespace ui {

void draw_frame(TCanvas& canvas, const TRect& r, bool sunken) {
  if (r.Empty()) return;
  // The pen is saved and restored so callers keep their own pen.
  const TPen keep = canvas.Pen;
  // When sunken, the top and left edges are gray and the bottom and right edges white; a raised
  // frame swaps the two colours.
  canvas.Pen.Color = sunken ? clGray : clWhite;
  canvas.MoveTo(r.left, r.bottom - 1);
  canvas.LineTo(r.left, r.top);
  canvas.LineTo(r.right - 1, r.top);
  canvas.Pen.Color = sunken ? clWhite : clGray;
  canvas.LineTo(r.right - 1, r.bottom - 1);
  // LineTo leaves out its end point, so going to left - 1 makes the bottom edge reach r.left.
  canvas.LineTo(r.left - 1, r.bottom - 1);
  canvas.Pen = keep;
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
  TabStop = false;
}

void TPanel::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
  if (BevelOuter != TBevelCut::bvNone)
    draw_frame(canvas, ClientRect(), BevelOuter == TBevelCut::bvLowered);
  if (ShowCaption && !Caption().empty()) {
    const int h = canvas.TextHeight(Caption());
    canvas.DrawText({0, (Height() - h) / 2, Width(), Height()}, Caption(), TTextAlign::center);
  }
}

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {}

void TLabel::Paint(TCanvas& canvas) {
  if (!Transparent) {
    canvas.Brush.Color = Color;
    canvas.FillRect(ClientRect());
  }
  const TTextAlign align = Alignment == TAlignment::taCenter         ? TTextAlign::center
                           : Alignment == TAlignment::taRightJustify ? TTextAlign::right
                                                                     : TTextAlign::left;
  canvas.DrawText(ClientRect(), Caption(), align);
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {}

void TButton::Click() {
  // The form's ModalResult is set before the base class's click handling, so that handling already
  // sees it.
  if (TForm* form = ParentForm()) form->ModalResult = ModalResult;
  TWinControl::Click();
}

void TButton::KeyDown(uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // Enter and Space are consumed even on a disabled button, which then does nothing.
  if (key == winsys::VK_RETURN || key == winsys::VK_SPACE) {
    key = 0;
    if (Enabled()) Click();
  }
}

void TButton::Paint(TCanvas& canvas) {
  canvas.Brush.Color = clBtnFace;
  canvas.FillRect(ClientRect());
  draw_frame(canvas, ClientRect(), false);
  const int h = canvas.TextHeight(Caption());
  canvas.Font.Color = Enabled() ? Font.Color : clGray;
  canvas.DrawText({0, (Height() - h) / 2, Width(), Height()}, Caption(), TTextAlign::center);
}

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  Color = clWindow;
}

void TEdit::SetText(std::u16string text) {
  if (CharCase == TEditCharCase::ecUpperCase) text = platform::upper_case(text);
  // The comparison happens after upper-casing, so setting "abc" on an upper-case edit already
  // showing "ABC" fires nothing.
  if (text == text_) return;
  text_ = std::move(text);
  if (HandleAllocated()) winsys::SetWindowTextW(Handle(), text_);
  Invalidate();
  if (OnChange) OnChange(this);
}

void TEdit::KeyPress(char16_t& key) {
  TWinControl::KeyPress(key);
  if (key == 0 || ReadOnly) return;
  if (key == u'\b') {
    // Backspace drops the last UTF-16 unit and does nothing on empty text.
    if (!text_.empty()) SetText(text_.substr(0, text_.size() - 1));
    return;
  }
  // Other control characters are ignored; each printable key goes through SetText and fires
  // OnChange.
  if (key < 0x20) return;
  SetText(text_ + key);
}

void TEdit::StateText(std::u16string& out) {
  out += u"text: " + text_ + u"\n";
  if (ReadOnly) out += u"read only: 1\n";
  TWinControl::StateText(out);
}

void TEdit::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
  if (BorderStyle) draw_frame(canvas, ClientRect(), true);
  const int h = canvas.TextHeight(text_);
  canvas.DrawText({2, (Height() - h) / 2, Width() - 2, Height()}, text_, TTextAlign::left);
}

}  // namespace ui
