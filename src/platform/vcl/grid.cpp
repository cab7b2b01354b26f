#include "platform/vcl/grid.h"

#include <algorithm>
#include <cmath>

#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

namespace vcl {

using tx::EqualsNoCase;

std::vector<std::string> GridColumn::TitleLevels() const { return tx::Split(title, '|'); }

// --- GridRow ------------------------------------------------------------------------------------

namespace {
// The field of a painted row; null when the table is closed, the field unknown or the row
// outside the view. A row being inserted is shown after the view's rows and reads from
// the edit buffer (`buffered`).
dbf::Field* CellField(dbf::Table& t, std::int64_t pos, std::string_view field, bool& buffered) {
  if (!t.Active()) return nullptr;
  dbf::Field* f = t.FindField(field);
  if (!f) return nullptr;
  buffered = t.State() == dbf::TableState::Insert && pos == t.ViewCount();
  if (!buffered && (pos < 0 || pos >= t.ViewCount())) return nullptr;
  return f;
}
}  // namespace

dbf::Value GridRow::Value(std::string_view field) const {
  auto& t = const_cast<dbf::Table&>(table_);
  bool buffered = false;
  dbf::Field* f = CellField(t, pos_, field, buffered);
  if (!f) return {};
  return buffered ? f->AsValue() : t.ViewCellValue(pos_, f->Index());
}

std::string GridRow::Text(std::string_view field) const {
  auto& t = const_cast<dbf::Table&>(table_);
  bool buffered = false;
  dbf::Field* f = CellField(t, pos_, field, buffered);
  if (!f) return "";
  return buffered ? f->AsString() : t.ViewCellText(pos_, f->Index());
}

bool GridRow::AsBoolean(std::string_view field) const {
  dbf::Value v = Value(field);
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* d = std::get_if<double>(&v)) return *d != 0;
  if (auto* s = std::get_if<std::string>(&v)) return ParseBool(*s).value_or(false);
  return false;
}

double GridRow::AsFloat(std::string_view field) const {
  dbf::Value v = Value(field);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* s = std::get_if<std::string>(&v)) return tx::ParseDouble(*s).value_or(0.0);
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  return 0.0;
}

// --- DBGrid ----------------------------------------------------------------------------------------

DBGrid::DBGrid(Container* parent, std::string name) : Control(parent, std::move(name)) {}

GridColumn& DBGrid::AddColumn(std::string fieldName, std::string title, int width) {
  GridColumn c;
  c.title = title.empty() ? fieldName : std::move(title);
  c.fieldName = std::move(fieldName);
  c.width = width;
  columns_.push_back(std::move(c));
  Changed(Change::Items);
  return columns_.back();
}

void DBGrid::ClearColumns() {
  columns_.clear();
  Changed(Change::Items);
}

GridColumn* DBGrid::ColumnByField(std::string_view fieldName) {
  for (auto& c : columns_) {
    if (EqualsNoCase(c.fieldName, fieldName)) return &c;
  }
  return nullptr;
}

std::vector<GridColumn> DBGrid::ShownColumns() const {
  std::vector<GridColumn> out;
  if (!columns_.empty()) {
    for (const auto& c : columns_) {
      if (c.visible) out.push_back(c);
    }
    return out;
  }
  dbf::Table* t = Table();
  if (!t || !t->Active()) return out;
  for (int i = 0; i < t->FieldCount(); ++i) {
    GridColumn c;
    c.fieldName = t->FieldDefAt(i).name;
    c.title = c.fieldName;
    out.push_back(std::move(c));
  }
  return out;
}

const GridColumn* DBGrid::ShownColumn(int i, GridColumn& scratch) const {
  if (i < 0) return nullptr;
  if (!columns_.empty()) {
    for (const auto& c : columns_) {
      if (c.visible && i-- == 0) return &c;
    }
    return nullptr;
  }
  dbf::Table* t = Table();
  if (!t || !t->Active() || i >= t->FieldCount()) return nullptr;
  scratch = GridColumn();
  scratch.fieldName = t->FieldDefAt(i).name;
  scratch.title = scratch.fieldName;
  return &scratch;
}

void DBGrid::SetReadOnly(bool r) { Assign(readOnly_, r); }

void DBGrid::SetRowSelect(bool r) { Assign(rowSelect_, r); }

void DBGrid::SetFrozenCols(int n) { Assign(frozen_, std::max(0, n), Change::Items); }

