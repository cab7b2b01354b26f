// The pension-fund export of the years from 2017 taken through the quarterly acceptance:
// the checks that refuse an export, the walk person by person, the account of each person,
// its names and personal data.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/ExportFields.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/payroll_fixture.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payrolltest {
namespace {

constexpr const char* kRebuild = "Все записи стажа будут удалены и установлены по данным программы Тескарон?";

class Pf2017 : public PayrollFixture {
 protected:
  void Open(int year, const std::vector<Row>& accounts = {}) {
    Card();
    if (!accounts.empty()) Accounts(year, accounts);
    StartYear(year);
  }
  // "Принять" of the banner: OK to the quarter's question, then the rebuild answer.
  void Accept(int rebuild = vcl::IDOK) {
    H().QueueReply(vcl::IDOK);
    H().QueueReply(rebuild);
    MainWindow->Button1Click();
  }
};

TEST_F(Pf2017, AcceptanceTakesTheQuarterWithPersonalDataAndDeletesTheExport) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 2, "      7", "петров",
                {{"SERIA", std::string("45 07")}, {"NOMER", 0.0}, {"NOM1", std::string("123456")},
                 {"MON", std::string("RU")}, {"KAT_PAY", std::string("Н")}, {"PODRAZD", std::string("     12")},
                 {"ADRR", std::string("москва")}, {"GOS_SL", 2.0}, {"INN", std::string("770100000001")},
                 {"DATA_POST", D(2015, 3, 1)}})});
  Open(2022, {Account("ИВАНОВ", "      1", 0.05)});
  EXPECT_TRUE(Spisok_ls->Panel1->Visible());
  Accept();
  ASSERT_GE(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[0].text, "Принять данные для Персонифицированный учет РСВ за 2 квартал!");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_EQ(H().Boxes()[1].text, kRebuild);
  EXPECT_EQ(Spisok_ls->Label2->Caption(), "Подготовлены данные для раздела 3 Персонифицированный учет 2 квартал!");
  EXPECT_EQ(PerOtch->ListBox1->ItemIndex(), 4);
  EXPECT_EQ(PerOtch->RadioGroup2->ItemIndex(), 1);
  EXPECT_FALSE(Spisok_ls->Panel1->Visible());
  EXPECT_FALSE(ExportLeft("pf.dbf"));

  Row a = AccountOf(2022, "      7");
  ASSERT_FALSE(a.empty());
  EXPECT_DOUBLE_EQ(Num(a.at("IDENT")), 0.06);
  EXPECT_EQ(Text(a.at("FAM")), "ПЕТРОВ");
  EXPECT_EQ(Text(a.at("IMA")), "ИВАН");
  EXPECT_EQ(Text(a.at("OTCH")), "ИВАНОВИЧ");
  EXPECT_EQ(std::get<bool>(a.at("SEX")), true);
  EXPECT_EQ(Text(a.at("SERIA")), "45");
  EXPECT_EQ(Text(a.at("NOMER")), "123456");
  EXPECT_EQ(Text(a.at("MONEY")), "РУБ");
  EXPECT_EQ(Text(a.at("KAT_PAY")), "НР");
  EXPECT_EQ(Text(a.at("OTDEL")), "     12");
  EXPECT_EQ(Text(a.at("ADR_REG")), "МОСКВА");
  EXPECT_EQ(Text(a.at("TYPE_FORM")), "ИСХД");
  EXPECT_EQ(Text(a.at("INN")), "770100000001");
  EXPECT_EQ(Num(a.at("BL_D")), 2);
  EXPECT_EQ(DateOf(a.at("DATE_POST")), D(2015, 3, 1));
  // The plain period of the quarter, with the civil servant's code.
  EXPECT_EQ(Periods(2022, 0.06), (std::vector<Period>{{1, D(2022, 4, 1), D(2022, 6, 30), "ЗГД", ""}}));
}

// The quarter's acceptance counts the rows of the export it walks against all of them:
// "Обработано 1 из 3" … "Обработано 3 из 3", never a count without its total.
TEST_F(Pf2017, AcceptanceCountsTheRowsOfTheExport) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 2, "      1", "Ёлкина"), PfRow(2022, 2, "      2", "О'Нил"), PfRow(2022, 2, "      3", "Ли")});
  Open(2022);
  const std::size_t before = H().Progress().size();
  Accept();
  std::vector<std::string> counts;
  for (std::size_t i = before; i < H().Progress().size(); ++i) {
    const auto& p = H().Progress()[i];
    EXPECT_GT(p.total, 0) << p.splash << " counts " << p.done << " without a total";
    if (p.splash == "Подождите!Идет обработка Лицевых счетов!" && p.total == 3)
      counts.push_back(std::to_string(p.done) + "/" + std::to_string(p.total));
  }
  ASSERT_FALSE(counts.empty()) << "the walk over the export showed no count";
  EXPECT_EQ(counts.front(), "1/3");
  EXPECT_EQ(counts.back(), "3/3");
}

