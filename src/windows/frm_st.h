// Tfrm_st: the status-column picker, a small modal dialog listing the four sub-columns of every
// status of a template, one row each, with the status colour, a visible/hidden mark that a click
// toggles and the sub-column title. OK writes the marks into the group's column-visibility bits;
// Cancel and the close box leave them.
//
// The status manager creates it once as its owner and frees it. It holds a non-owning pointer to
// the core and, between set_template and the end of ShowModal, to one group's bit vector owned
// by the status manager. Thread: the host's UI thread.
#pragma once

#include <vector>

#include "kq_core/kq_core.h"
#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/grid.h"
#include "ui/stdctrls.h"

class Tfrm_st : public ui::TForm {
 public:
  Tfrm_st(ui::TComponent* owner, kq_core_t* core);
  ~Tfrm_st() override;

  // Binds the next show to the template with this id and to a group's visibility bits (bit r
  // for column r of the status manager's grids). Nothing else happens until the show.
  void set_template(int32_t template_id, std::vector<bool>* column_visible);

  // Components.
  ui::TPanel* p_main;
  ui::TPanel* p_bot;
  ui::TButton* b_ok;
  ui::TButton* b_can;
  ui::TStringGrid* st_sg;
  ui::TImageList* st_il;

  // Event handlers.
  void FormShow(ui::TObject* sender);
  void FormResize(ui::TObject* sender);
  void st_sgDrawCell(ui::TObject* sender, int col, int row, ui::TRect rect,
                     ui::TGridDrawState state);
  void st_sgMouseDown(ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift, int x,
                      int y);
  void b_okClick(ui::TObject* sender);
  void b_canClick(ui::TObject* sender);

  void clear_grid();
  void apply_colors();
  void fill_grid();
  void set_column_widths();

 protected:
  std::u16string_view ClassName() const override { return u"Tfrm_st"; }

 private:
  kq_core_t* core;
  std::vector<bool>* column_visible = nullptr;
  int32_t template_id = 0;
  bool first_show = true;
};
