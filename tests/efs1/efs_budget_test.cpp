// Subsection 1.3: the pay records of a person with their payments and special hours, the
// print rows, the command with its file (validated against the published schema), print
// form and archive, and the selection of the accounts with records of a month.
#include <gtest/gtest.h>

#include <sstream>

#include "core/enterprise_card.h"
#include "core/layouts.h"
#include "efs1/BudgetReport.h"
#include "efs1_fixture.h"
#include "ledgers/FormSpsBudg.h"
#include "platform/vcl/application.h"
#include "reportout/FormSpkMonth.h"

namespace {

using namespace efs1;
using efs1_test::D;
using efs1_test::Efs1Fixture;
using efs1_test::Lines;
using testsupport::Row;
namespace fs = std::filesystem;

TEST(EfsBudget, NumberTexts) {
  EXPECT_EQ(StaffUnitsText(0.5), "0.500");
  EXPECT_EQ(MoneyText(12000), "12000.00");
  EXPECT_EQ(HoursText(168), "168.000000");
  struct Case {
    int kvalk, assessment;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 1}, Case{3, 3}}) EXPECT_EQ(AssessmentOfCategory(c.kvalk), c.assessment);
  EXPECT_EQ(BudgetTemplate(2023), "efs13.frf");
  EXPECT_EQ(BudgetTemplate(2024), "efs131.frf");
}

// The three tables of a year folder, open on files made from their layouts.
class BudgetTablesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"sps_bud.dbf", "sum_bud.dbf", "chs_bud.dbf", "efs13.DBF"}) {
      const auto& l = core::LayoutOf(f);
      dbf::Table::CreateFile(dir.path() / f, l.fields, l.codePage);
    }
    Open(records, "sps_bud.dbf");
    records.AddIndex({"sps_bd1", "DATA_N", ""});
    records.SetIndexName("sps_bd1");
    Open(sums, "sum_bud.dbf");
    sums.AddIndex({"sum_bd1", "KOD", ""});
    sums.SetIndexName("sum_bd1");
    Open(hours, "chs_bud.dbf");
    hours.AddIndex({"chs_bd1", "KOD", ""});
    hours.SetIndexName("chs_bd1");
    Open(print, "efs13.DBF");
  }
  static void Append(dbf::Table& t, const Row& r) {
    t.Append();
    for (const auto& [name, value] : r) t.FieldByName(name).SetValue(value);
    t.Post();
  }
  void Open(dbf::Table& t, const char* file) {
    t.SetDatabaseName(dir.path());
    t.SetTableName(file);
    t.Open();
  }
  void Record(Row r) {
    r.emplace("IDENT", 0.01);
    r.emplace("MONTH", 3.0);
    r.emplace("YEAR", 2024.0);
    r.emplace("DOLG", std::string("В0101"));
    r.emplace("KAT_P", std::string("101"));
    r.emplace("OTDEL", std::string("Терапия"));
    r.emplace("KVAL", std::string("науч-305н"));
    r.emplace("STVK", 1.0);
    Append(records, r);
  }
  void Line(dbf::Table& t, int poz, const std::string& kod, double summa, int month = 3) {
    Append(t, {{"IDENT", 0.01}, {"MONTH", double(month)}, {"POZ", double(poz)}, {"KOD", kod}, {"SUMMA", summa}});
  }
  std::string Write(int reportYear = 2024) {
    EfsPerson p;
    p.tn = "      1";
    p.fam = "Иванова";
    p.ima = "Анна";
    p.snils = "112-233-445 95";
    p.born = D(1980, 5, 6);
    p.ident = 0.01;
    BudgetSettings s;
    s.month = 3;
    s.formType = 1;
    s.reportYear = reportYear;
    s.orgType = "1.01";
    std::ostringstream out;
    int counter = 0;
    WriteEfsBudgetPerson(out, p, {&records, &sums, &hours}, s, &print, counter);
    EXPECT_EQ(counter, 1);
    return out.str();
  }
  testsupport::TempDir dir;
  dbf::Table records{"Budg"}, sums{"SumBud"}, hours{"ChsBud"}, print{"print"};
};

