/*
 * Draws and drives the buttons that paint on their parent: speed buttons, toolbar buttons and the
 * toolbar that places them. Each button paints through draw_button_face, which shows an image from
 * an image list when the index is valid and otherwise the caption. A speed button's Down state is
 * kept exclusive among siblings of the same group by SetDown; a button linked to an action instead
 * copies the action's Checked into its down state when ActionChanged reports acChecked. The
 * toolbar re-places its tool buttons whenever its own size changes.
 */
#include "ui/buttons.h"

#include "ui/actions.h"
#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/stdctrls.h"

namespace ui {

void draw_button_face(TCanvas& canvas, const TRect& rect, TImageList* images, int image_index,
                      const std::u16string& caption, bool down, bool enabled, bool flat) {
  // Down draws a filled, sunken face; a raised frame is drawn only when up and not flat, so a flat
  // up button has no frame.
  if (down) {
    canvas.Brush.Color = 0xE0E0E0;
    canvas.FillRect(rect);
    draw_frame(canvas, rect, true);
  } else if (!flat) {
    draw_frame(canvas, rect, false);
  }
  // The content moves one pixel right and down while pressed.
  const int shift = down ? 1 : 0;
  if (images != nullptr && image_index >= 0 && image_index < images->Count()) {
    // Centring: a 23-wide rect and 16-wide images put the image 3 pixels in from the left edge.
    images->Draw(canvas, rect.left + (rect.Width() - images->Width) / 2 + shift,
                 rect.top + (rect.Height() - images->Height) / 2 + shift, image_index, enabled);
    return;
  }
  // The grey for a disabled caption is set on the canvas font itself and stays for later text on
  // this canvas.
  canvas.Font.Color = enabled ? canvas.Font.Color : clGray;
  const int h = canvas.TextHeight(caption);
  canvas.DrawText(
      {rect.left + shift, rect.top + (rect.Height() - h) / 2 + shift, rect.right, rect.bottom},
      caption, TTextAlign::center);
}

namespace {

// No action, or an action in no list, gives no images.
TImageList* action_images(TAction* action) {
  return action != nullptr && action->ActionList() != nullptr ? action->ActionList()->Images
                                                              : nullptr;
}

}  // namespace

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetDown(bool down) {
  if (down_ == down) return;
  down_ = down;
  // Only going down affects the group; the other buttons are set up directly, so no further
  // SetDown runs for them.
  if (down && GroupIndex > 0 && Parent() != nullptr) {
    for (TControl* c : Parent()->Controls()) {
      auto* other = dynamic_cast<TSpeedButton*>(c);
      if (other != nullptr && other != this && other->GroupIndex == GroupIndex) {
        other->down_ = false;
        other->Invalidate();
      }
    }
  }
  Invalidate();
}

void TSpeedButton::Click() {
  // A linked button leaves Down to the action; an unlinked grouped one toggles when AllowAllUp
  // allows all up, otherwise only goes down.
  if (Action() == nullptr && GroupIndex > 0) SetDown(AllowAllUp ? !down_ : true);
  // The form's ModalResult is set before the base Click runs the OnClick handler or the action.
  if (ModalResult != 0)
    if (TForm* form = ParentForm()) form->ModalResult = ModalResult;
  TGraphicControl::Click();
}

void TSpeedButton::ActionChanged(action_change what) {
  TGraphicControl::ActionChanged(what);
  if (Action() != nullptr && (what & acChecked)) {
    // Down follows Checked directly, without the group handling of SetDown.
    down_ = Action()->Checked();
    Invalidate();
  }
}

void TSpeedButton::StateText(std::u16string& out) {
  // A state line is written only for a grouped or a down button.
  if (GroupIndex > 0 || down_) out += down_ ? u"down: 1\n" : u"down: 0\n";
  TGraphicControl::StateText(out);
}

void TSpeedButton::Paint(TCanvas& canvas) {
  // The button's own Images win over the action list's; the image index comes only from the
  // action, so an unlinked button shows its caption.
  TImageList* images = Images != nullptr ? Images : action_images(Action());
  const int index = Action() != nullptr ? Action()->ImageIndex : -1;
  draw_button_face(canvas, ClientRect(), images, index, Caption(), down_, Enabled(), Flat);
}

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
}

void TToolButton::SetDown(bool down) {
  if (down_ == down) return;
  down_ = down;
  Invalidate();
}

void TToolButton::ActionChanged(action_change what) {
  TGraphicControl::ActionChanged(what);
  // The image index is copied on every change reported while linked, whatever the bits in `what`.
  if (Action() != nullptr) {
    ImageIndex = Action()->ImageIndex;
    if (what & acChecked) down_ = Action()->Checked();
  }
}

void TToolButton::StateText(std::u16string& out) {
  if (down_) out += u"down: 1\n";
  TGraphicControl::StateText(out);
}

void TToolButton::Paint(TCanvas& canvas) {
  // A separator draws only a grey vertical line down its middle, 2 pixels short of each end.
  if (Style == TToolButtonStyle::tbsSeparator) {
    canvas.Pen.Color = clGray;
    canvas.MoveTo(Width() / 2, 2);
    canvas.LineTo(Width() / 2, Height() - 2);
    return;
  }
  auto* bar = dynamic_cast<TToolBar*>(Parent());
  // Images come only from a parent toolbar; a button under any other parent shows its caption.
  TImageList* images = bar != nullptr ? bar->Images : nullptr;
  draw_button_face(canvas, ClientRect(), images, ImageIndex, Caption(), down_, Enabled(), true);
}

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) {
  TabStop = false;
  SetBounds(0, 0, 150, 22);
}

void TToolBar::ArrangeButtons() {
  int x = 0;
  for (TControl* c : Controls()) {
    auto* b = dynamic_cast<TToolButton*>(c);
    // Controls that are not tool buttons, and hidden buttons, take no room.
    if (b == nullptr || !b->Visible()) continue;
    // Separators keep their own width; with ButtonWidth 23 and an 8-wide separator after the first
    // button, the buttons land at x 0, 23 and 31.
    const int w = b->Style == TToolButtonStyle::tbsSeparator ? b->Width() : ButtonWidth;
    b->SetBounds(x, 0, w, ButtonHeight);
    x += w;
  }
}

void TToolBar::BoundsChanged() {
  TWinControl::BoundsChanged();
  // The base handling runs first, then the buttons are placed again for the new size.
  ArrangeButtons();
}

void TToolBar::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
}

}  // namespace ui
