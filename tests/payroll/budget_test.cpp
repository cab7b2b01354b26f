// The budget-sphere export budg.dbf: the month's records and payments of each imported
// person replaced by the export's, new accounts for new persons.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "payroll/Import.h"
#include "payroll/payroll_fixture.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "support/tempdir.h"

namespace payrolltest {
namespace {

Row Pay(const std::string& tn, int month, int dog, double amount, Row more = {}) {
  Row r{{"YEAR", 2024.0},
        {"MONTH", double(month)},
        {"TN", tn},
        {"DATA_N", D(2024, month, 1)},
        {"DATA_F", tx::LastDayOfMonth(2024, month)},
        {"DOG", double(dog)},
        {"KOD_PENS", std::string("123-456-789 64")},
        {"FAM", std::string("иванов")},
        {"IMA", std::string("иван")},
        {"OTCH", std::string("иванович")},
        {"PODRAZD", std::string("     12")},
        {"INN", std::string("500100732259")},
        {"OTDEL", std::string("БУХГАЛТЕРИЯ")},
        {"DOLG", std::string("2411")},
        {"STVK", 0.5},
        {"CHAS", 168.0},
        {"CHAS_R", 160.0},
        {"N_STG", 1.0},
        {"KOD", std::string("1")},
        {"SUMMA", amount}};
  for (auto& [k, v] : more) r[k] = v;
  return r;
}

struct Record {
  int month, poz;
  bool operator<(const Record& o) const { return std::tie(month, poz) < std::tie(o.month, o.poz); }
  bool operator==(const Record&) const = default;
};

class BudgetImport : public PayrollFixture {
 public:
  void Open(int year, std::vector<std::pair<std::string, std::vector<Row>>> tables = {}) {
    Card();
    Accounts(year, {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"OTCH", std::string("ИВАНОВИЧ")}}),
                    Account("ПЕТРОВ", "      2", 0.02)});
    for (auto& [file, rows] : tables) Table(year, file, rows);
    StartYear(year);
  }
  int Accept(int answer = vcl::IDOK) {
    H().QueueReply(answer);
    return payroll::AcceptBudgetExport();
  }
  std::vector<Record> Records(int year, double ident, const std::string& file = "sps_bud.dbf") {
    std::vector<Record> out;
    for (const Row& r : Rows(year, file))
      if (std::abs(Num(r.at("IDENT")) - ident) < 0.001) out.push_back({int(Num(r.at("MONTH"))), int(Num(r.at("POZ")))});
    std::sort(out.begin(), out.end());
    return out;
  }
  // The sums of an account by month and position.
  std::map<std::pair<int, int>, double> Sums(int year, double ident, const std::string& file = "sum_bud.dbf") {
    std::map<std::pair<int, int>, double> out;
    for (const Row& r : Rows(year, file))
      if (std::abs(Num(r.at("IDENT")) - ident) < 0.001)
        out[{int(Num(r.at("MONTH"))), int(Num(r.at("POZ")))}] += Num(r.at("SUMMA"));
    return out;
  }
};

TEST_F(BudgetImport, RecordsAndPositionsOfAPerson) {
  Export("budg.dbf", 2024,
         {Pay("      1", 3, 0, 100), Pay("      1", 3, 0, 50, {{"KOD", std::string("2")}}), Pay("      1", 3, 1, 30),
          Pay("      2", 3, 1, 10), Pay("      2", 3, 1, 20), Pay("      2", 3, 1, 0), Pay("      2", 3, 1, -5)});
  Open(2024);
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Texts()[0], "Принять данные для ЕФС-1 раздел 1.3 за 03 месяц!");
  EXPECT_EQ(Records(2024, 0.01), (std::vector<Record>{{3, 1}, {3, 2}}));
  EXPECT_EQ(Sums(2024, 0.01), (std::map<std::pair<int, int>, double>{{{3, 1}, 150.0}, {{3, 2}, 30.0}}));
  // The rows of one month and position make one record; a zero or negative amount adds no
  // payment.
  EXPECT_EQ(Records(2024, 0.02), (std::vector<Record>{{3, 2}}));
  EXPECT_EQ(Sums(2024, 0.02), (std::map<std::pair<int, int>, double>{{{3, 2}, 30.0}}));
  Row rec = Rows(2024, "sps_bud.dbf")[0];
  EXPECT_EQ(Text(rec.at("OTDEL")), "БУХГАЛТЕРИЯ");
  EXPECT_DOUBLE_EQ(Num(rec.at("STVK")), 0.5);
  EXPECT_DOUBLE_EQ(Num(rec.at("CHAS_R")), 160.0);
  EXPECT_EQ(Num(rec.at("YEAR")), 2024);
  EXPECT_EQ(Num(rec.at("N_STG")), 1);
  EXPECT_EQ(DateOf(rec.at("DATA_F")), D(2024, 3, 31));
  EXPECT_FALSE(ExportLeft("budg.dbf"));
}

