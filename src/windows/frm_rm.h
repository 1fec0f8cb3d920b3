// Tfrm_rm: the removed-elements report: the elements of user groups that are no longer in the
// loaded model (the core's removed_elements), one row each with GUID, IFC entity type and name,
// and a button that saves them as a CSV file. The list is read at every show; the window never
// changes it.
//
// A top-level form owned by the host's main window; created hidden at plug-in load and freed at
// unload. It holds a non-owning pointer to the core object.
// Thread: the host's UI thread.
#pragma once

#include "kq_core/kq_core.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/stdctrls.h"
#include "windows/callbacks.h"

class Tfrm_rm : public ui::TForm {
 public:
  Tfrm_rm(ui::TComponent* owner, kq_core_t* core);
  ~Tfrm_rm() override;

  void clear_grid();
  void apply_colors();
  void fill_grid();
  void set_column_widths();

  // Event handlers.
  void FormShow(ui::TObject* sender);
  void FormResize(ui::TObject* sender);
  // Saves the list through the host's save dialog and closes the window; a file that cannot be
  // written is reported, and the window stays open.
  void b_saveClick(ui::TObject* sender);
  void b_closeClick(ui::TObject* sender);

  // Components.
  ui::TPanel* p_main;
  ui::TPanel* p_bot;
  ui::TButton* b_save;
  ui::TButton* b_close;
  ui::TStringGrid* rm_sg;

 protected:
  std::u16string_view ClassName() const override { return u"Tfrm_rm"; }

 private:
  void build_components();

  kq_core_t* core;
  bool first_show = true;
};
