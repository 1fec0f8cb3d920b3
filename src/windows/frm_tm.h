// Tfrm_tm: The templates window: one editor frame per template.
// A top-level form owned by the host's main window; created hidden at plug-in load and freed at
// unload. It holds a non-owning pointer to the core object.
#pragma once

#include "kq_core/kq_core.h"
#include "ui/form.h"
#include "windows/callbacks.h"

class Tfrm_tm : public ui::TForm {
 public:
  Tfrm_tm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close);
  ~Tfrm_tm() override;

  // Drops every template frame; the window rebuilds them from the core at its next show.
  void free_frames();

 protected:
  std::u16string ClassName() const override { return u"Tfrm_tm"; }

 private:
  kq_core_t* core_;
  close_callback_t on_close_;
};