TEST_F(Pf2017, SeriesIsCutOnlyWithoutANumber) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 1, "      1", "А", {{"SERIA", std::string("iv бл")}, {"NOMER", 0.0}}),
          PfRow(2022, 1, "      2", "Б", {{"SERIA", std::string("iv бл")}, {"NOMER", 5.0}})});
  Open(2022);
  Accept();
  EXPECT_EQ(Text(AccountOf(2022, "      1").at("SERIA")), "IV");
  EXPECT_EQ(Text(AccountOf(2022, "      2").at("SERIA")), "IV БЛ");
}

TEST_F(Pf2017, CancelOnTheQuarterQuestionChangesNothing) {
  Export("pf.dbf", 2018, {PfRow(2018, 2, "      7", "ПЕТРОВ")});
  Open(2018);
  H().QueueReply(vcl::IDCANCEL);
  MainWindow->Button1Click();
  EXPECT_TRUE(ExportLeft("pf.dbf"));
  EXPECT_TRUE(Spisok_ls->Panel1->Visible());
  EXPECT_TRUE(Rows(2018, "sps_ls.dbf").empty());
}

struct Refusal {
  const char* name;
  std::function<void(PayrollFixture&)> write;  // writes pf.dbf
  int listItem;                                 // period list item chosen before the run
  std::vector<std::string> texts;               // boxes shown (after the rebuild question)
  bool exportKept;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Pf2017Refusals : public Pf2017, public ::testing::WithParamInterface<Refusal> {};

std::vector<dbf::FieldDef> Without(std::vector<dbf::FieldDef> f, const std::string& name) {
  f.erase(std::remove_if(f.begin(), f.end(), [&](const dbf::FieldDef& d) { return d.name == name; }), f.end());
  return f;
}

// The fields every row is read for, then spare ones up to `count`.
std::vector<dbf::FieldDef> Padded(int count) {
  std::vector<dbf::FieldDef> f;
  for (const auto& d : PayrollFixture::LayoutFields("pf.dbf", 2022)) {
    if (d.name.rfind("SUM", 0) == 0 || d.name.rfind("N", 0) == 0 || d.name.rfind("DP", 0) == 0 ||
        d.name.rfind("SDP", 0) == 0 || d.name.rfind("TP", 0) == 0 || d.name.rfind("S", 0) == 0)
      if (d.name != "SEX" && d.name != "SERIA" && d.name != "STR_NOM" && d.name != "NOMER" && d.name != "NOM1" &&
          d.name != "TP_BL")
        continue;
    f.push_back(d);
  }
  for (int i = 1; static_cast<int>(f.size()) < count; ++i)
    f.push_back({"RES" + std::to_string(i), dbf::FieldType::Character, 1, 0});
  return f;
}

TEST_P(Pf2017Refusals, RefusedExport) {
  const Refusal& r = GetParam();
  Card();
  Accounts(2022, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
  StartYear(2022);
  r.write(*this);
  PerOtch->ListBox1->SetItemIndex(r.listItem);
  if (r.listItem >= 3) H().QueueReply(vcl::IDOK);
  payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
  payroll::ImportPensionFundData2017(6);
  std::vector<std::string> texts = Texts();
  if (!texts.empty() && texts[0] == kRebuild) texts.erase(texts.begin());
  EXPECT_EQ(texts, r.texts);
  EXPECT_EQ(ExportLeft("pf.dbf"), r.exportKept);
  Row a = AccountOf(2022, "      1");
  EXPECT_EQ(Text(a.at("IMA")), "ИВАН");
  EXPECT_EQ(Rows(2022, "sps_ls.dbf").size(), 1u);
}

const char* kPeriod = "Период пенсионного фонда не соответствует периоду <<Тескарон>>!! ";
const Row kPerson = PayrollFixture::PfRow(2022, 1, "      1", "ИВАНОВ", {{"IMA", std::string("ПЁТР")}});

INSTANTIATE_TEST_SUITE_P(
    Checks, Pf2017Refusals,
    ::testing::Values(
        Refusal{"HalfYear", [](PayrollFixture& f) { f.Export("pf.dbf", 2022, {kPerson}); }, 0,
                {"С 2011 г. данные по перс.учету подаются за квартал!"}, true},
        Refusal{"Year", [](PayrollFixture& f) { f.Export("pf.dbf", 2022, {kPerson}); }, 2,
                {"С 2011 г. данные по перс.учету подаются за квартал!"}, true},
        Refusal{"OtherYear",
                [](PayrollFixture& f) { f.Export("pf.dbf", 2022, {PayrollFixture::PfRow(2021, 1, "      1", "ИВАНОВ")}); },
                3, {kPeriod}, false},
        Refusal{"OtherQuarter", [](PayrollFixture& f) { f.Export("pf.dbf", 2022, {kPerson}); }, 4, {kPeriod}, false},
        Refusal{"EmptyExport", [](PayrollFixture& f) { f.Export("pf.dbf", 2022, {}); }, 3,
                {tx::Format(payroll::kEmptyExport, "pf.dbf")}, true},
        Refusal{"NoYear",
                [](PayrollFixture& f) {
                  f.ExportWith("pf.dbf", Without(PayrollFixture::LayoutFields("pf.dbf", 2022), "YEAR"), {kPerson});
                },
                3, {"Обновите версию программы <<Тескарон>> до версии 4.4!! "}, true},
        Refusal{"Fields104", [](PayrollFixture& f) { f.ExportWith("pf.dbf", Padded(104), {kPerson}); }, 3,
                {"Обновите версию программы <<Тескарон>>!! "}, false},
        Refusal{"RequiredFieldMissing",
                [](PayrollFixture& f) {
                  f.ExportWith("pf.dbf", Without(PayrollFixture::LayoutFields("pf.dbf", 2022), "DATA_POST"), {kPerson});
                },
                3, {payroll::DamagedExportMessage("pf.dbf", "в нем нет поля DATA_POST")}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// 105 fields pass the version's count, but an export without the quarter's sums is not
// taken for its personal data alone: it is refused as damaged and kept.
TEST_F(Pf2017, ExportOf105FieldsWithoutTheSumsIsRefusedAndKept) {
  Card();
  Accounts(2022, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}})});
  StartYear(2022);
  ExportWith("pf.dbf", Padded(105), {kPerson});
  PerOtch->ListBox1->SetItemIndex(3);
  H().QueueReply(vcl::IDOK);
  payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
  payroll::ImportPensionFundData2017(6);
  EXPECT_EQ(Texts().back(), payroll::DamagedExportMessage("pf.dbf", "в нем нет поля SUM1"));
  EXPECT_TRUE(ExportLeft("pf.dbf"));
  EXPECT_EQ(Text(AccountOf(2022, "      1").at("IMA")), "ИВАН");
}

TEST_F(Pf2017, EmployerMismatchStopsTheWalkAndKeepsWhatWasTaken) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 1, "      1", "А"), PfRow(2022, 1, "      2", "Б"),
          PfRow(2022, 1, "      3", "В", {{"INNO", std::string("7799999999")}}), PfRow(2022, 1, "      4", "Г")});
  Open(2022);
  Accept();
  EXPECT_EQ(Texts().back(), "Программа <<Тескарон>> не соответствует Пенсионному фонду!! ");
  EXPECT_EQ(Rows(2022, "sps_ls.dbf").size(), 2u);
  EXPECT_FALSE(ExportLeft("pf.dbf"));
  // The person taken last got its whole quarter.
  EXPECT_EQ(Periods(2022, 0.02).size(), 1u);
}