TEST_F(BudgetTablesFixture, RecordLinesAndPlaceholders) {
  Record({{"POZ", 1.0}, {"DATA_N", D(2024, 3, 1)}, {"DATA_F", D(2024, 3, 31)}, {"KVALK", 1.0}, {"VRED", 3.1},
          {"STVK", 0.5}, {"TRUD", 2.0}, {"BASE", 12000.0}, {"CHAS", 168.0}, {"CHAS_R", 160.5}, {"DOG", 1.0},
          {"N_STG", 1.0}});
  const std::string text = Write();
  EXPECT_NE(text.find(Lines({"<СЗПГос>", "<ОтчетныйПериод>", "<Месяц>03</Месяц>", "<Год>2024</Год>",
                             "</ОтчетныйПериод>", "<Тип>1</Тип>", "<Организация>", "<ЕФС:КодКТО>1.01</ЕФС:КодКТО>",
                             "</Организация>", "<УЗиЗП>", "<Период>", "<УТ2:С>2024-03-01</УТ2:С>",
                             "<УТ2:По>2024-03-31</УТ2:По>", "</Период>", "<СтруктурноеПодразделение>",
                             "<Наименование>Терапия</Наименование>", "</СтруктурноеПодразделение>",
                             "<ЕФС:КодДолжности>В0101</ЕФС:КодДолжности>", "<ЕФС:КодККП>101</ЕФС:КодККП>", "<Звание>",
                             "<НетЗваний>0</НетЗваний>", "</Звание>", "<СоУЗ>", "<Код>0</Код>",
                             "<Значение>0</Значение>", "</СоУЗ>", "<Договор>", "<Вид>2</Вид>", "<Срок>1</Срок>",
                             "</Договор>", "<Квалификация>", "<ЕФС:КодКУ>науч-305н</ЕФС:КодКУ>",
                             "<Уровень>0</Уровень>", "<Вредность>3.1</Вредность>", "<Аттестация>2</Аттестация>",
                             "<ШтатЕд>0.500</ШтатЕд>", "<СистемаОплаты>3</СистемаОплаты>",
                             "<РазмерФЧ>12000.00</РазмерФЧ>", "<РабВремяНорма>168.000000</РабВремяНорма>",
                             "<РабВремяФакт>160.500000</РабВремяФакт>", "<КолСпецЧасовРаб>", "<КодСпецЧ>0</КодСпецЧ>",
                             "<КоличСпецЧ>0</КоличСпецЧ>", "</КолСпецЧасовРаб>", "<СведОЗаработПлате>",
                             "<ЕФС:КодВыплаты>ОВ-03</ЕФС:КодВыплаты>", "<Сумма>0.00</Сумма>", "</СведОЗаработПлате>",
                             "<Итого>0.00</Итого>", "</Квалификация>", "<РабНеВклРасчЧисл>1</РабНеВклРасчЧисл>",
                             "</УЗиЗП>", "</СЗПГос>", "</ЗЛ>"})),
            std::string::npos)
      << text;
  // No patronymic: no element (the schema takes no empty one).
  EXPECT_EQ(text.find("Отчество"), std::string::npos);
  ASSERT_EQ(print.RecordCount(), 1);
  print.First();
  EXPECT_EQ(print.FieldByName("FAM").AsString(), "ИВАНОВА");
  EXPECT_EQ(print.FieldByName("KOD1").AsString(), "");
  EXPECT_EQ(print.FieldByName("N_STG").AsInteger(), 1);

  // The payment placeholder follows the pay system.
  struct Case {
    double trud;
    const char* code;
  };
  for (const Case& c : {Case{0, "ОВ-01"}, Case{1, "ОВ-04"}, Case{3, "ОВ-04"}}) {
    records.First();
    records.Edit();
    records.FieldByName("TRUD").SetAsFloat(c.trud);
    records.Post();
    EXPECT_NE(Write().find(std::string("<ЕФС:КодВыплаты>") + c.code + "</ЕФС:КодВыплаты>"), std::string::npos) << c.trud;
  }
}

