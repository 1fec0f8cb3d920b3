/*
 * Builds and runs the status-column picker. The constructor lays out a three-column grid (status
 * colour, visibility mark, sub-column title) above OK and Cancel, and draws the two mark images
 * into an image list. set_template must be called before a show. Each show then recolours the form
 * from the host's GUI colours and refills the grid from the template's shown statuses and the
 * bound bit vector. Between the show and OK, the grid's mark texts ("1" or "0") are the only
 * state: clicks flip them, the draw handler turns them into images, and OK copies them back into
 * the bits.
 */
#include "windows/frm_st.h"

#include "host/host_functions.h"
#include "kq_core/report.h"
#include "rtl/ustring.h"
#include "windows/sm_columns.h"
#include "windows/sm_rows.h"

using kq::text;
using platform::int_to_text;
using platform::text_to_int_or;

namespace {

// The marks: a black square frame with rounded corners, with a check mark inside (visible) or
// empty (hidden).
const std::vector<std::string> kFrame = {
    "................", "..############..", ".#............#.", ".#............#.",
    ".#............#.", ".#............#.", ".#............#.", ".#............#.",
    ".#............#.", ".#............#.", ".#............#.", ".#............#.",
    ".#............#.", ".#............#.", "..############..", "................",
};

// Copies the empty frame and sets each listed pair as x (column) then y (row), so rows[y][x];
// every pair lies inside the frame's border.
std::vector<std::string> checked_frame() {
  std::vector<std::string> rows = kFrame;
  const int ticks[][2] = {{4, 7}, {4, 8}, {5, 8}, {5, 9}, {6, 9},  {6, 10}, {7, 10}, {7, 9},
                          {8, 9}, {8, 8}, {9, 8}, {9, 7}, {10, 7}, {10, 6}, {11, 6}, {11, 5},
                          {5, 7}, {6, 8}, {7, 8}, {8, 7}, {9, 6},  {10, 5}, {11, 4}};
  for (auto [x, y] : ticks) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  return rows;
}

}  // namespace

Tfrm_st::Tfrm_st(ui::TComponent* owner, kq_core_t* core_object)
    : ui::TForm(owner), core(core_object) {
  SetName(u"frm_st");
  SetCaption(u"st_frm.caption");
  SetBounds(0, 0, 214, 400);
  Constraints = {230, 300, 400, 800};
  Position = ui::TPosition::poOwnerFormCenter;
  Color = ui::clBtnFace;
  CloseBox = true;

  p_main = new ui::TPanel(this);
  p_main->SetName(u"p_main");
  p_main->BevelOuter = ui::TBevelCut::bvLowered;
  p_main->ShowCaption = false;
  p_main->SetParent(this);
  p_main->SetAlign(ui::TAlign::alClient);

  p_bot = new ui::TPanel(this);
  p_bot->SetName(u"p_bot");
  p_bot->BevelOuter = ui::TBevelCut::bvNone;
  p_bot->ShowCaption = false;
  p_bot->SetParent(p_main);
  p_bot->SetHeight(27);
  p_bot->SetAlign(ui::TAlign::alBottom);

  b_ok = new ui::TButton(this);
  b_ok->SetName(u"b_ok");
  b_ok->SetCaption(u"b_ok.caption");
  b_ok->ModalResult = ui::mrOk;
  b_ok->TabOrder = 0;
  b_ok->SetParent(p_bot);
  b_ok->SetBounds(4, 1, 100, 25);
  b_ok->Anchors = ui::akTop | ui::akRight | ui::akBottom;
  b_ok->OnClick = [this](ui::TObject* sender) { b_okClick(sender); };

  b_can = new ui::TButton(this);
  b_can->SetName(u"b_can");
  b_can->SetCaption(u"b_can.caption");
  b_can->ModalResult = ui::mrCancel;
  b_can->TabOrder = 1;
  b_can->SetParent(p_bot);
  b_can->SetBounds(107, 1, 100, 25);
  b_can->Anchors = ui::akTop | ui::akRight | ui::akBottom;
  b_can->OnClick = [this](ui::TObject* sender) { b_canClick(sender); };

  st_sg = new ui::TStringGrid(this);
  st_sg->SetName(u"st_sg");
  st_sg->SetParent(p_main);
  st_sg->SetAlign(ui::TAlign::alClient);
  st_sg->SetColCount(3);
  st_sg->SetFixedCols(1);
  st_sg->SetFixedRows(1);
  st_sg->SetDefaultColWidth(24);
  st_sg->SetDefaultRowHeight(18);
  st_sg->DrawingStyle = ui::TGridDrawingStyle::gdsGradient;
  st_sg->ScrollBars = ui::TScrollStyle::ssVertical;
  st_sg->Options = ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine |
                   ui::goDrawFocusSelected | ui::goRowSelect;
  st_sg->OnDrawCell = [this](ui::TObject* sender, int col, int row, ui::TRect rect,
                             ui::TGridDrawState state) {
    st_sgDrawCell(sender, col, row, rect, state);
  };
  st_sg->OnMouseDown = [this](ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift,
                              int x, int y) { st_sgMouseDown(sender, button, shift, x, y); };

  st_il = new ui::TImageList(this);
  st_il->SetName(u"st_il");
  // Image 0 is the checked frame and image 1 the empty one; st_sgDrawCell picks between them by
  // this order.
  st_il->Add(ui::image_from_rows(checked_frame(), ui::clBlack));
  st_il->Add(ui::image_from_rows(kFrame, ui::clBlack));

  OnShow = [this](ui::TObject* sender) { FormShow(sender); };
  OnResize = [this](ui::TObject* sender) { FormResize(sender); };
  // Run once here so the title column already fills the grid's width before any resize.
  set_column_widths();
}

