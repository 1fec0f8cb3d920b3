/*
 * Implements the removed-elements report: a lowered client panel holding a three-column,
 * row-select string grid, plus a bottom bar with Save and Close buttons. Each show applies the
 * host's colours again and refills the grid from core->get_removed_elements(). The first show also
 * sizes, places and translates the window. Resizing keeps both buttons at the bar's right end and
 * gives the last column whatever width remains.
 */
#include "windows/frm_rm.h"

#include "host/host_functions.h"
#include "kq_core/helpers.h"
#include "kq_core/report.h"
#include "windows/window_parts.h"

namespace {

constexpr char16_t kCsvFilter[] = u"CSV Files|*.csv";

}  // namespace

Tfrm_rm::Tfrm_rm(ui::TComponent* owner, kq_core_t* core_object)
    : ui::TForm(owner), core(core_object) {
  build_components();
  first_show = true;
  host_api_t* api = core->api;
  // Row 0 is the grid's only fixed row, so these header texts survive every clear_grid and
  // fill_grid.
  rm_sg->SetCells(0, 0, kq::text(api, "rm_sg.col_0"));
  rm_sg->SetCells(1, 0, kq::text(api, "rm_sg.col_1"));
  rm_sg->SetCells(2, 0, kq::text(api, "rm_sg.col_2"));
}

Tfrm_rm::~Tfrm_rm() = default;

void Tfrm_rm::build_components() {
  SetName(u"frm_rm");
  SetCaption(u"rm_frm.caption");
  SetClientWidth(384);
  SetClientHeight(361);
  Constraints.MinWidth = 400;
  Constraints.MinHeight = 400;
  Color = ui::clBtnFace;
  Font.Name = u"Tahoma";
  Font.Height = -11;
  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnResize = [this](ui::TObject* s) { FormResize(s); };

  p_main = make_panel(this, this, u"p_main", ui::TAlign::alClient, 0, ui::TBevelCut::bvLowered);

  p_bot = make_panel(this, p_main, u"p_bot", ui::TAlign::alBottom, 27, ui::TBevelCut::bvNone);

  // right_offset is measured from the bar's right edge. Example: on a 400-wide bar, b_save spans
  // 196 to 296 and b_close starts at 298. FormResize corrects both once real widths exist.
  const auto button = [this](const char16_t* name, int right_offset) {
    auto* b = new ui::TButton(this);
    b->SetName(name);
    b->SetParent(p_bot);
    b->SetBounds(p_bot->Width() - right_offset, 1, 100, 25);
    return b;
  };
  b_save = button(u"b_save", 204);
  b_save->SetCaption(u"b_save.caption");
  b_save->TabOrder = 0;
  b_save->OnClick = [this](ui::TObject* s) { b_saveClick(s); };
  b_close = button(u"b_close", 102);
  b_close->SetCaption(u"b_close.caption");
  b_close->TabOrder = 1;
  b_close->OnClick = [this](ui::TObject* s) { b_closeClick(s); };

  rm_sg = new ui::TStringGrid(this);
  rm_sg->SetName(u"rm_sg");
  rm_sg->SetParent(p_main);
  rm_sg->SetAlign(ui::TAlign::alClient);
  rm_sg->SetColCount(3);
  // The grid starts with the header row alone; fill_grid adds one row per element.
  rm_sg->SetRowCount(1);
  rm_sg->SetFixedCols(0);
  rm_sg->SetFixedRows(1);
  rm_sg->SetDefaultColWidth(24);
  rm_sg->SetDefaultRowHeight(18);
  rm_sg->DrawingStyle = ui::TGridDrawingStyle::gdsGradient;
  rm_sg->Options = ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine |
                   ui::goDrawFocusSelected | ui::goRowSelect;
  rm_sg->ScrollBars = ui::TScrollStyle::ssVertical;
}

