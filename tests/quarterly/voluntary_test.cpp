// ДСВ-1 applications and the ДСВ-3 register of one payment order: the packet files byte by
// byte where it matters, their print tables and the card's next pack number.
#include "app/FrmPrd.h"
#include "packets/PacketFile.h"
#include "packets/packets_fixture.h"
#include "quarterly/Voluntary.h"
#include "reportout/Printing.h"

namespace {

using namespace packetstest;
using vcl::DialogAnswer;

// Fixture for both voluntary-contribution commands, N110 for the applications and N310 for the
// register. The helpers queue the pack dialog and read back the next pack number, which shows
// whether a command went through.
class Voluntary : public PacketsFixture {
 protected:
  // The share and order tables are written before Open, so they are in the year's folder when the
  // year is opened. The card is changed after it.
  void OpenWith(int year, const std::vector<Row>& accounts, const std::vector<Row>& dobr = {}) {
    WriteTable(YearFolder(year), "dobr.dbf", dobr);
    // Two orders, so that a test can place a share under 16 and show that it does not count for
    // order 15.
    WriteTable(YearFolder(year), "plat.dbf",
               {{{"NOMER", std::string("15")}, {"DATE", D(year, 3, 5)}, {"DATE_ISP", D(year, 3, 6)}},
                {{"NOMER", std::string("16")}, {"DATE", D(year, 4, 5)}, {"DATE_ISP", D(year, 4, 6)}}});
    Open(year, accounts);
    // The office named on the card stands in for accounts that name none of their own.
    SetCard("NAME_PF", dbf::Value(std::string("УПФР в Тверском районе")));
  }
  void QueuePack(int number) {
    // The date given here, 03.02.2012, is also the fallback for an application whose account has
    // no date of its own.
    H().QueueDialog("PerOtchDataPchk",
                    DialogAnswer::Ok({{"CSpinEdit1.Value", std::to_string(number)}, {"DateEdit1.Date", "03.02.2012"}}));
  }
  // The card's number is the sign of success: it becomes the pack's number plus one after a
  // written pack and stays at the starting 15 after a refusal or a cancel.
  int NextPack() { return FrmPrd->AdsTun->FieldByName("NM_PCHK").AsInteger(); }
  static Row Share(double ident, const char* order, double employee, double employer) {
    return {{"IDENT", ident}, {"NOMER", std::string(order)}, {"SUM_R", employee}, {"SUM_S", employer}};
  }
};

TEST_F(Voluntary, Dsv1WritesOneApplicationPerSelectedAccount) {
  // A correction kind left by another packet command does not name the file after its year.
  PacketHeader.CorrectionKind = "КОРР";
  // The leftover correction year, 2014, differs from the open 2012, so a file named after it would
  // fail the name check below.
  CorrectionReportPeriod = {2014, 1, 5};
  // The first person has every optional field. The second has only a one-letter office name, which
  // counts as no office. The third is not selected and must not appear.
  OpenWith(2012, {Person("АНДРЕЕВ", 1, {{"NAME_PF", std::string("упфр №1")}, {"DATA_DBR", D(2012, 5, 5)},
                                        {"ADR_REG", std::string("643,Москва г,,,,Тверская ул,1,,5")},
                                        {"IND_REG", 125009.0}, {"TELEF", std::string("123-45-67")}}),
                  Person("БОРИСОВ", 2, {{"NAME_PF", std::string("у")}}),
                  Person("ВАСИЛЬЕВ", 3, {{"PRIZ", false}})});
  QueuePack(7);
  MainWindow->N110Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  // The year is the open one, and pack number 7 is padded to five digits.
  EXPECT_EQ(files[0].filename(), "PFR-700-Y-2012-ORG-087-001-012345-DCK-00007-DPT-000000-DCK-00000.XML");
  bool crlf = false;
  const auto lines = XmlLines(files[0], &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(lines[1], "<ФайлПФР>");
  // Two of the three accounts are selected, and the inventory counts documents, not accounts.
  EXPECT_EQ(lines[34], "<Количество>2</Количество>");
  const std::string doc = "ЗАЯВЛЕНИЕ_О_ДОБРОВОЛЬНОМ_ВСТУПЛЕНИИ_В_ПРАВООТНОШЕНИЯ_В_ЦЕЛЯХ_УПЛАТЫ_ДСВ";
  const auto first = Block(lines, "<" + doc + ">", "</" + doc + ">");
  ASSERT_FALSE(first.empty());
  // The document takes number 2 in the pack. The office was entered in small letters and comes out
  // in capitals.
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 9),
            (std::vector<std::string>{"<" + doc + ">", "<НомерВпачке>2</НомерВпачке>",
                                      "<НаименованиеТерриториальногоОрганаПФР>УПФР №1</НаименованиеТерриториальногоОрганаПФР>",
                                      "<ФИО>", "<Фамилия>АНДРЕЕВ</Фамилия>", "<Имя>ИВАН</Имя>",
                                      "<Отчество>ИВАНОВИЧ</Отчество>", "</ФИО>",
                                      "<СтраховойНомер>112-233-445 95</СтраховойНомер>"}));
  const auto address = Block(first, "<АдресМестаЖительства>", "</АдресМестаЖительства>");
  EXPECT_EQ(address[2], "<Индекс>125009</Индекс>");
  EXPECT_TRUE(ValidateBlock(Block(first, "<ФИО>", "</ФИО>"), "ФИО", "ТипФИО").valid);
  // The application's own date, 05.05.2012, wins over the pack date of 03.02.2012.
  EXPECT_EQ(first[first.size() - 2], "<ДатаЗаполнения>05.05.2012</ДатаЗаполнения>");
  // The second person names no office of his own: the card's; no application date: the pack's.
  const auto at = std::find(lines.begin(), lines.end(), "<" + doc + ">") - lines.begin();
  // The search starts past the end of the first document; from the top it would find the same
  // block again.
  const auto second = Block(lines, "<" + doc + ">", "</" + doc + ">", at + first.size());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second[1], "<НомерВпачке>3</НомерВпачке>");
  EXPECT_EQ(second[2], "<НаименованиеТерриториальногоОрганаПФР>УПФР В ТВЕРСКОМ РАЙОНЕ</НаименованиеТерриториальногоОрганаПФР>");
  EXPECT_EQ(second[second.size() - 2], "<ДатаЗаполнения>03.02.2012</ДатаЗаполнения>");
  EXPECT_EQ(lines[lines.size() - 2], "</ПачкаВходящихДокументов>");
  EXPECT_EQ(lines.back(), "</ФайлПФР>");

  // The print table splits the date into day, month name in the genitive and year, for a form that
  // prints them apart. A missing postal index reads 0 and a missing telephone stays empty.
  EXPECT_EQ(FileRows(Dir() / "report", "rep_dobr.DBF", {"POZ", "FAM", "NAME_PF", "IND_REG", "TELEF", "DAY", "MONTH", "YEAR"}),
            (std::vector<std::vector<std::string>>{
                {"1", "АНДРЕЕВ", "УПФР №1", "125009", "123-45-67", "05", "Мая", "2012"},
                {"2", "БОРИСОВ", "УПФР В ТВЕРСКОМ РАЙОНЕ", "0", "", "03", "Февраля", "2012"}}));
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", {"DOBR", "NUM"}), (std::vector<std::vector<std::string>>{{"2", "7"}}));
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"rep_dobr.frf", "descr7.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  EXPECT_EQ(NextPack(), 8);
}

