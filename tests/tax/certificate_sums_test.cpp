// No certificate states a tax both withheld and not withheld: a person whose not withheld
// (or over-withheld) tax does not add up with the computed and the withheld tax is named in
// the question before any certificate is made, in every file and print that holds
// certificates, and "Да" makes them without that person. A not withheld tax that adds up
// (the difference the window's "Расчет" put there) is written as it stands.
#include <cmath>

#include "core/rate_groups.h"
#include "core/statutory_check.h"
#include "platform/os/xml_schema.h"
#include "support/xsd.h"
#include "tax/Dohod2Ndfl.h"
#include "tax/NdflPrint.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

enum class Command { Ndfl2, Ndfl6, Certificates, EmployeeCertificate, ProfitAppendix, Dohod2Ndfl };

struct Case {
  const char* name;
  Command command;
  int year;
  int group;  // the rate group of the income: 0 the main one, 2 the dividends
  const char* schema = nullptr;  // published schema of the file, when there is one
  std::vector<std::string> expected = {};  // in the file, where a test of the table asks
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CertificateSums : public TaxFixture, public ::testing::WithParamInterface<Case> {
 protected:
  // The computed tax of an income of the case's group and year.
  double TaxOfIncome(double income) const {
    const Case& c = GetParam();
    return tax::TaxOf(income, tax::GroupRate(c.group, c.year, true));
  }
  // Three persons with income of the case's group: АНДРЕЕВ with the tax of the report (the
  // computed tax withheld, transferred and not withheld), БОРИСОВ withheld as computed,
  // ВЛАСОВ with 300 not withheld of it.
  void Open() {
    const Case& c = GetParam();
    CardWritingIntoOut();
    const std::string n = std::to_string(c.group + 1);
    auto person = [&](const std::string& fam, const std::string& tn, double ident, double withheld,
                      double notWithheld) {
      return Account(fam, tn, ident,
                     {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Иван")}, {"OTCH", std::string("Иванович")},
                      {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                      {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0},
                      {"OKATO", std::string("45286575")}, {"PD_NAL" + n, withheld}, {"VZ_NAL" + n, withheld},
                      {"PEREDNAL" + n, notWithheld}});
    };
    const double reported = TaxOfIncome(235800), ordinary = TaxOfIncome(10000);
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {person("АНДРЕЕВ", "      1", 0.01, reported, reported),
                person("БОРИСОВ", "      2", 0.02, ordinary, 0),
                person("ВЛАСОВ", "      3", 0.03, ordinary - 300, 300)});
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF",
               {Income(0.01, c.group, 1, "2000", 235800), Income(0.02, c.group, 1, "2000", 10000),
                Income(0.03, c.group, 1, "2000", 10000)});
    StartYearWithoutDeductions(c.year);
    Spisok_ls->SeparateDividends = c.command == Command::ProfitAppendix;
    Spisok_ls->Okved = "85.11";
  }
  // Runs the case's command; returns what it made of each person: the file's text or the
  // surnames of the print rows, "" when nothing was made.
  std::string Run() {
    const Case& c = GetParam();
    const std::string date = "20.01." + std::to_string(c.year + 1);
    const Sets dialog = NdflRunAnswers(Dir() / "out", c.year, 5);
    std::string printed;
    report::SetPreviewHandler([&](const report::PreparedReport&) {
      for (const auto& row : Rows(*Spisok_ls->IndsTable, {"FAM"})) printed += row[0] + "\n";
    });
    switch (c.command) {
      case Command::Ndfl2:
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
        MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
        break;
      case Command::Ndfl6:
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
        MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")->UserClick();
        break;
      case Command::Certificates:
      case Command::EmployeeCertificate:
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
        if (c.command == Command::Certificates)
          MainWindow->N210Click();
        else
          MainWindow->N222Click();
        break;
      case Command::ProfitAppendix:
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
        MainWindow->N221Click();
        break;
      case Command::Dohod2Ndfl:
        H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"DateEdit1.Text", date}, {"CSpinEdit1.Value", "5"}}));
        tax::WriteDohod2NdflFile(*Spisok_ls);
        break;
    }
    report::SetPreviewHandler(nullptr);
    if (c.command == Command::Certificates || c.command == Command::EmployeeCertificate) return printed;
    const std::vector<fs::path> files = IncomeTaxFilesMade(Dir() / "out");
    EXPECT_LE(files.size(), 1u);
    if (files.size() != 1) return "";
    if (c.schema) {
      auto v = testsupport::ValidateAgainstSchema(files[0], c.schema);
      EXPECT_TRUE(v.valid) << v.errors;
    } else if (c.command == Command::Ndfl6) {
      // Held to the schema of its year where one is published.
      const core::StatutoryFormat* format = core::FindStatutoryFormat(core::StatutoryFormatId::Ndfl6Appendix, c.year);
      os::SchemaValidation v;
      EXPECT_EQ(core::ValidateStatutoryFile(format, files[0], v),
                format && format->schema ? core::FileCheck::Valid : core::FileCheck::NoSchema);
    }
    return ReadCp1251(files[0]);
  }
  void TearDown() override {
    report::SetPreviewHandler(nullptr);
    TaxFixture::TearDown();
  }
};