TEST_F(BudgetTablesFixture, RecordsOfTheMonthWithTheirOwnSumsAndHours) {
  Record({{"POZ", 2.0}, {"DATA_N", D(2024, 3, 16)}, {"DATA_F", D(2024, 3, 31)}, {"ZVAN", 2.0}, {"ZVAN_N", "ПРФ"},
          {"SPEC_U", "ВМП"}, {"SPEC_N", 2.0}});
  Record({{"POZ", 1.0}, {"DATA_N", D(2024, 3, 1)}, {"DATA_F", D(2024, 3, 15)}, {"ZVAN", 1.0}, {"ZVAN_P", "ЗВРАЧРФ"}});
  Record({{"POZ", 1.0}, {"MONTH", 2.0}, {"DATA_N", D(2024, 2, 1)}, {"DATA_F", D(2024, 2, 29)}});
  Line(sums, 1, "ОВ-02", 1000.10);
  Line(sums, 1, "КВ-01", 200.205);
  Line(sums, 1, "СВ-01", 300);
  Line(sums, 2, "ОВ-01", 5000);
  Line(sums, 1, "ОВ-01", 999, 2);
  Line(hours, 1, "КЧНВ", 12.5);
  const std::string text = Write();

  // Two elements, in the order of their start dates; the February record is not written.
  const auto first = text.find("<УТ2:С>2024-03-01</УТ2:С>");
  const auto second = text.find("<УТ2:С>2024-03-16</УТ2:С>");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(text.find("2024-02-01"), std::string::npos);
  const std::string one = text.substr(first, second - first);
  const std::string two = text.substr(second);
  EXPECT_NE(one.find(Lines({"<УченаяСтепень>КН</УченаяСтепень>", "<ЕФС:ПчЗвание>ЗВРАЧРФ</ЕФС:ПчЗвание>", "</Звание>"})),
            std::string::npos);
  EXPECT_NE(one.find(Lines({"<КолСпецЧасовРаб>", "<КодСпецЧ>КЧНВ</КодСпецЧ>", "<КоличСпецЧ>12.500000</КоличСпецЧ>",
                            "</КолСпецЧасовРаб>", "<СведОЗаработПлате>", "<ЕФС:КодВыплаты>КВ-01</ЕФС:КодВыплаты>",
                            "<Сумма>200.21</Сумма>"})),
            std::string::npos)
      << one;
  EXPECT_NE(one.find("<Итого>1500.31</Итого>"), std::string::npos) << one;
  EXPECT_EQ(one.find("5000.00"), std::string::npos);
  EXPECT_NE(two.find(Lines({"<УченаяСтепень>ДН</УченаяСтепень>", "<ЕФС:КодУчЗвание>ПРФ</ЕФС:КодУчЗвание>",
                            "</Звание>", "<СоУЗ>", "<Код>ВМП</Код>", "<Значение>2</Значение>"})),
            std::string::npos);
  EXPECT_NE(two.find("<КодСпецЧ>0</КодСпецЧ>"), std::string::npos);
  EXPECT_NE(two.find("<Итого>5000.00</Итого>"), std::string::npos);

  // Three payments beside one hours entry: three rows, the hours in the first only; then
  // the second record's row.
  ASSERT_EQ(print.RecordCount(), 4);
  std::vector<std::string> pairs;
  for (print.First(); !print.Eof(); print.Next())
    pairs.push_back(print.FieldByName("KOD1").AsString() + "/" + print.FieldByName("KOD2").AsString() + "/" +
                    print.FieldByName("POZ").AsString());
  EXPECT_EQ(pairs, (std::vector<std::string>{"КВ-01/КЧНВ/1", "ОВ-02//1", "СВ-01//1", "ОВ-01//2"}));

  // A record at position 0 takes all sums and hours of the month.
  ASSERT_TRUE(records.Locate("DATA_N", {D(2024, 3, 1)}));
  records.Edit();
  records.FieldByName("POZ").SetAsInteger(0);
  records.Post();
  EXPECT_NE(Write().find("<Итого>6500.31</Итого>"), std::string::npos);
}

TEST_F(BudgetTablesFixture, YearsBeforeTheMarkOfTheHeadcount) {
  Record({{"POZ", 1.0}, {"DATA_N", D(2023, 3, 1)}, {"DATA_F", D(2023, 3, 31)}, {"N_STG", 1.0}});
  const std::string text = Write(2023);
  // The mark came with the form of 2024: neither the file nor the print row of 2023 has it.
  EXPECT_EQ(text.find("РабНеВклРасчЧисл"), std::string::npos);
  EXPECT_NE(text.find("</Квалификация>\r\n</УЗиЗП>"), std::string::npos);
  print.First();
  EXPECT_EQ(print.FieldByName("N_STG").AsInteger(), 0);
}