Tfrm_st::~Tfrm_st() {
  clear_grid();
}

// Only the pointer is stored: the vector must stay alive until the dialog closes, since b_okClick
// writes through it.
void Tfrm_st::set_template(int32_t id, std::vector<bool>* bits) {
  template_id = id;
  column_visible = bits;
}

void Tfrm_st::FormShow(ui::TObject*) {
  if (first_show) {
    // The class library centres the dialog on its owner after this handler, with this size.
    SetWidth(230);
    SetHeight(400);
    SetCaption(text(core->api, "st_frm.caption"));
    b_ok->SetCaption(text(core->api, "b_ok.caption"));
    b_can->SetCaption(text(core->api, "b_can.caption"));
    first_show = false;
  }
  // Colours and rows are rebuilt on every show, so a new template or bit vector is picked up the
  // next time.
  apply_colors();
  fill_grid();
}

void Tfrm_st::apply_colors() {
  auto color = [this](int32_t index) {
    return static_cast<ui::TColor>(host::get_gui_color(core->api, index));
  };
  p_bot->Color = color(1);
  p_main->Color = color(0);
  st_sg->Color = color(6);
  st_sg->FixedColor = color(8);
  st_sg->GradientStartColor = color(11);
  st_sg->GradientEndColor = color(12);
  Invalidate();
}

void Tfrm_st::clear_grid() {
  // A grid with only its header row has nothing to clear; otherwise every cell is emptied before
  // the row count drops back to the header.
  if (st_sg->RowCount() <= 1) return;
  for (int r = 1; r < st_sg->RowCount(); ++r)
    for (int c = 0; c < 3; ++c) st_sg->SetCells(c, r, u"");
  st_sg->SetRowCount(1);
}

void Tfrm_st::fill_grid() {
  clear_grid();
  const template_t* t = sm::template_by_id(*core, template_id);
  // An unknown template id, or a template with no shown statuses, leaves just the header row.
  const int n = t != nullptr ? sm::shown_statuses(*t) : 0;
  if (n == 0) return;
  // Each status gets four rows after the header. With n = 3 the grid has 13 rows, and status 2's
  // sub-column 3 lands on row 4*2+1+3 = 12, which is also the bit index read below.
  st_sg->SetRowCount(4 * n + 1);
  st_sg->SetFixedRows(1);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) {
      const int r = 4 * i + 1 + k;
      // A bit the vector does not hold reads as set: the column shows.
      const bool visible = column_visible == nullptr ||
                           static_cast<size_t>(r) >= column_visible->size() ||
                           (*column_visible)[static_cast<size_t>(r)];
      // The colour is stored as decimal text in column 0 and parsed back into a brush colour when
      // the cell is drawn.
      st_sg->SetCells(0, r, int_to_text(t->statuses[static_cast<size_t>(i)].color));
      st_sg->SetCells(1, r, visible ? u"1" : u"0");
      st_sg->SetCells(
          2, r,
          text(core->api,
               ("sts." + platform::to_utf8(sm::kSubColumns[static_cast<size_t>(k)])).c_str()));
    }
  }
  st_sg->Refresh();
}

