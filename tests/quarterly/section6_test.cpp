// Section 6 of РСВ-1 and СПВ-2 (2014-2016): the documents with their payment groups,
// corrections, additional tariffs and service periods, the packs and their register rows, the
// print rows and memory tables, and the interleaved print of the two-page forms.
#include "ledgers/Pens2014.h"
#include "packets/PacketRegister.h"
#include "packets/PacketState.h"
#include "quarterly/Rsv1PrintRows.h"
#include "quarterly/Rsv1Section6.h"
#include "platform/dbf/sharing.h"
#include "quarterly_fixture.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PerOtchPens2014.h"
#include "support/file_limit.h"

namespace {

using namespace quarterlytest;

class Section6 : public QuarterlyFixture {
 protected:
  // АНДРЕЕВ: category НР in months 1 to 4, НРИВ in 5 and 6, payments at an additional
  // tariff in the ledger and in class 3.2, two corrections filed in the second quarter, a
  // period from January to May with its own condition and two items, dismissed in May;
  // БОРИСОВ: no ledger row.
  void OpenYear(int year = 2015, std::vector<Row> more = {}) {
    Row ledger{{"IDENT", 0.01}}, stored{{"IDENT", 0.01}};
    for (int m = 1; m <= 6; ++m) {
      const std::string n = std::to_string(m);
      ledger["TP" + n] = std::string(m <= 4 ? "НР" : "НРИВ");
      ledger["NS" + n] = 100.0 * m;
      ledger["SUM" + n] = 90.0 * m;
      ledger["NN" + n] = 10.0 * m;
      stored["NLS" + n] = 20.0 * m;
    }
    ledger["NSS5"] = 50.0;
    std::vector<Row> accounts = {Person("АНДРЕЕВ", 1, {{"DATE_UVOL", D(year, 5, 10)},
                                                        {"ADR_REG", std::string("643,Москва г,,,,Тверская ул,1,,5")},
                                                        {"IND_REG", 125009.0}}),
                                 Person("БОРИСОВ", 2)};
    for (Row& r : more) accounts.push_back(r);
    std::vector<Row> ledgers = {ledger};
    for (const Row& r : more) {
      Row l{{"IDENT", r.at("IDENT")}};
      for (int m = 4; m <= 6; ++m) l["TP" + std::to_string(m)] = std::string("НР");
      l["SUM4"] = 1000.0;
      ledgers.push_back(l);
    }
    OpenWith(year, accounts,
             {Period(0.01, 1, D(year, 1, 15), D(year, 5, 20),
                     {{"TERR_USL", std::string("СЕЛ")}, {"RK", 1.15}, {"COUNT_LG", 2.0}})},
             {{"bs2013.dbf", ledgers},
              {"pn2012.dbf", {stored}},
              {"lg2014.dbf", {{{"IDENT", 0.01}, {"S3215", 30.0}}}},
              {"kr2014.dbf",
               {{{"IDENT", 0.01}, {"KVART", 6.0}, {"YEAR_KR", 2014.0}, {"KV_KR", 2.0}, {"STR", 55.5}},
                {{"IDENT", 0.01}, {"KVART", 6.0}, {"YEAR_KR", 2013.0}, {"KV_KR", 4.0}, {"STR", 10.0}, {"NKP", 4.0}},
                {{"IDENT", 0.01}, {"KVART", 6.0}, {"YEAR_KR", 1990.0}, {"KV_KR", 1.0}, {"STR", 99.0}},
                {{"IDENT", 0.01}, {"KVART", 3.0}, {"YEAR_KR", 2014.0}, {"KV_KR", 3.0}, {"STR", 77.0}}}},
              {"PAY.dbf", PayOf({"НР", "НРИВ"})}},
             {{{"IDENT", 0.01}, {"IDENT_STG", 1.0}, {"POZ", 1.0}, {"USL_WORK", std::string("27-1")},
               {"POZ_SPS", std::string("1010100а")}},
              {{"IDENT", 0.01}, {"IDENT_STG", 1.0}, {"POZ", 2.0}, {"OSN_STG", std::string("ВОДОЛАЗ")}}});
    Spisok_ls->SelectedCount = static_cast<int>(accounts.size());
  }
  void QueueRun(int quarter, int pack, int form = 0, int correction = 0, const std::string& startPage = "7") {
    H().QueueDialog("PerOtchPens2014", DialogAnswer::Ok({{"RadioGroup1.ItemIndex", std::to_string(quarter - 1)},
                                                         {"CSpinEdit1.Value", std::to_string(pack)},
                                                         {"ComboBox1.ItemIndex", std::to_string(form)},
                                                         {"ComboBox2.ItemIndex", std::to_string(correction)},
                                                         {"DateEdit1.Date", "20.07.2015"}}));
    if (form == 0) H().QueueDialog("FormSpkStr", DialogAnswer::Ok({{"RxSpinEdit1.Value", startPage}}));
  }
  std::vector<fs::path> Packs(int quarter, int year = 2015) {
    std::vector<fs::path> out;
    const fs::path folder = Out() / tx::Format("pf-%2.2i-%4.4i", quarter, year);
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<std::vector<std::string>> Rows(dbf::Table& t, const std::vector<std::string>& fields) {
    std::vector<std::vector<std::string>> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::vector<std::string> r;
      for (const auto& f : fields) r.push_back(tx::TrimRight(t.FieldByName(f).AsString()));
      out.push_back(r);
    }
    return out;
  }
};

TEST_F(Section6, DocumentOfTheSecondQuarter) {
  OpenYear();
  QueueRun(2, 6);
  MainWindow->N611Click();
  const auto files = Packs(2);
  ASSERT_EQ(files.size(), 1u);
  // The end names the pack and then the year's archive the command makes after it.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Суммы по ТН       2 отсутсвуют!", FileNotice(files),
                                                "Архив данных года сохранен:\n" + (Dir() / "arc" / "15250301.zip").string()}));
  EXPECT_EQ(files[0].filename(), PackName(2015, 6));
  const auto pack = XmlLines(files[0]);
  EXPECT_EQ(pack[1], "<ФайлПФР xmlns=\"http://schema.pfr.ru\">");
  EXPECT_EQ(pack[13], "<СВЕДЕНИЯ_ПО_ПАЧКЕ_ДОКУМЕНТОВ_РАЗДЕЛА_6>");
  EXPECT_EQ(pack[32], "<Количество>1</Количество>");
  EXPECT_EQ(pack[42], "<БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную>1350.00</"
                      "БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную>");
  EXPECT_EQ(pack[43], "<СтраховыхВзносовОПС>300.00</СтраховыхВзносовОПС>");

  const auto doc = Doc(pack, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  ASSERT_FALSE(doc.empty());
  EXPECT_EQ(std::vector<std::string>(doc.begin() + 1, doc.begin() + 5),
            (std::vector<std::string>{"<НомерВпачке>2</НомерВпачке>", "<ТипСведений>ИСХОДНАЯ</ТипСведений>",
                                      "<РегистрационныйНомер>087-001-012345</РегистрационныйНомер>",
                                      "<СтраховойНомер>112-233-445 95</СтраховойНомер>"}));
  EXPECT_EQ(doc[10], "<СведенияОбУвольнении>УВОЛЕН</СведенияОбУвольнении>");
  EXPECT_EQ(doc[11], "<ОтчетныйПериод>");
  EXPECT_EQ(doc[12], "<Квартал>6</Квартал>");
  EXPECT_EQ(doc[14], "<Название>С 01.01.2015 ПО 30.06.2015</Название>");
  // Payment groups: НР from January (ИТОГ 400) with its April row 401, НРИВ (410) with May and
  // June, 412 and 413.
  std::vector<std::string> codes, numbers;
  for (const std::string& l : doc) {
    if (tx::StartsWith(l, "<КодСтроки>")) codes.push_back(l);
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"<КодСтроки>400</КодСтроки>", "<КодСтроки>401</КодСтроки>",
                                             "<КодСтроки>410</КодСтроки>", "<КодСтроки>412</КодСтроки>",
                                             "<КодСтроки>413</КодСтроки>", "<КодСтроки>700</КодСтроки>",
                                             "<КодСтроки>702</КодСтроки>", "<КодСтроки>710</КодСтроки>",
                                             "<КодСтроки>712</КодСтроки>"}));
  const auto first = Doc(doc, "СведенияОсуммеВыплатИвознагражденийВпользуЗЛ");
  EXPECT_EQ(first, (std::vector<std::string>{"<СведенияОсуммеВыплатИвознагражденийВпользуЗЛ>",
                                             "<НомерСтроки>1</НомерСтроки>", "<ТипСтроки>ИТОГ</ТипСтроки>",
                                             "<КодСтроки>400</КодСтроки>", "<КодКатегории>НР</КодКатегории>",
                                             "<СуммаВыплатИныхВознаграждений>1000.00</СуммаВыплатИныхВознаграждений>",
                                             "<НеПревышающиеВсего>900.00</НеПревышающиеВсего>",
                                             "<НеПревышающиеПоДоговорам>0</НеПревышающиеПоДоговорам>",
                                             "<ПревышающиеПредельную>100.00</ПревышающиеПредельную>",
                                             "</СведенияОсуммеВыплатИвознагражденийВпользуЗЛ>"}));
  EXPECT_TRUE(Has(Doc(doc, "СведенияОсуммеВыплатИвознагражденийВпользуЗЛ", 4), "<НомерСтроки>5</НомерСтроки>"));
  EXPECT_TRUE(Has(doc, "<СуммаВзносовНаОПС>300.00</СуммаВзносовНаОПС>"));
  // Corrections of this quarter, then their total. A row of a year up to 1990 is written with
  // the others once a row of the quarter is of a later year, and its amount is in the total.
  EXPECT_EQ(Count(doc, "<СведенияОкорректировках>"), 4);
  EXPECT_EQ(Doc(doc, "СведенияОкорректировках", 2),
            (std::vector<std::string>{"<СведенияОкорректировках>", "<НомерСтроки>3</НомерСтроки>",
                                      "<ТипСтроки>МЕСЦ</ТипСтроки>", "<Квартал>1</Квартал>", "<Год>1990</Год>",
                                      "<СуммаДоначисленныхВзносовНаСтраховую>99.00</СуммаДоначисленныхВзносовНаСтраховую>",
                                      "<СуммаДоначисленныхВзносовНаНакопительную>0</СуммаДоначисленныхВзносовНаНакопительную>",
                                      "</СведенияОкорректировках>"}));
  EXPECT_EQ(Doc(doc, "СведенияОкорректировках", 3),
            (std::vector<std::string>{"<СведенияОкорректировках>", "<НомерСтроки>4</НомерСтроки>",
                                      "<ТипСтроки>ИТОГ</ТипСтроки>",
                                      "<СуммаДоначисленныхВзносовОПС>55.50</СуммаДоначисленныхВзносовОПС>",
                                      "<СуммаДоначисленныхВзносовНаСтраховую>109.00</СуммаДоначисленныхВзносовНаСтраховую>",
                                      "<СуммаДоначисленныхВзносовНаНакопительную>4.00</СуммаДоначисленныхВзносовНаНакопительную>",
                                      "</СведенияОкорректировках>"}));
  // Additional tariffs: the ledger's own (no assessment code) and class 3.2.
  EXPECT_EQ(Doc(doc, "СведенияОсуммеВыплатИвознагражденийПоДопТарифу"),
            (std::vector<std::string>{"<СведенияОсуммеВыплатИвознагражденийПоДопТарифу>", "<НомерСтроки>1</НомерСтроки>",
                                      "<ТипСтроки>ИТОГ</ТипСтроки>", "<КодСтроки>700</КодСтроки>",
                                      "<КодСпециальнойОценкиУсловийТруда></КодСпециальнойОценкиУсловийТруда>",
                                      "<СуммаВыплатПоДопТарифу27-1>50.00</СуммаВыплатПоДопТарифу27-1>",
                                      "<СуммаВыплатПоДопТарифу27-2-18>0</СуммаВыплатПоДопТарифу27-2-18>",
                                      "</СведенияОсуммеВыплатИвознагражденийПоДопТарифу>"}));
  EXPECT_TRUE(Has(Doc(doc, "СведенияОсуммеВыплатИвознагражденийПоДопТарифу", 2),
                  "<КодСпециальнойОценкиУсловийТруда>В3.2</КодСпециальнойОценкиУсловийТруда>"));
  // The period cut to the quarter, its own condition and two items, closed once.
  const auto period = Block(doc, "<СтажевыйПериод>", "</СтажевыйПериод>");
  EXPECT_EQ(std::vector<std::string>(period.begin(), period.begin() + 5),
            (std::vector<std::string>{"<СтажевыйПериод>", "<НомерСтроки>1</НомерСтроки>",
                                      "<ДатаНачалаПериода>01.04.2015</ДатаНачалаПериода>",
                                      "<ДатаКонцаПериода>20.05.2015</ДатаКонцаПериода>",
                                      "<КоличествоЛьготныхСоставляющих>3</КоличествоЛьготныхСоставляющих>"}));
  EXPECT_TRUE(Has(period, "<ОснованиеТУ>СЕЛО</ОснованиеТУ>"));
  EXPECT_EQ(Count(period, "<ЛьготныйСтаж>"), 3);
  EXPECT_TRUE(Has(period, "<НомерСтроки>3</НомерСтроки>"));
  EXPECT_EQ(Count(doc, "</СтажевыйПериод>"), 1);
  EXPECT_EQ(doc[doc.size() - 2], "<ДатаЗаполнения>20.07.2015</ДатаЗаполнения>");

  EXPECT_EQ(Register(2015, {"PCHK", "YEAR", "KVART", "TP_FORM", "TYPE", "STR", "BASE", "CNT"}, "pch2014.dbf"),
            (std::vector<std::vector<std::string>>{{"6", "2015", "6", "ИСХД", "", "300.00", "1350.00", "1"}}));
  EXPECT_EQ(os::ReadFile(Dir() / "save" / "06-2015" / files[0].filename()), os::ReadFile(files[0]));
  EXPECT_EQ(PrintRows("PENS2.DBF", {"FAM", "POZ", "POZ1", "POZ2", "SUMM_R", "UVOL", "PCHK", "PR_UP", "KAT_P", "ADRR"}),
            (std::vector<std::vector<std::string>>{{"АНДРЕЕВ", "1", "7", "8", "300.00", "1", "6", "False", "",
                                                    "643,125009,Москва г,,,,Тверская ул,1,,5"}}));
  EXPECT_EQ(Rows(*Spisok_ls->SumVznData, {"POZ", "KAT", "NM_STR", "NS_BS", "SUM1", "SUM2", "SUM3"}),
            (std::vector<std::vector<std::string>>{{"1", "НР", "400", "1000", "360", "0", "0"},
                                                   {"1", "НРИВ", "410", "1100", "0", "450", "540"}}));
  EXPECT_EQ(Rows(*Spisok_ls->KorrData, {"YEAR", "KVART", "OPS", "STR", "NAK"}),
            (std::vector<std::vector<std::string>>{
                {"2014", "2", "55.5", "0", "0"}, {"2013", "4", "0", "10", "4"}, {"1990", "1", "0", "99", "0"}}));
  EXPECT_EQ(Rows(*Spisok_ls->DopVznData, {"KAT", "NM_STR", "DP1", "DP12"}),
            (std::vector<std::vector<std::string>>{{"", "700", "50", "50"}, {"В3.2", "710", "30", "30"}}));
  EXPECT_EQ(Rows(*Spisok_ls->StgReport, {"POZ", "DATE_N", "DATE_E", "WORK", "OSN_ST"}),
            (std::vector<std::vector<std::string>>{{"1", "01/04/2015", "20/05/2015", "", ""},
                                                   {"1", "", "", "27-1", ""},
                                                   {"1", "", "", "", "ВОДОЛАЗ"}}));
  // Full print: the interleaved forms as print form 1, then the pack list; the year archived.
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"ind20152.frf", "sps2014.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(YearFolder(2015) / "otch" / files[0].stem() / "1.frp"));
  EXPECT_TRUE(fs::exists(YearFolder(2015) / "otch" / files[0].stem() / "2.frp"));
  EXPECT_FALSE(fs::is_empty(Dir() / "arc"));
  EXPECT_EQ(AccountRows(2015, {"POZ", "PCHK"})[0], (std::vector<std::string>{"1", "6"}));
}

