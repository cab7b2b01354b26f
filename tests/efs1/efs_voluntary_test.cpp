// Subsection 3: the registers of voluntary contributions of one payment order, their file
// (checked against the published schema, see ValidateEfsVersion2022), the print table and
// the card's next pack number.
#include <gtest/gtest.h>

#include "app/FrmPrd.h"
#include "core/layouts.h"
#include "efs1/VoluntaryRegister.h"
#include "efs1_fixture.h"

namespace {

using namespace efs1;
using efs1_test::D;
using efs1_test::Efs1Fixture;
using efs1_test::Lines;
using testsupport::Row;
namespace fs = std::filesystem;

class EfsVoluntary : public Efs1Fixture {
 protected:
  struct Person {
    std::string fam, otch;
    std::vector<Row> contributions;  // without IDENT
    bool selected = true;
    std::string snils = "";  // "": a right one of its own
  };
  // The persons, and the payment orders 15 and 16 (or `orders`).
  void Open(const std::vector<Person>& people, std::vector<Row> orders = {}) {
    WriteCard({{"NM_PCHK", 7.0}});
    InstallTemplates({"dsv2023.frf"});
    std::vector<Row> accounts, dobr;
    for (std::size_t i = 0; i < people.size(); ++i) {
      const double ident = (i + 1) * 0.01;
      accounts.push_back(Account(people[i].fam, Tn(int(i) + 1), ident,
                                 {{"PRIZ", people[i].selected},
                                  {"IMA", "Имя"},
                                  {"OTCH", people[i].otch},
                                  {"STR_NOM", people[i].snils.empty() ? Snils(int(i) + 1) : people[i].snils}}));
      for (Row r : people[i].contributions) {
        r["IDENT"] = ident;
        dobr.push_back(r);
      }
    }
    WriteTable(YearFolder(2024), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(2024), "dobr.dbf", dobr);
    if (orders.empty())
      orders = {{{"NOMER", "15"}, {"DATE", D(2024, 3, 5)}, {"DATE_ISP", D(2024, 3, 6)}},
                {{"NOMER", "16"}, {"DATE", D(2024, 4, 5)}, {"DATE_ISP", D(2024, 4, 6)}}};
    WriteTable(YearFolder(2024), "plat.dbf", orders);
    StartYear(2024);
  }
  static Row Order(const char* number, double employee, double employer) {
    return {{"NOMER", std::string(number)}, {"SUM_R", employee}, {"SUM_S", employer}};
  }
  // Chooses order 15 (the first row of the list) and register number `first`.
  void Queue(int first = 5) {
    H().QueueDialog("FormpPlPor", vcl::DialogAnswer::Ok());
    H().QueueDialog("PerOtchDataPchk",
                    vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", std::to_string(first)}, {"DateEdit1.Date", "03.02.2025"}}));
  }
  std::vector<fs::path> Files() { return EfsFiles(out, "20250203"); }
  int NextPack() { return FrmPrd->AdsTun->FieldByName("NM_PCHK").AsInteger(); }
};

TEST_F(EfsVoluntary, EmployeeAndEmployerRegisters) {
  Open({{"Яковлев", "Яковлевич", {Order("16", 999, 999), Order("15", 100, 50)}},
        {"Андреев", "", {Order("15", 0, 150)}},
        {"Борисов", "", {Order("15", 0, 0)}},
        {"Волков", "", {Order("15", 500, 500)}, false}});
  Queue(5);
  MainWindow->N331Click();

  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("<ЭДПФР xmlns=\"http://пф.рф/ЕФС-1/2022-09-22\""), std::string::npos);
  EXPECT_EQ(bytes.find("УТ3"), std::string::npos);
  EXPECT_EQ(bytes.find("АдресЭлПочты"), std::string::npos);
  const std::string head = Lines({"<ДСВ>", "<ПлатежноеПоручение>", "<Реквизиты>", "<Дата>2024-03-05</Дата>",
                                  "<Номер>15</Номер>", "</Реквизиты>", "<ДатаИсполнения>2024-03-06</ДатаИсполнения>",
                                  "<СуммаИтогоПП>300.00</СуммаИтогоПП>", "</ПлатежноеПоручение>", "<Период>2024</Период>"});
  EXPECT_NE(bytes.find(head + Lines({"<НомерРеестра>5</НомерРеестра>",
                                     "<СуммаВсегоДСВРаботника>100.00</СуммаВсегоДСВРаботника>",
                                     "<КоличествоЗЛвРеестре>2</КоличествоЗЛвРеестре>", "<РеестрДСВ>"})),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find(head + Lines({"<НомерРеестра>6</НомерРеестра>",
                                     "<СуммаВсегоВзносовРаботодателя>200.00</СуммаВсегоВзносовРаботодателя>",
                                     "<КоличествоЗЛвРеестре>2</КоличествоЗЛвРеестре>", "<РеестрДСВ>"})),
            std::string::npos)
      << bytes;
  // The person without an employee contribution stands in the employee register with "0".
  EXPECT_NE(bytes.find(Lines({"<ЗЛ>", "<УТ2:ФИО>", "<УТ2:Фамилия>Андреев</УТ2:Фамилия>", "<УТ2:Имя>Имя</УТ2:Имя>",
                              "</УТ2:ФИО>", "<УТ2:СНИЛС>112-233-002 72</УТ2:СНИЛС>",
                              "<СуммаДСВРаботника>0</СуммаДСВРаботника>", "</ЗЛ>"})),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("<СуммаВзносовРаботодателя>150.00</СуммаВзносовРаботодателя>"), std::string::npos);
  EXPECT_NE(bytes.find("<УТ2:Отчество>Яковлевич</УТ2:Отчество>"), std::string::npos);
  EXPECT_EQ(bytes.find("Борисов"), std::string::npos);
  EXPECT_EQ(bytes.find("Волков"), std::string::npos);
  auto v = efs1_test::ValidateEfsVersion2022(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;

  EXPECT_EQ(NextPack(), 7);
  EXPECT_EQ(Spisok_ls->PackNumber, 7);
  std::vector<Row> rows;
  ASSERT_EQ(ReportRows("DSV3.DBF", &rows), 2);
  EXPECT_EQ(N(rows[0], "POZ"), 1.0);
  EXPECT_EQ(S(rows[1], "FAM"), "Андреев");
  EXPECT_EQ(N(rows[1], "SUM_S"), 150.0);
  EXPECT_EQ(S(rows[1], "NOMER"), "15");
  EXPECT_EQ(std::get<tx::Date>(rows[1]["DATE_ISP"]), D(2024, 3, 6));
  EXPECT_EQ(Previewed(), std::vector<std::string>{"dsv2023.frf"});
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "efs3"));
}