void DBGrid::SetSelectedIndex(int i) { Assign(selected_, std::max(0, i), Change::Row); }

std::int64_t DBGrid::RowCount() const {
  dbf::Table* t = Table();
  if (!t || !t->Active()) return 0;
  return t->ViewCount() + (t->State() == dbf::TableState::Insert ? 1 : 0);
}

std::int64_t DBGrid::Row() const {
  dbf::Table* t = Table();
  if (!t || !t->Active()) return -1;
  if (t->State() == dbf::TableState::Insert) return t->ViewCount();
  return t->ViewPosition();
}

std::string DBGrid::CellText(std::int64_t row, int shownColumn) const {
  dbf::Table* t = Table();
  if (!t || !t->Active() || row < 0 || row >= RowCount()) return "";
  GridColumn scratch;
  const GridColumn* c = ShownColumn(shownColumn, scratch);
  if (!c) return "";
  dbf::Field* f = t->FindField(c->fieldName);
  if (!f) return "";
  GridRow r(*t, row);
  if (!c->displayFormat.empty() && dbf::IsNumberType(f->Type())) {
    dbf::Value v = r.Value(c->fieldName);
    if (auto* d = std::get_if<double>(&v)) return FormatFloat(c->displayFormat, *d);
  }
  return r.Text(c->fieldName);
}

CellParams DBGrid::CellStyle(std::int64_t row, int shownColumn) const {
  CellParams p;
  dbf::Table* t = Table();
  if (!OnGetCellParams || !t || !t->Active() || row < 0 || row >= RowCount()) return p;
  GridColumn scratch;
  const GridColumn* c = ShownColumn(shownColumn, scratch);
  if (!c) return p;
  Fire(OnGetCellParams, GridRow(*t, row), *c, p);
  return p;
}

bool DBGrid::CellEditable(int shownColumn) const {
  if (readOnly_ || LinkReadOnly()) return false;
  GridColumn scratch;
  const GridColumn* c = ShownColumn(shownColumn, scratch);
  if (!c || c->readOnly) return false;
  dbf::Table* t = Table();
  if (!t || !t->Active() || t->FindField(c->fieldName) == nullptr) return false;
  // A source that does not start edits by itself takes typing only in a row already being
  // added or edited (a list whose rows are typed right after "Добавить").
  const DataSource* s = GetDataSource();
  return !s || s->AutoEdit() || t->State() != dbf::TableState::Browse;
}

void DBGrid::UserSelectRow(std::int64_t row) {
  Guarded([&] {
    if (!Usable()) return;
    dbf::Table* t = Table();
    if (!t || !t->Active() || row < 0 || row >= RowCount()) {
      throw PropertyError(Path() + ": no row " + std::to_string(row));
    }
    OwnerForm()->SetActiveControl(this);
    if (Row() != row) t->GotoViewPosition(row);
  });
}

void DBGrid::MoveToCell(std::int64_t row, int shownColumn) {
  dbf::Table* t = Table();
  if (t && t->Active() && row >= 0 && row < t->ViewCount() && t->ViewPosition() != row) {
    t->GotoViewPosition(row);
  }
  if (shownColumn >= 0) selected_ = shownColumn;
}

void DBGrid::UserClickCell(std::int64_t row, int shownColumn, MouseButton button,
                           ShiftState shift) {
  Guarded([&] {
    if (!Usable()) return;
    OwnerForm()->SetActiveControl(this);
    Fire(OnMouseDown, button, shift);
    MoveToCell(row, shownColumn);
    if (button == MouseButton::Left && OnClick) OnClick();
  });
}

void DBGrid::UserDblClickCell(std::int64_t row, int shownColumn) {
  Guarded([&] {
    if (!Usable()) return;
    OwnerForm()->SetActiveControl(this);
    MoveToCell(row, shownColumn);
    Fire(OnDblClick);
  });
}

void DBGrid::UserTitleClick(int shownColumn) {
  Guarded([&] {
    if (!Usable()) return;
    auto cols = ShownColumns();
    if (shownColumn < 0 || shownColumn >= static_cast<int>(cols.size())) return;
    if (!OnTitleClick) return;
    if (GridColumn* c = ColumnByField(cols[shownColumn].fieldName)) {
      Fire(OnTitleClick, *c);
    } else {
      GridColumn copy = cols[shownColumn];
      Fire(OnTitleClick, copy);
    }
  });
}

