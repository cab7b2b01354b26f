#include "platform/report/dataset.h"

#include <algorithm>

#include "platform/text/strings.h"

namespace report {

int MemoryDataSet::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (tx::EqualsNoCase(columns_[i], name)) return static_cast<int>(i);
  return -1;
}

Value MemoryDataSet::FieldValue(int index) const { return CellAt(pos_, index); }

namespace {

// Reads the rows of a memory data set in place: they stay the set's own.
class MemoryRows : public RowSnapshot {
 public:
  explicit MemoryRows(const MemoryDataSet& set) : set_(set) {}
  std::size_t Size() const override { return set_.RowCount(); }
  std::unique_ptr<DataSet> Cursor(std::size_t begin, std::size_t end) const override;

 private:
  const MemoryDataSet& set_;
};

class MemoryCursor : public DataSet {
 public:
  MemoryCursor(const MemoryDataSet& set, std::size_t begin, std::size_t end) : set_(set), begin_(begin), end_(end) {}
  void First() override { pos_ = begin_; }
  void Next() override {
    if (pos_ < end_) ++pos_;
  }
  bool Eof() const override { return pos_ >= end_; }
  int FieldIndex(std::string_view name) const override { return set_.FieldIndex(name); }
  Value FieldValue(int index) const override { return Eof() ? Value() : set_.CellAt(pos_, index); }

 private:
  const MemoryDataSet& set_;
  std::size_t begin_, end_, pos_ = 0;
};

std::unique_ptr<DataSet> MemoryRows::Cursor(std::size_t begin, std::size_t end) const {
  return std::make_unique<MemoryCursor>(set_, begin, std::min(end, set_.RowCount()));
}

}  // namespace

Value MemoryDataSet::CellAt(std::size_t row, int index) const {
  if (row >= rows_.size() || index < 0) return Value();
  const auto& cells = rows_[row];
  return static_cast<std::size_t>(index) < cells.size() ? cells[static_cast<std::size_t>(index)] : Value();
}

std::shared_ptr<const RowSnapshot> MemoryDataSet::Snapshot(std::string&) { return std::make_shared<MemoryRows>(*this); }

}  // namespace report