class EfsBudgetReport : public Efs1Fixture {
 protected:
  // Runs the March report of Андреев's year and expects the card refused before writing:
  // no file, no archive, the message naming each of `fields` ("Данные предприятия: ...").
  void ExpectCardRefused(std::initializer_list<const char*> fields) {
    Queue(3);
    MainWindow->N1310Click();
    EXPECT_TRUE(EfsFiles(out, "20250405").empty());
    EXPECT_TRUE(Archives(2024, 3).empty());
    ASSERT_FALSE(BoxTexts().empty());
    const std::string text = BoxTexts().back();
    for (const char* f : fields)
      EXPECT_NE(text.find(std::string("Данные предприятия: ") + f), std::string::npos) << text;
  }
  std::vector<Row> Andreev() {
    return {Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-446 96"}})};
  }
  // The accounts, each born on 2 January 1980 unless it says otherwise (a file takes no
  // person without a birth date).
  void Open(int year, std::vector<Row> accounts, std::vector<Row> moreSums = {}) {
    WriteCard();
    InstallTemplates({"efs13.frf", "efs131.frf"});
    for (Row& a : accounts) a.emplace("DAT_BORN", D(1980, 1, 2));
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "sps_bud.dbf",
               {Budget(0.01, 3, 1, D(year, 3, 1)), Budget(0.01, 4, 1, D(year, 4, 1)), Budget(0.02, 3, 1, D(year, 3, 1)),
                Budget(0.02, 3, 2, D(year, 3, 10))});
    std::vector<Row> sums = {{{"IDENT", 0.01}, {"MONTH", 3.0}, {"POZ", 1.0}, {"KOD", "ОВ-01"}, {"SUMMA", 30000.0}}};
    sums.insert(sums.end(), moreSums.begin(), moreSums.end());
    WriteTable(YearFolder(year), "sum_bud.dbf", sums);
    StartYear(year);
    Spisok_ls->BudgetOrgType = "1.01";
  }
  static Row Budget(double ident, int month, int poz, tx::Date from) {
    return {{"IDENT", ident},       {"MONTH", double(month)},  {"POZ", double(poz)},   {"YEAR", double(from.Year())},
            {"DATA_N", from},       {"DATA_F", from.AddDays(5)}, {"OTDEL", "Терапия"}, {"DOLG", "В0101"},
            {"KAT_P", "101"},       {"KVAL", "науч-305н"},  {"STVK", 1.0},         {"CHAS", 168.0},
            {"CHAS_R", 168.0},      {"VRED", 2.0}};
  }
  void Queue(int month, int type = 0, const std::string& folder = "") {
    H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", std::to_string(month - 1)},
                                                           {"ComboBox2.ItemIndex", std::to_string(type)},
                                                           {"DateEdit1.Date", "05.04.2025"},
                                                           {"DirectoryEdit1.Text", folder.empty() ? out.string() : folder},
                                                           {"CheckBox1.Checked", "False"}}));
  }
  std::vector<fs::path> Archives(int year, int month) {
    return FilesMatching(YearFolder(year) / "efs13" / tx::Format("%2.2i", month), "2025-03-01-.*");
  }
};

