// A deduction that is the untaxed part of one income (503 of material aid 2760, 601 of
// dividends 1010) never counts above that income of its month: material aid of 3 000.00 in
// March with 503 of 4 000.00 beside a salary of 360 000.00 gives the base 360 000.00 and the
// tax 46 800, not 359 000.00 and 46 670. Every certificate file and print states the
// deduction as 3 000.00, the check before it names the row (the person stays), the window's
// "Расчет" counts it so and says so, and a deduction within its income is left as it is.
#include "core/statutory_check.h"
#include "platform/os/xml_schema.h"
#include "tax/NdflPrint.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

enum class Command {
  Ndfl2,
  Ndfl6,
  Certificates,
  EmployeeCertificate,
  ProfitAppendix,
  // The prints that keep every person: the register, the check list, page 2 of 6-НДФЛ, the
  // register by subdivisions (its rows of 13 %: "base tax" of the subdivision).
  Register,
  CheckList,
  PageTwo,
  SubdivisionRegister
};

bool IsPrint(Command c) { return c != Command::Ndfl2 && c != Command::Ndfl6 && c != Command::ProfitAppendix; }

struct Case {
  const char* name;
  Command command;
  int year;
  bool dividends;                       // 601 above dividends, else `allowance` above `income`
  std::vector<std::string> expected;    // in the file (or, for a print, the base and tax)
  const char* income = "2760";          // the income of 3 000.00 in March
  const char* allowance = "503";        // its deduction of 4 000.00
  const char* dividendAllowance = "601";  // the deduction of 12 000.00 beside dividends of 10 000.00
};

std::string AidLine(const char* income, const char* allowance) {
  return tx::Format("ТН 1 ЖУКОВА: Вычет с кодом %s за март (доход с кодом %s, ставка 13%%) - 4000.00 больше дохода "
                    "3000.00, учитывается 3000.00\n",
                    allowance, income);
}
const char* const kDividendLine =
    "ТН 1 ЖУКОВА: Вычет с кодом 601 за июнь (доход с кодом 1010, ставка 13%) - 12000.00 больше дохода 10000.00, "
    "учитывается 10000.00\n";

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Runs a command of the income-tax files and prints.
class NdflCommand : public TaxFixture {
 protected:
  // Runs `command` of `year`: the file's text, or for a print the print rows of ЖУКОВА as
  // "base tax deduction-code:deduction ..." lines; "" when nothing was made.
  std::string RunCommand(Command command, int year) {
    const Sets dialog = NdflRunAnswers(Dir() / "out", year, 5);
    std::string printed;
    report::SetPreviewHandler([&](const report::PreparedReport&) {
      dbf::Table& t = *Spisok_ls->IndsTable;
      if (command == Command::SubdivisionRegister) {
        for (t.First(); !t.Eof(); t.Next())
          if (t.FieldByName("PROC").AsFloat() == 13)
            printed += tx::Format("%.2f %.0f\n", t.FieldByName("SUM_OB").AsFloat(), t.FieldByName("RAS_NAL").AsFloat());
        return;
      }
      for (t.First(); !t.Eof(); t.Next()) {
        if (tx::Trim(t.FieldByName("FAM").AsString()) != "ЖУКОВА") continue;
        printed += tx::Format("%.2f %.0f", t.FieldByName("OBDX").AsFloat(), t.FieldByName("NAL_ISCH").AsFloat());
        for (const char* n : {"1", "2"})
          if (!tx::Trim(t.FieldByName(std::string("KOD_SKD") + n).AsString()).empty())
            printed += tx::Format(" %s:%.2f", tx::Trim(t.FieldByName(std::string("KOD_SKD") + n).AsString()),
                                  t.FieldByName(std::string("SUM_SKD") + n).AsFloat());
        printed += "\n";
      }
    });
    H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(dialog));
    switch (command) {
      case Command::Ndfl2: MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick(); break;
      case Command::Ndfl6: MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")->UserClick(); break;
      case Command::Certificates: MainWindow->N210Click(); break;
      case Command::EmployeeCertificate: MainWindow->N222Click(); break;
      case Command::Register: MainWindow->N211Click(); break;
      case Command::CheckList: MainWindow->N212Click(); break;
      case Command::PageTwo: MainWindow->N623Click(); break;
      case Command::SubdivisionRegister: MainWindow->N131Click(); break;
      case Command::ProfitAppendix: MainWindow->N221Click(); break;
    }
    report::SetPreviewHandler(nullptr);
    if (IsPrint(command)) return printed;
    const std::vector<fs::path> files = IncomeTaxFilesMade(Dir() / "out");
    EXPECT_LE(files.size(), 1u);
    if (files.size() != 1) return "";
    if (command != Command::ProfitAppendix) {
      const core::StatutoryFormatId id =
          command == Command::Ndfl2 ? core::StatutoryFormatId::Ndfl2 : core::StatutoryFormatId::Ndfl6Appendix;
      // Checked against the schema of its year where one is published.
      const core::StatutoryFormat* format = core::FindStatutoryFormat(id, year);
      os::SchemaValidation v;
      EXPECT_EQ(core::ValidateStatutoryFile(format, files[0], v),
                format && format->schema ? core::FileCheck::Valid : core::FileCheck::NoSchema)
          << v.errors.size();
    }
    return ReadCp1251(files[0]);
  }
  void TearDown() override {
    report::SetPreviewHandler(nullptr);
    TaxFixture::TearDown();
  }
};