TEST_F(EfsVoluntary, EmployerContributionsOnly) {
  Open({{"Андреев", "", {Order("15", 0, 150)}}});
  Queue(9);
  MainWindow->N331Click();
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_EQ(bytes.find("СуммаВсегоДСВРаботника"), std::string::npos);
  EXPECT_NE(bytes.find("<НомерРеестра>9</НомерРеестра>\r\n<СуммаВсегоВзносовРаботодателя>150.00"), std::string::npos);
  auto v = efs1_test::ValidateEfsVersion2022(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;
  // The print rows come with the employee register: an employer's register alone leaves
  // the print table empty and prints nothing.
  EXPECT_EQ(ReportRows("DSV3.DBF"), 0);
  EXPECT_TRUE(Previewed().empty());
  EXPECT_EQ(NextPack(), 11);
}

TEST_F(EfsVoluntary, NobodyOfTheOrder) {
  Open({{"Андреев", "", {Order("16", 10, 10)}}});
  Queue(3);
  MainWindow->N331Click();
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("</Страхователь>\r\n<СЗВ>\r\n</СЗВ>\r\n<Руководитель>"), std::string::npos);
  EXPECT_TRUE(efs1_test::ValidateEfsVersion2022(files[0]).valid);
  EXPECT_TRUE(Previewed().empty());
  EXPECT_EQ(NextPack(), 5);
}

TEST_F(EfsVoluntary, RefusalsLeaveTheCard) {
  Open({{"Андреев", "", {Order("15", 10, 10)}}});
  H().QueueDialog("FormpPlPor", vcl::DialogAnswer::Cancel());
  MainWindow->N331Click();
  H().QueueDialog("FormpPlPor", vcl::DialogAnswer::Ok());
  H().QueueDialog("PerOtchDataPchk", vcl::DialogAnswer::Cancel());
  MainWindow->N331Click();
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(NextPack(), 7);

  // The card's output folder is missing.
  FrmPrd->AdsTun->Edit();
  FrmPrd->AdsTun->FieldByName("EXPORT").SetAsString((out / "missing").string());
  FrmPrd->AdsTun->Post();
  Queue(5);
  MainWindow->N331Click();
  EXPECT_EQ(BoxTexts().back(), "Предупреждение: Неверный путь к файлу сброса!!\nПапка: " + (out / "missing").string());
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(NextPack(), 7);
}

