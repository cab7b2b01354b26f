#pragma once
// The data grid over a data source: one line per row of the table's current view (its
// active tag and filter), one column per declared field.
//
//   DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
//   DBGridEh1->SetDataSource(DataSource1);
//   DBGridEh1->AddColumn("TN", "ТН");
//   DBGridEh1->AddColumn("DATE", "Дата|Платежного поручения");   // two-level title
//   DBGridEh1->SetReadOnly(true);
//   DBGridEh1->SetRowSelect(true);
//   DBGridEh1->OnGetCellParams = [this](const vcl::GridRow& row, const vcl::GridColumn&,
//                                        vcl::CellParams& p) {
//     if (row.AsBoolean("PRIZ")) p.bold = true;
//   };
//
// Rows are numbered 0..RowCount()-1 in view order. The grid follows the table's current
// row and a user's choice of a row moves the table (GotoViewPosition), both ways.
//
// Keys handled by the grid itself, after the program's OnKeyDown: Up, Down, Page Up/Down,
// Ctrl+Home, Ctrl+End move the table; Enter posts a row being edited and, unless the grid
// is read-only, goes to the next row (so it never reaches the form's default button; a
// read-only grid leaves Enter to it); Esc cancels a row being edited;
// Insert adds a row (OnAddRow, the window's "Добавить"; else a plain append when
// AllowInsert is on), and so does Down on the last row when AppendOnDown is on; Ctrl+Delete
// deletes the current row after the question "Удалить запись?" when AllowDelete is on.
// Characters typed on a grid that is not edited there look the row up by the search field
// (SetSearchField). Everything else (numeric-keypad plus and minus, F10 ...) is for the
// program's OnKeyDown / OnKeyPress.
//
// A row added by a user's command (a button "Добавить", a menu item, Insert) while the
// grid's window is the active one gets the cursor: the grid takes the focus on the new
// row's first cell, so that what is typed next, and F3, go there.
//
// What a cell takes is checked when it is left (UserEditCell): a number within the
// column's range, a value of its pick list, or what its own check accepts; a refused value
// is not written, and a box names the column and what it takes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/data.h"

namespace vcl {

struct GridColumn {
  std::string fieldName;
  // The title; "|" separates the upper band from the column's own title ("A|B").
  std::string title;
  int width = 0;  // pixels; 0 = from the field's width
  bool visible = true;
  bool readOnly = false;
  std::vector<std::string> pickList;  // values offered when editing in place
  std::string displayFormat;          // number picture (see FormatFloat); "" = as stored
  Alignment alignment = Alignment::Left;
  // What a cell takes (an empty text always passes: a value not given yet). Numbers from
  // minValue to maxValue when both are set; with a pick list only its values (unless
  // limitToList is off); `check` says what else the column takes, for what it cannot state
  // itself (a code of a list): it returns nothing for a value it accepts, else the words
  // naming what is allowed ("коды справочника «Коды доходов» (выбор по F3)").
  std::optional<double> minValue, maxValue;
  bool limitToList = true;
  std::function<std::optional<std::string>(const std::string& text)> check;

  // The title's levels: "A|B" gives {"A", "B"}; a plain title one level.
  std::vector<std::string> TitleLevels() const;
};

// How one cell is drawn; the painting hook changes it.
struct CellParams {
  bool bold = false;
  Color background = clDefault;
  Color fontColor = clDefault;
};

// Read access to one row of the view while painting, without moving the table.
class GridRow {
 public:
  GridRow(const dbf::Table& table, std::int64_t position) : table_(table), pos_(position) {}
  std::int64_t Position() const { return pos_; }
  // Field by name (case-insensitive); an unknown field reads as empty.
  dbf::Value Value(std::string_view field) const;
  std::string Text(std::string_view field) const;
  bool AsBoolean(std::string_view field) const;
  double AsFloat(std::string_view field) const;

 private:
  const dbf::Table& table_;
  std::int64_t pos_;
};

class DBGrid : public Control, public DataLink {
 public:
  DBGrid(Container* parent, std::string name);
  const char* ClassName() const override { return "TDBGridEh"; }
  bool TakesFocus() const override { return true; }

  // --- columns -----------------------------------------------------------------------------------
  // Adds a column at the end and returns it (valid until the next AddColumn/ClearColumns;
  // call ColumnsChanged after changing columns in place). Without declared columns the grid
  // shows every field of the table under its name.
  GridColumn& AddColumn(std::string fieldName, std::string title = "", int width = 0);
  void ClearColumns();
  std::vector<GridColumn>& Columns() { return columns_; }
  const std::vector<GridColumn>& Columns() const { return columns_; }
  // Declared column of a field (case-insensitive), null when none.
  GridColumn* ColumnByField(std::string_view fieldName);
  void ColumnsChanged() { Changed(Change::Items); }
  // The columns on screen: the visible declared ones (or one per field), in order.
  std::vector<GridColumn> ShownColumns() const;

