// The income-tax file ДОХОД_2НДФЛ of the years up to 2009 and its register.
#include "core/program_state.h"
#include "reportout/Card.h"
#include "tax/Dohod2Ndfl.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
using Table = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;

// Each test calls Open to lay out the 2009 data, then runs the writer and checks the XML in the
// "out" folder together with the register rows. The second argument of Account ties the tables
// together: 0.01 in sps_ls.dbf owns the income and deduction rows that begin with 0.01.
class Dohod2Ndfl : public TaxFixture {
 protected:
  // An empty list selects the default income rows below, so passing {} can't set up a year without
  // income. Tests that pass their own rows still get the same three people and the same
  // deductions.
  void Open(std::vector<Row> income = {}) {
    fs::create_directories(Dir() / "out");
    // The card's OKATO differs from the one on АНДРЕЕВ's account, which lets the assertions tell
    // which of the two reached a certificate.
    WriteCard({{"EXPORT", (Dir() / "out").string()}, {"OKATO", std::string("45286575000")}});
    InstallTemplates();
    // The three accounts cover different branches: a resident with complete data, a non-resident
    // with a foreign address, no patronymic and a one-character OKATO, and a person to whom the
    // default rows give no income at all.
    WriteTable(YearFolder(2009), "sps_ls.dbf",
               {Account("АНДРЕЕВ", "      1", 0.01,
                        {{"IMA", std::string("АНДРЕЙ")}, {"OTCH", std::string("АНДРЕЕВИЧ")}, {"PRIZ", true},
                         {"REZ", true}, {"INN", std::string("771234567890")}, {"GRAGD", 643.0},
                         {"DAT_BORN", D(1970, 5, 17)}, {"TYPE_DOC", std::string("21")}, {"SERIA", std::string("45 10")},
                         {"NOMER", std::string("123456")}, {"IND_REG", 125009.0}, {"KD_REG", std::string("77")},
                         {"ADR_REG", std::string("643,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,7,2,15")},
                         {"OKATO", std::string("45286580000")}, {"PD_NAL1", 1118.0}, {"VZ_NAL1", 1118.0},
                         {"N_UV", std::string("12")}, {"DATA_UV", D(2009, 2, 3)}, {"N_NAL", std::string("7705")}}),
                Account("БОРИСОВ", "      2", 0.02,
                        {{"IMA", std::string("БОРИС")}, {"PRIZ", true}, {"REZ", false}, {"GRAGD", 860.0},
                         {"ADR_IN", std::string("Ташкент, ул. Навои, 1")}, {"OKATO", std::string("3")},
                         {"PEREDNAL1", 30.0}}),
                Account("ВАСИЛЬЕВ", "      3", 0.03, {{"PRIZ", true}})});
    // The zero row for code 2000 in month 2 must leave no entry in the file, while code 2010 in
    // the same month carries its own deduction of 1000 under code 501. The row of group 2 is what
    // produces АНДРЕЕВ's second certificate.
    if (income.empty())
      income = {Income(0.01, 0, 1, "2000", 10000), Income(0.01, 0, 2, "2000", 0),
                Income(0.01, 0, 2, "2010", 5000, 1000, "501"), Income(0.01, 2, 3, "1010", 2000),
                Income(0.02, 0, 4, "2000", 100)};
    WriteTable(YearFolder(2009), "NAL_SUM.DBF", income);
    // Codes 311 and 312 are expected as one entry under 311, 1000 + 50 = 1050, and the zero row of
    // code 104 as no entry.
    WriteTable(YearFolder(2009), "SPS_VCH.DBF",
               {Deduction(0.01, "103", 400), Deduction(0.01, "311", 1000), Deduction(0.01, "312", 50),
                Deduction(0.01, "104", 0),
                // A non-resident's, typed all the same: it lowers nothing.
                Deduction(0.02, "103", 400)});
    StartYear(2009);
  }
  // Runs the writer; returns the register's rows as they stood when it was shown.
  Table Run(std::vector<std::pair<std::string, std::string>> sets = {{"DateEdit1.Text", "20.01.2010"},
                                                                     {"CSpinEdit1.Value", "42"}}) {
    Table rows;
    // The handler copies the rows into a local by reference, so it is removed again before Run
    // returns. If no preview is shown, the result is an empty table.
    report::SetPreviewHandler([&](const report::PreparedReport&) {
      rows = Rows(*Spisok_ls->IndsTable, {"NOM_POZ", "FAM", "DOX", "OBDX", "PROC", "NALOG"});
    });
    // The answer has to be queued before the writer is called, since the writer asks for it while
    // running. The date goes into both the certificates and the file name, and the number, 42 by
    // default, is that of the first certificate.
    H().QueueDialog("PerOtch", vcl::DialogAnswer::Ok(std::move(sets)));
    tax::WriteDohod2NdflFile(*Spisok_ls);
    report::SetPreviewHandler(nullptr);
    return rows;
  }
};

