#pragma once
// Small tables for the table-engine tests, written as real DBF files in a temporary folder.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbf/sharing.h"
#include "platform/dbf/table.h"
#include "support/tempdir.h"

namespace dbftest {

using dbf::FieldDef;
using dbf::FieldType;

inline FieldDef C(const char* name, int width) { return {name, FieldType::Character, width, 0}; }
inline FieldDef N(const char* name, int width, int dec = 0) { return {name, FieldType::Numeric, width, dec}; }
inline FieldDef D(const char* name) { return {name, FieldType::Date, 8, 0}; }
inline FieldDef L(const char* name) { return {name, FieldType::Logical, 1, 0}; }
inline FieldDef I(const char* name) { return {name, FieldType::Integer, 4, 0}; }

// One row: values by field name, as SetValue takes them.
using Row = std::vector<std::pair<std::string, dbf::Value>>;

// Creates `file` in `dir` with `fields` and appends `rows`; returns the path.
inline std::filesystem::path MakeTable(const std::filesystem::path& dir, const std::string& file,
                                       const std::vector<FieldDef>& fields, const std::vector<Row>& rows,
                                       tx::CodePage cp = tx::CodePage::Cp866) {
  auto path = dir / file;
  dbf::Table::CreateFile(path, fields, cp);
  dbf::Table t("Maker");
  t.SetDatabaseName(dir);
  t.SetTableName(file);
  t.SetCodePage(cp);
  t.Open();
  for (const Row& r : rows) {
    t.Append();
    for (const auto& [name, value] : r) t.FieldByName(name).SetValue(value);
    t.Post();
  }
  t.Close();
  return path;
}

// Record numbers of the rows the table's current view shows, in order.
inline std::vector<long> Walk(dbf::Table& t) {
  std::vector<long> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(static_cast<long>(t.RecNo()));
  return out;
}

inline tx::Date Ymd(int y, int m, int d) { return tx::Date::YmdOrEmpty(y, m, d); }

// A command of the program for the length of a scope (dbf::BeginCommand ... EndCommand), as
// the window layer runs one: a test that starts one also ends it, so that the next test does
// not run inside it.
class CommandScope {
 public:
  CommandScope() { dbf::BeginCommand(); }
  ~CommandScope() {
    try {
      End();
    } catch (const dbf::Error&) {
    }
  }
  // Ends it now (dbf::EndCommand throws what a sync finds).
  void End() {
    if (ended_) return;
    ended_ = true;
    dbf::EndCommand();
  }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

 private:
  bool ended_ = false;
};

}  // namespace dbftest
