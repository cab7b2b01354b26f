#include "platform/report/dataset.h"

#include "platform/text/strings.h"

namespace report {

int MemoryDataSet::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (tx::EqualsNoCase(columns_[i], name)) return static_cast<int>(i);
  return -1;
}

Value MemoryDataSet::FieldValue(int index) const {
  if (pos_ >= rows_.size() || index < 0) return Value();
  const auto& row = rows_[pos_];
  return static_cast<std::size_t>(index) < row.size() ? row[static_cast<std::size_t>(index)] : Value();
}

}  // namespace report