TEST_F(Dohod2Ndfl, CertificatesOfEachGroupWithIncomeAndTheirRegister) {
  Open();
  Table rows = Run();
  // After the 7701 the pattern expects the INN 7701234567 run together with the KPP 770101001,
  // then the dialog's date as year, month, day.
  auto files = FilesMatching(Dir() / "out", "ДОХОД_2НДФЛ_7701_7701234567770101001_20100120_.*\\.XML");
  // This must stop the test on failure, because files[0] is read right after it.
  ASSERT_EQ(files.size(), 1u);
  const std::string id = files[0].stem().string();
  EXPECT_EQ(Spisok_ls->FileGuid, id + ".XML");
  bool crlf = false;
  // The expected texts below use bare \n, so the CRLF endings of the file are checked through this
  // flag instead.
  const std::string text = ReadCp1251(files[0], &crlf);
  EXPECT_TRUE(crlf);
  const std::string head =
      "<?xml version = \"1.0\" encoding = \"windows-1251\"?>\n"
      "<НДФЛ2 xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" ИдФайл=\"" + id +
      "\" ВерсПрог=\"" + std::string(core::kVersion) + "\" ВерсФорм=\"4.00001\">\n";
  // The totals follow from the fixture: income 10000 + 5000 = 15000; less 1000 (code 501), 400
  // (code 103) and 1050 (property) leaves a base of 12550. At 13 % that is 1631.50, written in
  // whole roubles as 1632. The withheld 1118 comes from PD_NAL1. The dividends of 2000 are not in
  // these sums.
  const std::string first =
      "<Справка>\n<ОбщСвИЧ>\n<ГодДох>2009</ГодДох>\n<НомСпр>00000042</НомСпр>\n<ДатаСпр>20.01.2010</ДатаСпр>\n"
      "<ИФНСНА>7701</ИФНСНА>\n</ОбщСвИЧ>\n"
      "<ИстДох>\n<СвНАЮЛ>\n<ИННЮЛ>7701234567</ИННЮЛ>\n<КПП>770101001</КПП>\n"
      "<НаимОрг>ООО &quot;Ромашка&quot;</НаимОрг>\n<ОКАТО>45286580000</ОКАТО>\n<Телефон>4951234567</Телефон>\n"
      "</СвНАЮЛ>\n</ИстДох>\n"
      "<ПолучДох>\n<ИННФЛ>771234567890</ИННФЛ>\n<ФИО>\n<Фамилия>АНДРЕЕВ</Фамилия>\n<Имя>АНДРЕЙ</Имя>\n"
      "<Отчество>АНДРЕЕВИЧ</Отчество>\n</ФИО>\n<Статус>1</Статус>\n<ДатаРожд>17.05.1970</ДатаРожд>\n"
      "<Гражданство>643</Гражданство>\n<УдЛичн>\n<КодУдЛичн>21</КодУдЛичн>\n<СерНомДок>45 10 123456</СерНомДок>\n"
      "</УдЛичн>\n<АдрМЖРФ>\n<Индекс>125009</Индекс>\n<КодРегион>77</КодРегион>\n"
      "<Улица>ТВЕРСКАЯ УЛ</Улица>\n<Дом>7</Дом>\n<Корпус>2</Корпус>\n<Кварт>15</Кварт>\n</АдрМЖРФ>\n</ПолучДох>\n"
      "<СвДохСтав>\n<Ставка>13</Ставка>\n"
      "<ДохВыч>\n<НомМес>01</НомМес>\n<КодДоход>2000</КодДоход>\n<СумДоход>10000.00</СумДоход>\n</ДохВыч>\n"
      "<ДохВыч>\n<НомМес>02</НомМес>\n<КодДоход>2010</КодДоход>\n<СумДоход>5000.00</СумДоход>\n"
      "<КодВычет>501</КодВычет>\n<СумВычет>1000.00</СумВычет>\n</ДохВыч>\n"
      "<СтандВыч>\n<ПравоВыч>\n<КодВычет>103</КодВычет>\n<СумВычет>400.00</СумВычет>\n</ПравоВыч>\n"
      "<СумСтНалВыч>400.00</СумСтНалВыч>\n</СтандВыч>\n"
      "<ИмущВыч>\n<ПравоВыч>\n<КодВычет>311</КодВычет>\n<СумВычет>1050.00</СумВычет>\n</ПравоВыч>\n"
      "<НомерУвед>12</НомерУвед>\n<ДатаУвед>03.02.2009</ДатаУвед>\n<ИФНСУвед>7705</ИФНСУвед>\n"
      "<СумИмуВыч>1050.00</СумИмуВыч>\n</ИмущВыч>\n"
      "<СГДНалПер>\n<СГДСумм>15000.00</СГДСумм>\n<ОблСумм>12550.00</ОблСумм>\n<НИОблСумм>1632</НИОблСумм>\n"
      "<НУОблСумм>1118</НУОблСумм>\n<ВозврСуммПЛ>1118</ВозврСуммПЛ>\n</СГДНалПер>\n</СвДохСтав>\n</Справка>\n";
  // The head contains the id taken from the file name, so this also proves that ИдФайл equals the
  // name without its extension. A shorter text fails the comparison, as substr stops at the end.
  ASSERT_EQ(text.substr(0, head.size() + first.size()), head + first);
  // The dividends make a second certificate of the person, with the next number.
  EXPECT_NE(text.find("<НомСпр>00000043</НомСпр>"), std::string::npos);
  EXPECT_NE(text.find("<Ставка>9</Ставка>"), std::string::npos);
  // A non-resident: rate 30, the card's OKATO for a short code, the foreign address.
  EXPECT_NE(text.find("<НомСпр>00000044</НомСпр>"), std::string::npos);
  EXPECT_NE(text.find("<ОКАТО>45286575000</ОКАТО>"), std::string::npos);
  EXPECT_NE(text.find("<Статус>2</Статус>"), std::string::npos);
  EXPECT_NE(text.find("<Гражданство>860</Гражданство>"), std::string::npos);
  EXPECT_NE(text.find("<Отчество></Отчество>"), std::string::npos);
  // БОРИСОВ has no KD_REG, and the region is expected as two blanks rather than left out.
  EXPECT_NE(text.find("<АдрМЖРФ>\n<КодРегион>  </КодРегион>\n</АдрМЖРФ>\n<АдрИно>\n<КодСтр>860</КодСтр>\n"
                      "<АдрТекст>Ташкент, ул. Навои, 1</АдрТекст>\n</АдрИно>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<Ставка>30</Ставка>"), std::string::npos);
  // No deduction applies, so the base is the full 100 and the tax at 30 % is 30.
  EXPECT_NE(text.find("<ОблСумм>100.00</ОблСумм>\n<НИОблСумм>30</НИОблСумм>\n<НУОблСумм>0</НУОблСумм>\n"
                      "<ВзыскИФНС>30</ВзыскИФНС>\n"),
            std::string::npos);
  // The first and last positions coincide only when the element occurs once; the comparison of the
  // first certificate has already shown that it is there. БОРИСОВ's typed deduction of 400
  // therefore wrote no block.
  EXPECT_EQ(text.find("<СтандВыч>"), text.rfind("<СтандВыч>"));  // АНДРЕЕВ's only
  EXPECT_EQ(text.find("<НомСпр>00000045</НомСпр>"), std::string::npos);  // ВАСИЛЬЕВ has no income
  EXPECT_TRUE(tx::EndsWith(text, "</Справка>\n</НДФЛ2>\n"));

  EXPECT_EQ(Previews().back().templateName, "reestr.frf");
  // The last column is the tax withheld, not the tax calculated: the first row has 1118 where the
  // certificate calculates 1632.
  EXPECT_EQ(rows, (Table{{"42", "АНДРЕЕВ", "15000.00", "12550.00", "13.00", "1118.00"},
                         {"43", "АНДРЕЕВ", "2000.00", "2000.00", "9.00", "0.00"},
                         {"44", "БОРИСОВ", "100.00", "100.00", "30.00", "0.00"}}));
  EXPECT_TRUE(FileRows(Dir() / "report", "forma_3.DBF", {"FAM"}).empty());
}