TEST_F(EfsBudgetReport, MarkedAccountsOfTheMonth) {
  Open(2024, {Account("Яковлева", Tn(1), 0.01, {{"PRIZ", true}, {"IMA", "Яна"}, {"STR_NOM", "112-233-445 95"}}),
              Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-446 96"}}),
              Account("Борисов", Tn(3), 0.03, {{"PRIZ", true}, {"IMA", "Борис"}, {"STR_NOM", "112-233-447 97"}}),
              Account("Волков", Tn(4), 0.04, {{"PRIZ", false}, {"IMA", "Вова"}})});
  Queue(3, 1);
  MainWindow->N1310Click();

  EXPECT_EQ(FormSpkMonth->Caption(), "Период для ЕФС1");
  auto files = EfsFiles(out, "20250405");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_LT(bytes.find("Андреев"), bytes.find("Борисов"));
  EXPECT_LT(bytes.find("Борисов"), bytes.find("Яковлева"));
  EXPECT_EQ(bytes.find("Волков"), std::string::npos);
  EXPECT_NE(bytes.find("<Тип>2</Тип>"), std::string::npos);
  // A marked account without records of the month: its block holds no УЗиЗП.
  const auto borisov = bytes.find("Борисов");
  EXPECT_NE(bytes.find("</Организация>\r\n</СЗПГос>", borisov), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;

  // The counter starts at 1 and ends one above the persons written; the form shows 3.
  EXPECT_EQ(DocumentCounter, 4);
  EXPECT_EQ(Previewed(), std::vector<std::string>{"efs131.frf"});
  auto archives = Archives(2024, 3);
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(os::ReadFile(archives[0] / files[0].filename()), bytes);
  EXPECT_EQ(os::ReadFile(archives[0] / "1.amb"), "      1\r\n      2\r\n      3\r\n");
  const std::string form = os::ReadFile(archives[0] / "1.frp");
  EXPECT_NE(form.find("Всего лиц: 3"), std::string::npos);
  EXPECT_NE(form.find("ОВ-01"), std::string::npos);
  EXPECT_EQ(ReportRows("efs13.DBF"), 0);
}

// Two persons next in surname order with one personnel number, or both without one (as
// contractors often are), stay two persons on paper as in the file: each under their own
// heading with their own payment and total. A print table an earlier version made, without
// the person's number, is made again in today's layout.
TEST_F(EfsBudgetReport, PersonsOfOnePersonnelNumberArePrintedApart) {
  struct Case {
    const char* what;
    std::string tn;
    int year;
    bool olderPrintTable;
  };
  for (const Case& c : {Case{"both without a number", "", 2024, false}, Case{"one number", Tn(5), 2025, true},
                        Case{"the form before 2024", "", 2023, false}}) {
    SCOPED_TRACE(c.what);
    const std::vector<Row> accounts = {
        Account("Яковлева", c.tn, 0.01, {{"PRIZ", true}, {"IMA", "Яна"}, {"STR_NOM", "112-233-445 95"}}),
        Account("Андреев", c.tn, 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-446 96"}})};
    if (c.olderPrintTable) {
      std::vector<dbf::FieldDef> older = core::LayoutOf("efs13.DBF").fields;
      older.pop_back();
      fs::create_directories(Dir() / "report");
      dbf::Table::CreateFile(Dir() / "report" / "efs13.DBF", older, core::LayoutOf("efs13.DBF").codePage);
    }
    Open(c.year, accounts, {{{"IDENT", 0.02}, {"MONTH", 3.0}, {"POZ", 1.0}, {"KOD", "ОВ-02"}, {"SUMMA", 5000.0}}});
    Queue(3, 1);
    MainWindow->N1310Click();
    ASSERT_EQ(EfsFiles(out, "20250405").size(), 1u);
    fs::remove(EfsFiles(out, "20250405")[0]);
    auto archives = FilesMatching(YearFolder(c.year) / "efs13" / "03", "2025-03-01-.*");
    ASSERT_EQ(archives.size(), 1u);
    const std::string form = os::ReadFile(archives[0] / "1.frp");
    for (const char* heading : {"\"АНДРЕЕВ АНДРЕЙ ", "\"ЯКОВЛЕВА ЯНА "})
      EXPECT_NE(form.find(heading), std::string::npos) << heading << "\n" << form;
    // Each person's total is their own payment, not the two together.
    EXPECT_NE(form.find("\"5000.00\""), std::string::npos) << form;
    EXPECT_EQ(form.find("35000.00"), std::string::npos) << form;
    EXPECT_LT(form.find("ОВ-02"), form.find("ЯКОВЛЕВА"));
    EXPECT_GT(form.find("ОВ-01"), form.find("ЯКОВЛЕВА"));
    EXPECT_NE(form.find("Всего лиц: 2"), std::string::npos);
    std::vector<dbf::FieldDef> now = dbf::Table::ReadFieldDefs(Dir() / "report" / "efs13.DBF");
    EXPECT_EQ(now.size(), core::LayoutOf("efs13.DBF").fields.size());
    EXPECT_EQ(ReportRows("efs13.DBF"), 0);
    fs::remove_all(archives[0]);
    H().ClearBoxes();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
}

TEST_F(EfsBudgetReport, NoMarkedAccountWritesTheFrameOnly) {
  Open(2023, {Account("Андреев", Tn(1), 0.01, {{"PRIZ", false}})});
  Queue(3);
  MainWindow->N1310Click();
  auto files = EfsFiles(out, "20250405");
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_EQ(bytes.find("СЗВ"), std::string::npos);
  EXPECT_TRUE(efs1_test::ValidateEfs(files[0]).valid);
  EXPECT_EQ(Previewed(), std::vector<std::string>{"efs13.frf"});
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Не выделено ни одного ЛС!", FileNotice(files)}));
  auto archives = Archives(2023, 3);
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_TRUE(fs::exists(archives[0] / "1.frp"));
  EXPECT_FALSE(fs::exists(archives[0] / "1.amb"));
  EXPECT_EQ(DocumentCounter, 1);
  EXPECT_NE(os::ReadFile(archives[0] / "1.frp").find("Всего лиц: 0"), std::string::npos);
}

TEST_F(EfsBudgetReport, SeparateFolderAndRefusals) {
  Open(2024, {Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-446 96"}})});
  H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                         {"DateEdit1.Date", "05.04.2025"},
                                                         {"DirectoryEdit1.Text", out.string()},
                                                         {"CheckBox1.Checked", "True"}}));
  MainWindow->N1310Click();
  EXPECT_EQ(EfsFiles(out / "efs13-03-2024", "20250405").size(), 1u);

  Queue(3, 0, (out / "missing").string());
  MainWindow->N1310Click();
  EXPECT_EQ(BoxTexts().back(), "Предупреждение: Неверный путь к файлу сброса!!\nПапка: " + (out / "missing").string());
  EXPECT_EQ(Archives(2024, 3).size(), 1u);
  H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Cancel());
  MainWindow->N1310Click();
  EXPECT_EQ(Archives(2024, 3).size(), 1u);
}

// The card before writing: no type of organisation, an ОГРН of zeros. Nothing is written,
// the message names both fields.
TEST_F(EfsBudgetReport, EmptyOrganisationTypeAndZeroOgrnWriteNothing) {
  fs::create_directories(Dir() / "spr");
  os::WriteFile(Dir() / "spr" / "tuning.amb", "0000000000000\r\n");
  Open(2024, Andreev());
  Spisok_ls->BudgetOrgType = "";
  ExpectCardRefused({"ОГРН - состоит из одних нулей", "Код типа организации (КТО) - не заполнено"});
}

// The head signs the file: without the post or the name the schema refuses it, so the card
// is named before writing.
TEST_F(EfsBudgetReport, ACardWithoutTheHeadsPostAndNameWritesNothing) {
  Open(2024, Andreev());
  dbf::Table& card = *core::EnterpriseCard();
  card.First();
  card.Edit();
  card.FieldByName("DOLG").SetAsString("  ");
  card.FieldByName("FIO").SetAsString("");
  card.Post();
  ExpectCardRefused({"Должность руководителя - не заполнено", "ФИО руководителя - не заполнено"});
}

TEST_F(EfsBudgetReport, SelectionByTheMonthOfTheRecords) {
  Open(2024, {Account("Яковлева", Tn(1), 0.01, {{"PRIZ", true}}), Account("Андреев", Tn(2), 0.02, {{"PRIZ", false}}),
              Account("Борисов", Tn(3), 0.03, {{"PRIZ", true}})});
  Spisok_ls->SelectedCount = 2;
  H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"}}));
  MainWindow->N1311Click();
  // Account 2 has two records of March and counts once; 3 has none and loses its mark.
  EXPECT_EQ(Spisok_ls->SelectedCount, 2);
  std::vector<std::string> marked;
  dbf::Table& a = *Spisok_ls->AdsSpsLs;
  for (a.First(); !a.Eof(); a.Next())
    if (a.FieldByName("PRIZ").AsBoolean()) marked.push_back(tx::Trim(a.FieldByName("TN").AsString()));
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Spisok_ls->StatusBar1->PanelText(1), " 3 / 2");

  // April: only account 1; the editor's own filter is left as it was.
  FormSpsBudg->FilterBudgetRecords();
  const std::string filter = FormSpsBudg->Budg->Filter();
  H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "3"}}));
  MainWindow->N1311Click();
  EXPECT_EQ(Spisok_ls->SelectedCount, 1);
  EXPECT_EQ(FormSpsBudg->Budg->Filter(), filter);
  H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Cancel());
  MainWindow->N1311Click();
  EXPECT_EQ(Spisok_ls->SelectedCount, 1);
}