TEST_F(Pf2017, RowsOfOnePersonAreOnePersonWithTheEarliestRowsData) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 3, "      5", "ПОЗДНИЙ",
                {{"DATA_N", D(2022, 8, 10)}, {"DATA_F", D(2022, 8, 20)}, {"TP_BL", std::string("ДЕТИ")},
                 {"SUM8", 500.0}}),
          PfRow(2022, 3, "      5", "РАННИЙ", {{"SUM8", 1000.0}})});
  Open(2022);
  Accept();
  ASSERT_EQ(Rows(2022, "sps_ls.dbf").size(), 1u);
  EXPECT_EQ(Text(AccountOf(2022, "      5").at("FAM")), "РАННИЙ");
  EXPECT_DOUBLE_EQ(Num(RowOf(2022, "bs2017.dbf", 0.01).at("SUM8")), 1000.0);
  // Both rows give periods, and no day of the quarter is counted twice.
  EXPECT_EQ(Periods(2022, 0.01), (std::vector<Period>{{1, D(2022, 7, 1), D(2022, 8, 9), "", ""},
                                                      {2, D(2022, 8, 10), D(2022, 8, 20), "ДЕТИ", ""},
                                                      {3, D(2022, 8, 21), D(2022, 9, 30), "", ""}}));
}

