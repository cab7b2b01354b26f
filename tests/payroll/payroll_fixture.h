#pragma once
// A program folder with the enterprise card naming an import folder, the payroll program's
// export tables written there from their declared layouts, and readers of what an import
// left in the year folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/layouts.h"
#include "platform/dbf/table.h"
#include "support_app/program_fixture.h"

namespace payrolltest {

namespace fs = std::filesystem;
using testsupport::Row;

inline constexpr const char* kInn = "7701234567";

tx::Date D(int y, int m, int d);
// The number of a value read from a table (0 for a blank).
double Num(const dbf::Value& v);
std::string Text(const dbf::Value& v);
tx::Date DateOf(const dbf::Value& v);

// A service period as SPS_STG.DBF holds it.
struct Period {
  int poz = 0;
  tx::Date start, end;
  std::string stag3, terr;
  bool operator==(const Period&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Period& p);

class PayrollFixture : public testsupport::ProgramFixture {
 public:
  fs::path Import() const { return Dir() / "import"; }
  // The card: the import folder, the employer's INN, OKATO, KPP and tax office.
  void Card();
  // An export table of the import folder with the layout of its era (pf.dbf by year),
  // padded with spare fields up to `fieldCount` when that is larger.
  void Export(const std::string& file, int year, const std::vector<Row>& rows, int fieldCount = 0,
              tx::CodePage cp = tx::CodePage::Cp866);
  // An export with a field list of its own, in `cp` (marked so in its header).
  void ExportWith(const std::string& file, const std::vector<dbf::FieldDef>& fields, const std::vector<Row>& rows,
                  tx::CodePage cp = tx::CodePage::Cp866);
  static std::vector<dbf::FieldDef> LayoutFields(const std::string& file, int year);
  // The export of 2013 as its import reads it: the common fields, the conditions of the
  // period, the contract flag and the INN (unless in `drop`), and every monthly column of
  // the quarter's months, then spare fields up to `count` (75 tell that version).
  static std::vector<dbf::FieldDef> Export2013(int quarter, int count = 75, const std::vector<std::string>& drop = {});
  bool ExportLeft(const std::string& file) const;

  void Accounts(int year, const std::vector<Row>& rows);
  void Table(int year, const std::string& file, const std::vector<Row>& rows);

  // Every row of a year-folder table (deleted rows hidden), in file order.
  std::vector<Row> Rows(int year, const std::string& file) const;
  // The row of a table whose IDENT is `ident` (an empty row when none).
  Row RowOf(int year, const std::string& file, double ident) const;
  int CountOf(int year, const std::string& file, double ident) const;
  Row AccountOf(int year, const std::string& tn) const;
  std::vector<Period> Periods(int year, double ident) const;

  // A person's row of pf.dbf (2017 on) with the common fields filled.
  static Row PfRow(int year, int quarter, const std::string& tn, const std::string& fam, Row more = {});
  // Ends the program and starts afresh in the same folder without its year folders and
  // import folder (one case of a table of cases after another).
  void Again();
  // The texts of every message box shown so far.
  std::vector<std::string> Texts();
};

}  // namespace payrolltest
