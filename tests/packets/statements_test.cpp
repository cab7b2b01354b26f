// The statements АДВ-10 and АДВ-11, the pre-2002 service commands with СЗВ-К, and the
// address update, each run as its menu command on a year folder.
#include "core/program_state.h"
#include "packets/OldServicePackets.h"
#include "packets/PaymentStatement.h"
#include "platform/dbf/sharing.h"
#include "platform/vcl/menus.h"
#include "packets_fixture.h"
#include "records/FrmStg.h"
#include "records/OrgForm.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace {

using namespace packetstest;
using Lines = std::vector<std::string>;

class Statements : public PacketsFixture {
 protected:
  // Values of the elements named `element`, in order.
  static Lines Values(const Lines& lines, const std::string& element) {
    Lines out;
    const std::string open = "<" + element + ">", close = "</" + element + ">";
    for (const auto& l : lines)
      if (l.rfind(open, 0) == 0 && l.size() >= open.size() + close.size() && l.find(close) != std::string::npos)
        out.push_back(l.substr(open.size(), l.size() - open.size() - close.size()));
    return out;
  }
  static Lines StartingWith(const Lines& lines, const std::string& prefix) {
    Lines out;
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

// --- АДВ-11 ---------------------------------------------------------------------------------------

class PaymentStatementRun : public Statements {
 protected:
  void OpenYear2008() {
    WriteTable(YearFolder(2008), "dolg.dbf", {{{"YEAR", 2007.0}, {"SUM_STR", 100.0}, {"SUM_NAK", 40.0}}});
    WriteTable(YearFolder(2008), "uplat.dbf", {{{"YEAR", 2008.0}, {"SUM_STR", 500.0}, {"SUM_NAK", 100.0}}});
    Open(2008, {Person("АНДРЕЕВ", 1, {{"PCHK", 3.0}, {"SUMMA1", 10000.0}, {"SUMMA2", 10000.0}, {"SUM_B2", 1000.0},
                                      {"SUMMA12", 99999.0}}),
                Person("БОРИСОВ", 2, {{"PCHK", 3.0}, {"KAT_PAY", std::string("НРИВ")}, {"SUMMA1", 5000.0}}),
                Person("ВАСИЛЬЕВ", 3, {{"PRIZ", false}, {"PCHK", 4.0}, {"SUMMA1", 70000.0}})});
  }
  void Run(bool xml, tx::Date statementDate) {
    H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"XMLGroup.ItemIndex", xml ? "1" : "0"},
                                                      {"ListBox1.ItemIndex", "5"},
                                                      {"CSpinEdit1.Value", "9"},
                                                      {"DateEdit1.Text", "15.01.2009"}}));
    H().QueueDialog("PrchSum", vcl::DialogAnswer::Ok({{"DateEdit1.Text", statementDate.ToDmy('.')}}));
    MainWindow->N111Click();
    EXPECT_TRUE(H().PendingAnswers().empty());
  }
};

