// The totals passes of the quarterly packs of 2010 to 2016 over real packet files: the
// lines they put in place of the inventory's placeholders, and the pack's register row.
#include "core/program_state.h"
#include "packets/FormSpsPchk.h"
#include "packets/HeaderTexts.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PacketState.h"
#include "packets/TotalsPass.h"
#include "packets_fixture.h"
#include "reportout/FormKorPer.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace {

using namespace packetstest;

const std::vector<std::string> kRegisterFields = {"PCHK", "YEAR", "KVART", "YEAR_KR", "KV_KR", "PR_OTM", "TP_FORM",
                                                  "TYPE", "IMA", "STR", "NKP", "U_STR", "U_NKP", "BASE", "CNT",
                                                  "DATA_CR"};

class QuarterlyTotals : public PacketsFixture {
 protected:
  void OpenYear(int year) {
    Open(year, {Person("АНДРЕЕВ", 1)});
    Spisok_ls->PackNumber = 12;
    PacketHeader = PacketHeaderText{};
    PacketHeader.FormKind = "ИСХД";
    PacketHeader.InfoTypeText = "ИСХОДНАЯ";
    CorrectionReportPeriod = CorrectionPeriod{};
    PackTotals.Clear();
    PerOtch->ItogCheck->SetChecked(false);
  }
  // Opens a pack of `kind` for the first quarter of the open year (or the correction kind
  // given, filed in the first quarter of `filedIn`) and writes one line as its document.
  void OpenPack(int kind, int correction = 0, int filedIn = 0) {
    SetDialog(true, D(2012, 4, 10), 0, correction, 3);
    if (correction != 0) {
      PacketHeader.CorrectionKind = correction == 1 ? "КОРР" : "ОТМН";
      packets::SetCorrectionKindText(PacketHeader.CorrectionKindText, correction);
      FormKorPer->ListBox1->SetItemIndex(3);
      CorrectionReportPeriod = {filedIn, PeriodNumberOf(3, filedIn), 5};
    }
    PeriodCode = 5;
    ASSERT_EQ(OpenPacketFile(*Spisok_ls, kind, 0), 0);
    packets::WriteXmlLine(Spisok_ls->OutputFile, "<ДОКУМЕНТ/>");
  }
  std::vector<std::string> Bak() { return XmlLines(YearFolder(core::State().ReportYear) / "bak.txt"); }
  // Every line of the pack but the listed ones is copied as it stands, and the two
  // closing lines follow.
  void ExpectOnlyReplaced(const std::vector<std::string>& bak, std::vector<int> replaced) {
    const auto packet = ClosedPack(true);
    ASSERT_EQ(bak.size(), packet.size() + 2);
    for (std::size_t n = 0; n < packet.size(); ++n) {
      const bool listed = std::find(replaced.begin(), replaced.end(), int(n)) != replaced.end();
      if (listed) {
        EXPECT_EQ(packet[n], "") << "placeholder " << n;
        EXPECT_NE(bak[n], "") << n;
      } else {
        EXPECT_EQ(bak[n], packet[n]) << n;
      }
    }
    EXPECT_EQ(bak[bak.size() - 2], "</ПачкаВходящихДокументов>");
    EXPECT_EQ(bak.back(), "</ФайлПФР>");
  }
  std::vector<std::vector<std::string>> RegisterRows(int year) {
    return FileRows(YearFolder(year), year >= 2014 ? "pch2014.dbf" : "sps_pch.dbf", kRegisterFields);
  }
};