class DeductionWithinIncome : public NdflCommand, public ::testing::WithParamInterface<Case> {
 protected:
  // ЖУКОВА: a salary of 30 000.00 a month and the case's income with a deduction above it,
  // her tax withheld as the law computes it; КОЗЛОВ: material aid of 5 000.00 with 503 of
  // 4 000.00, within it.
  void Open() {
    const Case& c = GetParam();
    CardWritingIntoOut();
    auto person = [&](const std::string& fam, const std::string& tn, double ident, double withheld) {
      return Account(fam, tn, ident,
                     {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Анна")}, {"OTCH", std::string("Ивановна")},
                      {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                      {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0},
                      {"OKATO", std::string("45286575")}, {"PD_NAL1", withheld}, {"VZ_NAL1", withheld}});
    };
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {person("ЖУКОВА", "      1", 0.01, 46800), person("КОЗЛОВ", "      2", 0.02, 4030)});
    std::vector<Row> income;
    for (int m = 1; m <= 12; ++m) income.push_back(Income(0.01, 0, m, "2000", 30000));
    if (c.dividends)
      income.push_back(Income(0.01, 2, 6, "1010", 10000, 12000, c.dividendAllowance));
    else
      income.push_back(Income(0.01, 0, 3, c.income, 3000, 4000, c.allowance));
    income.push_back(Income(0.02, 0, 1, "2000", 30000));
    income.push_back(Income(0.02, 0, 3, "2760", 5000, 4000, "503"));
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF", income);
    StartYearWithoutDeductions(c.year);
    Spisok_ls->SeparateDividends = c.command == Command::ProfitAppendix;
    Spisok_ls->Okved = "85.11";
  }
  std::string Run() { return RunCommand(GetParam().command, GetParam().year); }
};

TEST_P(DeductionWithinIncome, CountsUpToItsIncomeAndIsNamedBeforehand) {
  const Case& c = GetParam();
  const bool print = IsPrint(c.command);
  const bool certificates = c.command == Command::Certificates || c.command == Command::EmployeeCertificate;
  Open();
  const std::string line = c.dividends ? kDividendLine : AidLine(c.income, c.allowance);

  // "Нет": nothing is made.
  H().QueueReply(vcl::IDNO);
  EXPECT_EQ(Run(), "");
  ASSERT_FALSE(H().Boxes().empty());
  const auto& question = H().Boxes()[0];
  EXPECT_EQ(question.caption, "Подтверждение");
  EXPECT_NE(question.text.find(line), std::string::npos) << question.text;
  // The deduction within its income is no fault.
  EXPECT_EQ(question.text.find("КОЗЛОВ"), std::string::npos) << question.text;
  EXPECT_NE(question.text.find(certificates ? "Да - напечатать справки без вычетов сверх дохода, Нет - отказаться от печати!"
                               : print        ? "Да - напечатать без вычетов сверх дохода, Нет - отказаться от печати!"
                                              : "Да - сформировать файл без этих вычетов сверх дохода, Нет - отказаться "
                                                "от формирования файла!"),
            std::string::npos)
      << question.text;
  if (print) {
    EXPECT_TRUE(Previews().empty());
  }

  // "Да": both persons, her deduction up to its income, the base and tax of the law.
  H().ClearBoxes();
  H().QueueReply(vcl::IDYES);
  const std::string made = Run();
  ASSERT_FALSE(made.empty());
  for (std::size_t i = 1; i < H().Boxes().size(); ++i) {
    EXPECT_FALSE(H().Boxes()[i].IsError()) << H().Boxes()[i].text;
  }
  for (const std::string& e : c.expected) {
    EXPECT_NE(made.find(e), std::string::npos) << e << "\n" << made;
  }
  // What the row states above its income is nowhere (КОЗЛОВ's 4 000.00 is within his).
  if (c.dividends) {
    EXPECT_EQ(made.find("12000.00"), std::string::npos) << made;
  }
  if (print) {
    EXPECT_EQ(made.find(std::string(c.allowance) + ":4000.00"), std::string::npos) << made;
  }
  if (!print) {
    EXPECT_NE(made.find("ЖУКОВА"), std::string::npos) << made;
    if (c.command != Command::ProfitAppendix) {
      EXPECT_NE(made.find("КОЗЛОВ"), std::string::npos) << made;
    }
  }
}

