// TDBGrid: the data-aware grid over a data source's dataset (db::TFDQuery). One grid row per
// record; its columns (TColumn) name fields. Hidden columns (Visible false) take no place.
//
// Layout (client coordinates): the indicator column (dgIndicator) takes kIndicatorWidth pixels
// including its grid line; the title row (dgTitles) comes first; every column and row is
// followed by a grid line of 1. The records shown start at the top record, kept so that the
// current record is in view.
//
// Drawing: only the records in view are drawn. For each, the dataset's display record is set to
// it, so that its fields (and anything reading them) give that record, with no move and no
// scroll event; then each visible column is drawn by default (the field's text at left + 2,
// top + 2; the current row's selected cell and the multi-selected rows highlighted) and
// OnDrawColumnCell is called with the state flags of the string grid (gdSelected highlighted,
// gdFocused the current cell).
//
// Input: a left button-down on a record row moves the dataset to that record and selects the
// column (OnColExit, OnColEnter) before OnMouseDown; the button-up fires OnCellClick. Ctrl with
// multi-selection (dgMultiSelect) toggles the row's mark; a plain click clears the marks. Up and
// Down move the record, Left, Right (and Tab with dgTabs) the column.
//
// Editing (dgEditing, the column and its field writable): the first typed key starts the
// in-place editor with that key as its text (the dataset goes into edit state); typed keys edit
// it and still reach OnKeyPress. Enter writes the text into the field (before OnKeyPress sees
// the Enter), Tab and a move to another cell or row do the same, Esc drops the editor's text (a
// second Esc cancels the record's edit), and losing the focus writes it, and so does the dataset
// before it posts or moves (its UpdateRecord). No record is ever deleted through the grid.
//
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "db/data_source.h"
#include "db/query.h"
#include "ui/grid.h"
#include "ui/stdctrls.h"

namespace ui {

inline constexpr int kIndicatorWidth = 12;  // 11 pixels and the grid line
inline constexpr int kDBGridRowHeight = 18;

using TDBGridOptions = uint32_t;
inline constexpr TDBGridOptions dgEditing = 1u << 0;
inline constexpr TDBGridOptions dgTitles = 1u << 1;
inline constexpr TDBGridOptions dgIndicator = 1u << 2;
inline constexpr TDBGridOptions dgColLines = 1u << 3;
inline constexpr TDBGridOptions dgRowLines = 1u << 4;
inline constexpr TDBGridOptions dgTabs = 1u << 5;
inline constexpr TDBGridOptions dgConfirmDelete = 1u << 6;
inline constexpr TDBGridOptions dgCancelOnExit = 1u << 7;
inline constexpr TDBGridOptions dgMultiSelect = 1u << 8;
inline constexpr TDBGridOptions dgTitleClick = 1u << 9;
inline constexpr TDBGridOptions dgTitleHotTrack = 1u << 10;
inline constexpr TDBGridOptions dgRowSelect = 1u << 11;

class TDBGrid;

struct TColumnTitle {
  std::u16string Caption;
  TAlignment Alignment = TAlignment::taLeftJustify;
};

enum class TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

class TColumn {
 public:
  explicit TColumn(TDBGrid& grid) : grid_(grid) {}
  std::u16string FieldName;
  TColumnTitle Title;
  int Width = 64;
  bool Visible = true;
  bool ReadOnly = false;
  TColumnButtonStyle ButtonStyle = TColumnButtonStyle::cbsAuto;
  // The column's field in the grid's dataset; null without one.
  db::TField* Field() const;
  int Index() const;

 private:
  TDBGrid& grid_;
};

class TDBGridColumns {
 public:
  explicit TDBGridColumns(TDBGrid& grid) : grid_(grid) {}
  int Count() const { return static_cast<int>(columns_.size()); }
  TColumn* Items(int index) const;
  TColumn* operator[](int index) const { return Items(index); }
  TColumn* Add();
  void Clear();

 private:
  friend class TColumn;
  TDBGrid& grid_;
  std::vector<std::unique_ptr<TColumn>> columns_;
};

// The multi-selection: bookmarks of marked records, kept in record order.
class TBookmarkList {
 public:
  explicit TBookmarkList(TDBGrid& grid) : grid_(grid) {}
  int Count() const { return static_cast<int>(marks_.size()); }
  const db::TBookmark& Items(int index) const { return marks_[index]; }
  bool CurrentRowSelected() const;
  void SetCurrentRowSelected(bool selected);
  // Marks the records named (record numbers of the grid's dataset) as SetCurrentRowSelected(true)
  // on each in turn would, in one pass and without moving to them.
  void SelectRecords(const std::vector<int>& recnos);
  void Clear();
  bool Contains(const db::TBookmark& bookmark) const;
  // Whether the record the fields read now (the one being drawn) is marked.
  bool ContainsShown() const;