// A reversal comes off the earlier months of its code, as in the later certificates: no month
// is written negative and the year's income stays what the rows add up to.
TEST_F(Dohod2Ndfl, AReversalIsWrittenNetted) {
  Open({Income(0.01, 0, 1, "2000", 10000), Income(0.01, 0, 2, "2000", 10000), Income(0.01, 0, 3, "2000", -4000)});
  Run();
  auto files = FilesMatching(Dir() / "out", "ДОХОД_2НДФЛ_.*\\.XML");
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadCp1251(files[0]);
  // The -4000 of month 3 comes off month 2, the nearest earlier one: 10000 - 4000 = 6000, and
  // month 1 stays whole. СтандВыч directly after month 2 shows that month 3 gets no entry.
  EXPECT_NE(text.find("<ДохВыч>\n<НомМес>01</НомМес>\n<КодДоход>2000</КодДоход>\n<СумДоход>10000.00</СумДоход>\n"
                      "</ДохВыч>\n<ДохВыч>\n<НомМес>02</НомМес>\n<КодДоход>2000</КодДоход>\n<СумДоход>6000.00</СумДоход>\n"
                      "</ДохВыч>\n<СтандВыч>"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("<СумДоход>-"), std::string::npos);
  // 10000 + 10000 - 4000 = 16000, the same as the sum of the netted months.
  EXPECT_NE(text.find("<СГДСумм>16000.00</СГДСумм>"), std::string::npos);
}

TEST_F(Dohod2Ndfl, CancelOrAMissingFolderWritesNothing) {
  Open();
  // The writer is called directly here because Run would queue an accepted dialog.
  H().QueueDialog("PerOtch", vcl::DialogAnswer::Cancel());
  tax::WriteDohod2NdflFile(*Spisok_ls);
  EXPECT_TRUE(FilesMatching(Dir() / "out", ".*").empty());
  EXPECT_TRUE(Previews().empty());

  // The folder is replaced after Open, which has stored an existing one; "нет" is never created.
  reportout::StoreExportFolder((Dir() / "нет").string());
  const std::string index = Acc().IndexName();
  Run();
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка: " + (Dir() / "нет").string());
  EXPECT_TRUE(Previews().empty());
  // The index of the accounts table must be the same after the refused run as before it, so an
  // early exit may not leave another order selected.
  EXPECT_EQ(Acc().IndexName(), index);
}

}  // namespace
