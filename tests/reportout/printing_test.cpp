// The common print step, the report values and the template functions, run through real
// templates on the main window's report.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>

#include "app/Spisok_ls.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/report/preview.h"
#include "platform/report/split.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"
#include "reportout_fixture.h"
#include "support/env.h"

namespace {

using reportout_test::ReportoutFixture;
namespace fs = std::filesystem;

// Evaluates the parameter texts of a function call the simple way: quoted text or number.
class LiteralEvaluator : public report::Evaluator {
 public:
  report::Value Evaluate(std::string_view text) override {
    std::string t = tx::Trim(text);
    if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"')) return report::Value(t.substr(1, t.size() - 2));
    if (t.find('.') != std::string::npos) return report::Value(tx::ParseDouble(t).value_or(0));
    return report::Value(tx::ParseIntOr(t, 0));
  }
};

std::string Call(const std::string& fn, std::vector<std::string> params) {
  LiteralEvaluator ev;
  report::Value result("untouched");
  bool answered = frReport1UserFunction(fn, params, ev, result);
  return answered ? result.ToText() : "(not answered: " + result.ToText() + ")";
}

TEST(TemplateFunctions, FormatFloatRoundAndUnknownNames) {
  EXPECT_EQ(Call("FORMATFLOAT1", {"1234.5", "1"}), "1234.50");
  EXPECT_EQ(Call("FORMATFLOAT1", {"1234.6", "0"}), "1235");
  EXPECT_EQ(Call("FORMATFLOAT1", {"0.004", "1"}), "0.00");
  EXPECT_EQ(Call("ROUND_PL", {"2.5"}), "3");
  EXPECT_EQ(Call("ROUND_PL", {"2.4999"}), "2");
  EXPECT_EQ(Call("ROUND_PL", {"-2.5"}), "-2");
  // Names are the program's only as written.
  EXPECT_EQ(Call("round_pl", {"2.5"}), "(not answered: untouched)");
  EXPECT_EQ(Call("SUMM", {"1"}), "(not answered: untouched)");
}

TEST(TemplateFunctions, SprintfTakesOneConversionOfTheValuesKind) {
  struct Case {
    const char* format;
    report::Value value;
    int kind;
    const char* expected;
  };
  const Case cases[] = {
      {"%5.1f", report::Value(3.14159), 0, "  3.1"},
      {"<%s>", report::Value("текст"), 0, "<текст>"},
      {"%-6s|", report::Value("ab"), 0, "ab    |"},
      {"%05d", report::Value(42.7), 2, "00043"},
      {"%.2f%%", report::Value("12.5"), 1, "12.50%"},
      // Formats that do not fit, or could read what was never passed, give nothing.
      {"%s", report::Value(3.5), 0, ""},
      {"%d", report::Value(3.5), 0, ""},
      {"%5.1f", report::Value("abc"), 0, ""},
      {"%s %s", report::Value("a"), 0, ""},
      {"%*d", report::Value(5.0), 2, ""},
      {"%n", report::Value(5.0), 2, ""},
      {"%p", report::Value(5.0), 0, ""},
      {"no conversion", report::Value("a"), 0, ""},
      {"%f", report::Value(), 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SprintfValue(c.format, c.value, c.kind), c.expected) << c.format << " kind " << c.kind;
  // A text that is not a number cannot be taken as one: the engine refuses it.
  EXPECT_THROW(SprintfValue("%d", report::Value("abc"), 2), report::Error);
}

class Printing : public ReportoutFixture {
 protected:
  void SetUp() override {
    ReportoutFixture::SetUp();
    OpenWithAccounts();
  }
  // Writes a template into the report folder.
  void WriteTemplate(const std::string& name, const std::string& body) {
    std::ofstream(Dir() / "report" / name) << "tolmarix-report 1\n" << body;
  }
  // Every text printed by frReport1's last preparation, in order.
  std::vector<std::string> Printed() {
    std::vector<std::string> out;
    for (const auto& page : Spisok_ls->frReport1.Prepared().Pages())
      for (const auto& item : page.items)
        if (item.kind == report::PageItem::Kind::Text) out.push_back(item.text);
    return out;
  }
};

TEST_F(Printing, EveryReportValueAnswersItsNameOnly) {
  TSpisok_ls& m = *MainWindow;
  m.PackNumber = 12;
  m.FileGuid = "GUID-1";
  m.ReorgInn = " 7702 ";
  m.OldName = "  Прежнее  ";
  m.Okved = " 62.01 ";
  m.Ogrn = "1027700000000";
  m.Email = "a@b.ru";
  m.InsuredCategoryCode = "НР";
  m.Okfs = "16";
  m.Okogu = "4210014";
  m.Okpo = "12345678";
  m.ReorgKpp = "1";
  m.ReorgRegNumber = "2";
  m.ReorgName = "3";
  m.OldInn = "4";
  m.OldKpp = "5";
  m.OldRegNumber = "6";
  DocumentCounter = 20;
  EarningsTotal = 1000.5;
  BenefitsTotal = 200.25;
  Contribution1Total = 10;
  Contribution28Total = 2.5;
  FundedPartTotal = 7;
  PayerCount = 3;
  PeriodCode = 5;
  PacketHeader = {};
  PacketHeader.FormKind = "ИСХД";
  PacketHeader.CategoryCode = "НР";
  PacketHeader.StatementDate = "01.04.2025";
  PacketHeader.TariffSign = "С";
  FileHeading = {.FormType = 3, .ReportYear = 2025, .CorrectedYear = 2024, .ShortName = "Школа", .Accrued = true};
  PerOtch->DateEdit1->SetDate(*tx::Date::FromYmd(2025, 4, 5));
  PerOtch->CSpinEdit1->SetValue(11);

  const std::pair<const char*, const char*> expected[] = {
      {"tom", "12"}, {"count", "20"}, {"summ_otch", "1000.5"}, {"summ_b", "200.25"},
      {"summ_obl", "800.25"}, {"summ1", "10"}, {"summ28", "2.5"}, {"summ_nal", "12.5"},
      {"kvart", "5"}, {"nomer", "087-001-012345"}, {"year", "2025"}, {"date_sozd", "05.04.2025"},
      {"cnt_plt", "3"}, {"type", "НР"}, {"date_sost", "01.04.2025"}, {"tarif", "С"},
      {"sum_nak", "7"}, {"type_otch", "ИСХД"}, {"GUID", "GUID-1"}, {"cnt_ndfl", "10"},
      {"INN_R", "7702"}, {"KPP_R", "1"}, {"STR_R", "2"}, {"NAME_R", "3"}, {"inn_o", "4"},
      {"kpp_o", "5"}, {"str_o", "6"}, {"name_o", "Прежнее"}, {"OKFS", "16"}, {"OKGU", "4210014"},
      {"OKPO", "12345678"}, {"OKVED", " 62.01 "}, {"OGRN", "1027700000000"}, {"e_mail", "a@b.ru"},
      {"kat_ip", "НР"}, {"tp_form", "3"}, {"year_otch", "2025"}, {"year_korr", "2024"}, {"nm_rbd", "Школа"},
      {"nach_vz", "True"}, {"dp_vz", "False"}};
  for (const auto& [name, text] : expected) {
    report::Value v;
    ASSERT_TRUE(frReport1GetValue(name, v)) << name;
    EXPECT_EQ(v.ToText(), text) << name;
  }
  // Card values come as stored, blank-padded to the field.
  const std::pair<const char*, const char*> card[] = {
      {"name", "ООО Ромашка"}, {"NAME", "ООО Ромашка"}, {"inn", "7701234567"}, {"INN", "7701234567"},
      {"kpp", "770101001"},   {"KPP", "770101001"},     {"dolg", "Директор"}, {"fio", "Иванов И.И."},
      {"dolg_ot", "Бухгалтер"}, {"fio_ot", "Сидорова С.С."}, {"fio_bux", "Петрова П.П."},
      {"telefon", "123-45-67"}, {"kod_nal", "7701"}, {"OKATO", "45000000"}};
  for (const auto& [name, text] : card) {
    report::Value v;
    ASSERT_TRUE(frReport1GetValue(name, v)) << name;
    EXPECT_EQ(tx::TrimRight(v.ToText()), text) << name;
  }
  report::Value name;
  frReport1GetValue("name", name);
  EXPECT_EQ(tx::CharCount(name.ToText()), 160u);
  for (const char* other : {"Name", "Inn", "guid", "TOM", "unknown"}) {
    report::Value v("kept");
    EXPECT_FALSE(frReport1GetValue(other, v)) << other;
    EXPECT_EQ(v.ToText(), "kept");
  }
}

TEST_F(Printing, TemplateAsksValuesAndFunctionsAndIsKeptAsPrintForm) {
  WriteTemplate("values.frf",
                "band ReportTitle height=6\n"
                "  text x=0 y=0 w=190 h=5 \"[TRIM(name)] [nomer] [Name]\"\n"
                "band MasterData dataset=AdsSpsLs height=5\n"
                "  text x=0 y=0 w=60 h=5 \"[AdsSpsLs.FAM]\"\n"
                "  text x=60 y=0 w=40 h=5 \"[FORMATFLOAT1(AdsSpsLs.IDENT * 100000 + 0.5, 1)]\"\n"
                "  text x=100 y=0 w=40 h=5 \"[SPRINTF('%5.1f', AdsSpsLs.IDENT, 0)]\"\n"
                "  text x=140 y=0 w=40 h=5 \"[ROUND_PL(AdsSpsLs.IDENT * 250)]\"\n");
  Spisok_ls->OutputFilePath = (Dir() / "export" / "ПФР_ТЕСТ.XML").string();
  Spisok_ls->OutputFile.open(Dir() / "out.txt");
  PreviewReport("\\values.frf", *Spisok_ls->AdsSpsLs, 0, 1);

  EXPECT_FALSE(Spisok_ls->OutputFile.is_open());
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  std::vector<std::string> printed = Printed();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0], "ООО Ромашка 087-001-012345 ");
  // Row 1: IDENT 0.01.
  EXPECT_EQ(printed[1], "ИВАНОВ");
  EXPECT_EQ(printed[2], "1000.50");
  EXPECT_EQ(printed[3], "  0.0");
  EXPECT_EQ(printed[4], "3");  // 2.5 rounds up
  EXPECT_TRUE(fs::exists(YearFolder(2025) / "otch" / "ПФР_ТЕСТ" / "1.frp"));
}

