#pragma once
// The rows a report walks. A template names data sets ("IndsTable", "AdsSpsLs"); the
// program binds each name to a DataSet before preparing (Report::BindDataSet), usually a
// TableDataSet over one of its table components (table_dataset.h).
//
// The engine walks a data set from First() while !Eof(), calling Next(), and reads fields
// of the current row by index. It looks indexes up once per preparation with FieldIndex.
// It never changes the rows. Around a walk it calls SavePosition() and RestorePosition(),
// so an implementation can put the cursor back where the program left it.
//
// A large form may be laid out on several threads (Report::AllowParallelPreparation): the
// engine then asks the data set for a Snapshot of the rows its walk meets and reads them
// through cursors of their own, one per thread. A data set that cannot give one is walked
// on the program's thread as before.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/value.h"

namespace report {

class RowSnapshot;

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
  // The rows a walk from First() meets now, in that order, to be read on other threads
  // while nobody changes them; null when this data set cannot give them (the default), with
  // `whyNot` saying why in a few words. Asked on the program's thread.
  virtual std::shared_ptr<const RowSnapshot> Snapshot(std::string& whyNot) {
    whyNot = "набор данных читается только в основном потоке";
    return nullptr;
  }
};

class RowSnapshot {
 public:
  virtual ~RowSnapshot() = default;
  virtual std::size_t Size() const = 0;
  // A data set of its own over rows [begin, end) of the snapshot, for one thread: First()
  // goes to row `begin`. It answers FieldIndex and FieldValue as the data set does.
  virtual std::unique_ptr<DataSet> Cursor(std::size_t begin, std::size_t end) const = 0;
};

// Rows held in memory: a data set for tests, benchmarks and small lists the program
// builds itself. Rows shorter than the column list read null in the missing cells.
class MemoryDataSet : public DataSet {
 public:
  explicit MemoryDataSet(std::vector<std::string> columns) : columns_(std::move(columns)) {}
  void AddRow(std::vector<Value> row) { rows_.push_back(std::move(row)); }
  void Clear() { rows_.clear(); }
  std::size_t RowCount() const { return rows_.size(); }
  // Cell `index` of row `row`; null past the rows or the row's cells.
  Value CellAt(std::size_t row, int index) const;

  void First() override { pos_ = 0; }
  void Next() override {
    if (pos_ < rows_.size()) ++pos_;
  }
  bool Eof() const override { return pos_ >= rows_.size(); }
  int FieldIndex(std::string_view name) const override;
  Value FieldValue(int index) const override;
  void SavePosition() override { saved_ = pos_; }
  void RestorePosition() override { pos_ = saved_; }
  std::shared_ptr<const RowSnapshot> Snapshot(std::string& whyNot) override;

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<Value>> rows_;
  std::size_t pos_ = 0;
  std::size_t saved_ = 0;
};

}  // namespace report
