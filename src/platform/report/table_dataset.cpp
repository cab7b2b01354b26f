#include "platform/report/table_dataset.h"

#include <algorithm>

#include "platform/text/strings.h"

namespace report {

void TableDataSet::First() {
  if (table_.Active()) table_.First();
}

void TableDataSet::Next() {
  if (table_.Active()) table_.Next();
}

bool TableDataSet::Eof() const { return !table_.Active() || table_.Eof(); }

int TableDataSet::FieldIndex(std::string_view name) const {
  if (!table_.Active()) return -1;
  dbf::Field* f = table_.FindField(name);
  return f ? f->Index() : -1;
}

const dbf::Field* TableDataSet::Cached(int index) const {
  if (table_.FieldsStamp() != stamp_) {
    const int n = table_.FieldCount();
    fields_.resize(static_cast<std::size_t>(n));
    types_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      fields_[static_cast<std::size_t>(i)] = &table_.FieldAt(i);
      types_[static_cast<std::size_t>(i)] = fields_[static_cast<std::size_t>(i)]->Type();
    }
    stamp_ = table_.FieldsStamp();
  }
  return index >= 0 && static_cast<std::size_t>(index) < fields_.size() ? fields_[static_cast<std::size_t>(index)] : nullptr;
}

namespace {

// A field as a report reads it: see table_dataset.h.
Value ReadField(const dbf::Field& f, dbf::FieldType type) {
  switch (type) {
    case dbf::FieldType::Character:
    case dbf::FieldType::Memo:
      return Value(f.AsString());
    case dbf::FieldType::Integer:
    case dbf::FieldType::ShortInt:
      return f.IsNull() ? Value() : Value(static_cast<std::int64_t>(f.AsInteger()));
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float:
    case dbf::FieldType::Double:
    case dbf::FieldType::Currency: {
      const std::optional<double> v = f.AsNumber();
      return v ? Value(*v) : Value();
    }
    case dbf::FieldType::Date:
      return Value(f.AsDate());
    case dbf::FieldType::DateTime:
      return Value(f.AsDate());  // forms print the day; the time of day is not shown
    case dbf::FieldType::Logical:
      return f.IsNull() ? Value() : Value::Bool(f.AsBoolean());
  }
  return Value();
}

// The rows of a table as its walk meets them, with the names and types of its fields
// taken on the table's thread.
class TableRows : public RowSnapshot {
 public:
  explicit TableRows(dbf::Table& t) : reader_(t) {
    for (int i = 0; i < reader_.FieldCount(); ++i) {
      names_.push_back(t.FieldAt(i).Name());
      types_.push_back(t.FieldAt(i).Type());
    }
  }
  std::size_t Size() const override { return reader_.Size(); }
  std::unique_ptr<DataSet> Cursor(std::size_t begin, std::size_t end) const override;

  int IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (tx::EqualsNoCase(names_[i], name)) return static_cast<int>(i);
    return -1;
  }
  dbf::FieldType TypeOf(int index) const { return types_[static_cast<std::size_t>(index)]; }
  const dbf::RowReader& Reader() const { return reader_; }

 private:
  dbf::RowReader reader_;
  std::vector<std::string> names_;
  std::vector<dbf::FieldType> types_;
};

class TableCursor : public DataSet {
 public:
  TableCursor(const TableRows& rows, std::size_t begin, std::size_t end)
      : rows_(rows), reader_(rows.Reader()), begin_(begin), end_(std::min(end, rows.Size())) {}
  void First() override { Go(begin_); }
  void Next() override {
    if (pos_ < end_) Go(pos_ + 1);
  }
  bool Eof() const override { return pos_ >= end_; }
  int FieldIndex(std::string_view name) const override { return rows_.IndexOf(name); }
  Value FieldValue(int index) const override {
    if (Eof() || index < 0 || index >= reader_.FieldCount()) return Value();
    return ReadField(reader_.FieldAt(index), rows_.TypeOf(index));
  }

 private:
  void Go(std::size_t pos) {
    pos_ = pos;
    reader_.Seek(pos < end_ ? pos : rows_.Size());
  }

  const TableRows& rows_;
  dbf::RowReader reader_;
  std::size_t begin_, end_, pos_ = 0;
};

std::unique_ptr<DataSet> TableRows::Cursor(std::size_t begin, std::size_t end) const {
  return std::make_unique<TableCursor>(*this, begin, end);
}

}  // namespace

Value TableDataSet::FieldValue(int index) const {
  if (Eof()) return Value();
  const dbf::Field* field = Cached(index);
  if (!field) return Value();
  return ReadField(*field, types_[static_cast<std::size_t>(index)]);
}

std::shared_ptr<const RowSnapshot> TableDataSet::Snapshot(std::string& whyNot) {
  // Rows read elsewhere fire no AfterScroll and compute no calculated fields: a table that
  // relies on either is walked as before.
  const std::string& name = table_.ComponentName();
  whyNot.clear();
  if (!table_.Active()) whyNot = "таблица " + name + " закрыта";
  else if (table_.State() != dbf::TableState::Browse) whyNot = "строка таблицы " + name + " в правке";
  else if (table_.AfterScroll) whyNot = "у таблицы " + name + " есть AfterScroll";
  else if (table_.OnCalcFields) whyNot = "у таблицы " + name + " есть OnCalcFields";
  if (!whyNot.empty()) return nullptr;
  auto rows = std::make_shared<TableRows>(table_);
  if (rows->Reader().FieldCount() != table_.FieldCount()) {
    whyNot = "у таблицы " + name + " есть вычисляемые поля";
    return nullptr;
  }
  return rows;
}

void TableDataSet::SavePosition() {
  if (!table_.Active()) return;
  saved_ = table_.GetBookmark();
  table_.DisableControls();
  controlsDisabled_ = true;
}

void TableDataSet::RestorePosition() {
  if (!table_.Active()) return;
  if (saved_.valid() && table_.BookmarkValid(saved_)) table_.GotoBookmark(saved_);
  else table_.First();
  if (controlsDisabled_) {
    controlsDisabled_ = false;
    table_.EnableControls();
  }
}

void BindTable(Report& report, const std::string& name, dbf::Table& table) {
  report.BindDataSet(name, std::make_shared<TableDataSet>(table));
}

}  // namespace report