// The paid sums dialog writes the debts and payments of the statement as it closes. When that
// fails (a full disk), the whole command fails with one box, put back: no statement is made
// without its debt sections, and its number is offered again. Once the disk takes the
// writes, the statement is whole.
TEST_F(PaymentStatementRun, AStatementWhoseDebtsCannotBeWrittenIsNotMade) {
  OpenYear2008();
  int failed = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    ASSERT_LT(n, 200);
    H().ClearBoxes();
    H().ClearQueues();
    H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"XMLGroup.ItemIndex", "1"},
                                                      {"ListBox1.ItemIndex", "5"},
                                                      {"CSpinEdit1.Value", "9"},
                                                      {"DateEdit1.Text", "15.01.2009"}}));
    H().QueueDialog("PrchSum", vcl::DialogAnswer::Ok({{"DateEdit1.Text", "31.12.2008"}}));
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n);
    MainWindow->Find<vcl::MenuItem>("N111")->UserClick();
    dbf::testing::FailAtWrite(0);
    int errors = 0;
    for (const auto& b : H().Boxes()) errors += b.IsError();
    const auto files = OutFiles("PFR-700-Y-2008-.*-DCK-00009-.*");
    if (errors == 0) {
      ASSERT_EQ(files.size(), 1u);
      const Lines doc = XmlLines(files[0]);
      EXPECT_FALSE(Block(doc, "<ЗадолженностьНаНачало>", "</ЗадолженностьНаНачало>").empty());
      EXPECT_FALSE(Block(doc, "<УплатаЗаПериод>", "</УплатаЗаПериод>").empty());
      EXPECT_EQ(PerOtch->CSpinEdit1->Value(), 10);
      break;
    }
    ++failed;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(H().Boxes().size(), 1u) << H().Boxes().back().text;
    EXPECT_TRUE(files.empty()) << "a statement made by a command that failed";
    EXPECT_EQ(PerOtch->CSpinEdit1->Value(), 9) << "the number of the statement not made is offered again";
  }
  EXPECT_GT(failed, 2);
}

TEST(PaymentStatementKind, FullFromTheLastDayOfTheYear) {
  const std::pair<tx::Date, const char*> cases[] = {
      {D(2008, 12, 31), "ПОЛНАЯ"}, {D(2008, 12, 30), "МЕЖРАСЧЕТНАЯ"}, {D(2009, 1, 15), "ПОЛНАЯ"}, {D(2008, 6, 30), "МЕЖРАСЧЕТНАЯ"}};
  for (auto [date, kind] : cases) EXPECT_EQ(packets::PaymentStatementKind(date, 2008), kind) << date.ToDmy('.');
}

TEST_F(PaymentStatementRun, XmlStatementWithItsThreeGroups) {
  OpenYear2008();
  Run(true, D(2008, 12, 31));
  const auto files = OutFiles("PFR-700-Y-2008-.*-DCK-00009-.*");
  ASSERT_EQ(files.size(), 1u);
  const Lines lines = XmlLines(files[0]);
  const Lines doc = Block(lines, "<ВЕДОМОСТЬ_УПЛАТЫ>", "</ВЕДОМОСТЬ_УПЛАТЫ>");
  ASSERT_FALSE(doc.empty());
  EXPECT_EQ(Values(doc, "ТипАДВ-11"), (Lines{"ПОЛНАЯ"}));
  EXPECT_EQ(Values(doc, "ДатаВедомости"), (Lines{"31.12.2008"}));
  EXPECT_EQ(Values(doc, "ЧислоПачек"), (Lines{"1"}));
  EXPECT_EQ(Values(doc, "ЧислоЗастрахованныхЛиц"), (Lines{"2"}));
  // The category of the last account walked, named from type_pay.dbf.
  EXPECT_EQ(Values(doc, "КодКатегории"), (Lines{"НРИВ"}));
  EXPECT_EQ(Values(doc, "НазваниеКатегории"), (Lines{"Наемные работники-инвалиды"}));
  EXPECT_EQ(Values(doc, "ПризнакТарифа"), (Lines{"М"}));
  // Accrued up to September: (10000 + 10000 - 1000) at 14 % and 6 %; the disabled person's
  // base is reduced by 100000.
  const Lines accrued = Block(doc, "<НачисленияЗаПериод>", "</НачисленияЗаПериод>");
  EXPECT_EQ(accrued, (Lines{"<НачисленияЗаПериод>", "<Страховые>2660.00</Страховые>",
                            "<Накопительные>1140.00</Накопительные>", "</НачисленияЗаПериод>"}));
  const Lines start = Block(doc, "<ЗадолженностьНаНачало>", "</ЗадолженностьНаНачало>");
  EXPECT_EQ(start, (Lines{"<ЗадолженностьНаНачало>", "<Количество>2</Количество>", "<СуммаЗаПериод>",
                          "<ТипСтроки>ДЕТАЛЬНАЯ</ТипСтроки>", "<РасчетныйПериод>2007</РасчетныйПериод>",
                          "<СтраховыеВзносы>", "<Страховые>100.00</Страховые>", "<Накопительные>40.00</Накопительные>",
                          "</СтраховыеВзносы>", "</СуммаЗаПериод>", "<СуммаЗаПериод>", "<ТипСтроки>ИТОГО</ТипСтроки>",
                          "<СтраховыеВзносы>", "<Страховые>100.00</Страховые>", "<Накопительные>40.00</Накопительные>",
                          "</СтраховыеВзносы>", "</СуммаЗаПериод>", "</ЗадолженностьНаНачало>"}));
  EXPECT_FALSE(Block(doc, "<УплатаЗаПериод>", "</УплатаЗаПериод>").empty());
  EXPECT_FALSE(Block(doc, "<ЗадолженностьНаКонец>", "</ЗадолженностьНаКонец>").empty());
  // The groups stand around the accruals in this order.
  const auto pos = [&](const std::string& l) { return std::find(doc.begin(), doc.end(), l) - doc.begin(); };
  EXPECT_LT(pos("<ЗадолженностьНаНачало>"), pos("<НачисленияЗаПериод>"));
  EXPECT_LT(pos("<НачисленияЗаПериод>"), pos("<УплатаЗаПериод>"));
  EXPECT_LT(pos("<УплатаЗаПериод>"), pos("<ЗадолженностьНаКонец>"));
  EXPECT_EQ(Values(doc, "ДатаЗаполнения"), (Lines{"15.01.2009"}));
  // The totals pass only closed the pack, and its copy replaced the file.
  EXPECT_EQ(lines[34], "<Количество>1</Количество>");
  EXPECT_EQ(lines.back(), "</ФайлПФР>");
  EXPECT_EQ(os::ReadFile(files[0]), os::ReadFile(YearFolder(2008) / "bak.txt"));
  EXPECT_EQ(PerOtch->CSpinEdit1->Value(), 10);
  EXPECT_EQ(PreviewNames(), (Lines{"vedom.frf"}));
  EXPECT_TRUE(PrintProblems().empty()) << PrintProblems()[0];
}

