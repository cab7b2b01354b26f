#pragma once
// A report data set over a table component of the table engine: a DBF file (a print table
// of the report folder, the account table) or an in-memory table.
//
//   report::BindTable(Spisok_ls.frReport1, "IndsTable", Spisok_ls.IndsTable);
//
// The walk follows the table's active tag and filter. Moving through the rows fires the
// table's AfterScroll, so dependent tables the program filters there follow along. After
// the preparation the table is back on the row it was on, and its grids were not
// repainted row by row (DisableControls for the length of the walk).
//
// Text fields read without their trailing blanks, numeric fields as numbers (I fields as
// whole numbers), dates and date-times as dates (an empty date as the empty date),
// logicals as logicals; blank numeric and logical fields read as null (printed as nothing).
//
// Its Snapshot reads the rows of the walk through a dbf::RowReader, for a form laid out on
// several threads; a table with AfterScroll, OnCalcFields or calculated fields, or one in
// edit, gives none: its walk stays on the program's thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/report/dataset.h"
#include "platform/report/report.h"

namespace report {

class TableDataSet : public DataSet {
 public:
  // The table is not owned and must outlive the data set; it must be open when a report
  // walks it (a closed table reads as empty).
  explicit TableDataSet(dbf::Table& table) : table_(table) {}

  void First() override;
  void Next() override;
  bool Eof() const override;
  int FieldIndex(std::string_view name) const override;
  Value FieldValue(int index) const override;
  void SavePosition() override;
  void RestorePosition() override;
  std::shared_ptr<const RowSnapshot> Snapshot(std::string& whyNot) override;

  dbf::Table& table() { return table_; }

 private:
  // The table's fields and their types, looked up once for every opening of the table.
  const dbf::Field* Cached(int index) const;

  dbf::Table& table_;
  mutable std::uint64_t stamp_ = 0;
  mutable std::vector<dbf::Field*> fields_;
  mutable std::vector<dbf::FieldType> types_;
  dbf::Bookmark saved_;
  bool controlsDisabled_ = false;
};

// Binds `table` to `name` in `report` through a TableDataSet the report keeps.
void BindTable(Report& report, const std::string& name, dbf::Table& table);

}  // namespace report