void Tfrm_rm::FormShow(ui::TObject*) {
  host_api_t* api = core->api;
  if (first_show) {
    SetWidth(500);
    SetHeight(400);
    RECT r{};
    host::get_view_rect(api, &r);
    // Centres the window horizontally over the host view and aligns it with the view's top.
    // Example: a view from 100 to 1100 and width 500 give left 350.
    SetLeft((r.left + r.right - Width()) / 2);
    SetTop(r.top);
    SetCaption(kq::text(api, "rm_frm.caption"));
    b_save->SetCaption(kq::text(api, "b_save.caption"));
    b_close->SetCaption(kq::text(api, "b_close.caption"));
    first_show = false;
  }
  apply_colors();
  fill_grid();
}

void Tfrm_rm::apply_colors() {
  host_api_t* api = core->api;
  const auto color = [api](int32_t i) {
    return static_cast<ui::TColor>(host::get_gui_color(api, i));
  };
  p_bot->Color = color(1);
  p_main->Color = color(0);
  rm_sg->Color = color(6);
  rm_sg->FixedColor = color(8);
  rm_sg->GradientStartColor = color(11);
  rm_sg->GradientEndColor = color(12);
  Invalidate();
}

void Tfrm_rm::clear_grid() {
  // With the header row alone there is nothing to clear. Otherwise the data cells are blanked and
  // the count drops back to 1, so a shorter list shows no leftover rows.
  if (rm_sg->RowCount() <= 1) return;
  for (int r = 1; r < rm_sg->RowCount(); ++r)
    for (int c = 0; c < 3; ++c) rm_sg->SetCells(c, r, u"");
  rm_sg->SetRowCount(1);
}

void Tfrm_rm::fill_grid() {
  clear_grid();
  const std::vector<element_t>& list = core->get_removed_elements();
  const int n = static_cast<int>(list.size());
  // An empty list leaves just the header row.
  if (n == 0) return;
  // One row per element plus the header. Example: 3 elements make RowCount 4, with data in rows 1
  // to 3.
  rm_sg->SetRowCount(n + 1);
  rm_sg->SetFixedRows(1);
  for (int i = 0; i < n; ++i) {
    rm_sg->SetCells(0, i + 1, list[static_cast<size_t>(i)].guid);
    rm_sg->SetCells(1, i + 1, list[static_cast<size_t>(i)].type);
    rm_sg->SetCells(2, i + 1, list[static_cast<size_t>(i)].name);
  }
  rm_sg->Invalidate();
}

void Tfrm_rm::set_column_widths() {
  rm_sg->SetColWidths(0, 150);
  rm_sg->SetColWidths(1, 120);
  // The name column takes the client width left after the first two (150 + 120 = 270). Example:
  // client width 480 leaves 210.
  rm_sg->SetColWidths(2, rm_sg->ClientWidth() - 270);
}

void Tfrm_rm::FormResize(ui::TObject*) {
  // The buttons keep to the bottom bar's right end.
  b_close->SetLeft(p_bot->Width() - 102);
  b_save->SetLeft(p_bot->Width() - 204);
  set_column_widths();
}

void Tfrm_rm::b_saveClick(ui::TObject*) {
  host_api_t* api = core->api;
  host::set_save_dialog_params(api, kCsvFilter, core->model_folder.c_str(), u"removed");
  host::set_save_dialog_default_extension(api, kCsvFilter);
  if (!host::save_dialog(api, false)) return;
  const platform::ustring path = host::get_save_dialog_name(api);
  if (path.empty()) return;
  // The file is written whole or not at all: a failure leaves no partial file behind.
  if (write_removed_report(path, core->get_removed_elements()) != 0) {
    kq::report(api, "trelvane.error", "trelvane.filecantsave", path, kq::kBoxError);
    return;
  }
  // The window closes only after a successful write.
  Close();
}

void Tfrm_rm::b_closeClick(ui::TObject*) {
  Close();
}