TEST_F(Printing, EmptyDataSetClosesTheFileAndShowsNothing) {
  WriteTemplate("list.frf", "band MasterData dataset=IndsTable height=5\n  text x=0 y=0 w=60 h=5 \"[IndsTable.TN]\"\n");
  dbf::Table& inds = *Spisok_ls->IndsTable;
  inds.SetInMemory({{"TN", dbf::FieldType::Character, 8, 0}});
  inds.Open();
  Spisok_ls->OutputFile.open(Dir() / "out.txt");
  PreviewReport("\\list.frf", inds, 0, 0);
  EXPECT_FALSE(Spisok_ls->OutputFile.is_open());
  EXPECT_TRUE(report::PreviewLog().empty());

  // Kept open when asked; a pending row is posted and printed.
  Spisok_ls->OutputFile.open(Dir() / "out.txt");
  inds.Append();
  inds.FieldByName("TN").SetAsString("     17");
  PreviewReport("\\list.frf", inds, 1, 0);
  EXPECT_TRUE(Spisok_ls->OutputFile.is_open());
  EXPECT_EQ(inds.State(), dbf::TableState::Browse);
  EXPECT_EQ(inds.RecordCount(), 1);
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"     17"}));
}

TEST_F(Printing, MissingOrFaultyTemplateIsSaidAndTheCommandGoesOn) {
  PreviewReport("\\nothing.frf", *Spisok_ls->AdsSpsLs, 0, 1);
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  EXPECT_TRUE(report::PreviewLog().empty());
  EXPECT_FALSE(fs::exists(YearFolder(2025) / "otch"));

  // SPRINTF with kind 2 and a text that is no number: the engine's own refusal.
  WriteTemplate("bad.frf", "band MasterData dataset=AdsSpsLs height=5\n"
                           "  text x=0 y=0 w=60 h=5 \"[SPRINTF('%d', AdsSpsLs.FAM, 2)]\"\n");
  H().ClearBoxes();
  PreviewReport("\\bad.frf", *Spisok_ls->AdsSpsLs, 0, 0);
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_TRUE(report::PreviewLog().empty());
}

