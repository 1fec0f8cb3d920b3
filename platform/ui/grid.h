// TCustomGrid: the geometry, selection, scrolling, keys, mouse and in-place editing shared by
// the string grid; TStringGrid adds the cells' texts.
//
// Geometry (client coordinates, no border): columns and rows are laid out from 0, 0; each cell
// is followed by a grid line of GridLineWidth (1). The fixed columns and rows stay in place; the
// others start at LeftCol and TopRow (the scroll offsets, in cells). A column of width -1 (a
// row of height -1) is hidden: it takes no space and no line and is never drawn. CellRect gives
// a cell's rectangle (empty when the cell is not in view); MouseToCell the cell under a point.
//
// Drawing (paint): the background, then every cell in view and no other, row by row: the
// default drawing (unless DefaultDrawing is off: fixed cells FixedColor, highlighted cells the
// highlight colour, others Color; the text at left + 2, top + 2), then OnDrawCell with the
// cell's state: gdFixed, gdSelected ("highlighted": inside the selection, or its row under row
// selection) and gdFocused ("current": the current cell) are separate flags.
//
// Habits: setting Col or Row from code moves the current cell through OnSelectCell, as a user's
// move does (the handler may refuse it); setting Selection from code fires nothing. A
// left button-down moves the current cell before OnMouseDown fires. A click on a fixed cell
// (with the fixed-row or fixed-column click option) fires OnFixedCellClick on the button-up.
// FixedRows and FixedCols are clamped below RowCount and ColCount (a smaller count lowers
// them); TopRow and LeftCol are clamped to the scrollable range.
//
// Editing (goEditing): the first typed key starts the in-place editor with that key as its text;
// Enter or F2 starts it with the cell's text. While it runs, typed keys edit its text and still
// reach OnKeyPress; every change is handed to SetEditText. Enter ends it, Esc ends it and
// restores the text it started from, and moving to another cell or losing the focus ends it.
//
// Thread: the host's UI thread.
#pragma once

#include <vector>

#include "ui/control.h"

namespace ui {

using TGridOptions = uint32_t;
inline constexpr TGridOptions goFixedVertLine = 1u << 0;
inline constexpr TGridOptions goFixedHorzLine = 1u << 1;
inline constexpr TGridOptions goVertLine = 1u << 2;
inline constexpr TGridOptions goHorzLine = 1u << 3;
inline constexpr TGridOptions goRangeSelect = 1u << 4;
inline constexpr TGridOptions goDrawFocusSelected = 1u << 5;
inline constexpr TGridOptions goRowSelect = 1u << 6;
inline constexpr TGridOptions goEditing = 1u << 7;
inline constexpr TGridOptions goTabs = 1u << 8;
inline constexpr TGridOptions goFixedColClick = 1u << 9;
inline constexpr TGridOptions goFixedRowClick = 1u << 10;
inline constexpr TGridOptions goFixedHotTrack = 1u << 11;
inline constexpr TGridOptions goAlwaysShowEditor = 1u << 12;

using TGridDrawState = uint32_t;
inline constexpr TGridDrawState gdSelected = 1u << 0;  // highlighted
inline constexpr TGridDrawState gdFocused = 1u << 1;   // the current cell
inline constexpr TGridDrawState gdFixed = 1u << 2;
inline constexpr TGridDrawState gdRowSelected = 1u << 3;
inline constexpr TGridDrawState gdHotTrack = 1u << 4;

enum class TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

struct TGridCoord {
  int X = -1;
  int Y = -1;
};

using TDrawCellEvent =
    std::function<void(TObject* sender, int col, int row, TRect rect, TGridDrawState state)>;
using TSelectCellEvent = std::function<void(TObject* sender, int col, int row, bool& can_select)>;
using TFixedCellClickEvent = std::function<void(TObject* sender, int col, int row)>;

// Grid metrics.
inline constexpr int kGridLineWidth = 1;

class TCustomGrid : public TWinControl {
 public:
  explicit TCustomGrid(TComponent* owner);

  int ColCount() const { return col_count_; }
  virtual void SetColCount(int count);
  int RowCount() const { return row_count_; }
  virtual void SetRowCount(int count);
  int FixedCols() const { return fixed_cols_; }
  void SetFixedCols(int count);
  int FixedRows() const { return fixed_rows_; }
  void SetFixedRows(int count);

  int DefaultColWidth() const { return default_col_width_; }
  void SetDefaultColWidth(int width);
  int DefaultRowHeight() const { return default_row_height_; }
  void SetDefaultRowHeight(int height);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  int GridLineWidth() const { return kGridLineWidth; }

  TGridOptions Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
  TGridDrawingStyle DrawingStyle = TGridDrawingStyle::gdsThemed;
  TScrollStyle ScrollBars = TScrollStyle::ssBoth;
  TColor FixedColor = clBtnFace;
  TColor GradientStartColor = clWhite;
  TColor GradientEndColor = 0xDDDDDD;
  bool DefaultDrawing = true;

