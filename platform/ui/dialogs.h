// TColorDialog: the system's colour dialog. Execute takes its answer from the window system's
// queue of modal input (an OK answer carries the colour); without a queued answer it is cancelled.
#pragma once

#include "ui/component.h"
#include "ui/types.h"

namespace ui {

class TColorDialog : public TComponent {
 public:
  explicit TColorDialog(TComponent* owner) : TComponent(owner) {}
  TColor Color = clBlack;
  // The custom-colour part opened at once.
  bool FullOpen = false;
  // True on OK (Color is then the chosen colour); Color is kept on cancel.
  bool Execute();
};

}  // namespace ui