// The work panel's run of 2015 that fails at any table write (as on a full disk) says so in
// one box and writes no year archive: the archive would hold what the failed run wrote
// before it is put back. It leaves nothing in the output folder, and the section's dialog as
// the menu shows it. The run that goes through is archived.
TEST_F(Section6, AWorkPanelRunThatFailsIsSaidOnceAndNotArchived) {
  startArgs = {"2", "2", "2015"};
  OpenYear();
  ASSERT_TRUE(Spisok_ls->Panel4->Visible());
  const fs::path arc = Dir() / "arc";
  int failed = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    ASSERT_LT(n, 300);
    H().ClearBoxes();
    H().ClearQueues();
    QueueRun(2, 6);
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + n);
    Spisok_ls->Button4->UserClick();
    dbf::testing::FailAtWrite(0);
    int errors = 0;
    for (const auto& b : H().Boxes()) errors += b.IsError();
    if (errors == 0) break;
    ++failed;
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(fs::exists(arc) && !fs::is_empty(arc)) << H().Boxes().back().text;
    // Neither the pack's hidden part nor the folders made for it and its saved copy.
    EXPECT_EQ(testsupport::LeftBehind(Out()) + testsupport::LeftBehind(Dir() / "save"), "");
    // The dialog of the menu's run shows its date, pack number and folder again.
    EXPECT_EQ(PerOtchPens2014->QuarterOnlyMode, 0);
  }
  EXPECT_GT(failed, 2) << "no fault came in the packets' own writes";
  EXPECT_EQ(Packs(2).size(), 1u);
  EXPECT_EQ(H().Boxes().back().text.rfind("Архив данных года сохранен", 0), 0u) << H().Boxes().back().text;
}

