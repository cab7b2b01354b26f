// СЗВ-6-3 packs of 2011-2012 by category and contract type, and the account's СЗВ-6-3 sums.
#include "ledgers/Pens2011.h"
#include "quarterly/Szv63Packets.h"
#include "quarterly/Szv64Packets.h"
#include "quarterly_fixture.h"

namespace {

using namespace quarterlytest;

// The tests share one small ledger, which each loads through OpenYear before it clicks a menu item
// or reads Pens2011. The expected totals are sums over these rows, so changing an amount here
// changes figures in several tests.
class Szv63 : public QuarterlyFixture {
 protected:
  // Each account is matched to its sums by IDENT, the person's number divided by 100. ВАСИЛЬЕВ
  // (0.03) has no bs_sum row on purpose, because the last test needs an account without one.
  // ГРИГОРЬЕВ has a 7.00 payment but PRIZ false, which must keep him out of the packs.
  void OpenYear() {
    OpenWith(2011, {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3), Person("ГРИГОРЬЕВ", 4, {{"PRIZ", false}})},
             {},
             {{"bs_sum.dbf",
               {// Month 1 names НР at both tariffs: its first-category amounts count.
                {{"IDENT", 0.01}, {"TP1", std::string("НР")}, {"SUM1", 1000.0}, {"NLS1", 900.0},
                 {"TPN1", std::string("НР")}, {"SUMP1", 99.0}, {"TP2", std::string("НР")}, {"NLN2", 500.0},
                 {"OB_D2", 400.0}},
                {{"IDENT", 0.02}, {"TPN3", std::string("НР")}, {"SUMP3", 200.0}},
                {{"IDENT", 0.04}, {"TP1", std::string("НР")}, {"SUM1", 7.0}}}},
              {"PAY.dbf", PayOf({"НР"})}});
  }
};