// A category that type_pay.dbf does not hold gets no name: the name of the table's first row
// ("Наемные работники", category НР) would put another category's name beside the code.
TEST_F(PaymentStatementRun, UnknownCategoryIsNotNamedAfterAnother) {
  OpenYear2008();
  Acc().Locate("FAM", {std::string("БОРИСОВ")});
  Acc().Edit();
  Acc().FieldByName("KAT_PAY").SetAsString("СХ");
  Acc().Post();
  Run(true, D(2008, 12, 31));
  const auto files = OutFiles("PFR-700-Y-2008-.*-DCK-00009-.*");
  ASSERT_EQ(files.size(), 1u);
  const Lines doc = Block(XmlLines(files[0]), "<ВЕДОМОСТЬ_УПЛАТЫ>", "</ВЕДОМОСТЬ_УПЛАТЫ>");
  EXPECT_EQ(Values(doc, "КодКатегории"), (Lines{"СХ"}));
  EXPECT_EQ(Values(doc, "НазваниеКатегории"), (Lines{""}));
}

TEST_F(PaymentStatementRun, TextStatementOfAnInterimDate) {
  OpenYear2008();
  Run(false, D(2008, 9, 30));
  const auto files = OutFiles("01234500\\.009");
  ASSERT_EQ(files.size(), 1u);
  const Lines lines = TxtLines(files[0]);
  EXPECT_EQ(lines[2], "\"ПАЧК\",9,\"ОПИСЬ\",\"ОП61\",\"15/01/2009\",1,2008,\"НРИВ\",\"\",\"\",\"\",\"\",7,0,0,0,0,0,0,0,0");
  EXPECT_EQ(lines[3], "\"ТИПД\",\"ВУПЛ\",1");
  const Lines head = StartingWith(lines, "\"ВУПЛ\"");
  ASSERT_EQ(head.size(), 1u);
  const auto f = tx::Split(head[0], ',');
  ASSERT_EQ(f.size(), 25u);
  EXPECT_EQ(std::vector<std::string>(f.begin(), f.begin() + 12),
            (std::vector<std::string>{"\"ВУПЛ\"", "1", "2008", "\"30/09/2008\"", "1", "2", "\"НРИВ\"", "\"\"", "\"М\"",
                                      "2660.00", "1140.00", "0"}));
  EXPECT_EQ(std::vector<std::string>(f.begin() + 12, f.begin() + 18),
            (std::vector<std::string>{"100.00", "40.00", "0", "500.00", "100.00", "0"}));
  EXPECT_EQ(f[21], "\"15/01/2009\"");
  EXPECT_EQ(f[22], "1");
  EXPECT_EQ(f[23], "1");
  const Lines debts = StartingWith(lines, "\"ЗНЧЛ\""), payments = StartingWith(lines, "\"УПЛЧ\""),
              balance = StartingWith(lines, "\"ЗКНЦ\"");
  EXPECT_EQ(debts, (Lines{"\"ЗНЧЛ\",2007,100.00,40.00,0"}));
  EXPECT_EQ(payments, (Lines{"\"УПЛЧ\",2008,500.00,100.00,0"}));
  EXPECT_EQ(f[24], std::to_string(balance.size()));
  EXPECT_EQ(lines.size(), 5u + 2u + balance.size());
}