const Case kCases[] = {
    {"Ndfl2_2016", Command::Ndfl2, 2016, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"503\" СумВычет=\"3000.00\"",
      "КодВычет=\"503\" СумВычет=\"4000.00\""}},
    // The older layouts, and other pairs of the list.
    {"Ndfl2_2011_Gift", Command::Ndfl2, 2011, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"501\" СумВычет=\"3000.00\""}, "2720", "501"},
    {"Ndfl2_2014_AdvertisingPrize", Command::Ndfl2, 2014, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"505\" СумВычет=\"3000.00\""}, "2740", "505"},
    {"Ndfl2_2015_Medicines", Command::Ndfl2, 2015, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"504\" СумВычет=\"3000.00\""}, "2770", "504"},
    {"Ndfl2_2017", Command::Ndfl2, 2017, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"503\" СумВычет=\"3000.00\""}},
    {"Ndfl2_2019", Command::Ndfl2, 2019, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"503\" СумВычет=\"3000.00\""}},
    // Before 2023 the 2-НДФЛ file states the dividends within the main group's block.
    {"Ndfl2_2019_Dividends", Command::Ndfl2, 2019, true,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"601\" СумВычет=\"10000.00\""}},
    {"Ndfl6_2017", Command::Ndfl6, 2017, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"503\" СумВычет=\"3000.00\""}},
    {"Ndfl6_2019", Command::Ndfl6, 2019, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"503\" СумВычет=\"3000.00\""}},
    {"Ndfl6_2024", Command::Ndfl6, 2024, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"503\" СумВычет=\"3000.00\""}},
    {"Ndfl6_2021_BirthAid", Command::Ndfl6, 2021, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"508\" СумВычет=\"3000.00\""}, "2762", "508"},
    {"Ndfl6_2023_VeteransAid", Command::Ndfl6, 2023, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"507\" СумВычет=\"3000.00\""}, "2790", "507"},
    // The professional deductions: the expenses of a civil contract and of an author's fee.
    {"Ndfl6_2022_ContractExpenses", Command::Ndfl6, 2022, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"403\" СумВычет=\"3000.00\""}, "2010", "403"},
    {"Ndfl2_2013_InventionExpenses", Command::Ndfl2, 2013, false,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "КодВычет=\"404\" СумВычет=\"3000.00\""}, "2209", "404"},
    // From 2023 the dividends have a block of their own.
    {"Ndfl6_2024_Dividends", Command::Ndfl6, 2024, true,
     {"НалБаза=\"360000.00\"", "НалИсчисл=\"46800\"", "СумДохОбщ=\"10000.00\" НалБаза=\"0.00\" НалИсчисл=\"0\"",
      "КодВычет=\"601\" СумВычет=\"10000.00\""}},
    {"Certificates_2019", Command::Certificates, 2019, false, {"360000.00 46800", "503:3000.00"}},
    {"Certificates_2012_StatePrize", Command::Certificates, 2012, false, {"360000.00 46800", "502:3000.00"}, "2730",
     "502"},
    {"EmployeeCertificate_2024", Command::EmployeeCertificate, 2024, false, {"360000.00 46800", "503:3000.00"}},
    {"Register_2019", Command::Register, 2019, false, {"360000.00 46800"}},
    {"CheckList_2021", Command::CheckList, 2021, false, {"360000.00 46800 503:3000.00"}},
    {"PageTwo_2024", Command::PageTwo, 2024, false, {"360000.00 46800"}},
    // ЖУКОВА's 360 000.00 and 46 800 with КОЗЛОВ's 31 000.00 and 4 030.
    {"SubdivisionRegister_2024", Command::SubdivisionRegister, 2024, false, {"391000.00 50830"}},
    {"EmployeeCertificate_2016_DisabledSocietyAid", Command::EmployeeCertificate, 2016, false,
     {"360000.00 46800", "506:3000.00"}, "2761", "506"},
    {"ProfitAppendix_2018", Command::ProfitAppendix, 2018, true,
     {"СумДохОбщ=\"10000.00\" НалБаза=\"0.00\" НалИсчисл=\"0\"", "КодВычет=\"601\" СумВычет=\"10000.00\""}},
};

