// The totals pass over a finished pack, the pack description and the pack positions of the
// accounts.
#include "core/program_state.h"
#include "core/tables.h"
#include "packets/PackDescription.h"
#include "packets/PackPosition.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PacketState.h"
#include "packets/TotalsPass.h"
#include "packets_fixture.h"
#include "reportout/Printing.h"

namespace {

using namespace packetstest;

class Totals : public PacketsFixture {
 protected:
  void OpenYear(int year) {
    Open(year, {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3, {{"PRIZ", false}})});
    Spisok_ls->PackNumber = 12;
    PacketHeader.InfoTypeText = "ИСХОДНАЯ";
    PacketHeader.CorrectionKindText = "";
    PacketHeader.CorrectionKind = "";
    PeriodCode = 0;
  }
  std::vector<std::string> Bak(bool xml) {
    const fs::path bak = YearFolder(core::State().ReportYear) / "bak.txt";
    return xml ? XmlLines(bak) : TxtLines(bak);
  }
};

TEST_F(Totals, TextPackGetsItsInventoryCompletedAndConverted) {
  OpenYear(2008);
  SetDialog(false, D(2008, 3, 5));
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv41, 0), 0);
  packets::WriteDosLine(Spisok_ls->OutputFile, "\"ИН41\",1,\"ДОКУМЕНТ\"");
  DocumentCounter = 3;
  PatchPackTotals(*Spisok_ls, "НР", "", "ИСХД", "", 100, 50, 1234.5, 56.49, packets::kPassSzv41);
  Spisok_ls->OutputFile.close();
  const std::string bak = os::ReadFile(YearFolder(2008) / "bak.txt");
  EXPECT_EQ(bak, tx::ToCp866("\"ЗГЛВ\",\"04.00\",\"TOLMARIX\",\"3.0\"\r\n"
                             "\"РБТД\",\"РБТД\",\"087-001-012345\",7701234567,770101001,\"ООО 'РОМАШКА & КО'\"\r\n"
                             "\"ПАЧК\",12,\"ОПИСЬ\",\"ОП61\",\"05/03/2008\",1,2008,\"НР\",\"\",\"\",\"ИСХД\",\"\","
                             "0,0,0,0,1235.00,56.00,0,0,0\r\n"
                             "\"ТИПД\",\"ИН41\",3\r\n"
                             "\"ИН41\",1,\"ДОКУМЕНТ\"\r\n"));
  // The packet file itself is left as written: the builder puts bak.txt in its place.
  EXPECT_EQ(TxtLines(Spisok_ls->OutputFilePath).size(), 5u);
}

TEST_F(Totals, XmlPackOfSzv3GetsItsCountAndEarnings) {
  OpenYear(2001);
  SetDialog(true, D(2002, 2, 1));
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kOldIndividualInfo, 0), 0);
  packets::WriteXmlLine(Spisok_ls->OutputFile, "<СТАРЫЕ_ИС_СЗВ-3>");
  packets::WriteXmlLine(Spisok_ls->OutputFile, "</СТАРЫЕ_ИС_СЗВ-3>");
  DocumentCounter = 2;
  PatchPackTotals(*Spisok_ls, "", "", "", "", 20000.5, 1500, 0, 0, packets::kPassSzv1);
  const auto packet = ClosedPack(true);
  const auto bak = Bak(true);
  ASSERT_EQ(bak.size(), packet.size() + 2);
  for (std::size_t n = 0; n < packet.size(); ++n) {
    if (n == 34 || n == 43 || n == 44) continue;
    EXPECT_EQ(bak[n], packet[n]) << n;
  }
  EXPECT_EQ(packet[38], "<ПачкаСтарыхИС>");
  EXPECT_EQ(std::vector<std::string>(packet.begin() + 39, packet.begin() + 43),
            (std::vector<std::string>{"<ОтчетныйПериод>", "<Квартал>0</Квартал>", "<Год>2001</Год>", "</ОтчетныйПериод>"}));
  EXPECT_EQ(bak[34], "<Количество>2</Количество>");
  EXPECT_EQ(bak[43], "<НачисленоВсего>20000.50</НачисленоВсего>");
  EXPECT_EQ(bak[44], "<НачисленоПоБольничным>1500.00</НачисленоПоБольничным>");
  EXPECT_EQ(bak[bak.size() - 2], "</ПачкаВходящихДокументов>");
  EXPECT_EQ(bak.back(), "</ФайлПФР>");
}

TEST_F(Totals, XmlPackOfSzv4GetsCategoryTerritoryAndWholeContributions) {
  OpenYear(2008);
  SetDialog(true, D(2009, 2, 1));
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv42, 0), 0);
  core::PointAt(*Spisok_ls->ImpTable, core::State().SprDir, "type_pay.dbf");
  Spisok_ls->ImpTable->Open();
  DocumentCounter = 1;
  PatchPackTotals(*Spisok_ls, "НРИВ", "РКС", "ИСХД", "", 9, 9, 100.5, 0.49, packets::kPassSzv42);
  const auto bak = Bak(true);
  EXPECT_EQ(bak[34], "<Количество>1</Количество>");
  EXPECT_EQ(bak[41], "<КодКатегории>НРИВ</КодКатегории>");
  EXPECT_EQ(bak[42], "<НазваниеКатегории>Наемные работники-инвалиды</НазваниеКатегории>");
  EXPECT_EQ(bak[45], "<ОснованиеТУ>РКС</ОснованиеТУ>");
  EXPECT_EQ(bak[50], "<Страховые>101.00</Страховые>");
  EXPECT_EQ(bak[51], "<Накопительные>0</Накопительные>");
  // A category the table does not hold is named by nothing, not by the row it stood on.
  PatchPackTotals(*Spisok_ls, "ХХ", "", "", "", 0, 0, 0, 0, packets::kPassSzv42);
  EXPECT_EQ(Bak(true)[42], "<НазваниеКатегории></НазваниеКатегории>");
}