// --- АДВ-10 ---------------------------------------------------------------------------------------

class SummaryStatementRun : public Statements {
 protected:
  // Three accounts of 2001 by category: АНДРЕЕВ (НР, selected) earns in January and March
  // and works from March; БОРИСОВ (НР, not selected) earns in January; ГРИГОРЬЕВ (НРЕД,
  // selected) has no earnings but a period from November 2000 to January 2001 and his own
  // contributions. Nobody is staffed in February.
  void OpenYear2001() {
    WriteTable(YearFolder(2001), "prch_sum.dbf", {{{"PRCH_N3", 600.0}}});
    Open(2001,
         {Person("АНДРЕЕВ", 1, {{"PCHK", 3.0}, {"SUMMA1", 1000.0}, {"SUMMA3", 1000.0}}),
          Person("БОРИСОВ", 2, {{"PRIZ", false}, {"PCHK", 4.0}, {"SUMMA1", 2000.0}}),
          Person("ГРИГОРЬЕВ", 3, {{"PCHK", 5.0}, {"KAT_PAY", std::string("НРЕД")}, {"SUM1", 50.0}})},
         {Period(0.01, 1, D(2001, 3, 1), D(2001, 12, 31)), Period(0.03, 1, D(2000, 11, 1), D(2001, 1, 31))});
  }
  void Run(bool xml) {
    H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"XMLGroup.ItemIndex", xml ? "1" : "0"},
                                                      {"ListBox1.ItemIndex", "3"},
                                                      {"CSpinEdit1.Value", "7"},
                                                      {"CSpinEdit2.Value", "0"},
                                                      {"DateEdit1.Text", "10.04.2001"}}));
    H().QueueDialog("PrchSum", vcl::DialogAnswer::Ok());
    MainWindow->N56Click();
    EXPECT_TRUE(H().PendingAnswers().empty());
  }
};