// Two ways to end without a pack: the dialog cancelled, and too many documents. Both must leave no
// file and the card's number at 15.
TEST_F(Voluntary, Dsv1RefusesMoreThan200AndCancelChangesNothing) {
  std::vector<Row> accounts;
  for (int i = 1; i <= 201; ++i) accounts.push_back(Person(tx::Format("ЛИЦО%03i", i), i));
  OpenWith(2012, accounts);
  H().QueueDialog("PerOtchDataPchk", DialogAnswer::Cancel());
  MainWindow->N110Click();
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_EQ(NextPack(), 15);
  // The limit is checked against this count, so the test sets it itself to match the 201 accounts
  // created.
  Spisok_ls->SelectedCount = 201;
  QueuePack(3);
  MainWindow->N110Click();
  EXPECT_EQ(LastBox(), "Количество документов должно быть меньше 200!");
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_EQ(NextPack(), 15);
}

TEST_F(Voluntary, Dsv3RegistersTheSharesOfOneOrder) {
  // Four accounts are selected and two of them have a share under order 15. ДМИТРИЕВ has one as
  // well, but he is not selected, so his 9 and 9 must not reach the totals.
  OpenWith(2012, {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3), Person("ГРИГОРЬЕВ", 4),
                  Person("ДМИТРИЕВ", 5, {{"PRIZ", false}})},
           {Share(0.01, "15", 0, 150),      // only the employer's part: still a share
            Share(0.02, "15", 100, -100),   // parts of opposite sign: a share
            Share(0.03, "15", 0, 0),        // nothing under the order
            Share(0.03, "16", 500, 500), Share(0.04, "16", 1, 1), Share(0.05, "15", 9, 9)});
  // The order list is accepted as it opens, which picks order 15; the register block below shows
  // its number and dates.
  H().QueueDialog("FormpPlPor", DialogAnswer::Ok());
  QueuePack(4);
  MainWindow->N310Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  const auto lines = XmlLines(files[0]);
  // This file declares a namespace on its root element, while the ДСВ-1 file has a plain root.
  EXPECT_EQ(lines[1], "<ФайлПФР xmlns=\"http://schema.pfr.ru\">");
  EXPECT_EQ(lines[13], "<ВХОДЯЩАЯ_ОПИСЬ_РЕЕСТРА>");
  EXPECT_EQ(lines[33], "<ТипДокумента>РЕЕСТР_ДСВ_РАБОТОДАТЕЛЬ</ТипДокумента>");
  EXPECT_EQ(lines[34], "<Количество>2</Количество>");
  const auto reg = Block(lines, "<РеестрДСВ>", "</ВХОДЯЩАЯ_ОПИСЬ_РЕЕСТРА>");
  // The totals cover both shares: the employees' parts are 0 + 100 = 100, the employers' 150 - 100
  // = 50, together 150. БОРИСОВ's parts cancel out, so testing their sum for zero would lose him
  // and give a count of 1.
  EXPECT_EQ(reg, (std::vector<std::string>{"<РеестрДСВ>", "<ПлатежноеПоручение>", "<ДатаПоручения>05.03.2012</ДатаПоручения>",
                                          "<НомерПоручения>15</НомерПоручения>",
                                          "<ДатаИсполненияПоручения>06.03.2012</ДатаИсполненияПоручения>",
                                          "</ПлатежноеПоручение>", "<Год>2012</Год>", "<КоличествоСтрок>2</КоличествоСтрок>",
                                          "<СуммаДСВРаботника>100.00</СуммаДСВРаботника>",
                                          "<СуммаДСВРаботодателя>50.00</СуммаДСВРаботодателя>",
                                          "<СуммаДСВОбщая>150.00</СуммаДСВОбщая>", "</РеестрДСВ>",
                                          "</ВХОДЯЩАЯ_ОПИСЬ_РЕЕСТРА>"}));
  const auto doc = Block(lines, "<РЕЕСТР_ДСВ_РАБОТОДАТЕЛЬ>", "</РЕЕСТР_ДСВ_РАБОТОДАТЕЛЬ>");
  ASSERT_FALSE(doc.empty());
  EXPECT_EQ(doc[1], "<НомерВпачке>2</НомерВпачке>");
  EXPECT_EQ(doc[2], "<СтраховойНомер>112-233-445 95</СтраховойНомер>");
  const auto employer = Block(doc, "<Работодатель>", "</Работодатель>");
  // Eleven lines are the nine of the insurer block plus the opening and closing tags around it.
  EXPECT_EQ(employer.size(), 11u);  // the 9-line insurer block before 2014
  // An empty part is still written, as a bare 0, so each document states both parts.
  EXPECT_EQ(doc[doc.size() - 3], "<СуммаДСВРаботника>0</СуммаДСВРаботника>");
  EXPECT_EQ(doc[doc.size() - 2], "<СуммаДСВРаботодателя>150.00</СуммаДСВРаботодателя>");
  EXPECT_TRUE(ValidateValue("Сумма", "ТипДеньги", "150.00").valid);
  // As with the applications, the second document is searched for from beyond the first one.
  const auto at = std::find(lines.begin(), lines.end(), "<РЕЕСТР_ДСВ_РАБОТОДАТЕЛЬ>") - lines.begin();
  const auto second = Block(lines, "<РЕЕСТР_ДСВ_РАБОТОДАТЕЛЬ>", "</РЕЕСТР_ДСВ_РАБОТОДАТЕЛЬ>", at + doc.size());
  EXPECT_EQ(second[1], "<НомерВпачке>3</НомерВпачке>");
  EXPECT_EQ(lines.back(), "</ФайлПФР>");
  // The order's number and dates are repeated in each person's row. An empty part reads 0.00 here,
  // where the file has 0.
  EXPECT_EQ(FileRows(Dir() / "report", "DSV3.DBF", {"POZ", "FAM", "SUM_R", "SUM_S", "NOMER", "DATE", "DATE_ISP"}),
            (std::vector<std::vector<std::string>>{{"1", "АНДРЕЕВ", "0.00", "150.00", "15", "05.03.2012", "06.03.2012"},
                                                   {"2", "БОРИСОВ", "100.00", "-100.00", "15", "05.03.2012", "06.03.2012"}}));
  EXPECT_EQ(PreviewNames(), std::vector<std::string>{"dsv3.frf"});
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  EXPECT_EQ(NextPack(), 5);
}

