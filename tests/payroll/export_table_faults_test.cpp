// An export of the payroll program is taken whole or not at all. Each fault a table's header
// can carry, and rows past its count (the 31st person of an export whose header counts 30,
// every person of one whose header counts none), put in front of each export kind, as the
// payroll program and as python3-dbf (dBase III) write it, through the command a user gives:
// the export is refused before anything is written or asked, stays in the import folder byte
// for byte, and the refusal says what is wrong with the export and to export it again, never
// to restore it from the year's archive nor what a shifted read made of its quarter.
#include <gtest/gtest.h>

#include <functional>

#include "app/Spisok_ls.h"
#include "payroll/ExportFields.h"
#include "payroll/Import.h"
#include "payroll/payroll_fixture.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "support/header_faults.h"
#include "support/tempdir.h"

namespace payrolltest {
namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

struct ExportKind {
  const char* file;
  int year;
  std::function<void(vcl::HeadlessBackend&)> run;  // the user's command
};

void PrintTo(const ExportKind& k, std::ostream* os) { *os << k.file << " " << k.year; }

std::string KindName(const ::testing::TestParamInfo<ExportKind>& info) {
  std::string name = std::string(info.param.file) + "_" + std::to_string(info.param.year);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

const ExportKind kExports[] = {
    {"pf.dbf", 2022, [](vcl::HeadlessBackend&) { MainWindow->N19Click(); }},
    {"pf.dbf", 2015, [](vcl::HeadlessBackend&) { MainWindow->N19Click(); }},
    {"pf.dbf", 2011,
     [](vcl::HeadlessBackend& h) {
       h.QueueDialog("PerOtch", vcl::DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}, {"ListBox1.ItemIndex", "4"}}));
       MainWindow->N19Click();
     }},
    {"pf.dbf", 2008,
     [](vcl::HeadlessBackend& h) {
       h.QueueDialog("PerOtch", vcl::DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
       MainWindow->N19Click();
     }},
    {"pf_stg.dbf", 2024, [](vcl::HeadlessBackend&) { MainWindow->Button5Click(); }},
    {"trd.dbf", 2024, [](vcl::HeadlessBackend&) { MainWindow->N143Click(); }},
    {"pf63.dbf", 2011,
     [](vcl::HeadlessBackend& h) {
       h.QueueDialog("PerOtch", vcl::DialogAnswer::Click("Button3", {{"RadioGroup2.ItemIndex", "1"}}));
       payroll::ImportSzv63Data();
     }},
    {"fr01.dbf", 2022, [](vcl::HeadlessBackend&) { payroll::ImportIncomeTaxData(1); }},
    {"budg.dbf", 2024, [](vcl::HeadlessBackend&) { payroll::AcceptBudgetExport(); }},
};

class ExportTableFaults : public PayrollFixture, public ::testing::WithParamInterface<ExportKind> {
 protected:
  // Three persons: the account of the first is there, the others would be made.
  std::vector<Row> Persons() const {
    const ExportKind& k = GetParam();
    std::vector<Row> rows;
    const char* fams[] = {"ИВАНОВ", "ПЕТРОВ-АБ", "O'NEIL"};
    for (int i = 0; i < 3; ++i) {
      const std::string tn = "      " + std::to_string(i + 1);
      if (std::string(k.file) == "pf.dbf" && k.year >= 2017)
        rows.push_back(PfRow(k.year, 2, tn, fams[i], {{"IMA", std::string("ПЁТР")}, {"SUM4", 1000.0}}));
      else
        rows.push_back({{"YEAR", double(k.year)}, {"KVRT", 2.0}, {"MONTH", 3.0}, {"INNO", std::string(kInn)},
                        {"TN", tn}, {"FAM", std::string(fams[i])}, {"IMA", std::string("ПЁТР")},
                        {"NAME", std::string("ПЁТР")}, {"DATA_N", D(k.year, 1, 1)}, {"DATA_K", D(k.year, 3, 31)}});
    }
    return rows;
  }