TEST_F(SummaryStatementRun, TextStatementByCategoryWithTheEnterpriseTotalsFirst) {
  OpenYear2001();
  const std::string index = Acc().IndexName();
  Run(false);
  const auto files = OutFiles("01234500\\.007");
  ASSERT_EQ(files.size(), 1u);
  const Lines lines = TxtLines(files[0]);
  EXPECT_EQ(lines[3], "\"ТИПД\",\"СВОД\",2");
  // January counts the period begun in 2000; February has nobody and is left out of every
  // document; March carries ГРИГОРЬЕВ's own contributions.
  EXPECT_EQ(Lines(lines.begin() + 4, lines.end()),
            (Lines{"\"СВОД\",1,2,1,10.00,\"НР\",5,2001,\"РУБ\",2000.00,0.00,610.00,600.00,\"10/04/2001\",2",
                   "\"ОБЩС\",1,3,1000.00,0,\"М\",420.00,0", "\"ОБЩС\",3,1,1000.00,0,\"М\",610.00,600.00",
                   "\"СВОД\",2,1,1,0.00,\"НРЕД\",5,2001,\"РУБ\",0.00,0.00,0.00,0.00,\"10/04/2001\",2",
                   "\"ОБЩС\",1,0,0,0,\"\",0,0", "\"ОБЩС\",3,0,0,0,\"\",0,0"}));
  EXPECT_EQ(FileRows(Dir() / "report", "sv_pn.DBF", {"TYPE", "CN_PCH", "CN_DOCS", "CN_N1", "CN_N2", "NAL_N2", "TAR"}),
            (std::vector<Lines>{{"НР", "2", "1", "3", "0", "420.00", "М"}, {"НРЕД", "1", "1", "0", "0", "0.00", ""}}));
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", {"SVD", "NUM"}), (std::vector<Lines>{{"2", "7"}}));
  EXPECT_EQ(PreviewNames(), (Lines{"SV_PN.frf", "descr7.frf"}));
  EXPECT_TRUE(PrintProblems().empty()) << PrintProblems()[0];
  EXPECT_EQ(Acc().IndexName(), index);
}

TEST_F(SummaryStatementRun, XmlDocumentsWriteTheSameMonths) {
  OpenYear2001();
  Run(true);
  const Lines lines = XmlLines(OutFiles("PFR-700-Y-2001-.*")[0]);
  EXPECT_EQ(Values(lines, "НомерВпачке"), (Lines{"1", "2", "3"}));
  EXPECT_EQ(Values(lines, "Месяц"), (Lines{"1", "3", "1", "3"}));
  EXPECT_EQ(Values(lines, "Количество"), (Lines{"1", "1", "2", "2"}));
  EXPECT_EQ(Values(lines, "ЗадолженностьПоВзносам"), (Lines{"10.00", "0"}));
  EXPECT_EQ(Values(lines, "ПризнакТарифа"), (Lines{"М", "М", "", ""}));
  EXPECT_EQ(Values(lines, "Квартал"), (Lines{"5", "5"}));
  EXPECT_EQ(Values(lines, "ТипСтроки"), (Lines{"МЕСЯЦ", "МЕСЯЦ", "ИТОГО", "МЕСЯЦ", "МЕСЯЦ", "ИТОГО"}));
  EXPECT_EQ(Values(lines, "ПоКатегорииЗаработок"), (Lines{"1000.00", "1000.00", "2000.00", "0", "0", "0"}));
  EXPECT_EQ(lines[lines.size() - 2], "</ПачкаВходящихДокументов>");
  EXPECT_EQ(lines.back(), "</ФайлПФР>");
}

// --- before 2002 ----------------------------------------------------------------------------------

TEST(SzvkPages, PageCountOfTheForm) {
  const std::pair<int, int> cases[] = {{0, 1}, {8, 1}, {9, 2}, {19, 2}, {24, 3}, {40, 4}};
  for (auto [lines, pages] : cases) EXPECT_EQ(packets::SzvkPageCount(lines), pages) << lines;
}