TEST(PackDescriptionCount, SzvFormsCountNinePerLine) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {9, 1}, {10, 2}, {18, 2}, {19, 3}, {200, 23}};
  for (auto [documents, count] : cases) EXPECT_EQ(packets::SzvCountOfNine(documents), count) << documents;
}

TEST_F(Totals, DescriptionOfThePackInTheFirstRow) {
  WriteTable(Dir() / "report", "DESCR.DBF", {{{"NAME", std::string("ПЕРВАЯ")}}, {{"NAME", std::string("ВТОРАЯ")}}});
  OpenYear(2008);
  DocumentCounter = 19;
  PackTotals.Clear();
  PackTotals.Str = 1234.5;
  PackTotals.Nkp = 10.49;
  PacketHeader.TerritoryCode = "РКС";
  PacketHeader.FormKind = "ИСХД";
  PacketHeader.CategoryCode = "НР";
  packets::FillPackDescription(*Spisok_ls, packets::kDescrSzv42);
  EXPECT_EQ(Spisok_ls->IndsTable->TableName(), "DESCR.DBF");
  EXPECT_TRUE(Spisok_ls->IndsTable->Active());
  const std::vector<std::string> fields = {"NAME", "REG_NOM", "COUNT", "NUM", "CZV4", "ANK", "STR", "NKP", "TERR", "TYP_SV", "KAT"};
  auto rows = FileRows(Dir() / "report", "DESCR.DBF", fields);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"ООО \"Ромашка & Ко\"", "087-001-012345", "3", "12", "19", "0", "1235.00",
                                               "10.00", "РКС", "ИСХД", "НР"}));
  EXPECT_EQ(rows[1][0], "ВТОРАЯ");
  EXPECT_EQ(PreviewNames().back(), "descr7.frf");
}

TEST_F(Totals, QuarterlyDescriptionOfACorrectionAndItsRounding) {
  OpenYear(2012);
  ASSERT_TRUE(FileRows(Dir() / "report", "DESCR.DBF", {"NAME"}).empty());
  DocumentCounter = 5;
  PeriodCode = 6;
  CorrectionReportPeriod = {2014, 3, 5};
  PacketHeader.CorrectionKind = "КОРР";
  PacketHeader.TerritoryCode = "МКС";
  PacketHeader.CategoryCode = "НР";
  PackTotals.Clear();
  PackTotals.Str = 100.5;
  PackTotals.UpStr = 2.25;
  PerOtch->ItogCheck->SetChecked(false);
  packets::FillPackDescription(*Spisok_ls, packets::kDescrQuarterly);
  const std::vector<std::string> fields = {"COUNT", "CZV4", "PERIOD", "YEAR", "PER_KOR", "YEAR_KOR", "STR", "UP_STR", "TERR"};
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", fields),
            (std::vector<std::vector<std::string>>{{"5", "5", "5", "2014", "6", "2012", "100.50", "2.25", "МКС"}}));
  EXPECT_EQ(PreviewNames().back(), "dsc2010.frf");
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  PerOtch->ItogCheck->SetChecked(true);
  packets::FillPackDescription(*Spisok_ls, packets::kDescrQuarterly);
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", {"STR", "UP_STR"}),
            (std::vector<std::vector<std::string>>{{"101.00", "2.00"}}));

  // A questionnaire's description shows nothing of the quarterly pack described before it.
  DocumentCounter = 2;
  packets::FillPackDescription(*Spisok_ls, packets::kDescrQuestionnaire);
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", {"ANK", "CZV4", "TERR", "KAT", "YEAR", "UP_STR", "STR"}),
            (std::vector<std::vector<std::string>>{{"2", "0", "", "", "", "", "0.00"}}));
  PacketHeader.CorrectionKind = "";
  CorrectionReportPeriod = {};
}

TEST_F(Totals, PackPositionsOfAPackAndTheirClearing) {
  OpenYear(2008);
  dbf::Table& a = Acc();
  a.SetIndexName("tag_fam");
  a.First();
  Spisok_ls->PackNumber = 7;
  for (DocumentCounter = 1; DocumentCounter <= 3; ++DocumentCounter) packets::AssignPackPosition(*Spisok_ls);
  EXPECT_TRUE(a.Eof());
  EXPECT_EQ(AccountRows(2008, {"FAM", "POZ", "PCHK"}),
            (std::vector<std::vector<std::string>>{{"АНДРЕЕВ", "1", "7"}, {"БОРИСОВ", "2", "7"}, {"ВАСИЛЬЕВ", "3", "7"}}));

  // The clearing command clears the selected accounts and leaves the grid as it was.
  a.Last();
  a.Prior();
  MainWindow->N53Click();
  EXPECT_EQ(a.IndexName(), "tag_fam");
  EXPECT_EQ(a.FieldByName("FAM").AsString(), "БОРИСОВ");
  EXPECT_EQ(AccountRows(2008, {"FAM", "POZ", "PCHK"}),
            (std::vector<std::vector<std::string>>{{"АНДРЕЕВ", "0", "0"}, {"БОРИСОВ", "0", "0"}, {"ВАСИЛЬЕВ", "3", "7"}}));
}

}  // namespace