 private:
  // Whether a mark names the same record as the bookmark, found through the index of marks'
  // integer keys while every mark has one.
  bool has_mark(const db::TBookmark& bookmark) const;
  void index_mark(const db::TBookmark& mark);
  void reindex();

  TDBGrid& grid_;
  std::vector<db::TBookmark> marks_;
  // The keys of the marks whose key is one integer, and how many marks have another key.
  std::unordered_multiset<int64_t> integer_keys_;
  size_t other_keys_ = 0;
};

using TDrawColumnCellEvent = std::function<void(TObject* sender, TRect rect, int data_col,
                                                TColumn* column, TGridDrawState state)>;
using TDBGridClickEvent = std::function<void(TColumn* column)>;

class TDBGrid : public TWinControl, private db::TDataLink {
 public:
  explicit TDBGrid(TComponent* owner);
  ~TDBGrid() override;

  db::TDataSource* DataSource() const { return source_; }
  void SetDataSource(db::TDataSource* source);
  db::TFDQuery* DataSet() const { return source_ != nullptr ? source_->DataSet() : nullptr; }

  TDBGridColumns& Columns() { return columns_; }
  TDBGridOptions Options = dgEditing | dgTitles | dgIndicator | dgColLines | dgRowLines | dgTabs;
  TFont TitleFont;
  TColor FixedColor = clBtnFace;
  TColor GradientStartColor = clWhite;
  TColor GradientEndColor = 0xDDDDDD;
  TGridDrawingStyle DrawingStyle = TGridDrawingStyle::gdsThemed;
  bool DefaultDrawing = true;
  int RowHeight = kDBGridRowHeight;
  int TitleHeight = kDBGridRowHeight;

  // The selected column (an index into Columns), clamped to the columns; setting it from code
  // fires OnColExit and OnColEnter when it changes.
  int SelectedIndex() const { return selected_; }
  void SetSelectedIndex(int index);
  db::TField* SelectedField() const;
  TBookmarkList& SelectedRows() { return selected_rows_; }

  bool EditorMode() const { return editing_; }
  void SetEditorMode(bool on);
  const std::u16string& EditorText() const { return editor_text_; }

  // The first record shown (1-based); rows in view.
  int TopRecNo() const { return top_recno_; }
  int VisibleRowCount() const;
  // The rectangle of a visible column's cell on a record in view; empty when not in view.
  TRect CellRect(int column, int recno) const;
  // The column and record under a point: column -1 for the indicator or none, recno 0 for the
  // title row or none.
  void MouseToCell(int x, int y, int& column, int& recno) const;
  // The width the columns need: indicator, visible columns and their lines.
  int ColumnsWidth() const;

  TDrawColumnCellEvent OnDrawColumnCell;
  TDBGridClickEvent OnCellClick;
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  std::function<void(TColumn* column)> OnTitleClick;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char16_t& key) override;
  void StateText(std::u16string& out) override;

  // How many cells the last paint drew.
  int CellsDrawn() const { return cells_drawn_; }

  // Shows the vertical scroll bar while the records do not all fit in whole rows (it takes
  // kScrollBarSize from the client area). Runs after the dataset or the size changed and before
  // each paint.
  void UpdateScrollBars();
  scroll_info ScrollInfo(bool vertical) const override;

 protected:
  std::u16string_view ClassName() const override { return u"TDBGrid"; }
  void Paint(TCanvas& canvas) override;
  void BoundsChanged() override;
  void DoExit() override;
  bool FocusOnClick() const override { return true; }
  bool WantTabs() const override { return (Options & dgTabs) != 0; }

 private:
  friend class TColumn;
  friend class TBookmarkList;
  friend class TDBGridColumns;
  // db::TDataLink
  void ActiveChanged() override;
  void DataSetChanged() override;
  void RecordChanged(db::TField* field) override;
  void EditingChanged() override;
  void UpdateData() override;

  int rows_fit() const;
  // The data rows that fit whole below the titles in a client area of this height.
  int whole_rows(int height) const;
  void keep_current_in_view();
  bool column_writable(int index) const;
  void end_edit(bool write);
  void move_to_record(int recno);
  // Shift with Up or Down in a multi-selecting grid: extends or shrinks the marks.
  void extend_selection(int direction);
  int next_visible(int from, int step) const;
  int column_left(int index) const;  // -1 when hidden
  void draw_cell(TCanvas& canvas, int index, int recno, const TRect& rect, bool current_row);

  db::TDataSource* source_ = nullptr;
  TDBGridColumns columns_{*this};
  TBookmarkList selected_rows_{*this};
  int selected_ = 0;
  int top_recno_ = 1;
  bool editing_ = false;
  std::u16string editor_text_;
  int down_column_ = -2;
  int down_recno_ = 0;
  int cells_drawn_ = 0;
  bool updating_bars_ = false;
  bool selecting_ = false;  // shifted moves are extending the marks from anchor_recno_
  int anchor_recno_ = 0;
};

}  // namespace ui