bool DBGrid::UserEditCell(std::int64_t row, int shownColumn, std::string_view text) {
  if (!CellEditable(shownColumn)) {
    throw ScriptFailure(Path() + ": column " + std::to_string(shownColumn) +
                        " cannot be edited");
  }
  bool written = false;
  Guarded([&] {
    if (!Usable()) return;
    dbf::Table* t = Table();
    OwnerForm()->SetActiveControl(this);
    if (row != Row()) {
      if (row < 0 || row >= t->ViewCount()) {
        throw PropertyError(Path() + ": no row " + std::to_string(row));
      }
      t->GotoViewPosition(row);
    }
    selected_ = shownColumn;
    // A value the column does not take stays out of the table, and the user is told which.
    if (std::string refusal = CellRefusal(shownColumn, text); !refusal.empty()) {
      MessageBox(refusal, "Ошибка", MB_OK | MB_ICONWARNING);
      Changed(Change::Row);
      return;
    }
    auto cols = ShownColumns();
    if (!WriteText(text, cols[shownColumn].fieldName)) {
      throw PropertyError(Path() + ": \"" + std::string(text) + "\" does not fit the field " +
                          cols[shownColumn].fieldName);
    }
    written = true;
    Changed(Change::Data);
  });
  return written;
}

namespace {

// "12" and "12,0" as numbers; nullopt for a text that is no number.
std::optional<double> NumberOf(std::string_view text) {
  std::string t = tx::Trim(text);
  std::replace(t.begin(), t.end(), ',', '.');
  return tx::ParseDouble(t);
}

std::string NumberText(double v) {
  return std::trunc(v) == v && std::fabs(v) < 1e15 ? tx::Format("%.0f", v) : tx::Format("%g", v);
}

}  // namespace

std::string DBGrid::CellRefusal(int shownColumn, std::string_view typed) const {
  GridColumn scratch;
  const GridColumn* c = ShownColumn(shownColumn, scratch);
  const std::string text = tx::Trim(typed);
  if (!c || text.empty()) return "";
  dbf::Table* t = Table();
  dbf::Field* f = t && t->Active() ? t->FindField(c->fieldName) : nullptr;
  const bool numeric = f && dbf::IsNumberType(f->Type());
  const auto levels = c->TitleLevels();
  const std::string title = levels.empty() ? c->fieldName : levels.back();
  auto refuse = [&](const std::string& allowed) {
    return tx::Format("Недопустимое значение «%s» в столбце «%s»: %s.", text, title, allowed);
  };
  if (c->minValue && c->maxValue) {
    std::optional<double> v = NumberOf(text);
    if (!v || *v < *c->minValue || *v > *c->maxValue)
      return refuse("допустимы числа от " + NumberText(*c->minValue) + " до " + NumberText(*c->maxValue));
  }
  if (!c->pickList.empty() && c->limitToList) {
    bool found = false;
    std::vector<std::string> shown;
    bool empty = false;
    // An item longer than a character field is taken as far as the field holds it.
    const int width = numeric ? 0 : CharacterWidth(f);
    for (const std::string& item : c->pickList) {
      const std::string it = tx::Trim(item);
      const std::string fits = width > 0 ? tx::TrimRight(std::string(tx::LeftChars(it, static_cast<std::size_t>(width)))) : it;
      if (it.empty()) {
        empty = true;
        continue;
      }
      shown.push_back(it);
      if (numeric) {
        std::optional<double> a = NumberOf(it), b = NumberOf(text);
        found |= a && b && *a == *b;
      } else {
        found |= tx::EqualsNoCase(it, text) || tx::EqualsNoCase(fits, text);
      }
    }
    if (!found) {
      std::string list;
      for (const std::string& it : shown) list += (list.empty() ? "" : ", ") + it;
      return refuse("допустимы значения " + list + (empty ? " или пусто" : ""));
    }
  }
  if (c->check) {
    if (std::optional<std::string> allowed = c->check(text)) return refuse(*allowed);
  }
  return "";
}

void DBGrid::NoteRowAdded() {
  if (newRowPending_ || !InCommand()) return;
  Form* f = OwnerForm();
  if (!f || !f->Visible()) return;
  newRowPending_ = true;
  std::weak_ptr<bool> alive = alive_;
  AfterCommand([this, alive] {
    if (alive.expired()) return;
    newRowPending_ = false;
    TakeNewRow();
  });
}