class OldService : public Statements {
 protected:
  // АНДРЕЕВ worked at a plant 1980-1985 in the far north with one preferential item and
  // studied 1975-1979; the plant's period counter is stale (5). БОРИСОВ has no employers.
  void OpenYear2005() {
    const fs::path old = YearFolder(2005) / "old";
    fs::create_directories(old);
    WriteTable(old, "old_org.dbf",
               {{{"IDENT", 0.01}, {"POZ", 1.0}, {"NAME", std::string("Завод \"Прогресс\"")}, {"CN_STG", 5.0}},
                {{"IDENT", 0.01}, {"POZ", 2.0}, {"NAME", std::string("Институт")}, {"VD_WORK", std::string("ДВСТО")},
                 {"CN_STG", 1.0}}});
    WriteTable(old, "old_stg.dbf",
               {{{"IDENT", 0.01}, {"IDENT_PDR", 1.0}, {"POZ", 1.0}, {"DATA_N", D(1980, 1, 1)}, {"DATA_E", D(1985, 12, 31)},
                 {"TERR_USL", std::string("РКС")}, {"RK", 1.5}, {"COUNT_LG", 1.0}, {"DOLGN", std::string("токарь")}},
                {{"IDENT", 0.01}, {"IDENT_PDR", 2.0}, {"POZ", 1.0}, {"DATA_N", D(1975, 9, 1)}, {"DATA_E", D(1979, 6, 30)}}});
    WriteTable(old, "old_lgot.dbf",
               {{{"IDENT", 0.01}, {"IDENT_PDR", 1.0}, {"IDENT_STG", 1.0}, {"POZ", 1.0}, {"USL_WORK", std::string("27-1")},
                 {"STAG1", 12.0}, {"VSL3", 0.5}}});
    Open(2005, {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2)});
  }
};

TEST_F(OldService, TotalsWithoutStudyStopAtTheFirstBadAccount) {
  OpenYear2005();
  H().QueueReply(vcl::IDCANCEL);
  MainWindow->N64Click();
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[0].text, "Включать учебу в общий стаж?");
  EXPECT_EQ(H().Boxes()[1].text, "Неверно заполнен стаж!ТН: 2");
  EXPECT_EQ(AccountRows(2005, {"FAM", "YEAR", "MONTH", "DAY", "CN_TER"}),
            (std::vector<Lines>{{"АНДРЕЕВ", "6", "0", "0", "1"}, {"БОРИСОВ", "0", "0", "0", "0"}}));
  EXPECT_EQ(Spisok_ls->OldServiceMode, 0);
  EXPECT_EQ(OrgForm->IncludeStudy, 1);
}