void Tfrm_st::st_sgDrawCell(ui::TObject*, int col, int row, ui::TRect rect, ui::TGridDrawState) {
  ui::TCanvas& canvas = st_sg->Canvas();
  const ui::TColor kept = canvas.Brush.Color;
  // Data rows: only the mark and colour cells are painted here, and the brush colour is restored
  // before returning.
  if (row != 0) {
    if (col == 1) {
      canvas.Brush.Color = st_sg->Color;
      canvas.FillRect(rect);
      const int v = text_to_int_or(st_sg->Cells(1, row), 0);
      // The 16-pixel image is centred by offsetting 8 from the cell's midpoint. Any text other
      // than 1, including unparsable text (read as 0), shows the empty frame.
      st_il->Draw(canvas, (rect.left + rect.right) / 2 - 8, (rect.top + rect.bottom) / 2 - 8,
                  v == 1 ? 0 : 1, true);
    } else if (col == 0) {
      canvas.Brush.Color = text_to_int_or(st_sg->Cells(0, row), 0);
      ui::TRect grown = rect;
      grown.top -= 1;
      grown.bottom += 1;
      canvas.FillRect(grown);
    }
    canvas.Brush.Color = kept;
    return;
  }
  // Header row: a bold black caption, centred and moved two pixels down; column 0 gets no caption.
  canvas.Font.Color = ui::clBlack;
  canvas.Font.Style = ui::fsBold;
  canvas.Brush.Color = st_sg->FixedColor;
  const std::u16string caption = col == 1   ? text(core->api, "st_sg.col_1")
                                 : col == 2 ? text(core->api, "st_sg.col_2")
                                            : std::u16string();
  canvas.FillRect(rect);
  rect.top += 2;
  canvas.DrawText(rect, caption, ui::TTextAlign::center);
}

void Tfrm_st::st_sgMouseDown(ui::TObject*, ui::TMouseButton, ui::TShiftState, int x, int y) {
  int col = -1, row = -1;
  st_sg->MouseToCell(x, y, col, row);
  // Only the mark column of a data row; a click below the rows gives no row.
  if (col != 1 || row < 1 || row >= st_sg->RowCount()) return;
  // Any text other than 1 becomes 1, so an unreadable mark turns visible on the first click.
  st_sg->SetCells(1, row, text_to_int_or(st_sg->Cells(1, row), 0) == 1 ? u"0" : u"1");
}

void Tfrm_st::b_okClick(ui::TObject*) {
  // Nothing is written without a bound vector or without data rows.
  if (column_visible == nullptr || st_sg->RowCount() <= 1) return;
  const size_t rows = static_cast<size_t>(st_sg->RowCount());
  // Bits beyond the vector's end are added as set, matching how fill_grid reads missing bits. Bit
  // 0, the header row, is never written here.
  if (column_visible->size() < rows) column_visible->resize(rows, true);
  for (int r = 1; r < st_sg->RowCount(); ++r)
    (*column_visible)[static_cast<size_t>(r)] = text_to_int_or(st_sg->Cells(1, r), 0) != 0;
}

void Tfrm_st::b_canClick(ui::TObject*) {
  Close();
}

void Tfrm_st::FormResize(ui::TObject*) {
  set_column_widths();
}

void Tfrm_st::set_column_widths() {
  st_sg->SetColWidths(0, 20);
  st_sg->SetColWidths(1, 40);
  // The title column takes whatever the first two columns (20 and 40 pixels) leave, e.g. 150 at a
  // client width of 210.
  st_sg->SetColWidths(2, st_sg->ClientWidth() - 60);
}