// The staff an ordinary employer has, each through the command in the year of the earlier
// version (no schema published: the content is checked) and of 2024-01-01 (validated): the
// person, their payment and the count are in the file.
TEST_F(EfsBudgetReport, EveryKindOfStaffDataGivesAValidFile) {
  struct Case {
    const char* what;
    std::string fam;
    Row account;
    const char* expected;          // in the file; nullptr: the person is refused,
    const char* listed = nullptr;  // and the message names them and this
    const char* notice = nullptr;  // what the file leaves out of the person, said before it
  };
  const std::string forty = "Константинопольская-Кржижановская-Ивано";  // 40 letters
  const Case cases[] = {
      {"one-word name", "Ли", {{"IMA", ""}, {"OTCH", ""}}, "<УТ2:Фамилия>Ли</УТ2:Фамилия>\r\n</УТ2:ФИО>"},
      {"ё", "Сёмина", {{"IMA", "Алёна"}, {"OTCH", "Пётровна"}}, "<УТ2:Отчество>Пётровна</УТ2:Отчество>"},
      {"hyphen", "Римская-Корсакова", {{"IMA", "Анна-Мария"}}, "<УТ2:Имя>Анна-Мария</УТ2:Имя>"},
      {"quote, apostrophe", "О'Нил \"Младший\"", {}, "<УТ2:Фамилия>О'Нил \"Младший\"</УТ2:Фамилия>"},
      {"& and <", "Смит & <Ко>", {{"IMA", "Джон<"}}, "<УТ2:Фамилия>Смит &amp; &lt;Ко&gt;</УТ2:Фамилия>"},
      {"40 characters", forty, {}, "<УТ2:Фамилия>Константинопольская-Кржижановская-Ивано</УТ2:Фамилия>"},
      {"dismissed 31 December", "Уволенный", {{"DATE_UVOL", "31.12"}}, "<УТ2:Фамилия>Уволенный</УТ2:Фамилия>"},
      {"7-digit INN", "Коротков", {{"INN", "1234567"}}, "<УТ2:Фамилия>Коротков</УТ2:Фамилия>", nullptr,
       "ТН 1 Коротков: ИНН - \"1234567\" должен состоять из 12 цифр, ИНН не будет указан"},
      {"INN with wrong check digits", "Опискин", {{"INN", "500100732258"}}, "<УТ2:Фамилия>Опискин</УТ2:Фамилия>",
       nullptr, "ТН 1 Опискин: ИНН - \"500100732258\" неверные контрольные цифры, ИНН не будет указан"},
      {"INN", "Верный", {{"INN", "500100732259"}}, "<ИНН>500100732259</ИНН>"},
      {"foreign, Latin letters, no INN", "Smith", {{"IMA", "John"}, {"GRAGD", 826.0}},
       "<УТ2:Фамилия>Smith</УТ2:Фамилия>\r\n<УТ2:Имя>John</УТ2:Имя>"},
      {"eleven digits", "Цой", {{"STR_NOM", "11223344595"}}, "<УТ2:СНИЛС>112-233-445 95</УТ2:СНИЛС>"},
      {"born 29 February", "Високосный", {{"DAT_BORN", D(1984, 2, 29)}}, "<УТ2:ДатаРождения>1984-02-29<"},
      {"hired and dismissed in one month", "Временный", {{"DATE_POST", "01.03"}, {"DATE_UVOL", "31.03"}},
       "<УТ2:Фамилия>Временный</УТ2:Фамилия>"},
      {"foreign without an insurance number", "Brown", {{"IMA", "Ann"}, {"STR_NOM", " "}}, nullptr,
       "ТН 1 Brown: СНИЛС - не заполнено"},
      {"mistyped insurance number", "Опечаткин", {{"STR_NOM", "112-233-445 96"}}, nullptr,
       "ТН 1 Опечаткин: СНИЛС - \"112-233-445 96\" - неверное контрольное число"},
      {"all-zero insurance number", "Нулёв", {{"STR_NOM", "000-000-000 00"}}, nullptr,
       "ТН 1 Нулёв: СНИЛС - \"000-000-000 00\" - состоит из одних нулей"},
      // No birth date is no date: never written as 1899-12-30.
      {"no birth date", "Безродный", {{"DAT_BORN", tx::Date()}}, nullptr, "ТН 1 Безродный: Дата рождения - не заполнено"},
  };
  bool first = true;
  for (int year : {2023, 2024}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(year));
      if (!first) {
        TearDown();
        fs::remove_all(YearFolder(year));
        fs::remove_all(out);
        SetUp();
      }
      first = false;
      Row account = c.account;
      // Dates given as "DD.MM" fall in the year.
      for (const char* field : {"DATE_POST", "DATE_UVOL"})
        if (account.count(field)) {
          const std::string dm = std::get<std::string>(account[field]);
          account[field] = D(year, std::stoi(dm.substr(3, 2)), std::stoi(dm.substr(0, 2)));
        }
      account.emplace("PRIZ", true);
      account.emplace("IMA", std::string("Иван"));
      account.emplace("STR_NOM", std::string("112-233-445 95"));
      account.emplace("DAT_BORN", D(1980, 1, 2));
      Open(year, {Account(c.fam, Tn(1), 0.01, account),
                  Account("Андреев", Tn(2), 0.02, {{"PRIZ", false}, {"IMA", "Андрей"}, {"STR_NOM", "123-456-789 64"}})});
      Queue(3);
      MainWindow->N1310Click();
      if (!c.expected) {
        // The only person is refused: no choice, no file, the person and the reason named.
        ASSERT_EQ(H().Boxes().size(), 1u);
        EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
        EXPECT_NE(H().Boxes()[0].text.find(c.listed), std::string::npos) << H().Boxes()[0].text;
        EXPECT_TRUE(EfsFiles(out, "20250405").empty());
        continue;
      }
      auto files = EfsFiles(out, "20250405");
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(ShownTexts(), ShownWithFiles(c.notice, files));
      const std::string bytes = os::ReadFile(files[0]);
      if (year >= 2024) {
        auto v = efs1_test::ValidateEfs(files[0]);
        EXPECT_TRUE(v.valid) << v.errors << bytes;
      }
      EXPECT_NE(bytes.find(c.expected), std::string::npos) << bytes;
      EXPECT_EQ(bytes.find("<УТ2:Имя></УТ2:Имя>"), std::string::npos);
      EXPECT_EQ(bytes.find(">1234567<"), std::string::npos);
      EXPECT_EQ(bytes.find("500100732258"), std::string::npos);
      EXPECT_EQ(bytes.find("Андреев"), std::string::npos);
      EXPECT_EQ(bytes.find("ДатаУвольнения"), std::string::npos);
      EXPECT_EQ(bytes.find("РабНеВклРасчЧисл") == std::string::npos, year < 2024) << bytes;
      EXPECT_NE(bytes.find("<ЕФС:КодВыплаты>ОВ-01</ЕФС:КодВыплаты>\r\n<Сумма>30000.00</Сумма>"), std::string::npos)
          << bytes;
      EXPECT_NE(bytes.find("<Итого>30000.00</Итого>"), std::string::npos) << bytes;
      std::size_t persons = 0;
      for (auto at = bytes.find("<ЗЛ>"); at != std::string::npos; at = bytes.find("<ЗЛ>", at + 1)) ++persons;
      EXPECT_EQ(persons, 1u);
      EXPECT_EQ(DocumentCounter, 2);
      EXPECT_EQ(Archives(year, 3).size(), 1u);
    }
  }
}

