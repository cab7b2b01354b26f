// The columns each import reads, declared once per export table and year version
// (payroll::ReadsOf): every import reads exactly what it declares, and an export with any
// declared column missing or of another kind is refused through the real command, names
// the file and the column, writes nothing and stays in the import folder.
#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

#include "app/Spisok_ls.h"
#include "core/layouts.h"
#include "payroll/ExportFields.h"
#include "payroll/Import.h"
#include "payroll/payroll_fixture.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

using vcl::DialogAnswer;

// One export table in one year version, the command that takes it and what it needs.
struct Version {
  const char* file;
  int year;
  int quarter;     // the export's period (0: none)
  int fieldCount;  // the export padded with spare fields up to this count (0: as declared)
  std::function<void(PayrollFixture&)> run;
  Row more;  // values the walk needs to read every column
};

vcl::HeadlessBackend& Headless() { return *vcl::App().Headless(); }

void Accept(PayrollFixture&) {
  Headless().QueueReply(vcl::IDOK);  // "Принять данные ..."
  Headless().QueueReply(vcl::IDOK);  // the periods rebuilt
  payroll::AcceptPensionFundExport();
}

const std::vector<Version>& Versions() {
  static const std::vector<Version> versions = {
      {"pf.dbf", 2024, 2, 0, Accept, {}},
      {"pf.dbf", 2018, 2, 0, Accept, {}},
      {"pf.dbf", 2015, 2, 0, Accept, {}},
      // The export of 2013 has exactly 75 fields: the quarter's months only.
      {"pf.dbf", 2013, 2, 75,
       [](PayrollFixture& f) {
         PerOtch->ListBox1->SetItemIndex(4);
         PerOtch->RadioGroup2->SetItemIndex(1);
         Headless().QueueReply(vcl::IDOK);
         payroll::PointImport(*Spisok_ls->ImpTable, f.Import(), "pf.dbf");
         payroll::ImportPensionFundData2013(6);
       },
       {}},
      {"pf.dbf", 2011, 2, 0, Accept, {}},
      {"pf.dbf", 2008, 0, 0,
       [](PayrollFixture&) {
         Headless().QueueDialog("PerOtch", DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
         MainWindow->N19Click();
       },
       {}},
      {"pf_stg.dbf", 2024, 0, 0,
       [](PayrollFixture&) {
         Headless().QueueReply(vcl::IDOK);
         Headless().QueueReply(vcl::IDOK);
         MainWindow->Button5Click();
       },
       {}},
      {"pf63.dbf", 2011, 0, 0,
       [](PayrollFixture&) {
         Headless().QueueDialog("PerOtch", DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
         payroll::ImportSzv63Data();
       },
       {}},
      {"trd.dbf", 2024, 0, 0, [](PayrollFixture&) { MainWindow->N143Click(); },
       {{"VID", 5.0}, {"DATA", D(2024, 5, 31)}}},
      // The income-tax export passes its version gate by its field count, also with a field
      // taken away.
      {"fr01.dbf", 2024, 0, 147,
       [](PayrollFixture&) {
         Headless().QueueReply(vcl::IDOK);
         payroll::ImportIncomeTaxData(1);
       },
       {{"PR", 2.0}, {"KDSTR", std::string("156")}, {"OKATO", std::string("45286560000")},
        {"KPPO", std::string("770201001")}, {"N_NALO", std::string("7702")}, {"SUM_DOX2", 5.0},
        {"NM_UV", std::string("17")}, {"NM_IN", std::string("18")}, {"DATE_V", std::string("01.02.2010")}}},
      {"fr01.dbf", 2014, 0, 147,
       [](PayrollFixture&) {
         Headless().QueueReply(vcl::IDOK);
         payroll::ImportIncomeTaxData(1);
       },
       {{"PR", 2.0}, {"SUM_DOX2", 5.0}}},
      {"budg.dbf", 2024, 0, 0,
       [](PayrollFixture&) {
         Headless().QueueReply(vcl::IDOK);
         payroll::AcceptBudgetExport();
       },
       {{"MONTH", 3.0}, {"DATA_N", D(2024, 3, 1)}, {"DATA_F", D(2024, 3, 31)}}},
      {"budg.dbf", 2023, 0, 0,
       [](PayrollFixture&) {
         Headless().QueueReply(vcl::IDOK);
         payroll::AcceptBudgetExport();
       },
       {{"MONTH", 3.0}, {"DATA_N", D(2023, 3, 1)}, {"DATA_F", D(2023, 3, 31)}}},
  };
  return versions;
}

std::string Name(const Version& v) { return std::string(v.file) + " " + std::to_string(v.year); }

// The declared layout of the version (pf.dbf of 2013 has none: that of 2014).
const core::TableLayout& LayoutOf(const Version& v) {
  const core::TableLayout* l = core::FindLayout(v.file, v.year == 2013 ? 2014 : v.year);
  return l ? *l : core::LayoutOf(v.file);
}

bool Declared(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The export's fields: the declared columns in the layout's order and kinds (of 2013 only
// the quarter's months), then spare ones up to the version's count.
std::vector<dbf::FieldDef> Fields(const Version& v) {
  const std::vector<std::string> names = payroll::ReadsOf(v.file, v.year).Names();
  std::vector<dbf::FieldDef> out;
  for (const dbf::FieldDef& f : LayoutOf(v).fields) {
    if (!Declared(names, f.name)) continue;
    if (v.year == 2013 && std::string(v.file) == "pf.dbf") {
      // A monthly column outside the quarter: its name ends in a month 1-3 or 7-12.
      bool other = false;
      for (const std::string& stem : payroll::ReadsOf(v.file, v.year).monthly)
        for (int m : {1, 2, 3, 7, 8, 9, 10, 11, 12}) other = other || f.name == stem + std::to_string(m);
      if (other) continue;
    }
    out.push_back(f);
  }
  for (int i = 1; static_cast<int>(out.size()) < v.fieldCount; ++i)
    out.push_back({"RES" + std::to_string(i), dbf::FieldType::Character, 1, 0});
  return out;
}

// One person's row filling every column: texts, numbers and dates of the year, then what
// the walk needs (its period, its employer, a special period in the quarter's second month).
Row FullRow(const Version& v, const std::vector<dbf::FieldDef>& fields) {
  Row r;
  for (const dbf::FieldDef& f : fields) {
    if (f.name.rfind("RES", 0) == 0) continue;
    switch (f.type) {
      case dbf::FieldType::Character: r[f.name] = std::string("Ё"); break;
      case dbf::FieldType::Date: r[f.name] = D(v.year, 5, 15); break;
      case dbf::FieldType::Logical: r[f.name] = false; break;
      default: r[f.name] = 1.0; break;
    }
  }
  const int month = v.quarter ? 3 * v.quarter - 1 : 5;
  for (auto& [k, value] : Row{{"YEAR", double(v.year)},
                              {"KVRT", double(v.quarter)},
                              {"INNO", std::string(kInn)},
                              {"TN", std::string("      7")},
                              {"STR_NOM", std::string("123-456-789 64")},
                              {"KOD_PENS", std::string("123-456-789 64")},
                              {"FAM", std::string("О'НИЛ-ЁЛКИНА")},
                              {"DATA_POST", D(2015, 3, 1)},
                              {"DATA_UVOL", tx::Date()},
                              {"DATA_N", D(v.year, month, 1)},
                              {"DATA_F", D(v.year, month, 20)},
                              {"TP_BL", std::string("ДЕТИ")},
                              {"GOS_SL", 0.0}})
    if (r.count(k)) r[k] = value;
  for (auto& [k, value] : v.more) r[k] = value;
  return r;
}

class ExportColumns : public PayrollFixture {
 protected:
  void OpenYear(const Version& v) {
    Again();
    Card();
    Accounts(v.year, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
    StartYear(v.year);
  }
  // Every file of the year folder with its size and the time it was last written: nothing
  // the command writes goes unseen.
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> YearFiles(int year) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> out;
    for (const auto& e : fs::recursive_directory_iterator(YearFolder(year)))
      if (e.is_regular_file()) out[e.path().string()] = {e.file_size(), e.last_write_time()};
    return out;
  }
};

// Every declared column lies in the export's declared layout (so that its kind is known),
// and the import of a whole export reads every declared column the export has: nothing is
// declared that the import does not read (the binding of the columns refuses any read the
// declaration lacks).
TEST_F(ExportColumns, EveryImportReadsWhatItDeclaresAndNothingElse) {
  for (const Version& v : Versions()) {
    SCOPED_TRACE(Name(v));
    const std::vector<std::string> names = payroll::ReadsOf(v.file, v.year).Names();
    ASSERT_FALSE(names.empty());
    for (const std::string& n : names) {
      const auto& fields = LayoutOf(v).fields;
      EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&](const dbf::FieldDef& f) { return f.name == n; }))
          << n << " is not in the layout";
    }
    OpenYear(v);
    const std::vector<dbf::FieldDef> fields = Fields(v);
    ExportWith(v.file, fields, {FullRow(v, fields)});
    std::unordered_set<std::string> read;
    payroll::testing::RecordExportReads(&read);
    v.run(*this);
    payroll::testing::RecordExportReads(nullptr);
    for (const auto& b : H().Boxes())
      EXPECT_FALSE(b.IsError() || b.text.find("поврежден") != std::string::npos) << b.text;
    EXPECT_FALSE(ExportLeft(v.file)) << "the export was taken";
    H().ClearQueues();
    for (const dbf::FieldDef& f : fields)
      if (Declared(names, f.name)) {
        EXPECT_TRUE(read.count(f.name)) << f.name << " is declared but not read";
      }
  }
}

// Each declared column taken away (and some turned into another kind), one at a time: the
// real command refuses the export naming the file and the column, writes nothing to the
// year and leaves the export as it was. Columns of older versions that stand alone (the
// employer of the exports before 2010, REGION and PRIB of the income-tax export, PR_DOG
// and INN of 2013) may be missing; a column of such a group that has more is not.
TEST_F(ExportColumns, AnExportWithAnyColumnMissingOrOfAnotherKindIsRefusedAndKept) {
  int cases = 0;
  for (const Version& v : Versions()) {
    SCOPED_TRACE(Name(v));
    const payroll::ExportReads reads = payroll::ReadsOf(v.file, v.year);
    std::set<std::string> alone;
    for (const auto& g : reads.groups)
      if (g.size() == 1) alone.insert(g[0]);
    OpenYear(v);
    const std::vector<dbf::FieldDef> fields = Fields(v);
    const Row row = FullRow(v, fields);
    const auto before = YearFiles(v.year);
    // Every column missing; of another kind, the year, the quarter and one column of each
    // kind (the check of every column's kind is DamagedExport.EveryColumnAnImportReadsIsChecked).
    std::set<dbf::FieldType> kinds;
    for (const dbf::FieldDef& f : fields) {
      if (f.name.rfind("RES", 0) == 0 || alone.count(f.name)) continue;
      const bool retypeToo = f.name == "YEAR" || f.name == "KVRT" || kinds.insert(f.type).second;
      for (bool retype : {false, true}) {
        if (retype && !retypeToo) continue;
        SCOPED_TRACE(f.name + (retype ? " of another kind" : " missing"));
        std::vector<dbf::FieldDef> damaged;
        Row values = row;
        for (const dbf::FieldDef& d : fields) {
          if (d.name != f.name) {
            damaged.push_back(d);
          } else if (retype) {
            damaged.push_back(d.type == dbf::FieldType::Character ? dbf::FieldDef{d.name, dbf::FieldType::Date, 8, 0}
                                                                   : dbf::FieldDef{d.name, dbf::FieldType::Character, 8, 0});
            values.erase(d.name);
          }
        }
        // An export of an exact field count keeps it.
        if (!retype && v.fieldCount) damaged.push_back({"RES99", dbf::FieldType::Character, 1, 0});
        ExportWith(v.file, damaged, {values});
        const std::string exportBytes = testsupport::ReadFileBytes(Import() / v.file);
        H().ClearBoxes();
        v.run(*this);
        H().ClearQueues();
        ASSERT_FALSE(H().Boxes().empty());
        const std::string text = H().Boxes().back().text;
        // An export of the pension fund without its year is of an older payroll version.
        if (!retype && f.name == "YEAR" && (std::string(v.file) == "pf.dbf" || std::string(v.file) == "pf_stg.dbf")) {
          EXPECT_EQ(text, payroll::NoYearText(v.year));
          EXPECT_EQ(testsupport::ReadFileBytes(Import() / v.file), exportBytes) << "the export is kept as it was";
          ASSERT_TRUE(YearFiles(v.year) == before) << "nothing is written";
          ++cases;
          continue;
        }
        const std::string fault = retype ? "поле " + f.name + " содержит " : "в нем нет поля " + f.name;
        EXPECT_EQ(text.rfind("Файл приема " + std::string(v.file) + " поврежден: " + fault, 0), 0u) << text;
        if (!retype) {
          EXPECT_EQ(text, payroll::DamagedExportMessage(v.file, fault));
        }
        EXPECT_EQ(testsupport::ReadFileBytes(Import() / v.file), exportBytes) << "the export is kept as it was";
        ASSERT_TRUE(YearFiles(v.year) == before) << "nothing is written";
        ++cases;
      }
    }
  }
  EXPECT_GT(cases, 1500);
}

}  // namespace
}  // namespace payrolltest
