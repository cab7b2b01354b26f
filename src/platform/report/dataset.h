#pragma once
// The rows a report walks. A template names data sets ("IndsTable", "AdsSpsLs"); the
// program binds each name to a DataSet before preparing (Report::BindDataSet), usually a
// TableDataSet over one of its table components (table_dataset.h).
//
// The engine walks a data set from First() while !Eof(), calling Next(), and reads fields
// of the current row by index. It looks indexes up once per preparation with FieldIndex.
// It never changes the rows. Around a walk it calls SavePosition() and RestorePosition(),
// so an implementation can put the cursor back where the program left it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/value.h"

namespace report {

class DataSet {
 public:
  virtual ~DataSet() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  // Index of a field, names compared without regard to case; -1 when there is none.
  virtual int FieldIndex(std::string_view name) const = 0;
  // Value of a field of the current row; null at Eof.
  virtual Value FieldValue(int index) const = 0;
  virtual void SavePosition() {}
  virtual void RestorePosition() {}
};

// Rows held in memory: a data set for tests, benchmarks and small lists the program
// builds itself. Rows shorter than the column list read null in the missing cells.
class MemoryDataSet : public DataSet {
 public:
  explicit MemoryDataSet(std::vector<std::string> columns) : columns_(std::move(columns)) {}
  void AddRow(std::vector<Value> row) { rows_.push_back(std::move(row)); }
  void Clear() { rows_.clear(); }
  std::size_t RowCount() const { return rows_.size(); }

  void First() override { pos_ = 0; }
  void Next() override {
    if (pos_ < rows_.size()) ++pos_;
  }
  bool Eof() const override { return pos_ >= rows_.size(); }
  int FieldIndex(std::string_view name) const override;
  Value FieldValue(int index) const override;
  void SavePosition() override { saved_ = pos_; }
  void RestorePosition() override { pos_ = saved_; }

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<Value>> rows_;
  std::size_t pos_ = 0;
  std::size_t saved_ = 0;
};

}  // namespace report