TEST_F(Pf2017, ConflictingInsuranceNumberPassesThePersonOver) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 1, "      1", "ИВАНОВ", {{"STR_NOM", std::string("111-111-111 45")}, {"SUM1", 10.0}}),
          PfRow(2022, 1, "      1", "ИВАНОВ",
                {{"STR_NOM", std::string("111-111-111 45")}, {"DATA_N", D(2022, 2, 1)}, {"DATA_F", D(2022, 2, 5)}}),
          PfRow(2022, 1, "      2", "ПЕТРОВ", {{"SUM1", 20.0}})});
  const Row names{{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}};
  Row first = names, second = names;
  first["STR_NOM"] = std::string("123-456-789 64");
  second["STR_NOM"] = std::string("12345");
  Open(2022, {Account("ИВАНОВ", "      1", 0.01, first), Account("ПЕТРОВ", "      2", 0.02, second)});
  Accept();
  auto texts = Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(),
                       "Страховой номер ЛС ТН: 1 в Пенсионном фонде и зарплате не совпадает и принят не будет."
                       "Необходимо уточнить кадровые данные еще раз и повторить сброс для этого ЛС!"),
            1);
  EXPECT_TRUE(RowOf(2022, "bs2017.dbf", 0.01).empty());
  EXPECT_TRUE(Periods(2022, 0.01).empty());
  // A stored number of fewer than 11 characters never conflicts and is replaced.
  EXPECT_DOUBLE_EQ(Num(RowOf(2022, "bs2017.dbf", 0.02).at("SUM1")), 20.0);
  EXPECT_EQ(Text(AccountOf(2022, "      2").at("STR_NOM")), "123-456-789 64");
}

// The payroll program's eleven digits are the number the account keeps, in another notation:
// no conflict, and the account (a new one too) keeps it in the one form the reports write.
TEST_F(Pf2017, InsuranceNumberOfElevenDigitsIsTheSameNumber) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 1, "      1", "ИВАНОВ", {{"STR_NOM", std::string("12345678964")}, {"SUM1", 10.0}}),
          PfRow(2022, 1, "      2", "ПЕТРОВ", {{"STR_NOM", std::string("11223344595")}, {"SUM1", 20.0}})});
  Open(2022, {Account("ИВАНОВ", "      1", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")},
                       {"STR_NOM", std::string("123-456-789 64")}})});
  Accept();
  for (const std::string& t : Texts()) EXPECT_EQ(t.find("не совпадает"), std::string::npos) << t;
  EXPECT_DOUBLE_EQ(Num(RowOf(2022, "bs2017.dbf", 0.01).at("SUM1")), 10.0);
  EXPECT_EQ(Text(AccountOf(2022, "      1").at("STR_NOM")), "123-456-789 64");
  EXPECT_EQ(Text(AccountOf(2022, "      2").at("STR_NOM")), "112-233-445 95");
}

TEST_F(Pf2017, MissingInsuranceNumberIsToldAndThePersonTaken) {
  Export("pf.dbf", 2022, {PfRow(2022, 1, "      9", "ИВАНОВ", {{"STR_NOM", std::string("123")}})});
  Open(2022);
  Accept();
  EXPECT_EQ(Texts()[2],
            "Страховой номер ЛС ТН: 9 в зарплате отсутствует.Необходимо уточнить кадровые данные еще раз и "
            "повторить сброс для этого ЛС или ввести страховой номер вручную!");
  EXPECT_FALSE(AccountOf(2022, "      9").empty());
}

TEST_F(Pf2017, WithoutPersonalDataOnlyNewAccountsTakeThem) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 1, "      1", "НОВЫЙ", {{"DATA_POST", D(2020, 1, 1)}}),
          PfRow(2022, 1, "      2", "ДРУГОЙ", {{"DATA_POST", D(2021, 5, 5)}, {"DOLG", std::string("ВОДИТЕЛЬ")}})});
  Open(2022, {Account("СТАРЫЙ", "      2", 0.01, {{"DOLG", std::string("СТОРОЖ")}})});
  PerOtch->ListBox1->SetItemIndex(3);
  PerOtch->RadioGroup2->SetItemIndex(1);
  H().QueueReply(vcl::IDOK);
  payroll::PointImport(*Spisok_ls->ImpTable, Import(), "pf.dbf");
  payroll::ImportPensionFundData2017(7);
  EXPECT_EQ(Text(AccountOf(2022, "      1").at("FAM")), "НОВЫЙ");
  Row old = AccountOf(2022, "      2");
  EXPECT_EQ(Text(old.at("FAM")), "СТАРЫЙ");
  EXPECT_EQ(Text(old.at("DOLG")), "СТОРОЖ");
  EXPECT_EQ(DateOf(old.at("DATE_POST")), D(2021, 5, 5));
}