// One run yields two packs, labour contracts first and civil-law contracts second. The print
// tables are read after the run and hold the rows of the civil-law pack, the last one made.
TEST_F(Szv63, PacksByContractType) {
  OpenYear();
  // The answer has to be queued before the click, since the handler opens the dialog itself. The
  // spin value 7 is the first pack number; the second pack takes 8.
  H().QueueDialog("PerOtch", DialogAnswer::Ok({{"CSpinEdit1.Value", "7"}, {"DateEdit1.Date", "01.02.2012"}}));
  MainWindow->N633Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  EXPECT_EQ(files[0].filename(), PackName(2011, 7));
  const auto labour = XmlLines(files[0]);
  EXPECT_EQ(labour[13], "<ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ>");
  // АНДРЕЕВ and БОРИСОВ are counted. ВАСИЛЬЕВ has no sums, and ГРИГОРЬЕВ is left out by PRIZ.
  EXPECT_EQ(labour[34], "<Количество>2</Количество>");
  EXPECT_EQ(labour[39], "<КодКатегории>НР</КодКатегории>");
  EXPECT_EQ(labour[40], "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>");
  // 1000.00 of АНДРЕЕВ plus 200.00 of БОРИСОВ. A total of 1207.00 would mean that ГРИГОРЬЕВ got
  // in, and 1299.00 that SUMP1 was added to SUM1.
  EXPECT_EQ(labour[44], "<СуммаВыплатВсего>1200.00</СуммаВыплатВсего>");
  EXPECT_EQ(labour[45], "<СуммаВыплатНачисленыСтраховыеВзносы>900.00</СуммаВыплатНачисленыСтраховыеВзносы>");
  const auto a = Doc(labour, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ");
  // Comparing the whole document fixes the order of its elements too. Month 2 holds civil-law
  // amounts alone, so it has no МЕСЯЦ block here, and ИТОГО repeats month 1. The number in the
  // pack is 2 because the inventory comes before the first person.
  EXPECT_EQ(a, (std::vector<std::string>{
                   "<СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ>", "<НомерВпачке>2</НомерВпачке>",
                   "<ТипСведений>ИСХОДНАЯ</ТипСведений>", "<СтраховойНомер>112-233-445 95</СтраховойНомер>", "<ФИО>",
                   "<Фамилия>АНДРЕЕВ</Фамилия>", "<Имя>ИВАН</Имя>", "<Отчество>ИВАНОВИЧ</Отчество>", "</ФИО>",
                   "<РегистрационныйНомер>087-001-012345</РегистрационныйНомер>",
                   "<НаименованиеКраткое>ООО \"РОМАШКА &amp; КО\"</НаименованиеКраткое>", "<НалоговыйНомер>",
                   "<ИНН>7701234567</ИНН>", "<КПП>770101001</КПП>", "</НалоговыйНомер>",
                   "<КодКатегории>НР</КодКатегории>", "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>",
                   "<ОтчетныйГод>2011</ОтчетныйГод>", "<ДатаЗаполнения>01.02.2012</ДатаЗаполнения>",
                   "<СуммаВыплатИвознаграждений>", "<ТипСтроки>МЕСЯЦ</ТипСтроки>", "<Месяц>1</Месяц>",
                   "<СуммаВыплатВсего>1000.00</СуммаВыплатВсего>",
                   "<СуммаВыплатНачисленыСтраховыеВзносы>900.00</СуммаВыплатНачисленыСтраховыеВзносы>",
                   "</СуммаВыплатИвознаграждений>", "<СуммаВыплатИвознаграждений>", "<ТипСтроки>ИТОГО</ТипСтроки>",
                   "<СуммаВыплатВсего>1000.00</СуммаВыплатВсего>",
                   "<СуммаВыплатНачисленыСтраховыеВзносы>900.00</СуммаВыплатНачисленыСтраховыеВзносы>",
                   "</СуммаВыплатИвознаграждений>", "</СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ>"}));
  EXPECT_TRUE(ValidateValue("Сумма", "ТипДеньги", "1000.00").valid);
  // A second-category month with a paid amount and nothing charged on it.
  const auto b = Doc(labour, "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ", 1);
  EXPECT_TRUE(Has(b, "<Месяц>3</Месяц>"));
  // A zero amount is written as a bare 0, while other amounts carry two decimals.
  EXPECT_TRUE(Has(b, "<СуммаВыплатНачисленыСтраховыеВзносы>0</СуммаВыплатНачисленыСтраховыеВзносы>"));

  const auto civil = XmlLines(files[1]);
  EXPECT_EQ(civil[40], "<ТипДоговора>ГРАЖДАНСКО-ПРАВОВОЙ</ТипДоговора>");
  // Comes from NLN2 of АНДРЕЕВ, the one civil-law payment in the ledger.
  EXPECT_EQ(civil[44], "<СуммаВыплатВсего>500.00</СуммаВыплатВсего>");
  // SUM1 is blank, not zero, because month 1 has no civil-law amounts.
  EXPECT_EQ(PrintRows("PN63.DBF", {"POZ", "FAM", "KAT_P", "DOG", "YEAR", "T_FRM", "SUM1", "SUM2", "SUM_OB2"}),
            (std::vector<std::vector<std::string>>{{"1", "АНДРЕЕВ", "НР", "2", "2011", "0", "", "500.00", "400.00"}}));
  // The period code comes from the dialog's hidden period list, preset to the first quarter.
  EXPECT_EQ(PrintRows("DESCR.DBF", {"CZV1", "SUM", "SUM2", "DOG", "KAT", "PERIOD", "NUM"}),
            (std::vector<std::vector<std::string>>{{"1", "500.00", "400.00", "2", "НР", "5", "8"}}));
  // Three previews per pack, in pack order: the persons' pages, the list and the description.
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"inds63.frf", "sps2011.frf", "dsc2011.frf", "inds63.frf",
                                                      "sps2011.frf", "dsc2011.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  // No register row, no save copy, no pack positions.
  EXPECT_TRUE(Register(2011, {"PCHK"}).empty());
  EXPECT_FALSE(fs::exists(Dir() / "save"));
  EXPECT_EQ(AccountRows(2011, {"PCHK"})[0][0], "");
  // Starting from 7, two packs leave 9 as the next free number.
  EXPECT_EQ(Spisok_ls->PackNumber, 9);
}

// Item 2 of ComboBox2 makes the type ОТМЕНЯЮЩАЯ and puts 2 in T_FRM, where an initial run has
// ИСХОДНАЯ and 0. The file name still carries 2011 and pack 7.
TEST_F(Szv63, CorrectingPackIsNamedByItsYear) {
  OpenYear();
  H().QueueDialog("PerOtch", DialogAnswer::Ok({{"CSpinEdit1.Value", "7"}, {"ComboBox2.ItemIndex", "2"}}));
  MainWindow->N633Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename(), PackName(2011, 7));
  // A cancelling pack still states the amounts it cancels.
  const auto a = Doc(XmlLines(files[0]), "СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ");
  EXPECT_EQ(a[2], "<ТипСведений>ОТМЕНЯЮЩАЯ</ТипСведений>");
  EXPECT_TRUE(Has(a, "<Месяц>1</Месяц>"));
  EXPECT_EQ(PrintRows("PN63.DBF", {"T_FRM"})[0][0], "2");
}