TEST_F(QuarterlyTotals, Szv61PackOfTwoHundredGetsCountCategoryAndSums) {
  OpenYear(2011);
  OpenPack(packets::kSzv61);
  DocumentCounter = 200;
  PatchPackTotals2010(*Spisok_ls, "НР", 1234.5, 20.25, 1000, 0);
  const auto bak = Bak();
  ExpectOnlyReplaced(bak, {34, 39, 46, 47, 50, 51});
  EXPECT_EQ(bak[34], "<Количество>200</Количество>");
  EXPECT_EQ(bak[39], "<КодКатегории>НР</КодКатегории>");
  EXPECT_EQ(bak[45], "<СуммаВзносовНаСтраховую>");
  EXPECT_EQ(bak[46], "<Начислено>1234.50</Начислено>");
  EXPECT_EQ(bak[47], "<Уплачено>1000.00</Уплачено>");
  EXPECT_EQ(bak[50], "<Начислено>20.25</Начислено>");
  EXPECT_EQ(bak[51], "<Уплачено>0</Уплачено>");
  const std::string name = "PFR-700-Y-2011-ORG-087-001-012345-DCK-00012-DPT-000000-DCK-00000.XML";
  EXPECT_EQ(RegisterRows(2011), (std::vector<std::vector<std::string>>{
                                    {"12", "2011", "5", "", "", "False", "ИСХД", "НР", name, "1234.50", "20.25",
                                     "1000.00", "0.00", "", "200", "10.04.2012"}}));
}

TEST_F(QuarterlyTotals, CorrectingPackHasItsSumsFiveLinesLowerAndGoesToTheYearFiled) {
  OpenYear(2011);
  fs::create_directories(YearFolder(2012));
  OpenPack(packets::kSzv61, 1, 2012);
  DocumentCounter = 3;
  PatchPackTotals2010(*Spisok_ls, "НР", 10, 20, 30, 40);
  const auto bak = Bak();
  ExpectOnlyReplaced(bak, {34, 39, 51, 52, 55, 56});
  EXPECT_EQ(bak[49], "</КорректируемыйОтчетныйПериод>");
  EXPECT_EQ(bak[51], "<Начислено>10.00</Начислено>");
  EXPECT_EQ(bak[52], "<Уплачено>30.00</Уплачено>");
  EXPECT_EQ(bak[55], "<Начислено>20.00</Начислено>");
  EXPECT_EQ(bak[56], "<Уплачено>40.00</Уплачено>");
  // Filed in the first quarter of 2012: that year's register has the row, the open one not.
  EXPECT_TRUE(RegisterRows(2011).empty());
  const auto rows = RegisterRows(2012);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 8),
            (std::vector<std::string>{"12", "2012", "5", "", "", "True", "КОРР", "НР"}));
  EXPECT_EQ(core::State().YearDir, YearFolder(2011));
  EXPECT_TRUE(FormSpsPchk->TableSpsPchk->Active());
  EXPECT_EQ(FormSpsPchk->TableSpsPchk->TableName(), "sps_pch.dbf");
}

TEST_F(QuarterlyTotals, CorrectionForAYearWithoutItsFolderIsSaidNotLost) {
  OpenYear(2011);
  OpenPack(packets::kSzv62, 1, 2013);
  DocumentCounter = 1;
  PatchPackTotals2010(*Spisok_ls, "НР", 1, 2, 3, 4);
  EXPECT_EQ(LastBox(), "Нет папки 2013 года: пачка 12 не внесена в список пачек!");
  EXPECT_FALSE(fs::exists(YearFolder(2013)));
  EXPECT_TRUE(RegisterRows(2011).empty());
}

TEST_F(QuarterlyTotals, CancellingPackGetsOnlyItsCountAndCategory) {
  OpenYear(2012);
  fs::create_directories(YearFolder(2014));
  OpenPack(packets::kSzv62, 2, 2014);
  DocumentCounter = 2;
  PatchPackTotals2010(*Spisok_ls, "НР", 10, 20, 30, 40);
  ExpectOnlyReplaced(Bak(), {34, 39});
  // Filed after 2013: the corrected period is kept with the row.
  const auto rows = RegisterRows(2014);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 7),
            (std::vector<std::string>{"12", "2014", "5", "2012", "5", "True", "ОТМН"}));
}