// The rows come by start date: a contract (dog 1) begun before the main job comes first.
// Each month and position of the person still has one record, made from its own first row,
// and every payment lies under its own record.
TEST_F(BudgetImport, ARecordForEachMonthAndPositionWhateverComesFirst) {
  auto job = [](int month, int day, double amount, const char* kod) {
    return Pay("      1", month, 0, amount,
               {{"DATA_N", D(2024, month, day)}, {"OTDEL", std::string("Терапия")}, {"STVK", 1.0}, {"CHAS", 120.0},
                {"KOD", std::string(kod)}});
  };
  auto contract = [](int month, double amount, const char* kod) {
    return Pay("      1", month, 1, amount,
               {{"OTDEL", std::string("Договор")}, {"STVK", 0.0}, {"CHAS", 0.0}, {"KOD", std::string(kod)}});
  };
  Export("budg.dbf", 2024,
         {job(3, 10, 20000, "ОВ-01"), job(3, 10, 3000, "ДВ-02"), contract(3, 5000, "ОВ-01"),
          contract(3, 700, "ДВ-01"), job(4, 5, 200, "ОВ-01"), contract(4, 100, "ОВ-01"), contract(4, 50, "ДВ-01")});
  Open(2024);
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(Records(2024, 0.01), (std::vector<Record>{{3, 1}, {3, 2}, {4, 1}, {4, 2}}));
  EXPECT_EQ(Sums(2024, 0.01), (std::map<std::pair<int, int>, double>{
                                  {{3, 1}, 23000.0}, {{3, 2}, 5700.0}, {{4, 1}, 200.0}, {{4, 2}, 150.0}}));
  for (const Row& rec : Rows(2024, "sps_bud.dbf")) {
    const int month = int(Num(rec.at("MONTH")));
    const bool isMain = Num(rec.at("POZ")) == 1;
    SCOPED_TRACE(std::to_string(month) + (isMain ? " main" : " contract"));
    EXPECT_EQ(Text(rec.at("OTDEL")), isMain ? "Терапия" : "Договор");
    EXPECT_EQ(Num(rec.at("DOG")), isMain ? 0 : 1);
    EXPECT_EQ(DateOf(rec.at("DATA_N")), D(2024, month, isMain ? (month == 3 ? 10 : 5) : 1));
    EXPECT_DOUBLE_EQ(Num(rec.at("STVK")), isMain ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ(Num(rec.at("CHAS")), isMain ? 120.0 : 0.0);
  }
}

// Another DBF tool may write the export in windows-1251 and say so in its header: its names
// are read in that code page, as they are in DOS's.
TEST_F(BudgetImport, AnExportInWindows1251IsReadInIt) {
  for (tx::CodePage cp : {tx::CodePage::Cp866, tx::CodePage::Cp1251}) {
    SCOPED_TRACE(cp == tx::CodePage::Cp866 ? "cp866" : "windows-1251");
    Export("budg.dbf", 2024,
           {Pay("      3", 3, 0, 100,
                {{"FAM", std::string("Сидоров-Ёлкин")}, {"IMA", std::string("Пётр")},
                 {"OTDEL", std::string("Цех № 2 \"Ёлка\" & <Ко>")}})},
           0, cp);
    const std::string bytes = testsupport::ReadFileBytes(Import() / "budg.dbf");
    ASSERT_EQ(static_cast<unsigned char>(bytes[29]) == 0xC9, cp == tx::CodePage::Cp1251);
    Open(2024);
    EXPECT_EQ(Accept(), 1);
    const Row acc = AccountOf(2024, "      3");
    ASSERT_FALSE(acc.empty());
    EXPECT_EQ(tx::Upper(Text(acc.at("FAM"))), "СИДОРОВ-ЁЛКИН");
    EXPECT_EQ(tx::Upper(Text(acc.at("IMA"))), "ПЁТР");
    EXPECT_EQ(Text(Rows(2024, "sps_bud.dbf").at(0).at("OTDEL")), "Цех № 2 \"Ёлка\" & <Ко>");
    vcl::App().DestroyForms();
    fs::current_path(Dir());
    H().ClearBoxes();
  }
}

TEST_F(BudgetImport, TheMonthOfTheImportedPersonsIsReplacedAndNothingElse) {
  auto line = [](double ident, int month, int poz, double amount) {
    return Row{{"IDENT", ident}, {"MONTH", double(month)}, {"POZ", double(poz)}, {"KOD", std::string("9")}, {"SUMMA", amount}};
  };
  auto record = [](double ident, int month, int poz) {
    return Row{{"IDENT", ident}, {"MONTH", double(month)}, {"POZ", double(poz)}, {"YEAR", 2024.0}};
  };
  Export("budg.dbf", 2024, {Pay("      1", 3, 0, 100)});
  Open(2024, {{"sps_bud.dbf", {record(0.01, 3, 1), record(0.01, 3, 2), record(0.01, 2, 1), record(0.02, 3, 1)}},
              {"sum_bud.dbf", {line(0.01, 3, 1, 1), line(0.01, 3, 2, 2), line(0.01, 2, 1, 3), line(0.02, 3, 1, 4)}},
              {"chs_bud.dbf", {line(0.01, 3, 2, 8), line(0.01, 2, 1, 8)}}});
  Accept();
  EXPECT_EQ(Records(2024, 0.01), (std::vector<Record>{{2, 1}, {3, 1}}));
  EXPECT_EQ(Sums(2024, 0.01), (std::map<std::pair<int, int>, double>{{{2, 1}, 3.0}, {{3, 1}, 100.0}}));
  // Special hours entered by hand for the month go with its records.
  EXPECT_EQ(Sums(2024, 0.01, "chs_bud.dbf"), (std::map<std::pair<int, int>, double>{{{2, 1}, 8.0}}));
  EXPECT_EQ(Records(2024, 0.02), (std::vector<Record>{{3, 1}}));
  EXPECT_EQ(Sums(2024, 0.02), (std::map<std::pair<int, int>, double>{{{3, 1}, 4.0}}));
}

TEST_F(BudgetImport, TakingAnExportOfSeveralMonthsAgainDoublesNoMonth) {
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) Open(2024);
    Export("budg.dbf", 2024, {Pay("      1", 3, 0, 100), Pay("      1", 4, 0, 200)});
    Accept();
  }
  EXPECT_EQ(Records(2024, 0.01), (std::vector<Record>{{3, 1}, {4, 1}}));
  EXPECT_EQ(Sums(2024, 0.01), (std::map<std::pair<int, int>, double>{{{3, 1}, 100.0}, {{4, 1}, 200.0}}));
}