// A print of hundreds of persons is laid out on several threads with the pages of one; a
// failure on one of those threads is the error box one thread gives: the command ends, the
// program goes on, and the next print is whole.
TEST_F(Printing, AFailureOfALargePrintOnAThreadIsAnErrorBox) {
  WriteTemplate("certs.frf",
                "band GroupHeader key=\"IndsTable.TN\" newpage height=10\n"
                "  text x=0 y=0 w=190 h=5 \"[TRIM(name)] [nomer] [IndsTable.TN] [IndsTable.FAM]\"\n"
                "band MasterData dataset=IndsTable height=5\n"
                "  text x=0 y=0 w=60 h=5 \"[FORMATFLOAT1(IndsTable.SUMMA, 1)]\"\n"
                "band PageFooter height=5\n"
                "  text x=0 y=0 w=60 h=5 \"Лист [PAGE] из [PAGES]\"\n");
  dbf::Table& inds = *Spisok_ls->IndsTable;
  inds.SetInMemory({{"TN", dbf::FieldType::Character, 8, 0},
                    {"FAM", dbf::FieldType::Character, 40, 0},
                    {"SUMMA", dbf::FieldType::Numeric, 12, 2}});
  inds.Open();
  const char* names[] = {"Ёлкина", "О'Нил", "Петров-Водкин", "\"Рога & Копыта\"", "Smith", "<Ли>"};
  for (int p = 1; p <= 200; ++p)
    for (int m = 0; m <= p % 3; ++m) {
      inds.Append();
      inds.FieldByName("TN").SetAsString(Tn(p));
      inds.FieldByName("FAM").SetAsString(names[p % 6]);
      inds.FieldByName("SUMMA").SetValue(p % 7 == 0 ? -p * 10.5 : p * 100.25);
      inds.Post();
    }
  auto print = [&] {
    report::ClearPreviewLog();
    H().ClearBoxes();
    vcl::Guarded([&] { PreviewReport("\\certs.frf", inds, 1, 0); });
    return Spisok_ls->frReport1.Prepared().ToText();
  };
  std::string one;
  {
    testsupport::ScopedEnv threads("TX_PRINT_THREADS", "1");
    one = print();
    EXPECT_EQ(Spisok_ls->frReport1.LastSplit().why, report::SplitWhy::OneThreadAsked);
  }
  testsupport::ScopedEnv threads("TX_PRINT_THREADS", "3");
  EXPECT_TRUE(print() == one) << "the forms differ";
  EXPECT_TRUE(Spisok_ls->frReport1.LastSplit().Split()) << Spisok_ls->frReport1.LastSplit().Text();
  EXPECT_EQ(report::PreviewLog().size(), 1u);
  EXPECT_TRUE(H().Boxes().empty());

  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* box;
  };
  const Case cases[] = {
      {"память", [] { throw std::bad_alloc(); },
       "Недостаточно памяти для этого действия. Закройте другие программы и повторите."},
      {"таблица", [] { throw dbf::Error("Таблица ind.dbf изменилась во время печати. Повторите печать."); },
       "Таблица ind.dbf изменилась во время печати. Повторите печать."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report::testing::SetWorkerHook([&](std::size_t job) {
      if (job == 2) c.fail();
    });
    print();
    report::testing::SetWorkerHook(nullptr);
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
    EXPECT_EQ(H().Boxes()[0].text, c.box);
    EXPECT_TRUE(report::PreviewLog().empty());
    EXPECT_TRUE(print() == one);
    EXPECT_TRUE(H().Boxes().empty());
  }
}

}  // namespace