TEST_F(QuarterlyTotals, RoundingOfTheTotalsToWholeRoubles) {
  OpenYear(2011);
  OpenPack(packets::kSzv61);
  PerOtch->ItogCheck->SetChecked(true);
  DocumentCounter = 1;
  PatchPackTotals2010(*Spisok_ls, "НР", 1234.5, 0.49, 0.5, 2.51);
  const auto bak = Bak();
  EXPECT_EQ(bak[46], "<Начислено>1235.00</Начислено>");
  EXPECT_EQ(bak[47], "<Уплачено>1.00</Уплачено>");
  EXPECT_EQ(bak[50], "<Начислено>0</Начислено>");
  EXPECT_EQ(bak[51], "<Уплачено>3.00</Уплачено>");
  EXPECT_EQ(RegisterRows(2011)[0][9], "1235.00");
}

// The 2010-2013 pass fills the period fields of a pack's row only when it adds the row: a
// number met again updates the pack's file, category, sums, count and date, and the row keeps
// the period and form kind it was made with.
TEST_F(QuarterlyTotals, AReusedNumberKeepsThePeriodOfItsRow) {
  OpenYear(2011);
  OpenPack(packets::kSzv61);
  DocumentCounter = 1;
  PatchPackTotals2010(*Spisok_ls, "НР", 1, 0, 0, 0);
  SetDialog(true, D(2011, 7, 10), 0, 0, 4);
  PeriodCode = 6;
  PacketHeader.FormKind = "ПЕНС";
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv61, 0), 0);
  DocumentCounter = 3;
  PatchPackTotals2010(*Spisok_ls, "ВЖНР", 2, 0, 0, 0);
  const auto rows = RegisterRows(2011);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 8),
            (std::vector<std::string>{"12", "2011", "5", "", "", "False", "ИСХД", "ВЖНР"}));
  EXPECT_EQ(rows[0][9], "2.00");
  EXPECT_EQ(rows[0][14], "3");
  EXPECT_EQ(rows[0][15], "10.07.2011");
}

TEST_F(QuarterlyTotals, Szv63PackOfAnEntrepreneur) {
  OpenYear(2011);
  SetCard("INN", std::string("770123456789"));
  OpenPack(packets::kSzv63);
  DocumentCounter = 4;
  PatchPackTotalsSzv63(*Spisok_ls, "НР", 50000, 40000.4, 0, 2);
  const auto bak = Bak();
  // The entrepreneur's insurer block keeps the line numbers of an organisation's.
  EXPECT_EQ(bak[19], "");
  ExpectOnlyReplaced(bak, {34, 39, 40, 44, 45});
  EXPECT_EQ(bak[34], "<Количество>4</Количество>");
  EXPECT_EQ(bak[40], "<ТипДоговора>ГРАЖДАНСКО-ПРАВОВОЙ</ТипДоговора>");
  EXPECT_EQ(bak[44], "<СуммаВыплатВсего>50000.00</СуммаВыплатВсего>");
  EXPECT_EQ(bak[45], "<СуммаВыплатНачисленыСтраховыеВзносы>40000.40</СуммаВыплатНачисленыСтраховыеВзносы>");
  EXPECT_TRUE(RegisterRows(2011).empty());
  PatchPackTotalsSzv63(*Spisok_ls, "НР", 1, 1, 0, 0);
  EXPECT_EQ(Bak()[40], "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>");
}