TEST_P(CertificateSums, APersonWhoseTaxDoesNotAddUpIsNamedAndLeftOutOnYes) {
  const Case& c = GetParam();
  Open();
  const double reported = TaxOfIncome(235800);
  const std::string line =
      tx::Format("ТН 1 АНДРЕЕВ: %s по ставке %i%% - исчислен %.0f, удержан %.0f, не удержан %.0f, излишне удержан 0: "
                 "суммы не сходятся (выполните \"Расчет\" в окне \"Суммы для НДФЛ\")\n",
                 c.group == 2 ? "Налог с дивидендов" : "Налог", tax::GroupRate(c.group, c.year, true), reported,
                 reported, reported);

  // "Нет": nothing is made.
  H().QueueReply(vcl::IDNO);
  EXPECT_EQ(Run(), "");
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_NE(H().Boxes()[0].text.find(line), std::string::npos) << H().Boxes()[0].text;
  // Only АНДРЕЕВ: the not withheld tax of ВЛАСОВ adds up.
  EXPECT_EQ(H().Boxes()[0].text.find("ВЛАСОВ"), std::string::npos) << H().Boxes()[0].text;
  EXPECT_EQ(H().Boxes()[0].text.find("БОРИСОВ"), std::string::npos) << H().Boxes()[0].text;

  // "Да": made without АНДРЕЕВ.
  H().ClearBoxes();
  H().QueueReply(vcl::IDYES);
  const std::string made = Run();
  ASSERT_FALSE(made.empty());
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_NE(H().Boxes()[0].text.find(line), std::string::npos) << H().Boxes()[0].text;
  for (std::size_t i = 1; i < H().Boxes().size(); ++i) EXPECT_FALSE(H().Boxes()[i].IsError()) << H().Boxes()[i].text;
  EXPECT_EQ(made.find("АНДРЕЕВ"), std::string::npos) << made;
  EXPECT_NE(made.find("БОРИСОВ"), std::string::npos) << made;
  EXPECT_NE(made.find("ВЛАСОВ"), std::string::npos) << made;
  // The 2-НДФЛ file states the not withheld tax that adds up as it stands.
  if (c.command == Command::Ndfl2) {
    EXPECT_NE(made.find("НалНеУдерж=\"300\""), std::string::npos) << made;
  }
}

const Case kCases[] = {
    {"Ndfl2_2020", Command::Ndfl2, 2020, 0, "fns/NO_NDFL2_1_399_00_05_06_01.xsd"},
    {"Ndfl6_2024", Command::Ndfl6, 2024, 0},
    {"Certificates_2020", Command::Certificates, 2020, 0},
    {"EmployeeCertificate_2024", Command::EmployeeCertificate, 2024, 0},
    {"ProfitAppendix_2018", Command::ProfitAppendix, 2018, 2},
    {"Dohod2Ndfl_2009", Command::Dohod2Ndfl, 2009, 0},
};

