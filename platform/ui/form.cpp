/*
 * Forms and frames: showing, hiding and closing a form, its modal loop, focus moves by tab order,
 * shortcut lookup and size limits. Show creates the window, makes it visible, runs OnShow and
 * places the form once. Close and the modal loop both consult OnClose. ShowModal keeps running the
 * window system's modal loop until a result is set and OnClose does not answer caNone. The tab
 * order and the active control come from walks over the control tree; shortcuts come from a walk
 * over the components the form owns.
 */
#include "ui/form.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "rtl/ustring.h"
#include "ui/actions.h"
#include "winsys/input.h"

namespace ui {

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  TControl::SetVisible(false);
  TabStop = false;
}

TForm::~TForm() = default;

void TForm::Show() {
  if (Visible()) return;
  // Called for its effect: the form's window exists before it becomes visible and before OnShow
  // runs.
  Handle();
  SetVisible(true);
  if (OnShow) OnShow(this);
  // Placing comes after OnShow, so a handler may still change Position or the size; later shows
  // leave the form where it is.
  if (!placed_) {
    placed_ = true;
    apply_position();
  }
  // A form shown takes the keyboard: its first tab stop, unless OnShow focused a control of it.
  if (ActiveControl() == nullptr) SelectFirst();
}

std::vector<TWinControl*> TForm::TabOrderList() const {
  std::vector<TWinControl*> out;
  // Only visible windowed children are entered, and a hidden one takes its whole subtree with it.
  // A child that is not a tab stop is still entered, so its children can be. stable_sort keeps
  // equal TabOrder values in child order.
  std::function<void(const TWinControl*)> visit = [&](const TWinControl* parent) {
    std::vector<TWinControl*> children;
    for (TControl* c : parent->Controls())
      if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->Visible()) children.push_back(w);
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
    for (TWinControl* w : children) {
      if (w->TabStop && w->CanFocus()) out.push_back(w);
      visit(w);
    }
  };
  visit(this);
  return out;
}

void TForm::SelectNext(TWinControl* current, bool forward) {
  const std::vector<TWinControl*> stops = TabOrderList();
  if (stops.empty()) return;
  const auto it = std::find(stops.begin(), stops.end(), current);
  size_t next = 0;
  if (it == stops.end()) {
    next = forward ? 0 : stops.size() - 1;
  } else {
    const size_t at = static_cast<size_t>(it - stops.begin());
    // Adding size - 1 instead of subtracting 1 keeps the unsigned index from going below 0: with 3
    // stops, going back from index 0 gives (0 + 2) % 3 = 2.
    next = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  }
  stops[next]->SetFocus();
}

void TForm::SelectFirst() {
  SelectNext(nullptr, true);
}

void TForm::apply_position() {
  int w = Width(), h = Height();
  switch (Position) {
    case TPosition::poDesigned:
      return;
    case TPosition::poScreenCenter:
      // Example: a form 400 x 300 lands at (760, 390). An owner that is not a form falls back to
      // this screen centring.
      SetBounds((kScreenWidth - w) / 2, (kScreenHeight - h) / 2, w, h);
      return;
    case TPosition::poOwnerFormCenter: {
      auto* owner = dynamic_cast<TForm*>(Owner());
      if (owner == nullptr) {
        SetBounds((kScreenWidth - w) / 2, (kScreenHeight - h) / 2, w, h);
        return;
      }
      SetBounds(owner->Left() + (owner->Width() - w) / 2, owner->Top() + (owner->Height() - h) / 2,
                w, h);
      return;
    }
  }
}

void TForm::Hide() {
  if (!Visible()) return;
  SetVisible(false);
  if (OnHide) OnHide(this);
}

void TForm::Close() {
  // A modal form only records mrCancel here; ShowModal's loop sees the result and asks OnClose.
  if (modal_) {
    ModalResult = mrCancel;
    return;
  }
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action != TCloseAction::caNone) {
    // Freeing is left to the owner of the form: the plug-in's forms live until unload.
    Hide();
  }
}