  // --- options --------------------------------------------------------------------------------------
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool r);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool r);
  int FrozenCols() const { return frozen_; }
  void SetFrozenCols(int n);
  bool AllowInsert() const { return allowInsert_; }
  void SetAllowInsert(bool on) { allowInsert_ = on; }
  bool AllowDelete() const { return allowDelete_; }
  void SetAllowDelete(bool on) { allowDelete_ = on; }
  // Down on the last row adds a row as Insert does (the usual way of a grid edited in
  // place; on by default); off for a grid whose rows come only from its buttons.
  bool AppendOnDown() const { return appendOnDown_; }
  void SetAppendOnDown(bool on) { appendOnDown_ = on; }
  // The field that typed characters look up when the grid is not edited in place: each
  // character extends the text sought (a pause of more than a second and a half, or any
  // other key, starts a new one; Backspace takes one back) and the grid goes to the row
  // whose field equals it, else to the first row, in view order, whose field begins with it
  // (blanks around and letter case aside; TypedItem in controls.h). A character that no row
  // continues is dropped. "" (the default): typing looks nothing up.
  void SetSearchField(std::string field) { searchField_ = std::move(field), sought_.Clear(); }
  const std::string& SearchField() const { return searchField_; }
  const std::string& SoughtText() const { return sought_.Text(); }

  // --- events -----------------------------------------------------------------------------------------
  // Painting hook, called for every drawn cell (and by CellStyle). It must not move the
  // table; read the painted row through `row`.
  std::function<void(const GridRow& row, const GridColumn& column, CellParams& params)>
      OnGetCellParams;
  // A click on a column title (the declared column).
  std::function<void(GridColumn& column)> OnTitleClick;
  // The window's "Добавить" for this grid (appends a row of the current account ...), run by
  // Insert and by Down on the last row.
  std::function<void()> OnAddRow;

  // --- reading ---------------------------------------------------------------------------------------
  std::int64_t RowCount() const;
  // View position of the table's current row; -1 when none.
  std::int64_t Row() const;
  // Shown column index of the focused cell (in-place editing starts there).
  int SelectedIndex() const { return selected_; }
  void SetSelectedIndex(int i);
  // Text of a cell as drawn (number pictures applied); "" outside the view.
  std::string CellText(std::int64_t row, int shownColumn) const;
  // What the painting hook makes of a cell.
  CellParams CellStyle(std::int64_t row, int shownColumn) const;
  // Whether a cell can be edited in place now: not read-only (grid, column, link), and
  // the source edits by itself (AutoEdit) or its row is being added or edited already.
  bool CellEditable(int shownColumn) const;
  // Rows a page holds (Page Up/Down); the Qt backend sets it from the widget's height.
  int PageRows() const { return pageRows_; }
  void SetPageRows(int n) { pageRows_ = std::max(1, n); }

  // --- user actions -----------------------------------------------------------------------------------
  // Moves the table to a row of the view.
  void UserSelectRow(std::int64_t row);
  // A mouse button on a cell: focus, OnMouseDown with the modifiers, move to the row, then
  // OnClick (left button only).
  void UserClickCell(std::int64_t row, int shownColumn, MouseButton button = MouseButton::Left,
                     ShiftState shift = ssNone);
  void UserDblClickCell(std::int64_t row, int shownColumn);
  void UserTitleClick(int shownColumn);
  // Types a value into a cell (in-place editing): moves to the row, puts the table into
  // edit state and writes the field. Refused (ScriptFailure) when the grid, the column or
  // the field cannot be edited or the text does not convert. A value the column does not
  // take (CellRefusal) is not written: the box "Ошибка" says why, and the result is false.
  bool UserEditCell(std::int64_t row, int shownColumn, std::string_view text);
  // Empty when the shown column takes `text`, else the message that names the column and
  // what it takes.
  std::string CellRefusal(int shownColumn, std::string_view text) const;

  void LinkEvent(dbf::TableEvent e, int field) override;
  bool DoKeyDefault(Word key, ShiftState shift) override;
  void DoCharDefault(char32_t ch) override;
  // Properties: Row, RowCount, ReadOnly, FrozenCols, SelectedIndex, Columns (shown titles,
  // one a line), "Cell[r,c]" and "Style[r,c]" where c is a shown column index or a field
  // name (Style reads like "bold background=#808080"); setting Row or Cell[r,c] as a user
  // selects a row / edits a cell.
  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  int ShownIndexOf(std::string_view columnRef) const;
  // Moves the table to `row` when it is in the view and selects the column (>= 0).
  void MoveToCell(std::int64_t row, int shownColumn);
  // The i-th shown column without copying the list; `scratch` holds it for a grid without
  // declared columns. Null when out of range.
  const GridColumn* ShownColumn(int i, GridColumn& scratch) const;
  // Insert's and Down's new row: OnAddRow, else (AllowInsert) a plain append.
  bool AddRow();
  // A row was added during a command: once it ends, the grid takes the cursor there.
  void NoteRowAdded();
  void TakeNewRow();
  std::vector<GridColumn> columns_;
  bool readOnly_ = false;
  bool rowSelect_ = false;
  int frozen_ = 0;
  bool allowInsert_ = false;
  bool allowDelete_ = false;
  int selected_ = 0;
  int pageRows_ = 20;
  bool appendOnDown_ = true;
  std::string searchField_;
  TypeAhead sought_;
  bool newRowPending_ = false;
  // The row a command added last and whether it is still as it was added: Down there adds
  // no second empty row.
  std::int64_t addedRecNo_ = -1;
  bool addedClean_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vcl
