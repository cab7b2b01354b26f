#pragma once
// The conversion of a table of an older layout (core::OlderLayouts) into today's layout.
//
// Every upgrade of the program goes one way: the table's index file is deleted, the table is
// copied into the folder BAK of the year folder, the empty template is copied to bak.dbf
// beside the table, the rows are copied field by field by name, and bak.dbf takes the
// table's name. A table's own conversion adds its particulars through UpgradeSteps (the
// account list takes its oldest monthly sums from another table).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/layouts.h"
#include "platform/dbf/table.h"

namespace core {

struct UpgradeSteps {
  // Run for every row after its fields were copied: `from` on the old row, `to` on the new
  // row being inserted.
  std::function<void(dbf::Table& from, dbf::Table& to)> eachRow;
  // Run once after the last row, `to` still open.
  std::function<void(dbf::Table& to)> afterRows;
};

// Converts the table `file`, of the older layout `older` (UpgradeKind CopyRows or
// CopyFirstRow), into today's layout of its name:
//   - the index file of the same name (.cdx) beside it is deleted;
//   - the table is copied into `yearDir`/BAK (made when missing), over an earlier copy;
//   - the template of the same name in `programDir` is copied to bak.dbf beside the table (a
//     table of the declared layout is written there when the template is missing or itself of
//     an older layout);
//   - every row of the table that is not deleted (CopyFirstRow: its first row, into the
//     template's first row or a new one) is appended and its fields copied by name: whole
//     numbers as whole numbers, numbers as numbers (as text in the declared format where
//     today's layout keeps text), texts, dates and logicals as such; the declared `dropped`
//     fields are not taken; the fields today's layout has and the old table lacks get the
//     declared `starting` values, the `reset` fields their values whatever the old table held;
//     then `steps.eachRow` runs and the row is posted;
//   - bak.dbf is renamed over the table in one step: at any moment the folder holds the old
//     table or the new one.
// `from` and `to` are the components the conversion works through (pointed at the two files
// here, closed at the end, also on an error). The old table is opened exclusively: while
// another program has it open, dbf::InUse naming it is thrown and nothing has changed.
// Returns what of the old values the new table does not hold whole: they are in the copy in
// BAK only.
struct UpgradeLosses {
  // Fields today's layout lacks (an older layout `withOthers`) that held a value in some row.
  std::vector<std::string> notTaken;
  // Text fields narrower today whose value was cut in some row.
  std::vector<std::string> cut;
  bool Any() const { return !notTaken.empty() || !cut.empty(); }
};
UpgradeLosses UpgradeTable(const std::filesystem::path& file, const OlderLayout& older, const std::filesystem::path& programDir,
                  const std::filesystem::path& yearDir, dbf::Table& from, dbf::Table& to,
                  const UpgradeSteps& steps = {});

// Converts `folder`/`fileName` with UpgradeTable when it is of an older layout whose kind is
// CopyRows and that needs no other table, through components of its own. True when it
// converted; false when the file is missing or of today's layout. Throws as UpgradeTable.
bool UpgradeIfOlder(const std::filesystem::path& folder, const std::string& fileName,
                    const std::filesystem::path& programDir, const std::filesystem::path& yearDir);

}  // namespace core