INSTANTIATE_TEST_SUITE_P(Commands, CertificateSums, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A tax stored with kopecks is stated in whole roubles rounded half up, as the computed tax
// is: КОПЕЙКИН's income of 10 003.85 gives the tax 1 301, of which 1 298.50 withheld and
// 2.50 not withheld are 1 299 and 3 in every file (not 1 298 and 2), the dividends within
// the 13 % block too.
class KopecksOfStoredTax : public CertificateSums {
 protected:
  void Open() {
    const Case& c = GetParam();
    CardWritingIntoOut();
    const std::string n = std::to_string(core::RateGroupOf(c.group, c.year)->fieldNumber);
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {Account("КОПЕЙКИН", "      1", 0.01,
                        {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Иван")}, {"OTCH", std::string("Иванович")},
                         {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                         {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0},
                         {"OKATO", std::string("45286575")}, {"PD_NAL" + n, 1298.5}, {"VZ_NAL" + n, 1298.5},
                         {"PEREDNAL" + n, 2.5}})});
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF",
               {Income(0.01, c.group, 1, c.group == core::kGroupDividends ? "1010" : "2000", 10003.85)});
    StartYearWithoutDeductions(c.year);
    Spisok_ls->SeparateDividends = c.command == Command::ProfitAppendix;
    Spisok_ls->Okved = "85.11";
  }
};

TEST_P(KopecksOfStoredTax, AreWholeRoublesRoundedHalfUp) {
  const Case& c = GetParam();
  Open();
  const std::string made = Run();
  ASSERT_FALSE(made.empty());
  for (const auto& b : H().Boxes()) EXPECT_NE(b.caption, "Подтверждение") << b.text;
  for (const std::string& e : c.expected) EXPECT_NE(made.find(e), std::string::npos) << e << "\n" << made;
}

const Case kKopeckCases[] = {
    {"Ndfl2_2012", Command::Ndfl2, 2012, 0, nullptr,
     {"НалИсчисл=\"1301\" НалУдерж=\"1299\" НалПеречисл=\"1299\" НалУдержЛиш=\"0\" НалНеУдерж=\"3\""}},
    {"Ndfl2_2019", Command::Ndfl2, 2019, 0, "fns/NO_NDFL2_1_399_00_05_06_01.xsd",
     {"НалИсчисл=\"1301\" АвансПлатФикс=\"0\" НалУдерж=\"1299\" НалПеречисл=\"1299\" НалУдержЛиш=\"0\" "
      "НалНеУдерж=\"3\""}},
    {"Ndfl2_2019_Dividends", Command::Ndfl2, 2019, 2, "fns/NO_NDFL2_1_399_00_05_06_01.xsd",
     {"НалИсчисл=\"1301\" АвансПлатФикс=\"0\" НалУдерж=\"1299\" НалПеречисл=\"1299\" НалУдержЛиш=\"0\" "
      "НалНеУдерж=\"3\""}},
    {"Ndfl6_2021_Dividends", Command::Ndfl6, 2021, 2, nullptr,
     {"НалИсчисл=\"1301\" АвансПлатФикс=\"0\" СумНалПрибЗач=\"0\" НалУдерж=\"1299\" НалПеречисл=\"1299\"",
      "СумНеУдНал=\"3\""}},
    {"Ndfl6_2024", Command::Ndfl6, 2024, 0, nullptr,
     {"НалИсчисл=\"1301\" АвансПлатФикс=\"0\" СумНалПрибЗач=\"0\" СумНалИнГос=\"0\" НалУдерж=\"1299\"",
      "СумНеУдНал=\"3\""}},
    {"ProfitAppendix_2018", Command::ProfitAppendix, 2018, 2, nullptr,
     {"НалИсчисл=\"1301\" НалУдерж=\"1299\" НалУплач=\"1299\" НалУдержЛиш=\"0\" НалНеУдерж=\"3\""}},
    {"Dohod2Ndfl_2009", Command::Dohod2Ndfl, 2009, 0, nullptr,
     {"<НИОблСумм>1301</НИОблСумм>\n<НУОблСумм>1299</НУОблСумм>\n<ВозврСуммПЛ>1299</ВозврСуммПЛ>\n"
      "<ВзыскИФНС>3</ВзыскИФНС>\n"}},
};