void DBGrid::TakeNewRow() {
  Form* f = OwnerForm();
  dbf::Table* t = Table();
  if (!f || !f->Visible() || ActiveForm() != f || !Usable() || readOnly_ || LinkReadOnly()) return;
  if (!t || !t->Active() || Row() < 0) return;
  // The first cell that takes typing (a frozen number column may not).
  const int columns = static_cast<int>(ShownColumns().size());
  int first = 0;
  for (int i = 0; i < columns; ++i) {
    if (CellEditable(i)) {
      first = i;
      break;
    }
  }
  selected_ = first;
  sought_.Clear();
  addedRecNo_ = t->RecNo();
  addedClean_ = true;
  f->SetActiveControl(this);
  Changed(Change::Row);
  Changed(Change::Focus);
}

void DBGrid::LinkEvent(dbf::TableEvent e, int field) {
  switch (e) {
    case dbf::TableEvent::Scrolled:
      Changed(Change::Row);
      break;
    case dbf::TableEvent::StateChanged:
      if (dbf::Table* t = Table(); t && t->State() == dbf::TableState::Insert) NoteRowAdded();
      Changed(Change::Row);
      break;
    case dbf::TableEvent::FieldChanged:
      addedClean_ = false;
      Changed(Change::Row);
      break;
    default:
      Changed(Change::Data);
      break;
  }
}

bool DBGrid::DoKeyDefault(Word key, ShiftState shift) {
  dbf::Table* t = Table();
  if (!t || !t->Active()) return false;
  bool ctrl = (shift & ssCtrl) != 0;
  auto editing = [&] {
    auto s = t->State();
    return s == dbf::TableState::Edit || s == dbf::TableState::Insert;
  };
  // A key that moves starts the next search afresh.
  if (key == VK_DOWN || key == VK_UP || key == VK_NEXT || key == VK_PRIOR || key == VK_HOME || key == VK_END)
    sought_.Clear();
  switch (key) {
    case VK_DOWN:
      // Down on the last row adds one, as Insert does; a new row nothing was typed into
      // yet stays the only new one.
      if (shift == ssNone && appendOnDown_ && Row() + 1 >= RowCount() && !readOnly_ && !LinkReadOnly() &&
          (OnAddRow || allowInsert_)) {
        if (t->State() == dbf::TableState::Insert && !t->Modified()) return true;
        if (addedClean_ && t->RecNo() == addedRecNo_ && t->State() == dbf::TableState::Browse) return true;
        if (editing()) t->Post();
        AddRow();
        return true;
      }
      t->Next();
      return true;
    case VK_UP: t->Prior(); return true;
    case VK_NEXT: t->MoveBy(pageRows_); return true;
    case VK_PRIOR: t->MoveBy(-pageRows_); return true;
    case VK_HOME:
      if (ctrl) t->First();
      return ctrl;
    case VK_END:
      if (ctrl) t->Last();
      return ctrl;
    case VK_RETURN:
      // In a grid that edits in place Enter keeps the row and goes to the next one, as in
      // a spreadsheet; a list to choose from leaves Enter to the form's default button.
      if (readOnly_ || LinkReadOnly()) return false;
      if (editing()) t->Post();
      if (Row() + 1 < RowCount()) t->Next();
      return true;
    case VK_ESCAPE:
      if (!editing()) return false;
      t->Cancel();
      return true;
    case VK_INSERT:
      if (shift != ssNone || (readOnly_ && !OnAddRow)) return false;
      return AddRow();
    case VK_DELETE:
      if (!allowDelete_ || readOnly_ || !ctrl || t->IsEmpty()) return false;
      if (MessageBox("Удалить запись?", "Подтверждение", MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        t->Delete();
      }
      return true;
    default:
      return false;
  }
}

bool DBGrid::AddRow() {
  if (OnAddRow) {
    Fire(OnAddRow);
    return true;
  }
  dbf::Table* t = Table();
  if (!allowInsert_ || readOnly_ || !t || !t->Active()) return false;
  t->Append();
  return true;
}

void DBGrid::DoCharDefault(char32_t ch) {
  dbf::Table* t = Table();
  if (searchField_.empty() || !t || !t->Active() || CellEditable(selected_)) return;
  dbf::Field* f = t->FindField(searchField_);
  if (!f) return;
  const std::string want = sought_.Next(ch);
  const std::int64_t r = TypedItem(t->ViewCount(), [&](std::int64_t row) { return t->ViewCellText(row, f->Index()); }, want);
  if (r < 0) {
    if (want.empty()) sought_.Clear();
    return;
  }
  sought_.Found(want);
  if (Row() != r) t->GotoViewPosition(r);
}

int DBGrid::ShownIndexOf(std::string_view ref) const {
  ref = tx::TrimView(ref);
  if (auto i = tx::ParseInt(ref)) return *i;
  auto cols = ShownColumns();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (EqualsNoCase(cols[i].fieldName, ref)) return static_cast<int>(i);
  }
  return -1;
}