TEST_F(OldService, SzvkDocumentOfEachSelectedPerson) {
  OpenYear2005();
  H().QueueReply(vcl::IDOK);
  MainWindow->N64Click();
  // Only АНДРЕЕВ goes into the pack.
  Acc().Locate("FAM", {std::string("БОРИСОВ")});
  Acc().Edit();
  Acc().FieldByName("PRIZ").SetAsBoolean(false);
  Acc().Post();
  Spisok_ls->SelectedCount = 1;
  const std::string index = Acc().IndexName();
  H().ClearBoxes();
  H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok({{"XMLGroup.ItemIndex", "0"},
                                                    {"ComboBox2.ItemIndex", "1"},
                                                    {"CSpinEdit1.Value", "8"},
                                                    {"DateEdit1.Text", "20.02.2006"}}));
  MainWindow->N65Click();
  const auto files = OutFiles("01234500\\.008");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  const Lines lines = TxtLines(files[0]);
  EXPECT_EQ(lines[2], "\"ПАЧК\",8,\"ОПИСЬ\",\"ОП61\",\"20/02/2006\",1,2005,\"\",\"\",\"\",\"\",\"КОРР\",0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(lines[3], "\"ТИПД\",\"КОНВ\",1");
  EXPECT_EQ(Lines(lines.begin() + 4, lines.end()),
            (Lines{"\"КОНВ\",1,\"КОРР\",\"112-233-445 95\",\"АНДРЕЕВ\",\"ИВАН\",\"ИВАНОВИЧ\",\"СТАНДАРТ\",\"\",0,0,0,"
                   "\"\",0.00,9,10,0,\"20/02/2006\",0,1,0,0",
                   "\"ДЕЯТ\",1,\"ЗАВОД 'ПРОГРЕСС'\",\"\",1",
                   "\"ПСТЖ\",1,\"01/01/1980\",\"31/12/1985\",\"\",\"\",\"\",0,0,0,\"\",\"\",0,0,0.00,\"РКС\",1.50,"
                   "\"ТОКАРЬ\",1",
                   "\"ПЛГТ\",1,\"27-1\",\"\",\"\",0,12,0,\"\",\"\",0,0,0.50,\"\",0.00,\"\"",
                   "\"ДЕЯТ\",2,\"ИНСТИТУТ\",\"ДВСТО\",1",
                   "\"ПСТЖ\",1,\"01/09/1975\",\"30/06/1979\",\"\",\"\",\"\",0,0,0,\"\",\"\",0,0,0.00,\"\",0.00,\"\",0",
                   "\"ТЕРР\",1,\"РКС\",6,0,0"}));
  EXPECT_EQ(FileRows(Dir() / "report", "rep_old.DBF", {"IDENT_PDR", "NAME_RBD", "DATE_N", "TER_US", "S_PAR1", "V_PAR3"}),
            (std::vector<Lines>{{"1", "Завод \"Прогресс\"", "01/01/1980", "РКС", "", ""},
                                {"1", "Завод \"Прогресс\"", "", "", "   12", "   0.50"},
                                {"2", "Институт", "01/09/1975", "", "", ""}}));
  EXPECT_EQ(AccountRows(2005, {"PR_SUM1"})[0], (Lines{"1.00"}));
  EXPECT_EQ(PreviewNames(), (Lines{"old_stg.frf", "sps_nm3.frf", "descr7.frf"}));
  EXPECT_TRUE(PrintProblems().empty()) << PrintProblems()[0];
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", {"KONV"}), (std::vector<Lines>{{"1"}}));
  EXPECT_EQ(Spisok_ls->OldServiceMode, 0);
  EXPECT_EQ(OrgForm->PrintTableFollowsAccount, 0);
  EXPECT_FALSE(Acc().Filtered());
  EXPECT_EQ(Acc().IndexName(), index);
}

// With no account selected СЗВ-К refuses before its dialog; a selection count left from
// before that finds no marked account writes no pack either.
TEST_F(OldService, NoSelectedPersonMakesNoSzvkPack) {
  OpenYear2005();
  for (Acc().First(); !Acc().Eof(); Acc().Next()) {
    Acc().Edit();
    Acc().FieldByName("PRIZ").SetAsBoolean(false);
    Acc().Post();
  }
  struct Case {
    int selectedCount;
    Lines dialogs;
    std::string box;
  };
  const Case cases[] = {{0, {}, "Не выделен ни один Лицевой счет!"},
                        {1, {"PerOtch"}, "Ни одного документа не записано, пачка не сформирована."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selectedCount);
    H().ClearBoxes();
    const std::size_t shown = H().ModalForms().size();
    Spisok_ls->SelectedCount = c.selectedCount;
    for (const auto& d : c.dialogs)
      H().QueueDialog(d, vcl::DialogAnswer::Ok({{"XMLGroup.ItemIndex", "0"}, {"CSpinEdit1.Value", "8"}}));
    MainWindow->N65Click();
    EXPECT_TRUE(H().PendingAnswers().empty());
    H().ClearQueues();
    EXPECT_EQ(Lines(H().ModalForms().begin() + static_cast<long>(shown), H().ModalForms().end()), c.dialogs);
    EXPECT_EQ(ShownTexts(), Lines{c.box});
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_TRUE(PreviewNames().empty());
  }
}

