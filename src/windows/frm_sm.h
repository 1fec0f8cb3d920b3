// Tfrm_sm: The status manager: the status rows of one group in one template.
// A top-level form owned by the host's main window; created hidden at plug-in load and freed at
// unload. It holds a non-owning pointer to the core object.
#pragma once

#include "kq_core/kq_core.h"
#include "ui/form.h"
#include "windows/callbacks.h"

class Tfrm_sm : public ui::TForm {
 public:
  Tfrm_sm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close, group_changed_callback_t on_group_changed);
  ~Tfrm_sm() override;

  // Forgets the current group and template and empties the undo history; the window rebuilds
  // itself from the core at its next show.
  void reset();
  // Marks the rows of the elements the host has selected, while the window is shown in find
  // mode.
  void sync_model_selection();

 protected:
  std::u16string ClassName() const override { return u"Tfrm_sm"; }

 private:
  kq_core_t* core_;
  close_callback_t on_close_;
  group_changed_callback_t on_group_changed_;
};