TEST_F(Szv63, MonthsOfTheCategoryAndContract) {
  OpenYear();
  dbf::Table& t = *Pens2011->Pn2011;
  // Szv63MonthOf gets no account number and reads the record the table stands on, so the row must
  // be located first.
  ASSERT_TRUE(t.Locate("IDENT", {dbf::Value(0.01)}));
  // A month can be of the category and still give zeros: month 1 has no civil-law amounts and
  // month 2 no labour ones, yet both name НР. Month 3 names no category in this row, so ofCategory
  // is false.
  struct Case {
    int month, contract;
    bool of;
    double paid, charged;
  } cases[] = {{1, quarterly::kLabourContract, true, 1000, 900}, {1, quarterly::kCivilContract, true, 0, 0},
               {2, quarterly::kCivilContract, true, 500, 400},   {2, quarterly::kLabourContract, true, 0, 0},
               {3, quarterly::kLabourContract, false, 0, 0}};
  for (const Case& c : cases) {
    const quarterly::Szv63Month m = quarterly::Szv63MonthOf(t, "НР", c.contract, c.month);
    EXPECT_EQ(m.ofCategory, c.of) << c.month;
    EXPECT_EQ(m.paid, c.paid) << c.month;
    EXPECT_EQ(m.charged, c.charged) << c.month;
  }
  // The row does hold labour amounts, but under НР, so another category must find none.
  EXPECT_FALSE(quarterly::HasSzv63AmountsOf(t, "НРИВ", quarterly::kLabourContract));
}

TEST_F(Szv63, SumsOfAnAccountWithoutThemAreCreatedFirst) {
  OpenYear();
  // The menu item works on the current account, here the one without a sums row.
  Acc().Locate("IDENT", {dbf::Value(0.03)});
  // Cancelling the editor shows that the row is added before it opens: the count below is 4,
  // against 3 loaded, even though nothing was confirmed.
  H().QueueDialog("Pens2011", DialogAnswer::Cancel());
  MainWindow->N631Click();
  EXPECT_EQ(LastBox(), "Суммы по ЛС отсутсвуют!");
  EXPECT_EQ(H().Boxes().back().caption, "Подтверждение");
  EXPECT_EQ(FileRows(YearFolder(2011), "bs_sum.dbf", {"IDENT"}).size(), 4u);
  // An account with its row opens the editor at once.
  H().ClearBoxes();
  H().QueueDialog("Pens2011", DialogAnswer::Ok());
  MainWindow->N631Click();
  // The boxes were cleared before the second click, so an empty list means that this click asked
  // nothing.
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_EQ(FileRows(YearFolder(2011), "bs_sum.dbf", {"IDENT"}).size(), 4u);
}

}  // namespace