  // The export as the payroll program writes it and, when python3-dbf is there and can hold
  // its fields, as a dBase III tool writes it.
  std::vector<std::pair<std::string, std::string>> Writings() {
    const ExportKind& k = GetParam();
    auto fields = LayoutFields(k.file, k.year);
    // The income-tax export passes its version gate by its field count.
    for (int i = 1; std::string(k.file) == "fr01.dbf" && fields.size() < 146; ++i)
      fields.push_back({"RES" + std::to_string(i), dbf::FieldType::Character, 1, 0});
    ExportWith(k.file, fields, Persons());
    std::vector<std::pair<std::string, std::string>> out{{"the payroll program's", ReadFileBytes(Import() / k.file)}};
    if (testsupport::HavePythonModule("dbf")) {
      const fs::path alone = Dir() / "python";
      fs::create_directories(alone);
      fs::copy_file(Import() / k.file, alone / k.file, fs::copy_options::overwrite_existing);
      auto r = testsupport::RunCommand("/usr/bin/python3 " + std::string(TX_SOURCE_DIR) +
                                       "/tests/scenarios/dbase3_year.py " + alone.string() + " 2>&1");
      // dBase III holds 255 fields at most: pf.dbf of the later years is no table of it.
      if (r.exitCode != 0) {
        EXPECT_NE(r.output.find("limit of 255"), std::string::npos) << r.output;
      }
      const std::string bytes = ReadFileBytes(alone / k.file);
      if (r.exitCode == 0 && bytes[0] == '\x03') out.push_back({"python3-dbf's", bytes});
      fs::remove_all(alone);
    }
    return out;
  }
};

TEST_P(ExportTableFaults, AnExportThatIsNoWholeTableIsRefusedAndKept) {
  const ExportKind& k = GetParam();
  Card();
  Accounts(k.year, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
  const auto writings = Writings();
  StartYear(k.year);
  auto faults = testsupport::FaultsOfAFileTakenWhole("person");
  faults.push_back({"every person past the count (count 0)", [](std::string& b) { testsupport::SetHeaderCount(b, 0); }});
  const std::string head = "Файл приема " + std::string(k.file) + " поврежден: ";
  const std::string tail = ". Данные не приняты, файл оставлен в папке приема. Повторите экспорт из программы Тескарон!";
  for (const auto& [writer, good] : writings) {
    for (const auto& fault : faults) {
      if (!fault.applies(good)) continue;
      SCOPED_TRACE(std::string(fault.what) + ", " + writer);
      std::string bytes = good;
      fault.make(bytes);
      WriteFileBytes(Import() / k.file, bytes);
      H().ClearBoxes();
      H().ClearQueues();
      k.run(H());
      ASSERT_EQ(H().Boxes().size(), 1u) << (H().Boxes().empty() ? "no box" : H().Boxes().back().text);
      const std::string text = H().Boxes()[0].text;
      EXPECT_EQ(text.rfind(head, 0), 0u) << text;
      EXPECT_TRUE(text.size() > tail.size() && text.substr(text.size() - tail.size()) == tail) << text;
      EXPECT_EQ(text.find("Восстановите"), std::string::npos) << text;
      EXPECT_EQ(text.find("квартал"), std::string::npos) << text;
      EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
      EXPECT_TRUE(ReadFileBytes(Import() / k.file) == bytes) << "the export was changed or deleted";
      EXPECT_EQ(Text(AccountOf(k.year, "      1").at("IMA")), "ИВАН");
      EXPECT_TRUE(AccountOf(k.year, "      2").empty()) << "a person of the export was taken";
      EXPECT_TRUE(AccountOf(k.year, "      3").empty()) << "a person of the export was taken";
      // The banners of the main window say the same of the exports they offer.
      if (std::string(k.file) == "pf.dbf" && k.year >= 2014) {
        MainWindow->ShowPayrollBanners();
        const std::string banner = MainWindow->Label2->Caption();
        EXPECT_EQ(banner.rfind("Выгрузка pf.dbf повреждена и не может быть принята: ", 0), 0u) << banner;
        EXPECT_EQ(banner.find("Восстановите"), std::string::npos) << banner;
        EXPECT_FALSE(MainWindow->Button1->Visible());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportTableFaults, ::testing::ValuesIn(kExports), KindName);

}  // namespace
}  // namespace payrolltest