// The only share is under order 16 and order 15 is chosen, so the command refuses after the pack
// dialog and keeps the card's number.
TEST_F(Voluntary, Dsv3WithoutSharesWritesNoRegister) {
  OpenWith(2012, {Person("АНДРЕЕВ", 1)}, {Share(0.01, "16", 5, 5)});
  H().QueueDialog("FormpPlPor", DialogAnswer::Ok());
  QueuePack(4);
  MainWindow->N310Click();
  EXPECT_EQ(LastBox(), "У выделенных ЛС нет сумм по этому платежному поручению!");
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_EQ(NextPack(), 15);
  // Esc in the order list ends the command before anything is asked.
  H().QueueDialog("FormpPlPor", DialogAnswer::Cancel());
  MainWindow->N310Click();
  // If any dialog was recorded, the last must be the order list: a pack dialog opened after it
  // would stand last and fail the check.
  EXPECT_TRUE(H().ModalForms().empty() || H().ModalForms().back() == "FormpPlPor");
}

// Why an order without shares is refused rather than registered: its register would be opened
// with no documents to count, and a pack opened with a count of 0 counts the selected accounts
// in its inventory, so the file would announce three documents and hold none.
TEST_F(Voluntary, Dsv3RegisterOfNobodyWouldCountTheSelection) {
  OpenWith(2012, {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3)}, {Share(0.01, "16", 5, 5)});
  H().QueueDialog("FormpPlPor", DialogAnswer::Ok());
  QueuePack(4);
  MainWindow->N310Click();
  EXPECT_EQ(LastBox(), "У выделенных ЛС нет сумм по этому платежному поручению!");
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_EQ(NextPack(), 15);

  // From here the command is bypassed: the dialog state and pack number are set by hand, and the
  // pack is opened directly with a count of 0.
  SetDialog(true, D(2012, 2, 3));
  Spisok_ls->PackNumber = 4;
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kVoluntaryRegister, 0), 0);
  // The 3 is the number of selected accounts, although no document was written. The refusal above
  // relies on this rule staying known, so a change to how a count of 0 is read shows up here.
  EXPECT_EQ(ClosedPack(true)[34], "<Количество>3</Количество>");
}

// The names are in the genitive, as a date needs them after the day. Month 0 gives an empty string
// and not a null pointer.
TEST(GenitiveMonth, NamesEveryMonth) {
  EXPECT_STREQ(quarterly::GenitiveMonth(1), "Января");
  EXPECT_STREQ(quarterly::GenitiveMonth(5), "Мая");
  EXPECT_STREQ(quarterly::GenitiveMonth(12), "Декабря");
  EXPECT_STREQ(quarterly::GenitiveMonth(0), "");
}

}  // namespace