// An insurance number the schema cannot take: named with the person before writing; "No"
// writes nothing, "Yes" writes the file without that person.
TEST_F(EfsBudgetReport, APersonTheSchemaCannotTakeIsNamedBeforeWriting) {
  Open(2024, {Account("Яковлева", Tn(1), 0.01, {{"PRIZ", true}, {"IMA", "Яна"}, {"STR_NOM", "112-233-445 95"}}),
              Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-4"}})});
  Queue(3);
  H().QueueReply(vcl::IDNO);
  MainWindow->N1310Click();
  EXPECT_TRUE(EfsFiles(out, "20250405").empty());
  EXPECT_TRUE(Archives(2024, 3).empty());
  ASSERT_FALSE(BoxTexts().empty());
  const std::string text = BoxTexts().back();
  EXPECT_NE(text.find("ТН 2 Андреев: СНИЛС"), std::string::npos) << text;
  EXPECT_EQ(text.find("Яковлева"), std::string::npos) << text;

  Queue(3);
  H().QueueReply(vcl::IDYES);
  MainWindow->N1310Click();
  auto files = EfsFiles(out, "20250405");
  ASSERT_EQ(files.size(), 1u) << BoxTexts().back();
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("Яковлева"), std::string::npos);
  EXPECT_EQ(bytes.find("Андреев"), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;
  EXPECT_EQ(Archives(2024, 3).size(), 1u);
}

// A type of organisation not in the Fund's list: only the schema knows it is wrong. The
// written file is checked; the command says so, makes no file under the name to send and
// archives nothing.
TEST_F(EfsBudgetReport, AFileTheSchemaRejectsIsNotMade) {
  Open(2024, {Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-446 96"}})});
  Spisok_ls->BudgetOrgType = "9.99";
  Queue(3);
  MainWindow->N1310Click();
  EXPECT_TRUE(EfsFiles(out, "20250405").empty());
  EXPECT_EQ(FilesMatching(out, ".*\\.XML\\.ошибка").size(), 1u);
  EXPECT_TRUE(Archives(2024, 3).empty());
  ASSERT_FALSE(BoxTexts().empty());
  const std::string text = BoxTexts().back();
  EXPECT_NE(text.find("не соответствует формату ЕФС-1 1.3"), std::string::npos) << text;
  EXPECT_NE(text.find("9.99"), std::string::npos) << text;
  EXPECT_TRUE(Previewed().empty());
}

}  // namespace