// The account menu's hidden item opens the pre-2002 employers of the current account, on the
// OLD tables while the form is up and back on the year's service tables afterwards; the
// death certificate (АДВ-8) has a hidden item that does nothing.
TEST_F(OldService, HiddenItemsOfThePre2002ServiceAndTheDeathCertificate) {
  OpenYear2005();
  vcl::MenuItem* old = MainWindow->MainMenu1->FindItem("Лицевой счет/Стаж за прошлые периоды (СЗВ-К)");
  vcl::MenuItem* death = MainWindow->MainMenu1->FindItem("Отчеты/Сопровождаемые сбросом в файл/Справка о смерти  (АДВ-8)");
  ASSERT_NE(old, nullptr);
  ASSERT_NE(death, nullptr);
  EXPECT_EQ(old->Name(), "N63");
  EXPECT_FALSE(old->Visible());
  EXPECT_FALSE(death->Visible());
  EXPECT_FALSE(death->OnClick);

  Acc().Locate("FAM", {std::string("АНДРЕЕВ")});
  int mode = -1;
  std::vector<std::string> employers;
  auto shown = OrgForm->OnShow;
  OrgForm->OnShow = [&] {
    if (shown) shown();
    mode = Spisok_ls->OldServiceMode;
    dbf::Table& t = *OrgForm->PodrTable;
    for (t.First(); !t.Eof(); t.Next()) employers.push_back(tx::Trim(t.FieldByName("NAME").AsString()));
  };
  H().QueueDialog("OrgForm", vcl::DialogAnswer::Ok());
  old->UserClick();
  OrgForm->OnShow = shown;
  EXPECT_TRUE(H().Boxes().empty()) << LastBox();
  EXPECT_EQ(H().ModalForms(), (Lines{"OrgForm"}));
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(employers, (Lines{"Завод \"Прогресс\"", "Институт"}));
  EXPECT_EQ(Spisok_ls->OldServiceMode, 0);
  EXPECT_EQ(tx::Upper(FrmStg->AdsStag->TableName()), "SPS_STG.DBF");
}

TEST_F(OldService, NoSzvkBefore2003) {
  Open(2002, {Person("АНДРЕЕВ", 1)});
  MainWindow->N65Click();
  EXPECT_TRUE(H().ModalForms().empty());
  EXPECT_TRUE(OutFiles().empty());
}

// --- address update ----------------------------------------------------------------------------

TEST_F(Statements, AddressUpdateWritesEveryPersonWithTheStoredAddresses) {
  Open(2008, {Person("АНДРЕЕВ", 1, {{"ADR_REG", std::string("643,Москва г,,,,Тверская ул,1,,5")}, {"IND_REG", 125009.0}}),
              Person("БОРИСОВ", 2, {{"ADR_REG", std::string("643,Тула г,,,,Ленина ул,2,,")}})});
  H().QueueDialog("PerOtchDataPchk", vcl::DialogAnswer::Ok());
  MainWindow->N57Click();
  EXPECT_EQ(H().ModalForms(), (Lines{"PerOtchDataPchk"}));
  const auto files = OutFiles("PFR-700-Y-2008-.*-DCK-00015-.*");
  ASSERT_EQ(files.size(), 1u);
  const Lines lines = XmlLines(files[0]);
  EXPECT_EQ(lines.back(), "</ФайлПФР>");
  EXPECT_EQ(lines[34], "<Количество>2</Количество>");
  EXPECT_EQ(FileRows(Dir() / "report", "CHECK.DBF", {"FAM1", "ADR_REG", "IND_REG"}),
            (std::vector<Lines>{{"АНДРЕЕВ", "643,Москва г,,,,Тверская ул,1,,5", "125009"},
                                {"БОРИСОВ", "643,Тула г,,,,Ленина ул,2,,", "0"}}));
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", {"OBM"}), (std::vector<Lines>{{"2"}}));
  EXPECT_EQ(Spisok_ls->AddressUpdateMode, 0);

  // Cancelling the pack number leaves no pack and no mode behind.
  H().QueueDialog("PerOtchDataPchk", vcl::DialogAnswer::Cancel());
  MainWindow->N57Click();
  EXPECT_EQ(OutFiles().size(), 1u);
  EXPECT_EQ(Spisok_ls->AddressUpdateMode, 0);
}

}  // namespace