TEST_F(QuarterlyTotals, Szv64PacksPlainCorrectingAndCancelling) {
  OpenYear(2013);
  PackTotals.PayoutsTotal = 300.5;
  PackTotals.PayoutsWithinLimit = 200.25;
  PackTotals.PayoutsOverLimit = 100.25;
  PerOtch->ItogCheck->SetChecked(true);
  OpenPack(packets::kSzv64);
  DocumentCounter = 7;
  PatchPackTotalsSzv64(*Spisok_ls, "НР", 10.5, 20, 30, 40, 0, 0);
  auto bak = Bak();
  ExpectOnlyReplaced(bak, {34, 39, 45, 48, 49, 50, 53, 54, 57, 58});
  EXPECT_EQ(bak[45], "<ТипДоговора>ТРУДОВОЙ</ТипДоговора>");
  // The payments are never rounded; the contributions are.
  EXPECT_EQ(bak[48], "<СуммаВыплатВсего>300.50</СуммаВыплатВсего>");
  EXPECT_EQ(bak[49], "<СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие>200.25</СуммаВыплатНачисленыСтраховыеВзносыНеПревышающие>");
  EXPECT_EQ(bak[53], "<Начислено>11.00</Начислено>");
  EXPECT_EQ(bak[58], "<Уплачено>40.00</Уплачено>");

  fs::create_directories(YearFolder(2014));
  Spisok_ls->PackNumber = 13;
  OpenPack(packets::kSzv64, 1, 2014);
  PatchPackTotalsSzv64(*Spisok_ls, "НР", 1, 2, 3, 4, 0, 2);
  bak = Bak();
  ExpectOnlyReplaced(bak, {34, 39, 50, 53, 54, 55, 58, 59, 62, 63});
  EXPECT_EQ(bak[50], "<ТипДоговора>ГРАЖДАНСКО-ПРАВОВОЙ</ТипДоговора>");
  EXPECT_EQ(bak[53], "<СуммаВыплатВсего>300.50</СуммаВыплатВсего>");
  EXPECT_EQ(bak[62], "<Начислено>2.00</Начислено>");

  Spisok_ls->PackNumber = 14;
  OpenPack(packets::kSzv64, 2, 2014);
  PatchPackTotalsSzv64(*Spisok_ls, "НР", 1, 2, 3, 4, 0, 0);
  ExpectOnlyReplaced(Bak(), {34, 39, 50});
  EXPECT_EQ(RegisterRows(2013).size(), 1u);
  const auto filed = RegisterRows(2014);
  ASSERT_EQ(filed.size(), 2u);
  EXPECT_EQ(filed[1][6], "ОТМН");
}

TEST_F(QuarterlyTotals, Rsv1PacksOfTheSection6) {
  OpenYear(2015);
  PackTotals.PayoutsWithinLimit = 150000.55;
  OpenPack(packets::kRsv1Section6);
  DocumentCounter = 9;
  PatchPackTotalsRsv1(*Spisok_ls, "", 33000.12, 0, 0, 0);
  auto bak = Bak();
  ExpectOnlyReplaced(bak, {32, 42, 43});
  EXPECT_EQ(bak[32], "<Количество>9</Количество>");
  EXPECT_EQ(bak[42], "<БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную>150000.55"
                     "</БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную>");
  EXPECT_EQ(bak[43], "<СтраховыхВзносовОПС>33000.12</СтраховыхВзносовОПС>");

  // A cancelling pack of the same year: entered as a correction with negative amounts.
  Spisok_ls->PackNumber = 13;
  OpenPack(packets::kRsv1Section6, 2, 2015);
  PatchPackTotalsRsv1(*Spisok_ls, "", 100, 50, 10, 5);
  ExpectOnlyReplaced(Bak(), {32, 47, 48});

  // A pension pack: the count only, entered as "ПЕНС".
  Spisok_ls->PackNumber = 14;
  SetDialog(true, D(2015, 4, 10), 1, 0, 3);
  PacketHeader = PacketHeaderText{};
  PacketHeader.FormKind = "ПЕНС";
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kRsv1Section6, 0), 0);
  DocumentCounter = 1;
  PatchPackTotalsRsv1(*Spisok_ls, "", 1, 1, 1, 1);
  ExpectOnlyReplaced(Bak(), {32});

  const auto rows = RegisterRows(2015);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][13], "150000.55");
  EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 15),
            (std::vector<std::string>{"13", "2015", "5", "2015", "5", "True", "КОРР", "", rows[1][8], "-100.00",
                                      "-50.00", "-10.00", "-5.00", "-150000.55", "9"}));
  EXPECT_EQ(rows[2][6], "ПЕНС");
  for (const auto& r : rows) EXPECT_EQ(r[7], "");
}

}  // namespace
