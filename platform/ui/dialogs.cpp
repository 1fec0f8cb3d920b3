/*
 * Runs the window system's colour dialog under the window of the nearest owning control that has
 * one, and keeps the answered colour only on OK.
 */
#include "ui/dialogs.h"

#include "ui/control.h"
#include "winsys/input.h"

namespace ui {

bool TColorDialog::Execute() {
  winsys::HWND owner = nullptr;
  for (TComponent* c = Owner(); c != nullptr && owner == nullptr; c = c->Owner())
    if (auto* control = dynamic_cast<TControl*>(c)) owner = control->Handle();
  const winsys::dialog_answer answer = winsys::RunDialog(owner, u"colour dialog");
  if (answer.result != winsys::IDOK) return false;
  // Only the low 24 bits of the answer become the colour.
  Color = static_cast<TColor>(answer.value & 0xFFFFFF);
  return true;
}

}  // namespace ui
