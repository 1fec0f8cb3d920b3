// Tfrm_gm: The groups window: one editor frame per group.
// A top-level form owned by the host's main window; created hidden at plug-in load and freed at
// unload. It holds a non-owning pointer to the core object.
#pragma once

#include "kq_core/kq_core.h"
#include "ui/form.h"
#include "windows/callbacks.h"

class Tfrm_gm : public ui::TForm {
 public:
  Tfrm_gm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close);
  ~Tfrm_gm() override;

 protected:
  std::u16string ClassName() const override { return u"Tfrm_gm"; }

 private:
  kq_core_t* core_;
  close_callback_t on_close_;
};
