// Years of 1 000 to 3 100 accounts (every hundred) and a few larger, as python3-dbf writes them
// in dBase III layout: adding one account by the card (F7) and a quarter's payroll import that
// brings one new person work at every size, with no box, and leave the account in the file and
// in the window once. Whether a table's memory must grow for one more row depends on where it
// ends, so one size says little: the faults this sweep found came at some sizes and not at
// their neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "app/Spisok_ls.h"
#include "payroll/payroll_fixture.h"
#include "platform/dbf/sharing.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "platform/os/files.h"
#include "support/disk_table.h"
#include "support/tempdir.h"

namespace payrolltest {
namespace {

constexpr int kLargest = 10000;
const char* const kTables[] = {"sps_ls.dbf", "bs2017.dbf", "SPS_STG.DBF"};

struct Numbers : testsupport::ProgramFixture {
  using ProgramFixture::Snils;
};

// A surname of the hard mix: ё, hyphens, quotes, "&", "<" and Latin letters.
std::string Surname(int i) {
  static const char* const kNames[] = {"ЁЛКИНА", "ПЕТРОВ-ВОДКИН", "О'НИЛ", "SMITH & CO", "ЛИ", "ИВАНОВ<2>", "МЮЛЛЕР"};
  return std::string(kNames[i % 7]) + (i % 7 == 4 ? "" : "-" + std::to_string(i));
}

// The year of kLargest accounts (a ledger row and a service period each), written once by the
// engine and rewritten by python3-dbf; every size takes its first rows.
class GeneratedYear {
 public:
  GeneratedYear() {
    const fs::path year = dir_.path() / "2024";
    fs::create_directories(year);
    Write(year, "sps_ls.dbf", [](dbf::Table& t, int i) {
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("TN").SetAsString(tx::Format("%7i", i));
      t.FieldByName("FAM").SetAsString(Surname(i));
      t.FieldByName("IMA").SetAsString(i % 3 ? "ПЁТР" : "ANNA");
      // Foreign staff without an insurance number, and numbers typed as 11 digits.
      if (i % 11 == 0) {
      } else if (i % 5 == 0) {
        std::string digits;
        for (char c : Numbers::Snils(i % 1000))
          if (c >= '0' && c <= '9') digits += c;
        t.FieldByName("STR_NOM").SetAsString(digits);
      } else {
        t.FieldByName("STR_NOM").SetAsString(Numbers::Snils(i % 1000));
      }
      t.FieldByName("KAT_PAY").SetAsString(i % 13 == 0 ? "МС" : "НР");
      t.FieldByName("REZ").SetAsBoolean(i % 11 != 0);
      t.FieldByName("TP_NDFL").SetAsInteger(1);
    });
    Write(year, "bs2017.dbf", [](dbf::Table& t, int i) {
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("TP1").SetAsString("НР");
      t.FieldByName("SUM1").SetAsFloat(i % 17 == 0 ? -1000.0 : 30000.0 + i);
    });
    Write(year, "SPS_STG.DBF", [](dbf::Table& t, int i) {
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("POZ").SetAsInteger(1);
      t.FieldByName("DATA_N").SetAsDate(*tx::Date::FromYmd(2024, 1, 1));
      t.FieldByName("DATA_E").SetAsDate(*tx::Date::FromYmd(2024, 3, 31));
    });
    const auto r = testsupport::RunCommand("/usr/bin/python3 " + std::string(TX_SOURCE_DIR) +
                                           "/tests/scenarios/dbase3_year.py " + year.string() + " 2>&1");
    if (r.exitCode != 0) throw std::runtime_error("python3-dbf: " + r.output);
    for (const char* name : kTables) bytes_[name] = testsupport::ReadFileBytes(year / name);
  }

  // The first `accounts` rows of every table into `year` (a table is cut after its counted
  // rows, as python3-dbf would have written a year of that size).
  void LayInto(const fs::path& year, int accounts) const {
    fs::create_directories(year);
    for (const auto& [name, b] : bytes_) {
      const std::uint32_t header = static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8;
      const std::uint32_t record = static_cast<unsigned char>(b[10]) | static_cast<unsigned char>(b[11]) << 8;
      std::string cut = b.substr(0, header + static_cast<std::size_t>(accounts) * record) + '\x1A';
      for (int k = 0; k < 4; ++k) cut[4 + k] = static_cast<char>((static_cast<std::uint32_t>(accounts) >> (8 * k)) & 0xFF);
      testsupport::WriteFileBytes(year / name, cut);
    }
  }

  std::uint32_t RecordLength(const std::string& name) const {
    const std::string& b = bytes_.at(name);
    return static_cast<unsigned char>(b[10]) | static_cast<unsigned char>(b[11]) << 8;
  }

