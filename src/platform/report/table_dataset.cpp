#include "platform/report/table_dataset.h"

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

Value TableDataSet::FieldValue(int index) const {
  if (Eof()) return Value();
  const dbf::Field* field = Cached(index);
  if (!field) return Value();
  const dbf::Field& f = *field;
  switch (types_[static_cast<std::size_t>(index)]) {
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