INSTANTIATE_TEST_SUITE_P(Files, KopecksOfStoredTax, ::testing::ValuesIn(kKopeckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where every selected person's certificate would contradict itself, there is nothing to
// print: the box says so, and nothing is shown.
TEST_F(TaxFixture, NoCertificateIsPrintedWhenEveryPersonsTaxDoesNotAddUp) {
  WriteCard();
  InstallTemplates();
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("АНДРЕЕВ", "      1", 0.01,
                      {{"PRIZ", true}, {"REZ", true}, {"PD_NAL1", 1300.0}, {"IZLNAL1", 1300.0}})});
  WriteTable(YearFolder(2024), "NAL_SUM.DBF", {Income(0.01, 0, 1, "2000", 10000)});
  StartYear(2024);
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}}));
  MainWindow->N210Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(H().Boxes()[0].text,
            "В данных есть ошибки, справки с ними будут неверны!\n"
            "ТН 1 АНДРЕЕВ: Налог по ставке 13% - исчислен 1300, удержан 1300, не удержан 0, излишне удержан 1300: "
            "суммы не сходятся (выполните \"Расчет\" в окне \"Суммы для НДФЛ\")\n"
            "Исправьте данные лицевых счетов, справки не напечатаны!");
  EXPECT_TRUE(Previews().empty());
}

// Dividends stated within the main group's block (2015-2022, not sent apart): the block's
// fixed advance payments lower only the tax of the pay, never the dividends' tax (the window
// and the register by subdivisions credit them so too), and the dividends' income and tax
// not withheld stand in the block with the pay's.
struct MergedCase {
  const char* name;
  Command command;  // Ndfl2 or Ndfl6
  int year;
  std::vector<std::string> patent;    // in ПАТЕНТОВ's certificate
  std::vector<std::string> debtor;    // in НЕДОУДЕРЖАНОВ's certificate
};

void PrintTo(const MergedCase& c, std::ostream* os) { *os << c.name; }

class MergedDividendSums : public TaxFixture, public ::testing::WithParamInterface<MergedCase> {
 protected:
  // ПАТЕНТОВ: a patent worker with pay of 10 000.00 (tax 1 300, none withheld), dividends of
  // 50 000.00 (6 500 withheld) and advance payments of 5 000; НЕДОУДЕРЖАНОВ: the same pay
  // and dividends, 500 of the dividends' tax not withheld from 3 846.15.
  void Open() {
    const MergedCase& c = GetParam();
    CardWritingIntoOut();
    auto person = [](const std::string& fam, const std::string& tn, double ident, Row more) {
      return TaxPerson(fam, tn, ident, std::move(more));
    };
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {person("ПАТЕНТОВ", "      1", 0.01,
                       {{"TP_NDFL", 5.0}, {"GRAGD", 860.0}, {"TYPE_DOC", std::string("10")},
                        {"SERIA", std::string("FA")}, {"NOMER", std::string("1234567")}, {"AVANS_PL1", 5000.0},
                        {"PD_NAL3", 6500.0}, {"VZ_NAL3", 6500.0}}),
                person("НЕДОУДЕРЖАНОВ", "      2", 0.02,
                       {{"PD_NAL1", 1300.0}, {"VZ_NAL1", 1300.0}, {"PD_NAL3", 6000.0}, {"VZ_NAL3", 6000.0},
                        {"PEREDNAL3", 500.0}, {"OLDDNAL3", 3846.15}})});
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF",
               {Income(0.01, 0, 3, "2000", 10000), Income(0.01, 2, 5, "1010", 50000),
                Income(0.02, 0, 3, "2000", 10000), Income(0.02, 2, 5, "1010", 50000)});
    StartYearWithoutDeductions(c.year);
    Spisok_ls->SeparateDividends = 0;
  }
  // Runs the command, shown: the file's text; `printed` gets the print rows as
  // "surname advance not-withheld" lines.
  std::string Run(std::string& printed) {
    const MergedCase& c = GetParam();
    Sets dialog = NdflRunAnswers(Dir() / "out", c.year, 5);
    dialog.push_back({"CheckBox3.Checked", "False"});
    printed.clear();
    report::SetPreviewHandler([&](const report::PreparedReport&) {
      if (!printed.empty()) return;
      dbf::Table& t = *Spisok_ls->IndsTable;
      for (t.First(); !t.Eof(); t.Next())
        printed += tx::Format("%s %.0f %.0f\n", tx::Trim(t.FieldByName("FAM").AsString()),
                              t.FieldByName("NAL_IN").AsFloat(), t.FieldByName("PEREDNAL").AsFloat());
    });
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
    MainWindow->MainMenu1
        ->FindItem(c.command == Command::Ndfl2 ? "Отчеты/НДФЛ/Сброс в файл/Подготовка файла"
                                               : "Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")
        ->UserClick();
    report::SetPreviewHandler(nullptr);
    for (const auto& b : H().Boxes()) EXPECT_NE(b.caption, "Подтверждение") << b.text;
    const std::vector<fs::path> files = IncomeTaxFilesMade(Dir() / "out");
    EXPECT_EQ(files.size(), 1u);
    if (files.size() != 1) return "";
    const core::StatutoryFormat* format = core::FindStatutoryFormat(
        c.command == Command::Ndfl2 ? core::StatutoryFormatId::Ndfl2 : core::StatutoryFormatId::Ndfl6Appendix, c.year);
    os::SchemaValidation v;
    EXPECT_EQ(core::ValidateStatutoryFile(format, files[0], v),
              format && format->schema ? core::FileCheck::Valid : core::FileCheck::NoSchema);
    return ReadCp1251(files[0]);
  }
  // The part of a file from a person's name to the next person's.
  static std::string CertificateOf(const std::string& text, const std::string& fam) {
    const std::size_t at = text.find("Фамилия=\"" + fam + "\"");
    if (at == std::string::npos) return "";
    return text.substr(at, text.find("Фамилия=\"", at + 1) - at);
  }
  void TearDown() override {
    report::SetPreviewHandler(nullptr);
    TaxFixture::TearDown();
  }
};