INSTANTIATE_TEST_SUITE_P(Commands, DeductionWithinIncome, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A deduction of another kind in the dividends' row (620, other sums that lower the base)
// counts up to the dividends as well, named before the file: the 2 000.00 above them lower
// neither the salary's base nor its tax in any file, where the dividends share the salary's
// block (to 2022) or have their own.
class UntiedDeductionAboveDividends : public DeductionWithinIncome {};

TEST_P(UntiedDeductionAboveDividends, LowersNoOtherTax) {
  const Case& c = GetParam();
  Open();
  H().QueueReply(vcl::IDYES);
  const std::string made = Run();
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_NE(H().Boxes()[0].text.find("Вычет с кодом 620 за июнь (доход с кодом 1010, ставка 13%) - 12000.00 больше дохода "
                                     "10000.00, учитывается 10000.00"),
            std::string::npos)
      << H().Boxes()[0].text;
  ASSERT_FALSE(made.empty());
  for (const auto& b : H().Boxes()) EXPECT_FALSE(b.IsError()) << b.text;
  for (const std::string& e : c.expected) EXPECT_NE(made.find(e), std::string::npos) << e << "\n" << made;
  EXPECT_EQ(made.find("НалБаза=\"-"), std::string::npos) << made;
}

const Case kUntiedDividendCases[] = {
    {"Ndfl2_2019", Command::Ndfl2, 2019, true,
     {"СумДохОбщ=\"370000.00\" НалБаза=\"360000.00\" НалИсчисл=\"46800\""}, "2760", "503", "620"},
    {"Ndfl6_2021", Command::Ndfl6, 2021, true,
     {"СумДохОбщ=\"370000.00\" НалБаза=\"360000.00\" НалИсчисл=\"46800\""}, "2760", "503", "620"},
    {"Ndfl6_2024", Command::Ndfl6, 2024, true,
     {"НалБаза=\"360000.00\" НалИсчисл=\"46800\"", "СумДохОбщ=\"10000.00\" НалБаза=\"0.00\" НалИсчисл=\"0\""},
     "2760", "503", "620"},
    {"ProfitAppendix_2018", Command::ProfitAppendix, 2018, true,
     {"СумДохОбщ=\"10000.00\" НалБаза=\"0.00\" НалИсчисл=\"0\""}, "2760", "503", "620"},
};

INSTANTIATE_TEST_SUITE_P(Files, UntiedDeductionAboveDividends, ::testing::ValuesIn(kUntiedDividendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "Расчет" of the window counts the deduction up to its income and says so; the row keeps
// what was typed. Deductions of several kinds and years.
struct WindowCase {
  const char* name;
  int year;
  const char* income;
  const char* allowance;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// One resident, ТН 1, with `income`, his tax withheld and transferred, the year opened on
// him.
class IncomeWindow : public TaxFixture {
 protected:
  void OpenAccount(int year, const std::string& fam, double withheld, const std::vector<Row>& income) {
    WriteCard();
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account(fam, "      1", 0.01, {{"REZ", true}, {"PD_NAL1", withheld}, {"VZ_NAL1", withheld}})});
    WriteTable(YearFolder(year), "NAL_SUM.DBF", income);
    StartYearWithoutDeductions(year);
    GoTo(0.01);
  }
};

class DeductionInTheWindow : public IncomeWindow, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DeductionInTheWindow, CountsItUpToItsIncomeAndSaysSo) {
  const WindowCase& c = GetParam();
  std::vector<Row> income;
  for (int m = 1; m <= 12; ++m) income.push_back(Income(0.01, 0, m, "2000", 30000));
  income.push_back(Income(0.01, 0, 3, c.income, 3000, 4000, c.allowance));
  OpenAccount(c.year, "ЖУКОВА", 46800, income);
  PressCalc();
  ASSERT_EQ(H().Boxes().size(), 1u) << LastBox();
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
  EXPECT_EQ(H().Boxes()[0].text,
            tx::Format("Вычет больше дохода, из которого он предоставлен, учтен в сумме этого дохода за месяц:\n"
                       "Вычет с кодом %s за март (доход с кодом %s, ставка 13%%): 4000.00 больше дохода 3000.00, "
                       "учитывается 3000.00\n"
                       "Исправьте сумму вычета в строке дохода.",
                       c.allowance, c.income));
  EXPECT_EQ(tx::Trim(FormNal->IncomeText[0]->Caption()), "363000.00");
  EXPECT_EQ(tx::Trim(FormNal->TaxableText[0]->Caption()), "360000.00");
  EXPECT_EQ(tx::Trim(FormNal->TaxText[0]->Caption()), "46800");
  // Paid as computed: nothing not withheld.
  EXPECT_EQ(Field("PEREDNAL1"), 0);
  EXPECT_EQ(Field("IZLNAL1"), 0);
  vcl::CloseAction a = vcl::CloseAction::caHide;
  FormNal->FormClose(a);
  bool kept = false;
  for (const auto& r : FileRows(YearFolder(c.year), "NAL_SUM.DBF", {"DOXOD", "SUM_SKD"}))
    kept = kept || (tx::Trim(r[0]) == c.income && std::stod(r[1]) == 4000);
  EXPECT_TRUE(kept);
}

const WindowCase kWindowCases[] = {
    {"MaterialAid2021", 2021, "2760", "503"},
    // Before the code list of 2010 as after it.
    {"MaterialAid2009", 2009, "2760", "503"},
    {"Gift2012", 2012, "2720", "501"},
    {"BirthAid2024", 2024, "2762", "508"},
    {"AgriculturalPay2015", 2015, "2791", "509"},
    {"RoyaltyNorm2024", 2024, "2201", "405"},
};

INSTANTIATE_TEST_SUITE_P(Years, DeductionInTheWindow, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The standard, social and property deductions lower a resident's income only: КИМ, a
// non-resident with a child deduction of 16 800.00 typed for him, is taxed on all his
// 360 000.00 (at 30 % until 2010, at 13 % after), in every file, named before it; КОЗЛОВ, a
// resident with the same deduction, has it as before.
class NonResidentDeductions : public DeductionWithinIncome {
 protected:
  void OpenWithDeductions(double hisTax) {
    const Case& c = GetParam();
    CardWritingIntoOut();
    auto person = [&](const std::string& fam, const std::string& tn, double ident, bool resident, double citizenship,
                      double withheld) {
      return Account(fam, tn, ident,
                     {{"PRIZ", true}, {"REZ", resident}, {"IMA", std::string("Виктор")}, {"DAT_BORN", D(1980, 5, 17)},
                      {"GRAGD", citizenship}, {"TYPE_DOC", std::string(resident ? "21" : "10")},
                      {"SERIA", std::string(resident ? "45 01" : "")}, {"NOMER", std::string(resident ? "123456" : "N1234567")},
                      {"TP_NDFL", resident ? 1.0 : 0.0}, {"OKATO", std::string("45286575")}, {"PD_NAL1", withheld},
                      {"VZ_NAL1", withheld}});
    };
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {person("КИМ", "      1", 0.01, false, 398, hisTax), person("КОЗЛОВ", "      2", 0.02, true, 643, 44616)});
    std::vector<Row> income;
    for (int m = 1; m <= 12; ++m) {
      income.push_back(Income(0.01, 0, m, "2000", 30000));
      income.push_back(Income(0.02, 0, m, "2000", 30000));
    }
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF", income);
    WriteTable(YearFolder(c.year), "SPS_VCH.DBF", {Deduction(0.01, "126", 16800), Deduction(0.02, "126", 16800)});
    if (c.year >= 2015) WriteTable(YearFolder(c.year), "doc_vch.DBF", {});
    StartYear(c.year);
  }
};

TEST_P(NonResidentDeductions, CountNothingAndAreNamed) {
  const Case& c = GetParam();
  OpenWithDeductions(c.year <= 2010 ? 108000 : 46800);
  H().QueueReply(vcl::IDYES);
  const std::string made = Run();
  ASSERT_FALSE(H().Boxes().empty());
  const std::string& question = H().Boxes()[0].text;
  EXPECT_NE(question.find("ТН 1 КИМ: Вычеты - Стандартные, социальные и имущественные вычеты предоставляются только "
                          "налоговым резидентам: вычеты нерезидента на сумму 16800.00 не учитываются.\n"),
            std::string::npos)
      << question;
  EXPECT_EQ(question.find("КОЗЛОВ"), std::string::npos) << question;
  EXPECT_NE(question.find("Да - сформировать файл без этих вычетов нерезидентов"), std::string::npos) << question;
  ASSERT_FALSE(made.empty());
  for (const auto& b : H().Boxes()) EXPECT_FALSE(b.IsError()) << b.text;
  // His block first (ТН 1), then КОЗЛОВ's with his deduction.
  const std::size_t his = made.find("КИМ"), theirs = made.find("КОЗЛОВ");
  ASSERT_NE(his, std::string::npos);
  ASSERT_NE(theirs, std::string::npos);
  ASSERT_LT(his, theirs);
  const std::string hisPart = made.substr(his, theirs - his), theirPart = made.substr(theirs);
  for (const std::string& e : c.expected) EXPECT_NE(hisPart.find(e), std::string::npos) << e << "\n" << hisPart;
  EXPECT_EQ(hisPart.find("16800"), std::string::npos) << hisPart;
  EXPECT_NE(theirPart.find("НалБаза=\"343200.00\" НалИсчисл=\"44616\""), std::string::npos) << theirPart;
  EXPECT_NE(theirPart.find("16800.00"), std::string::npos) << theirPart;
}

const Case kNonResidentCases[] = {
    {"Ndfl2_2010", Command::Ndfl2, 2010, false, {"Ставка=\"30\"", "НалБаза=\"360000.00\" НалИсчисл=\"108000\""}},
    {"Ndfl2_2019", Command::Ndfl2, 2019, false, {"НалБаза=\"360000.00\" НалИсчисл=\"46800\""}},
    {"Ndfl6_2024", Command::Ndfl6, 2024, false, {"НалБаза=\"360000.00\" НалИсчисл=\"46800\""}},
};

INSTANTIATE_TEST_SUITE_P(Files, NonResidentDeductions, ::testing::ValuesIn(kNonResidentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "Расчет" takes none of them either, says so, and finds his tax paid as computed.
TEST_P(NonResidentDeductions, CountNothingInTheWindow) {
  const Case& c = GetParam();
  const double tax = c.year <= 2010 ? 108000 : 46800;
  OpenWithDeductions(tax);
  GoTo(0.01);
  PressCalc();
  ASSERT_EQ(H().Boxes().size(), 1u) << LastBox();
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
  EXPECT_EQ(H().Boxes()[0].text,
            "Стандартные, социальные и имущественные вычеты предоставляются только налоговым резидентам: вычеты "
            "нерезидента на сумму 16800.00 не учитываются.");
  EXPECT_EQ(tx::Trim(FormNal->TaxableText[0]->Caption()), "360000.00");
  EXPECT_EQ(tx::Trim(FormNal->TaxText[0]->Caption()), tx::Format("%.0f", tax));
  EXPECT_EQ(Field("PEREDNAL1"), 0);
  EXPECT_EQ(Field("IZLNAL1"), 0);
}

// A code whose reversals exceed its income of the year (a bonus of 10 000.00 in March taken
// back as 15 000.00 in December, beside a salary of 60 000.00) would lower the tax on the
// salary: the files refuse the person, and the window, when shown and at "Расчет", says so
// and offers no tax withheld in excess for the positions (1 950 here, that was not).
TEST_F(IncomeWindow, AReversalAboveItsIncomeOfTheYearIsNotReconciled) {
  OpenAccount(2024, "Ли", 9100,
              {Income(0.01, 0, 1, "2000", 60000), Income(0.01, 0, 3, "2012", 10000), Income(0.01, 0, 12, "2012", -15000)});
  const std::string said =
      "Сумма дохода за год меньше нуля, сторно больше начисленного:\n"
      "Доход с кодом 2012 (ставка 13%): -5000.00\n"
      "Налог по этой ставке не сверен с удержанным. Исправьте строки дохода.";
  H().ClearBoxes();
  FormNal->Show();
  ASSERT_EQ(H().Boxes().size(), 1u) << LastBox();
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(H().Boxes()[0].text, said);
  H().ClearBoxes();
  FormNal->CalcButton->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u) << LastBox();
  EXPECT_EQ(H().Boxes()[0].text, said);
  EXPECT_EQ(Field("IZLNAL1"), 0);
  EXPECT_EQ(Field("PEREDNAL1"), 0);
}

// A deduction typed in the row of an income it is not the usual one of (503 in a salary's
// row, the expenses of a civil contract 403 in a royalty's) is taken from that income all
// the same: within it, as typed and unsaid; above it, up to it, and "Расчет" says so.
TEST_F(IncomeWindow, ADeductionInTheRowOfAnotherIncomeCountsUpToThatIncome) {
  OpenAccount(2021, "ЖУКОВА", 3380,
              {Income(0.01, 0, 3, "2000", 30000, 4000, "503"), Income(0.01, 0, 4, "2201", 3000, 4000, "403")});
  PressCalc();
  ASSERT_EQ(H().Boxes().size(), 1u) << LastBox();
  EXPECT_EQ(H().Boxes()[0].text,
            "Вычет больше дохода, из которого он предоставлен, учтен в сумме этого дохода за месяц:\n"
            "Вычет с кодом 403 за апрель (доход с кодом 2201, ставка 13%): 4000.00 больше дохода 3000.00, "
            "учитывается 3000.00\n"
            "Исправьте сумму вычета в строке дохода.");
  EXPECT_EQ(tx::Trim(FormNal->TaxableText[0]->Caption()), "26000.00");
}

// A deduction code whose rows add up to less than 0 (a child deduction of 1 400.00 taken back
// with none given) would add to the base: it counts 0, the check before a certificate names
// ЖУКОВА and the code, and "Да" leaves her out. Rows of a code that net above 0 (16 800.00 and
// -1 400.00) count their total, stated as one row of the code. КОЗЛОВ's 126 of 16 800.00 is
// stated as typed.
struct NegativeDeductionCase {
  const char* name;
  Command command;
  int year;
  std::vector<std::pair<const char*, double>> hers;  // ЖУКОВА's deduction rows
  double herTax;                                     // withheld, as computed
  std::vector<std::string> expected;                 // in the file or print; none: she is left out
};

void PrintTo(const NegativeDeductionCase& c, std::ostream* os) { *os << c.name; }

class NegativeDeductions : public NdflCommand, public ::testing::WithParamInterface<NegativeDeductionCase> {
 protected:
  void Open() {
    const NegativeDeductionCase& c = GetParam();
    CardWritingIntoOut();
    WriteTable(YearFolder(c.year), "sps_ls.dbf",
               {TaxPerson("ЖУКОВА", "      1", 0.01, {{"PD_NAL1", c.herTax}, {"VZ_NAL1", c.herTax}}),
                TaxPerson("КОЗЛОВ", "      2", 0.02, {{"PD_NAL1", 44616.0}, {"VZ_NAL1", 44616.0}})});
    std::vector<Row> income;
    for (int m = 1; m <= 12; ++m) {
      income.push_back(Income(0.01, 0, m, "2000", 30000));
      income.push_back(Income(0.02, 0, m, "2000", 30000));
    }
    WriteTable(YearFolder(c.year), "NAL_SUM.DBF", income);
    std::vector<Row> deductions{Deduction(0.02, "126", 16800)};
    for (const auto& [code, sum] : c.hers) deductions.push_back(Deduction(0.01, code, sum));
    WriteTable(YearFolder(c.year), "SPS_VCH.DBF", deductions);
    if (c.year >= 2015) WriteTable(YearFolder(c.year), "doc_vch.DBF", {});
    StartYear(c.year);
    Spisok_ls->Okved = "85.11";
  }
};

TEST_P(NegativeDeductions, NeverRaiseTheBase) {
  const NegativeDeductionCase& c = GetParam();
  Open();
  const bool leftOut = c.expected.empty();
  H().QueueReply(vcl::IDYES);
  const std::string made = RunCommand(c.command, c.year);
  for (const auto& b : H().Boxes()) EXPECT_FALSE(b.IsError()) << b.text;
  const bool asked = !H().Boxes().empty() && H().Boxes()[0].caption == "Подтверждение";
  EXPECT_EQ(asked, leftOut) << LastBox();
  if (leftOut && asked) {
    EXPECT_NE(H().Boxes()[0].text.find("ТН 1 ЖУКОВА: Вычет с кодом 126 - сумма вычета за год меньше нуля (-1400.00)\n"),
              std::string::npos)
        << H().Boxes()[0].text;
    EXPECT_EQ(H().Boxes()[0].text.find("КОЗЛОВ"), std::string::npos) << H().Boxes()[0].text;
  }
  if (IsPrint(c.command) && leftOut) {
    EXPECT_EQ(made, "");  // her rows
    return;
  }
  ASSERT_FALSE(made.empty());
  for (const std::string& e : c.expected) EXPECT_NE(made.find(e), std::string::npos) << e << "\n" << made;
  EXPECT_EQ(made.find("-1400"), std::string::npos) << made;
  if (IsPrint(c.command)) return;
  EXPECT_EQ(made.find("ЖУКОВА") == std::string::npos, leftOut) << made;
  EXPECT_NE(made.find("КОЗЛОВ"), std::string::npos) << made;
  EXPECT_NE(made.find("НалБаза=\"343200.00\" НалИсчисл=\"44616\""), std::string::npos) << made;
}

const std::vector<std::pair<const char*, double>> kTakenBack{{"126", -1400}};
const std::vector<std::pair<const char*, double>> kNetted{{"126", 16800}, {"126", -1400}};

const NegativeDeductionCase kNegativeDeductionCases[] = {
    {"Ndfl2_2016_TakenBack", Command::Ndfl2, 2016, kTakenBack, 46800, {}},
    {"Ndfl6_2021_TakenBack", Command::Ndfl6, 2021, kTakenBack, 46800, {}},
    {"Ndfl6_2024_TakenBack", Command::Ndfl6, 2024, kTakenBack, 46800, {}},
    {"Ndfl2_2016_Netted", Command::Ndfl2, 2016, kNetted, 44798,
     {"НалБаза=\"344600.00\" НалИсчисл=\"44798\"", "КодВычет=\"126\" СумВычет=\"15400.00\""}},
    {"Ndfl6_2021_Netted", Command::Ndfl6, 2021, kNetted, 44798,
     {"НалБаза=\"344600.00\" НалИсчисл=\"44798\"", "КодВычет=\"126\" СумВычет=\"15400.00\""}},
    {"Ndfl6_2024_Netted", Command::Ndfl6, 2024, kNetted, 44798,
     {"НалБаза=\"344600.00\" НалИсчисл=\"44798\"", "КодВычет=\"126\" СумВычет=\"15400.00\""}},
    {"EmployeeCertificate_2021_TakenBack", Command::EmployeeCertificate, 2021, kTakenBack, 46800, {}},
        // The register keeps every person: hers is 360 000.00 and 46 800 beside КОЗЛОВ's.
    {"SubdivisionRegister_2024_TakenBack", Command::SubdivisionRegister, 2024, kTakenBack, 46800,
     {"703200.00 91416"}},
};

INSTANTIATE_TEST_SUITE_P(Commands, NegativeDeductions, ::testing::ValuesIn(kNegativeDeductionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window counts such a code 0 as well: the base stays her income, nothing is left not
// withheld.
TEST_F(IncomeWindow, ADeductionCodeBelowZeroCountsNothing) {
  WriteCard();
  WriteTable(YearFolder(2016), "sps_ls.dbf",
             {Account("ЖУКОВА", "      1", 0.01, {{"REZ", true}, {"PD_NAL1", 2600.0}, {"VZ_NAL1", 2600.0}})});
  WriteTable(YearFolder(2016), "NAL_SUM.DBF", {Income(0.01, 0, 1, "2000", 20000)});
  WriteTable(YearFolder(2016), "SPS_VCH.DBF", {Deduction(0.01, "126", -1400)});
  WriteTable(YearFolder(2016), "doc_vch.DBF", {});
  StartYear(2016);
  GoTo(0.01);
  PressCalc();
  EXPECT_TRUE(H().Boxes().empty()) << LastBox();
  EXPECT_EQ(tx::Trim(FormNal->TaxableText[0]->Caption()), "20000.00");
  EXPECT_EQ(tx::Trim(FormNal->TaxText[0]->Caption()), "2600");
  EXPECT_EQ(Field("PEREDNAL1"), 0);
}

// A deduction of an income taken back with none given (503 of -4 000.00 in a row of material
// aid of 0 in April, beside a salary of 20 000.00) would raise the base to 24 000.00: the
// window says so, as the files' check does, and leaves the positions alone.
class DeductionReversalInTheWindow : public IncomeWindow, public ::testing::WithParamInterface<int> {};

TEST_P(DeductionReversalInTheWindow, IsNotReconciled) {
  const int year = GetParam();
  OpenAccount(year, "Ли", 2600, {Income(0.01, 0, 1, "2000", 20000), Income(0.01, 0, 4, "2760", 0, -4000, "503")});
  const std::string said =
      "Сумма вычета за год меньше нуля:\n"
      "Доход с кодом 2760 (ставка 13%): вычет -4000.00\n"
      "Налог по этой ставке не сверен с удержанным. Исправьте строки дохода.";
  H().ClearBoxes();
  FormNal->Show();
  ASSERT_EQ(H().Boxes().size(), 1u) << LastBox();
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(H().Boxes()[0].text, said);
  H().ClearBoxes();
  H().QueueReply(vcl::IDYES);
  FormNal->CalcButton->UserClick();
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].text, said);
  EXPECT_EQ(Field("PEREDNAL1"), 0);
  EXPECT_EQ(Field("IZLNAL1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Years, DeductionReversalInTheWindow, ::testing::Values(2016, 2021, 2024));

}  // namespace