// A person whose insurance number is all zeros (its control number fits, but no such number
// is issued) is named before writing as the other faults of the number are; "Да" leaves
// them out of the registers.
TEST_F(EfsVoluntary, AnAllZeroInsuranceNumberIsNamed) {
  Open({{"Андреев", "", {Order("15", 100, 50)}}, {"Нулёв", "", {Order("15", 200, 0)}, true, "000-000-000 00"}});
  Queue(5);
  H().QueueReply(vcl::IDYES);
  MainWindow->N331Click();
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_NE(H().Boxes()[0].text.find("ТН 2 Нулёв: СНИЛС - \"000-000-000 00\" - состоит из одних нулей\n"),
            std::string::npos)
      << H().Boxes()[0].text;
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("Андреев"), std::string::npos);
  EXPECT_EQ(bytes.find("Нулёв"), std::string::npos);
  EXPECT_EQ(bytes.find("000-000-000 00"), std::string::npos);
}

// A card whose ОГРН is all zeros (or missing) makes no register, as it makes no other file
// of ЕФС-1: the box names the card's fault. It used to write <ЕФС:ОГРН>0000000000000.
TEST_F(EfsVoluntary, ACardWithAnOgrnOfZerosMakesNoRegister) {
  Open({{"Андреев", "", {Order("15", 100, 50)}}});
  Spisok_ls->Ogrn = "0000000000000";
  Queue(5);
  MainWindow->N331Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_NE(H().Boxes()[0].text.find("Данные предприятия: ОГРН - состоит из одних нулей"), std::string::npos)
      << H().Boxes()[0].text;
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(NextPack(), 7);
}

// An order without its date or the date of its execution makes no register: a date is never
// written as day 0 of the date scale (1899-12-30). The box names what is missing.
TEST_F(EfsVoluntary, AnOrderWithoutItsDatesMakesNoRegister) {
  struct Case {
    tx::Date date, executed;
    const char* text;
  } cases[] = {
      {tx::Date(), D(2024, 3, 6), "В платежном поручении № 15 не заполнена дата! Файл не сформирован."},
      {D(2024, 3, 5), tx::Date(), "В платежном поручении № 15 не заполнена дата исполнения! Файл не сформирован."},
      {tx::Date(), tx::Date(), "В платежном поручении № 15 не заполнены дата и дата исполнения! Файл не сформирован."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Open({{"Андреев", "", {Order("15", 100, 50)}}}, {{{"NOMER", "15"}, {"DATE", c.date}, {"DATE_ISP", c.executed}}});
    Queue(5);
    MainWindow->N331Click();
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
    EXPECT_EQ(H().Boxes()[0].text, c.text);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(NextPack(), 7);
    // A fresh program folder's year and output for the next case.
    TearDown();
    fs::remove_all(YearFolder(2024));
    fs::remove_all(out);
    SetUp();
  }
}

TEST(EfsVoluntaryAmounts, FirstRowOfTheOrderCounts) {
  testsupport::TempDir dir;
  const auto& l = core::LayoutOf("dobr.dbf");
  dbf::Table::CreateFile(dir.path() / "dobr.dbf", l.fields, l.codePage);
  dbf::Table t("DbrVzn");
  t.SetDatabaseName(dir.path());
  t.SetTableName("dobr.dbf");
  t.Open();
  auto add = [&](double ident, const char* nomer, double r, double s) {
    t.Append();
    t.FieldByName("IDENT").SetAsFloat(ident);
    t.FieldByName("NOMER").SetAsString(nomer);
    t.FieldByName("SUM_R").SetAsFloat(r);
    t.FieldByName("SUM_S").SetAsFloat(s);
    t.Post();
  };
  add(0.01, "15", 0, 0);
  add(0.01, "15", 10, 10);
  add(0.02, "15 ", 1, 2);
  add(0.03, "16", 5, 5);
  EXPECT_FALSE(FindVoluntaryAmounts(t, 0.01, "15"));
  auto a = FindVoluntaryAmounts(t, 0.02, "15");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->employee, 1.0);
  EXPECT_EQ(a->employer, 2.0);
  EXPECT_FALSE(FindVoluntaryAmounts(t, 0.03, "15"));
}

}  // namespace