namespace {
// "Cell[3,FAM]" → ("3", "FAM"); false when the name is not of that form.
bool CellRef(std::string_view name, std::string_view prefix, std::string& row, std::string& col) {
  std::string up = tx::Upper(name);
  std::string p = tx::Upper(prefix) + "[";
  if (!tx::StartsWith(up, p) || name.back() != ']') return false;
  std::string_view inner = name.substr(p.size(), name.size() - p.size() - 1);
  auto comma = inner.find(',');
  if (comma == std::string_view::npos) return false;
  row = tx::Trim(inner.substr(0, comma));
  col = tx::Trim(inner.substr(comma + 1));
  return true;
}

std::string StyleText(const CellParams& p) {
  std::string out;
  if (p.bold) out += "bold";
  if (p.background != clDefault) out += std::string(out.empty() ? "" : " ") + "background=" + ColorText(p.background);
  if (p.fontColor != clDefault) out += std::string(out.empty() ? "" : " ") + "color=" + ColorText(p.fontColor);
  return out.empty() ? "normal" : out;
}
}  // namespace

std::optional<std::string> DBGrid::GetProperty(std::string_view name) const {
  if (auto v = LinkProperty(name)) return v;
  if (EqualsNoCase(name, "Row")) return std::to_string(Row());
  if (EqualsNoCase(name, "RowCount")) return std::to_string(RowCount());
  if (EqualsNoCase(name, "ReadOnly")) return BoolText(readOnly_);
  if (EqualsNoCase(name, "FrozenCols")) return std::to_string(frozen_);
  if (EqualsNoCase(name, "SelectedIndex")) return std::to_string(selected_);
  if (EqualsNoCase(name, "Columns")) {
    std::vector<std::string> titles;
    for (const auto& c : ShownColumns()) titles.push_back(c.title);
    return JoinLines(titles);
  }
  std::string r, c;
  if (CellRef(name, "Cell", r, c)) {
    auto row = tx::ParseInt(r);
    return row ? CellText(*row, ShownIndexOf(c)) : std::string();
  }
  if (CellRef(name, "Style", r, c)) {
    auto row = tx::ParseInt(r);
    return row ? StyleText(CellStyle(*row, ShownIndexOf(c))) : std::string("normal");
  }
  return Control::GetProperty(name);
}

void DBGrid::SetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "ReadOnly")) return SetReadOnly(BoolValue(name, value));
  if (EqualsNoCase(name, "FrozenCols")) return SetFrozenCols(IntValue(name, value));
  if (EqualsNoCase(name, "SelectedIndex")) return SetSelectedIndex(IntValue(name, value));
  if (EqualsNoCase(name, "Row")) {
    dbf::Table* t = Table();
    int row = IntValue(name, value);
    if (!t || !t->Active() || row < 0 || row >= t->ViewCount()) ThrowBadValue(name, value);
    return t->GotoViewPosition(row);
  }
  Control::SetProperty(name, value);
}

void DBGrid::UserSetProperty(std::string_view name, std::string_view value) {
  if (EqualsNoCase(name, "Row")) return UserSelectRow(IntValue(name, value));
  std::string r, c;
  if (CellRef(name, "Cell", r, c)) {
    auto row = tx::ParseInt(r);
    int col = ShownIndexOf(c);
    if (!row || col < 0) ThrowUnknownProperty(name);
    UserEditCell(*row, col, value);
    return;
  }
  SetProperty(name, value);
}

std::vector<std::string> DBGrid::PropertyNames() const {
  auto v = Control::PropertyNames();
  v.insert(v.end(), {"Row", "RowCount", "ReadOnly", "FrozenCols", "SelectedIndex", "Columns",
                     "Cell[r,c]", "Style[r,c]", "DataSource"});
  return v;
}

}  // namespace vcl