TModalResult TForm::ShowModal() {
  // The control that had the focus gets it back when the modal form closes.
  const winsys::HWND had_focus = winsys::GetFocus();
  // Restores the focus on every way out of ShowModal, exceptions included, as long as that window
  // still exists.
  struct restore_t {
    winsys::HWND window;
    ~restore_t() {
      if (window != nullptr && winsys::IsWindow(window)) winsys::SetFocus(window);
    }
  } restore{had_focus};
  ModalResult = mrNone;
  modal_ = true;
  Show();
  for (;;) {
    const winsys::modal_end end =
        winsys::RunModal(Handle(), [this] { return ModalResult != mrNone || !Showing(); });
    // A loop that ends without a result counts as mrCancel; a result already set is kept even when
    // the loop did not end normally.
    if (ModalResult == mrNone || end != winsys::modal_end::done) {
      if (ModalResult == mrNone) ModalResult = mrCancel;
    }
    // Closing a modal form asks OnClose too; caNone keeps it open for more input.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    // A loop that did not end normally leaves whatever OnClose answers.
    if (action != TCloseAction::caNone || end != winsys::modal_end::done) break;
    ModalResult = mrNone;
  }
  modal_ = false;
  Hide();
  return ModalResult;
}

TWinControl* TForm::ActiveControl() const {
  void* focus = winsys::GetFocus();
  if (focus == nullptr) return nullptr;
  // Depth first over windowed controls; only those whose window already exists are asked whether
  // they hold the focus, and the first one found is returned.
  std::vector<const TWinControl*> stack{this};
  while (!stack.empty()) {
    const TWinControl* w = stack.back();
    stack.pop_back();
    for (TControl* c : w->Controls()) {
      auto* wc = dynamic_cast<TWinControl*>(c);
      if (wc == nullptr) continue;
      if (wc->HandleAllocated() && wc->Focused()) return wc;
      stack.push_back(wc);
    }
  }
  return nullptr;
}

bool TForm::IsShortCut(uint16_t key, TShiftState shift) {
  const TShortCut shortcut = ShortCut(key, shift);
  // Walks ownership (Components), not parentage, so action lists owned by frames the form owns are
  // searched too; the first list that takes the shortcut ends the search.
  std::vector<TComponent*> stack{this};
  while (!stack.empty()) {
    TComponent* c = stack.back();
    stack.pop_back();
    if (auto* list = dynamic_cast<TActionList*>(c); list != nullptr && list->IsShortCut(shortcut))
      return true;
    stack.insert(stack.end(), c->Components().begin(), c->Components().end());
  }
  return false;
}

// Each limit applies only when above 0; the maximum comes after the minimum, so it wins if the two
// cross. Example: MinWidth 300 turns a width of 200 into 300.
void TForm::SetBounds(int left, int top, int width, int height) {
  if (Constraints.MinWidth > 0) width = std::max(width, Constraints.MinWidth);
  if (Constraints.MaxWidth > 0) width = std::min(width, Constraints.MaxWidth);
  if (Constraints.MinHeight > 0) height = std::max(height, Constraints.MinHeight);
  if (Constraints.MaxHeight > 0) height = std::min(height, Constraints.MaxHeight);
  TWinControl::SetBounds(left, top, width, height);
}

void TForm::StateText(std::u16string& out) {
  using platform::int_to_text;
  if (modal_) out += u"modal: 1\n";
  out += u"modal result: " + int_to_text(ModalResult) + u"\n";
  TWinControl::StateText(out);
}

void TForm::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
}

winsys::LRESULT TForm::WndProc(winsys::UINT message, winsys::WPARAM wparam, winsys::LPARAM lparam) {
  if (message == winsys::WM_CLOSE) {
    Close();
    return 0;
  }
  if (message == winsys::WM_SIZE) {
    // The size from the window system goes through SetBounds, so Constraints apply; the position
    // is kept.
    SetBounds(Left(), Top(), winsys::point_x(lparam), winsys::point_y(lparam));
    return 0;
  }
  return TWinControl::WndProc(message, wparam, lparam);
}

TFrame::TFrame(TComponent* owner) : TWinControl(owner) {
  TabStop = false;
}

void TFrame::Paint(TCanvas& canvas) {
  canvas.Brush.Color = Color;
  canvas.FillRect(ClientRect());
}

}  // namespace ui
