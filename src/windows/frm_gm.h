// Tfrm_gm: The groups window: one editor frame per group.
// A top-level form owned by the host's main window; created hidden at plug-in load and freed at
// unload. It holds a non-owning pointer to the core object.
#pragma once

#include "kq_core/kq_core.h"
#include "ui/form.h"
#include "windows/callbacks.h"
#include "winsys/winsys.h"

// Requests to the groups window: refill one group frame (wParam: the group's position, 0 for
// the ungrouped elements) or every frame.
inline constexpr winsys::UINT WM_GM_REFRESH_GROUP = winsys::WM_USER + 100;
inline constexpr winsys::UINT WM_GM_REFRESH_ALL = winsys::WM_USER + 101;

class Tfrm_gm : public ui::TForm {
 public:
  Tfrm_gm(ui::TComponent* owner, kq_core_t* core, close_callback_t on_close);
  ~Tfrm_gm() override;

  // Drops every group frame; the window rebuilds them from the core at its next show.
  void free_frames();
  // How many refill requests the window has received.
  int refresh_requests() const { return refresh_requests_; }

 protected:
  std::u16string ClassName() const override { return u"Tfrm_gm"; }
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;

 private:
  kq_core_t* core_;
  close_callback_t on_close_;
  int refresh_requests_ = 0;
};