TEST_P(MergedDividendSums, AdvanceAgainstThePayAloneAndTheDividendsDebtInTheBlock) {
  const MergedCase& c = GetParam();
  Open();
  std::string printed;
  const std::string text = Run(printed);
  ASSERT_FALSE(text.empty());
  const std::string patent = CertificateOf(text, "ПАТЕНТОВ"), debtor = CertificateOf(text, "НЕДОУДЕРЖАНОВ");
  for (const std::string& e : c.patent) EXPECT_NE(patent.find(e), std::string::npos) << e << "\n" << patent;
  for (const std::string& e : c.debtor) EXPECT_NE(debtor.find(e), std::string::npos) << e << "\n" << debtor;
  // The print states what the file does.
  EXPECT_NE(printed.find("ПАТЕНТОВ 1300 0\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("НЕДОУДЕРЖАНОВ 0 500\n"), std::string::npos) << printed;

  // The register by subdivisions credits the advance payments as the file states them.
  double credited = -1;
  report::SetPreviewHandler([&](const report::PreparedReport&) {
    credited = 0;
    dbf::Table& t = *Spisok_ls->IndsTable;
    for (t.First(); !t.Eof(); t.Next()) credited += t.FieldByName("AVANS").AsFloat();
  });
  H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(NdflRunAnswers(Dir() / "out", c.year, 5)));
  MainWindow->N131Click();
  report::SetPreviewHandler(nullptr);
  EXPECT_EQ(credited, 1300);
}

const MergedCase kMergedCases[] = {
    {"Ndfl2_2019", Command::Ndfl2, 2019,
     {"СумДохОбщ=\"60000.00\" НалБаза=\"60000.00\" НалИсчисл=\"7800\" АвансПлатФикс=\"1300\" НалУдерж=\"6500\""},
     {"НалИсчисл=\"7800\" АвансПлатФикс=\"0\" НалУдерж=\"7300\"", "НалНеУдерж=\"500\""}},
    {"Ndfl6_2021", Command::Ndfl6, 2021,
     {"СумДохОбщ=\"60000.00\" НалБаза=\"60000.00\" НалИсчисл=\"7800\" АвансПлатФикс=\"1300\"",
      "<СумДохНеУд СумДохНеУдерж=\"0.00\" СумНеУдНал=\"0\"/>"},
     {"НалИсчисл=\"7800\" АвансПлатФикс=\"0\" СумНалПрибЗач=\"0\" НалУдерж=\"7300\"",
      "<СумДохНеУд СумДохНеУдерж=\"3846.15\" СумНеУдНал=\"500\"/>"}},
    {"Ndfl6_2022", Command::Ndfl6, 2022,
     {"НалИсчисл=\"7800\" АвансПлатФикс=\"1300\""},
     {"НалИсчисл=\"7800\" АвансПлатФикс=\"0\"", "<СумДохНеУд СумДохНеУдерж=\"3846.15\" СумНеУдНал=\"500\"/>"}},
};

INSTANTIATE_TEST_SUITE_P(Files, MergedDividendSums, ::testing::ValuesIn(kMergedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