 private:
  template <class F>
  static void Write(const fs::path& year, const std::string& name, F fill) {
    const core::TableLayout& l = core::LayoutOf(name);
    dbf::Table::CreateFile(year / name, l.fields, l.codePage);
    dbf::Table t("fixture");
    core::PointAt(t, year, name);
    t.Open();
    dbf::AppendBatch batch(t);
    for (int i = 1; i <= kLargest; ++i) {
      t.Append();
      fill(t, i);
      t.Post();
    }
    batch.Finish();
  }

  testsupport::TempDir dir_;
  std::map<std::string, std::string> bytes_;
};

class SizeSweep : public PayrollFixture {
 protected:
  static void SetUpTestSuite() {
    if (testsupport::HavePythonModule("dbf")) year_ = new GeneratedYear();
  }
  static void TearDownTestSuite() {
    delete year_;
    year_ = nullptr;
  }
  void SetUp() override {
    PayrollFixture::SetUp();
    if (!year_) GTEST_SKIP() << "python3-dbf is not installed";
  }

  // The Idents (in hundredths) of the live rows of a year table, as its file holds them.
  std::multiset<long> DiskIdents(const std::string& file) {
    std::multiset<long> out;
    for (const std::string& v : testsupport::ReadDiskTable(os::ResolveName(YearFolder(2024), file)).Live("IDENT"))
      out.insert(std::lround(std::stod(v) * 100));
    return out;
  }
  std::multiset<long> AccountIdents() { return DiskIdents("sps_ls.dbf"); }
  // Rows of the year's per-account tables whose account is not in the file.
  std::string Orphans() {
    const std::multiset<long> accounts = AccountIdents();
    std::string out;
    for (const char* file : {"bs2017.dbf", "SPS_STG.DBF", "ml2020.dbf", "lg2017.dbf"}) {
      if (!os::FileExists(os::ResolveName(YearFolder(2024), file))) continue;
      for (long i : DiskIdents(file))
        if (!accounts.count(i)) out += std::string(file) + " " + std::to_string(i) + "; ";
    }
    return out;
  }
  // Every box but the import's two questions, as "text" lines.
  std::string UnexpectedBoxes() {
    std::string out;
    for (const std::string& t : Texts())
      if (t.find("Принять данные") != 0 && t.find("Все записи стажа") != 0) out += t + "\n";
    return out;
  }

  // One size: the card adds an account, then the quarter's export brings one new person.
  void AtSize(int accounts) {
    SCOPED_TRACE(tx::Format("%i accounts", accounts));
    Card();
    year_->LayInto(YearFolder(2024), accounts);
    Export("pf.dbf", 2024,
           {PfRow(2024, 2, "  99999", "НОВИКОВА-ЁЛКИНА",
                  {{"IMA", std::string("ЕВА")}, {"STR_NOM", Snils(999)}, {"TP5", std::string("НР")},
                   {"SUM5", 40000.0}, {"NS5", 40000.0}, {"DATA_POST", D(2024, 5, 2)}})});
    StartYear(2024);
    ASSERT_EQ(MainWindow->AdsSpsLs->RecordCount(), accounts);

    H().QueueDialog("KadrPn", vcl::DialogAnswer::Ok({{"DBEdit1.Text", "О'НОВЫЙ"}, {"DBEdit7.Text", "88888"}}));
    MainWindow->DBGridEh1->UserKey(vcl::ParseShortCut("F7"));
    EXPECT_EQ(UnexpectedBoxes(), "") << "the card";
    EXPECT_EQ(AccountIdents().size(), static_cast<std::size_t>(accounts) + 1) << "the card: the file";
    EXPECT_EQ(MainWindow->AdsSpsLs->RecordCount(), accounts + 1) << "the card: the window";

    H().QueueReply(vcl::IDOK);  // "Принять данные ..."
    H().QueueReply(vcl::IDOK);  // the periods rebuilt
    MainWindow->Find<vcl::MenuItem>("N19")->UserClick();
    EXPECT_EQ(UnexpectedBoxes(), "") << "the import";
    const std::multiset<long> idents = AccountIdents();
    EXPECT_EQ(idents.size(), static_cast<std::size_t>(accounts) + 2) << "the import: the file";
    EXPECT_EQ(std::set<long>(idents.begin(), idents.end()).size(), idents.size()) << "an Ident twice";
    EXPECT_EQ(MainWindow->AdsSpsLs->RecordCount(), accounts + 2) << "the import: the window";
    EXPECT_EQ(DiskIdents("bs2017.dbf").count(accounts + 2), 1) << "the new person's ledger row";
    EXPECT_EQ(Orphans(), "");
    EXPECT_FALSE(ExportLeft("pf.dbf"));
  }

  static GeneratedYear* year_;
};

GeneratedYear* SizeSweep::year_ = nullptr;

TEST_F(SizeSweep, TheCardAndAnImportAddOneAccountAtEverySize) {
  std::vector<int> sizes;
  for (int n = 1000; n <= 3100; n += 100) sizes.push_back(n);
  for (int n : {4800, 5500, kLargest}) sizes.push_back(n);
  for (int n : sizes) {
    AtSize(n);
    Again();
  }
}

}  // namespace
}  // namespace payrolltest
