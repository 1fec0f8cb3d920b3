// Tfrm_rm: The removed-elements report: the elements of user groups that left the model.
// A top-level form owned by the host's main window; created hidden at plug-in load and freed at
// unload. It holds a non-owning pointer to the core object.
#pragma once

#include "kq_core/kq_core.h"
#include "ui/form.h"
#include "windows/callbacks.h"

class Tfrm_rm : public ui::TForm {
 public:
  Tfrm_rm(ui::TComponent* owner, kq_core_t* core);
  ~Tfrm_rm() override;

 protected:
  std::u16string ClassName() const override { return u"Tfrm_rm"; }

 private:
  kq_core_t* core_;
};