TEST_F(Pf2017, NameQuestions) {
  Export("pf.dbf", 2022,
         {PfRow(2022, 1, "      1", "ИВАНОВА", {{"IMA", std::string("МАРИЯ")}, {"OTCH", std::string("ПЕТРОВНА")}}),
          PfRow(2022, 1, "      2", "СИДОРОВ", {{"OTCH", std::string("ПЕТРОВИЧ")}})});
  Open(2022, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("МАРИЯ")}, {"OTCH", std::string("ИВАНОВНА")}}),
              Account("", "      2", 0.02, {{"OTCH", std::string("ИВАНОВИЧ")}})});
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDOK);
  H().QueueReply(vcl::IDCANCEL);  // patronymic kept
  H().QueueReply(vcl::IDOK);      // surname taken
  MainWindow->Button1Click();
  auto texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2],
            "ТН: 1Отчество ЛС в Пенсионном фонде ИВАНОВНА и зарплате ПЕТРОВНА не совпадает!Принять отчество "
            "из зп (OK) или оставить старую (Отмена)?");
  EXPECT_EQ(texts[3],
            "ТН: 1Фамилия ЛС в Пенсионном фонде ИВАНОВ и зарплате ИВАНОВА не совпадает!Принять фамилию из зп "
            "(OK) или оставить старую (Отмена)?");
  EXPECT_EQ(Text(AccountOf(2022, "      1").at("OTCH")), "ИВАНОВНА");
  EXPECT_EQ(Text(AccountOf(2022, "      1").at("FAM")), "ИВАНОВА");
  // An empty surname takes all three names without a question.
  EXPECT_EQ(Text(AccountOf(2022, "      2").at("OTCH")), "ПЕТРОВИЧ");
  EXPECT_EQ(Text(AccountOf(2022, "      2").at("FAM")), "СИДОРОВ");
}

TEST_F(Pf2017, CancelOnTheRebuildTakesSumsAndDataButNoPeriod) {
  Export("pf.dbf", 2022, {PfRow(2022, 1, "      1", "ИВАНОВ", {{"SUM2", 300.0}})});
  Table(2022, "SPS_STG.DBF", {{{"IDENT", 0.01}, {"POZ", 1.0}, {"DATA_N", D(2022, 2, 1)}, {"DATA_E", D(2022, 2, 10)}}});
  Open(2022, {Account("ИВАНОВ", "      1", 0.01,
                      {{"COUNT_STG", 1.0}, {"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}})});
  Accept(vcl::IDCANCEL);
  EXPECT_DOUBLE_EQ(Num(RowOf(2022, "bs2017.dbf", 0.01).at("SUM2")), 300.0);
  EXPECT_EQ(std::get<bool>(AccountOf(2022, "      1").at("SEX")), true);
  EXPECT_EQ(Periods(2022, 0.01), (std::vector<Period>{{1, D(2022, 2, 1), D(2022, 2, 10), "", ""}}));
  EXPECT_EQ(Num(AccountOf(2022, "      1").at("COUNT_STG")), 1);
}

}  // namespace
}  // namespace payrolltest

namespace payrolltest {
namespace {

// The list showing only the selected accounts: a person whose account is not selected still
// finds it, a new account still takes the largest Ident plus 0.01, and the list shows the
// selected ones again afterwards.
TEST_F(Pf2017, AccountsHiddenByTheSelectionFilterAreFound) {
  Export("pf.dbf", 2022, {PfRow(2022, 1, "      1", "ИВАНОВ", {{"SUM1", 5.0}}), PfRow(2022, 1, "      3", "НОВЫЙ")});
  Open(2022, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}}),
              Account("ПЕТРОВ", "      2", 0.02, {{"PRIZ", true}})});
  MainWindow->N147Click();
  ASSERT_TRUE(Spisok_ls->AdsSpsLs->Filtered());
  Accept();
  EXPECT_EQ(Rows(2022, "sps_ls.dbf").size(), 3u);
  EXPECT_DOUBLE_EQ(Num(RowOf(2022, "bs2017.dbf", 0.01).at("SUM1")), 5.0);
  EXPECT_DOUBLE_EQ(Num(AccountOf(2022, "      3").at("IDENT")), 0.03);
  EXPECT_TRUE(Spisok_ls->AdsSpsLs->Filtered());
}

}  // namespace
}  // namespace payrolltest