  int Col() const { return col_; }
  int Row() const { return row_; }
  // Move the current cell as a user's move does (OnSelectCell first; the selection follows).
  void SetCol(int col) { FocusCell(col, row_, true); }
  void SetRow(int row) { FocusCell(col_, row, true); }
  const TGridRect& Selection() const { return selection_; }
  // Sets the selection and moves the current cell to its top-left corner, without events.
  void SetSelection(const TGridRect& selection);

  int TopRow() const { return top_row_; }
  void SetTopRow(int row);
  int LeftCol() const { return left_col_; }
  void SetLeftCol(int col);
  // How many scrollable rows (columns) fit in the client area below (beside) the fixed ones,
  // counting a partly visible one.
  int VisibleRowCount() const;
  int VisibleColCount() const;

  TRect CellRect(int col, int row) const;
  void MouseToCell(int x, int y, int& col, int& row) const;
  TGridCoord MouseCoord(int x, int y) const;

  bool EditorMode() const { return editing_; }
  void SetEditorMode(bool on);
  const std::u16string& EditorText() const { return editor_text_; }

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TFixedCellClickEvent OnFixedCellClick;
  TNotifyEvent OnTopLeftChanged;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char16_t& key) override;
  void StateText(std::u16string& out) override;

  // How many cells the last paint drew (each calls OnDrawCell once).
  int CellsDrawn() const { return cells_drawn_; }

  // Shows a scroll bar (as ScrollBars allows) while the rows or columns do not all fit; a bar
  // takes kScrollBarSize from the client area. Runs after every change of sizes and counts and
  // before each paint.
  void UpdateScrollBars();
  scroll_info ScrollInfo(bool vertical) const override;

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;
  std::u16string_view ClassName() const override { return u"TCustomGrid"; }
  void Paint(TCanvas& canvas) override;
  void DoExit() override;
  bool FocusOnClick() const override { return true; }
  bool WantTabs() const override { return (Options & goTabs) != 0; }
  void BoundsChanged() override;

  // The cell's default drawing, then OnDrawCell.
  virtual void DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state);
  // The cell's text for the default drawing and the editor.
  virtual std::u16string GetEditText(int /*col*/, int /*row*/) const { return {}; }
  virtual void SetEditText(int /*col*/, int /*row*/, const std::u16string& /*text*/) {}
  // Moves the current cell to (col, row): OnSelectCell may refuse; the editor ends first. With
  // `user`, the selection becomes the cell (or extends from the anchor with `extend`).
  bool FocusCell(int col, int row, bool user, bool extend = false);
  virtual bool SelectCell(int col, int row);
  // Called after the current cell moved.
  virtual void CellMoved() {}
  virtual void SizeChanged(int /*old_cols*/, int /*old_rows*/) {}
  // Keeps the current cell in view.
  void ScrollInView(int col, int row);
  void EndEdit(bool keep);

  int col_count_ = 5;
  int row_count_ = 5;

 private:
  int max_top_row() const;
  int max_left_col() const;
  int col_extent(int col) const;  // width + line, 0 when hidden
  int row_extent(int row) const;
  void moved_rows();

  int fixed_cols_ = 1;
  int fixed_rows_ = 1;
  int default_col_width_ = 64;
  int default_row_height_ = 24;
  std::vector<int> col_widths_;
  std::vector<int> row_heights_;
  int col_ = 1;
  int row_ = 1;
  TGridRect selection_{1, 1, 1, 1};
  TGridCoord anchor_{1, 1};
  int top_row_ = 1;
  int left_col_ = 1;
  bool editing_ = false;
  std::u16string editor_text_;
  std::u16string editor_start_;
  TGridCoord fixed_down_;
  int cells_drawn_ = 0;
  bool updating_bars_ = false;
};

class TStringGrid : public TCustomGrid {
 public:
  explicit TStringGrid(TComponent* owner);

  const std::u16string& Cells(int col, int row) const;
  void SetCells(int col, int row, std::u16string&& text);
  // A text copied into the cell, into the room its old text leaves when that is enough.
  void SetCells(int col, int row, const std::u16string& text);
  // SetRowCount(1) followed by SetRowCount(count), for a refill of every row: the emptied cells
  // keep the room of their old texts for the texts to come.
  void RefillRows(int count);
  void StateText(std::u16string& out) override;

 protected:
  std::u16string_view ClassName() const override { return u"TStringGrid"; }
  std::u16string GetEditText(int col, int row) const override { return Cells(col, row); }
  void SetEditText(int col, int row, const std::u16string& text) override;
  void SizeChanged(int old_cols, int old_rows) override;

 private:
  // Row after row, cells_cols_ cells each: the cells of a grid of many rows lie in one block,
  // and a new row count moves only the rows that come or go.
  std::vector<std::u16string> cells_;
  int cells_cols_ = 0;
  // During RefillRows the rows dropped keep their emptied cells for the rows added next.
  bool refilling_ = false;
};

}  // namespace ui