TEST_F(Section6, PrintOfSeparatePagesAndTheFormOf2014) {
  OpenYear(2014);
  Spisok_ls->FullRsv1Section6 = 0;
  QueueRun(2, 6);
  MainWindow->N611Click();
  // In 2014 the document has no dismissal element and the packs go into the output folder.
  const auto files = OutFiles("PFR.*");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(Has(XmlLines(files[0]), "<СведенияОбУвольнении>УВОЛЕН</СведенияОбУвольнении>"));
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"ind2014.frf", "ind20141.frf", "sps2014.frf"}));
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Boxes()[1], "Печать второй страницы индивидуальных сведений!");
  EXPECT_EQ(Boxes()[2], FileNotice(files));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
}

TEST_F(Section6, CancellingPackWritesHeadsAndNegativeRegisterAmounts) {
  fs::create_directories(YearFolder(2016));
  OpenYear(2015, {Person("ВАСИЛЬЕВ", 3)});
  QueueRun(2, 6, 0, 2);
  QueueCorrectionPeriod("2016", 3);
  MainWindow->N611Click();
  const auto files = OutFiles("PFR.*");
  ASSERT_TRUE(files.empty());
  const auto packs = Packs(1, 2016);
  ASSERT_EQ(packs.size(), 1u);
  const auto pack = XmlLines(packs[0]);
  // A cancelling pack states no base and no contributions.
  EXPECT_EQ(pack[47], "<БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную>0</"
                      "БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную>");
  EXPECT_EQ(pack[48], "<СтраховыхВзносовОПС>0</СтраховыхВзносовОПС>");
  const auto doc = Doc(pack, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ");
  EXPECT_EQ(doc[2], "<ТипСведений>ОТМЕНЯЮЩАЯ</ТипСведений>");
  EXPECT_EQ(Doc(doc, "СведенияОсуммеВыплатИвознагражденийВпользуЗЛ").size(), 6u);
  EXPECT_TRUE(Has(doc, "<СуммаВзносовНаОПС>0.00</СуммаВзносовНаОПС>"));
  // The corrections of the quarter and, for a person with a row of them, the additional
  // tariffs are written in a cancelling document as well.
  EXPECT_EQ(Count(doc, "<СведенияОкорректировках>"), 4);
  EXPECT_TRUE(Has(doc, "<СуммаДоначисленныхВзносовОПС>55.50</СуммаДоначисленныхВзносовОПС>"));
  EXPECT_EQ(Count(doc, "<СведенияОсуммеВыплатИвознагражденийПоДопТарифу>"), 4);
  EXPECT_FALSE(Has(doc, "<СтажевыйПериод>"));
  // ВАСИЛЬЕВ has neither corrections nor a row of additional tariffs.
  const auto v = Doc(pack, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ", 1);
  EXPECT_FALSE(Has(v, "<СведенияОкорректировках>"));
  EXPECT_FALSE(Has(v, "<СведенияОсуммеВыплатИвознагражденийПоДопТарифу>"));
  EXPECT_EQ(Rows(*Spisok_ls->DopVznData, {"POZ", "NM_STR"}),
            (std::vector<std::vector<std::string>>{{"1", "700"}, {"1", "710"}}));
  EXPECT_EQ(Register(2016, {"PCHK", "YEAR", "KVART", "YEAR_KR", "KV_KR", "PR_OTM", "TP_FORM"}, "pch2014.dbf"),
            (std::vector<std::vector<std::string>>{{"6", "2016", "5", "2015", "6", "True", "КОРР"}}));
  // The rows after the first cancelling document leave out the address and the sums; the
  // first row still has them.
  EXPECT_EQ(PrintRows("PENS2.DBF", {"FAM", "T_FRM", "ADRR", "PCHK", "PERIOD", "YEAR", "PER_KOR", "YEAR_KOR"}),
            (std::vector<std::vector<std::string>>{
                {"АНДРЕЕВ", "2", "643,125009,Москва г,,,,Тверская ул,1,,5", "6", "5", "2016", "6", "2015"},
                {"ВАСИЛЬЕВ", "2", "", "", "5", "2016", "6", "2015"}}));
  ExpectOnlyNoSumsSaidFor(2);
}

TEST_F(Section6, SplitPackAsksBeforeTakingANumberOfAnotherQuarter) {
  std::vector<Row> more;
  for (int i = 3; i <= 202; ++i) more.push_back(Person(tx::Format("ЛИЦО%03i", i), i));
  OpenYear(2015, more);
  // Pack 7 was made for the first quarter.
  dbf::Table& reg = *packets::OpenYearRegister();
  reg.Append();
  reg.FieldByName("PCHK").SetAsInteger(7);
  reg.FieldByName("KVART").SetAsInteger(5);
  reg.Post();
  QueueRun(2, 6);
  H().QueueReply(vcl::IDCANCEL);
  MainWindow->N611Click();
  const auto files = Packs(2);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(XmlLines(files[0])[32], "<Количество>200</Количество>");
  // The question refused: the pack made before it is named, then the archive.
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Boxes()[1], "С номером пачки 7 уже создавалась форма  за квартал 5!Продолжить?");
  EXPECT_EQ(Boxes()[2], FileNotice(files));
  // The first pack is complete and printed; the run stopped before the second.
  EXPECT_EQ(XmlLines(files[0]).back(), "</ФайлПФР>");
  EXPECT_EQ(Register(2015, {"PCHK", "KVART"}, "pch2014.dbf"),
            (std::vector<std::vector<std::string>>{{"7", "5"}, {"6", "6"}}));
  EXPECT_FALSE(Acc().Filtered());
}

// A correction's register row carries the period it is filed in, in the register of the
// year it is filed in: its pack number is checked there, and a number held by a pack of the
// other kind (an original for a correction, a correction for an original) is asked about even
// within one period. Declined, the pack holding the number keeps its file, save copy and row.
TEST_F(Section6, ANumberOfAnotherPeriodOrKindOfPackIsAskedFirst) {
  fs::create_directories(YearFolder(2016));
  OpenYear(2015);
  QueueRun(2, 6);
  MainWindow->N611Click();
  ASSERT_EQ(Packs(2).size(), 1u);
  const fs::path saved = Dir() / "save" / "06-2015" / PackName(2015, 6);
  const std::string original = os::ReadFile(Packs(2)[0]), originalSaved = os::ReadFile(saved);
  // Pack 8 is an original of the third quarter.
  dbf::Table& reg = *packets::OpenYearRegister();
  reg.Append();
  reg.FieldByName("PCHK").SetAsInteger(8);
  reg.FieldByName("KVART").SetAsInteger(7);
  reg.FieldByName("TP_FORM").SetAsString("ИСХД");
  reg.FieldByName("PR_OTM").SetAsBoolean(false);
  reg.Post();
  // Pack 6 of 2016 is an original of its first quarter.
  {
    dbf::Table later("TableSpsPchk");
    packets::OpenRegister(later, YearFolder(2016));
    later.Append();
    later.FieldByName("PCHK").SetAsInteger(6);
    later.FieldByName("KVART").SetAsInteger(5);
    later.FieldByName("TP_FORM").SetAsString("ИСХД");
    later.FieldByName("PR_OTM").SetAsBoolean(false);
    later.Post();
    later.Close();
  }
  const std::vector<std::string> fields = {"PCHK", "KVART", "PR_OTM", "TP_FORM"};
  const auto register2015 = Register(2015, fields, "pch2014.dbf");
  const auto register2016 = Register(2016, fields, "pch2014.dbf");

  struct Step {
    const char* what;
    int quarter, pack, correction;  // correction: 0 none, 1 КОРР, 2 ОТМН of the second quarter
    const char* filedYear;
    int filedPosition;  // 5 the third quarter, 3 the first
    const char* question;  // "" none asked
    int reply;
    bool made;
  } steps[] = {
      {"a correction filed in the third quarter on the original's number", 2, 6, 1, "2015", 5,
       "С номером пачки 6 уже создавалась форма ИСХД за квартал 6!Продолжить?", vcl::IDCANCEL, false},
      {"on the number of an original of the period it is filed in", 2, 8, 1, "2015", 5,
       "С номером пачки 8 уже создавалась форма ИСХД за квартал 7!Продолжить?", vcl::IDCANCEL, false},
      {"on a free number", 2, 9, 1, "2015", 5, "", 0, true},
      {"the same correction again", 2, 9, 1, "2015", 5, "", 0, true},
      {"an original of the third quarter on the correction's number", 3, 9, 0, "", 0,
       "С номером пачки 9 уже создавалась форма КОРР за квартал 7!Продолжить?", vcl::IDCANCEL, false},
      {"a cancellation filed in 2016 on the number of an original there", 2, 6, 2, "2016", 3,
       "С номером пачки 6 уже создавалась форма ИСХД за квартал 5!Продолжить?", vcl::IDCANCEL, false},
  };
  for (const Step& s : steps) {
    H().ClearBoxes();
    const auto third = Packs(3), first2016 = Packs(1, 2016);
    QueueRun(s.quarter, s.pack, 0, s.correction);
    if (s.correction != 0) QueueCorrectionPeriod(s.filedYear, s.filedPosition);
    if (*s.question) H().QueueReply(s.reply);
    MainWindow->N611Click();
    std::vector<std::string> questions;
    for (const std::string& b : Boxes())
      if (b.rfind("С номером пачки", 0) == 0) questions.push_back(b);
    EXPECT_EQ(questions, *s.question ? std::vector<std::string>{s.question} : std::vector<std::string>{}) << s.what;
    EXPECT_TRUE(H().PendingAnswers().empty()) << s.what;
    if (s.made) {
      EXPECT_EQ(Packs(3), (std::vector<fs::path>{Out() / "pf-03-2015" / PackName(2015, s.pack)})) << s.what;
    } else {
      EXPECT_EQ(Packs(3), third) << s.what;
      EXPECT_EQ(Packs(1, 2016), first2016) << s.what;
    }
    EXPECT_EQ(os::ReadFile(Packs(2)[0]), original) << s.what;
    EXPECT_EQ(os::ReadFile(saved), originalSaved) << s.what;
    EXPECT_EQ(Register(2016, fields, "pch2014.dbf"), register2016) << s.what;
  }
  // The correction made has its own row; the others are as they were.
  auto expected = register2015;
  expected.push_back({"9", "7", "True", "КОРР"});
  EXPECT_EQ(Register(2015, fields, "pch2014.dbf"), expected);
}

TEST_F(Section6, NoSelectedAccountRefuses) {
  OpenYear();
  Spisok_ls->SelectedCount = 0;
  MainWindow->N611Click();
  // Refused; the year is archived all the same, and nothing else is named.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "Не выделен ни один Лицевой счет!");
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(Boxes()[1].rfind("Архив данных года сохранен:\n", 0), 0u);
  EXPECT_TRUE(H().ModalForms().empty());
}

TEST_F(Section6, RetireesGoToSpv2Packs) {
  OpenYear(2015, {Person("ВАСИЛЬЕВ", 3, {{"PR_SUM4", double(D(2015, 5, 12).Serial())}})});
  Acc().Locate("IDENT", {dbf::Value(0.01)});
  Acc().Edit();
  Acc().FieldByName("PR_SUM4").SetAsFloat(D(2015, 5, 12).Serial());
  Acc().Post();
  QueueRun(2, 6, 1);
  MainWindow->N611Click();
  const auto files = Packs(2);
  ASSERT_EQ(files.size(), 1u);
  const auto pack = XmlLines(files[0]);
  EXPECT_EQ(pack[13], "<ВХОДЯЩАЯ_ОПИСЬ>");
  EXPECT_EQ(pack[31], "<ТипДокумента>СВЕДЕНИЯ_О_СТРАХОВОМ_СТАЖЕ_ЗЛ_ДЛЯ_УСТАНОВЛЕНИЯ_ПЕНСИИ</ТипДокумента>");
  EXPECT_EQ(pack[32], "<Количество>2</Количество>");
  const auto doc = Doc(pack, "СВЕДЕНИЯ_О_СТРАХОВОМ_СТАЖЕ_ЗЛ_ДЛЯ_УСТАНОВЛЕНИЯ_ПЕНСИИ");
  EXPECT_EQ(doc[2], "<ТипСведений>ИСХОДНАЯ</ТипСведений>");
  // The last category of the list met up to the pension month.
  EXPECT_TRUE(Has(doc, "<КодКатегории>НРИВ</КодКатегории>"));
  EXPECT_TRUE(Has(doc, "<ДатаСоставленияНа>12.05.2015</ДатаСоставленияНа>"));
  EXPECT_TRUE(Has(doc, "<ДатаКонцаПериода>12.05.2015</ДатаКонцаПериода>"));
  EXPECT_FALSE(Has(doc, "<СуммаВзносовНаОПС>"));
  EXPECT_EQ(doc[doc.size() - 3], "<ПризнакНачисленияВзносовОПС>ДА</ПризнакНачисленияВзносовОПС>");
  EXPECT_EQ(doc[doc.size() - 2], "<ПризнакНачисленияВзносовПоДопТарифу>ДА</ПризнакНачисленияВзносовПоДопТарифу>");
  // ВАСИЛЬЕВ has no additional tariff; his ledger's months name НР.
  const auto v = Doc(pack, "СВЕДЕНИЯ_О_СТРАХОВОМ_СТАЖЕ_ЗЛ_ДЛЯ_УСТАНОВЛЕНИЯ_ПЕНСИИ", 1);
  EXPECT_TRUE(Has(v, "<КодКатегории>НР</КодКатегории>"));
  EXPECT_EQ(v[v.size() - 2], "<ПризнакНачисленияВзносовПоДопТарифу>НЕТ</ПризнакНачисленияВзносовПоДопТарифу>");
  // No page-number dialog was shown in this run: the pages are numbered from 0.
  EXPECT_EQ(PrintRows("PENS2.DBF", {"FAM", "KAT_P", "PR_UP", "PR_DOP", "DAT_PENS", "SUMM_R", "POZ1", "POZ2"}),
            (std::vector<std::vector<std::string>>{{"АНДРЕЕВ", "НРИВ", "True", "True", "12.05.2015", "0.00", "0", "1"},
                                                   {"ВАСИЛЬЕВ", "НР", "True", "False", "12.05.2015", "0.00", "2", "3"}}));
  EXPECT_EQ(Register(2015, {"PCHK", "TP_FORM", "TYPE", "STR", "BASE"}, "pch2014.dbf"),
            (std::vector<std::vector<std::string>>{{"6", "ПЕНС", "", "0.00", "0.00"}}));
  EXPECT_EQ(PrintRows("DESCR.DBF", {"KAT", "COUNT"}), (std::vector<std::vector<std::string>>{{"НР", "2"}}));
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"spv2.frf", "dsc2010.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  // The run asked neither the page number nor anything of section 6.
  EXPECT_EQ(H().ModalForms(), std::vector<std::string>{"PerOtchPens2014"});
  ExpectOnlyNoSumsSaidFor(2);
}

// The flag of additional tariffs looks at the payments only for a person with a row of them in
// lg2014.dbf: the ledger's own payments at an additional tariff then count as well.
TEST_F(Section6, Spv2TariffFlagNeedsARowOfAdditionalTariffs) {
  const double pension = D(2015, 6, 30).Serial();
  OpenYear(2015, {Person("ВАСИЛЬЕВ", 3, {{"PR_SUM4", pension}}), Person("ГРИГОРЬЕВ", 4, {{"PR_SUM4", pension}})});
  // Both have May payments at the ledger's own additional tariff; only ГРИГОРЬЕВ has a row in
  // lg2014.dbf.
  dbf::Table& ledger = *Pens2014->Pn2010;
  for (double ident : {0.03, 0.04}) {
    ASSERT_TRUE(ledger.Locate("IDENT", {dbf::Value(ident)}));
    ledger.Edit();
    ledger.FieldByName("NSS5").SetAsFloat(40.0);
    ledger.Post();
  }
  Pens2014->LgVzn->Append();
  Pens2014->LgVzn->FieldByName("IDENT").SetAsFloat(0.04);
  Pens2014->LgVzn->Post();
  QueueRun(2, 6, 1);
  MainWindow->N611Click();
  const auto files = Packs(2);
  ASSERT_EQ(files.size(), 1u);
  const auto pack = XmlLines(files[0]);
  const char* element = "СВЕДЕНИЯ_О_СТРАХОВОМ_СТАЖЕ_ЗЛ_ДЛЯ_УСТАНОВЛЕНИЯ_ПЕНСИИ";
  const auto v = Doc(pack, element, 1), g = Doc(pack, element, 2);
  ASSERT_TRUE(Has(v, "<Фамилия>ВАСИЛЬЕВ</Фамилия>"));
  ASSERT_TRUE(Has(g, "<Фамилия>ГРИГОРЬЕВ</Фамилия>"));
  EXPECT_EQ(v[v.size() - 2], "<ПризнакНачисленияВзносовПоДопТарифу>НЕТ</ПризнакНачисленияВзносовПоДопТарифу>");
  EXPECT_EQ(g[g.size() - 2], "<ПризнакНачисленияВзносовПоДопТарифу>ДА</ПризнакНачисленияВзносовПоДопТарифу>");
  ExpectOnlyNoSumsSaidFor(2);
}

TEST_F(Section6, IndividualFormsPrintedPersonByPerson) {
  OpenYear(2015, {Person("ВАСИЛЬЕВ", 3), Person("ГРИГОРЬЕВ", 4)});
  QueueRun(2, 6, 0, 0, "5");
  MainWindow->N611Click();
  // Three persons: the prepared pages 0, 3, 1, 4, 2, 5 of the template, the sheets 5 to 10 in order.
  const report::PreparedReport& shown = Spisok_ls->frReport2.Prepared();
  ASSERT_EQ(shown.PageCount(), 6);
  for (int p = 0; p < 6; ++p) {
    bool found = false;
    for (const auto& item : shown.PageAt(p).items) found = found || item.text == tx::Format("Лист %i", 5 + p);
    EXPECT_TRUE(found) << p;
  }
  EXPECT_EQ(PrintRows("PENS2.DBF", {"POZ1", "POZ2"}),
            (std::vector<std::vector<std::string>>{{"5", "6"}, {"7", "8"}, {"9", "10"}}));
  ExpectOnlyNoSumsSaidFor(2);
}

TEST(InterleavedPages, EachSecondPageFollowsItsFirst) {
  EXPECT_EQ(quarterly::InterleavedPageOrder(6), (std::vector<int>{0, 3, 1, 4, 2, 5}));
  EXPECT_EQ(quarterly::InterleavedPageOrder(2), (std::vector<int>{0, 1}));
  EXPECT_EQ(quarterly::InterleavedPageOrder(5), (std::vector<int>{0, 2, 1, 3, 4}));
  EXPECT_EQ(quarterly::InterleavedPageOrder(0), std::vector<int>{});
}

}  // namespace