TEST_F(BudgetImport, NewPersonsTakeTheirDataKnownOnesKeepTheirs) {
  Export("budg.dbf", 2024,
         {Pay("      1", 3, 0, 1, {{"FAM", std::string("другой")}, {"INN", std::string("1")}}), Pay("      5", 3, 0, 1)});
  Open(2024);
  Accept();
  Row known = AccountOf(2024, "      1");
  EXPECT_EQ(Text(known.at("FAM")), "ИВАНОВ");
  EXPECT_EQ(Text(known.at("INN")), "");
  Row fresh = AccountOf(2024, "      5");
  EXPECT_DOUBLE_EQ(Num(fresh.at("IDENT")), 0.03);
  EXPECT_EQ(Text(fresh.at("FAM")), "ИВАНОВ");
  EXPECT_EQ(Text(fresh.at("OTCH")), "ИВАНОВИЧ");
  EXPECT_EQ(Text(fresh.at("OTDEL")), "     12");
  EXPECT_EQ(Text(fresh.at("STR_NOM")), "123-456-789 64");
  EXPECT_EQ(Text(fresh.at("INN")), "500100732259");
}

TEST_F(BudgetImport, ConflictingInsuranceNumberStoresNothingOfThePerson) {
  Export("budg.dbf", 2024,
         {Pay("      1", 3, 0, 100, {{"KOD_PENS", std::string("111-111-111 45")}}),
          Pay("      1", 3, 1, 100, {{"KOD_PENS", std::string("111-111-111 45")}}), Pay("      2", 3, 0, 7)});
  Card();
  Accounts(2024, {Account("ИВАНОВ", "      1", 0.01, {{"STR_NOM", std::string("123-456-789 64")}}),
                  Account("ПЕТРОВ", "      2", 0.02, {{"STR_NOM", std::string("123-456-789 64")}})});
  StartYear(2024);
  Accept();
  auto texts = Texts();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.find("не совпадает и принят") != std::string::npos; }), 1);
  EXPECT_TRUE(Records(2024, 0.01).empty());
  EXPECT_EQ(Records(2024, 0.02).size(), 1u);
}

TEST_F(BudgetImport, ServiceCountOnlyFrom2024) {
  Export("budg.dbf", 2023, {Pay("      1", 3, 0, 1, {{"YEAR", 2023.0}})});
  Open(2023);
  Accept();
  EXPECT_EQ(Num(Rows(2023, "sps_bud.dbf")[0].at("N_STG")), 0);
}

TEST_F(BudgetImport, RefusalsAndCancel) {
  Export("budg.dbf", 2024, {Pay("      1", 3, 0, 100)});
  Open(2024);
  EXPECT_EQ(Accept(vcl::IDCANCEL), 0);
  EXPECT_TRUE(ExportLeft("budg.dbf"));
  EXPECT_TRUE(Records(2024, 0.01).empty());

  Export("budg.dbf", 2024, {Pay("      1", 3, 0, 100, {{"YEAR", 2023.0}})});
  H().ClearBoxes();
  EXPECT_EQ(payroll::AcceptBudgetExport(), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Период пенсионного фонда не соответствует периоду <<Тескарон>>!! "});
  EXPECT_FALSE(ExportLeft("budg.dbf"));
  EXPECT_TRUE(Records(2024, 0.01).empty());

  EXPECT_EQ(payroll::AcceptBudgetExport(), 0);
  EXPECT_EQ(Texts().back(), "Файл приема отсутствует!!Повторите экспорт из программы Тескарон!");
  std::filesystem::remove_all(Import());
  MainWindow->N1131Click();
  EXPECT_EQ(Texts().back(), "Неверный путь " + Import().string() + " к файлу приема!!");
}

}  // namespace
}  // namespace payrolltest
