// The packet file: its name, the header and inventory in both formats with the placeholder
// lines at their numbers, the print table it prepares, and the refusals.
#include "packets/PacketFile.h"

#include "core/program_state.h"
#include "packets/PacketState.h"
#include "packets/TotalsPass.h"
#include "packets_fixture.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/Printing.h"

namespace {

using namespace packetstest;
using packets::InsurerCard;
using packets::PacketFileName;

TEST(PacketFileName, TextAndXmlNames) {
  InsurerCard card;
  card.Region = "087";
  card.Raion = "001";
  card.Nomer = "123456";
  struct Case {
    bool xml;
    int pack;
    const char* nomer;
    const char* name;
  } cases[] = {
      {false, 12, "123456", "12345600.012"},
      {false, 60000, "123456", "12345660.000"},
      {false, 123456, "123456", "12345612.3456"},
      {false, 7, "12", "1200007"},  // too short for a dot after the eighth character
      {true, 12, "123456", "PFR-700-Y-2008-ORG-087-001-123456-DCK-00012-DPT-000000-DCK-00000.XML"},
      {true, 60000, "123456", "PFR-700-Y-2008-ORG-087-001-123456-DCK-60000-DPT-000000-DCK-00000.XML"},
  };
  for (const Case& c : cases) {
    card.Nomer = c.nomer;
    const std::string name = PacketFileName(c.xml, 2008, card, c.pack);
    EXPECT_EQ(name, c.name);
    if (c.xml) {
      auto v = ValidateValue("ИмяФайла", "ТипИмяФайла", name);
      EXPECT_TRUE(v.valid) << v.errors;
    }
  }
}

class PacketFile : public PacketsFixture {
 protected:
  void OpenYear2008() {
    Open(2008, {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3)});
    Spisok_ls->Ogrn = "1027700132195";
    Spisok_ls->ShortName = "Ромашка";
    Spisok_ls->PackNumber = 12;
    PacketHeader.InfoTypeText = "ИСХОДНАЯ";
    PacketHeader.CorrectionKindText = "";
    PacketHeader.CorrectionKind = "";
  }
};

TEST_F(PacketFile, XmlInventoryOfSzv41WithItsPlaceholders) {
  OpenYear2008();
  SetDialog(true, D(2008, 3, 5));
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv41, 0), 0);
  EXPECT_EQ(Spisok_ls->FileGuid, "PFR-700-Y-2008-ORG-087-001-012345-DCK-00012-DPT-000000-DCK-00000.XML");
  EXPECT_EQ(fs::path(Spisok_ls->OutputFilePath), Out() / Spisok_ls->FileGuid);
  EXPECT_EQ(Spisok_ls->DocumentName, "ИС_СЗВ-4-1");
  bool crlf = false;
  const auto lines = ClosedPack(true, &crlf);
  EXPECT_TRUE(crlf);
  const std::vector<std::string> expected = {
      R"(<?xml version="1.0" encoding="windows-1251" ?>)",
      "<ФайлПФР>",
      "<ИмяФайла>PFR-700-Y-2008-ORG-087-001-012345-DCK-00012-DPT-000000-DCK-00000.XML</ИмяФайла>",
      "<ЗаголовокФайла>", "<ВерсияФормата>07.00</ВерсияФормата>", "<ТипФайла>ВНЕШНИЙ</ТипФайла>",
      "<ПрограммаПодготовкиДанных>", "<НазваниеПрограммы>ПФ</НазваниеПрограммы>", "<Версия>" + std::string(core::kVersion) + "</Версия>",
      "</ПрограммаПодготовкиДанных>", "<ИсточникДанных>СТРАХОВАТЕЛЬ</ИсточникДанных>", "</ЗаголовокФайла>",
      R"(<ПачкаВходящихДокументов Окружение="В составе файла" Стадия="До обработки">)",
      "<ВХОДЯЩАЯ_ОПИСЬ>", "<НомерВпачке>1</НомерВпачке>", "<ТипВходящейОписи>ОПИСЬ ПАЧКИ</ТипВходящейОписи>",
      "<СоставительПачки>",
      "<НалоговыйНомер>", "<ИНН>7701234567</ИНН>", "<КПП>770101001</КПП>", "</НалоговыйНомер>",
      "<КодЕГРЮЛ>1027700132195</КодЕГРЮЛ>", "<Форма>?</Форма>",
      "<НаименованиеОрганизации>ООО \"РОМАШКА &amp; КО\"</НаименованиеОрганизации>",
      "<НаименованиеКраткое>РОМАШКА</НаименованиеКраткое>",
      "<РегистрационныйНомер>087-001-012345</РегистрационныйНомер>",
      "</СоставительПачки>", "<НомерПачки>", "<Основной>12</Основной>", "</НомерПачки>",
      "<СоставДокументов>", "<Количество>1</Количество>", "<НаличиеДокументов>",
      "<ТипДокумента>ИС_СЗВ-4-1</ТипДокумента>", "", "</НаличиеДокументов>", "</СоставДокументов>",
      "<ДатаСоставления>05.03.2008</ДатаСоставления>",
      "<ПачкаСЗВ4>", "<РасчетныйПериод>2008</РасчетныйПериод>",
      "<ТарифСтраховыхВзносов>", "", "", "</ТарифСтраховыхВзносов>",
      "<ТерриториальныеУсловия>", "", "</ТерриториальныеУсловия>",
      "<ТипСведений>ИСХОДНАЯ</ТипСведений>", "<ВидКорректировки></ВидКорректировки>",
      "<ИтогоСуммаВзносов>", "", "", "</ИтогоСуммаВзносов>", "</ПачкаСЗВ4>", "</ВХОДЯЩАЯ_ОПИСЬ>"};
  EXPECT_EQ(lines, expected);
  // Placeholders by number: what the totals pass replaces.
  for (int n : {34, 41, 42, 45, 50, 51}) EXPECT_EQ(lines[n], "") << n;
  auto v = ValidateBlock(Block(lines, "<СоставительПачки>", "</СоставительПачки>"), "СоставительПачки",
                         "ТипОрганизация");
  EXPECT_TRUE(v.valid) << v.errors;
  // The file is windows-1251 as its declaration says.
  const std::string bytes = os::ReadFile(Spisok_ls->OutputFilePath);
  EXPECT_NE(bytes.find(tx::ToCp1251("<ФайлПФР>")), std::string::npos);
}

TEST_F(PacketFile, InsurerBlockKeepsItsLineCountForAnEntrepreneurAndFrom2014) {
  WriteCard({{"INN", std::string("771234567890")}, {"FAMF", std::string("Петров")}, {"IMAF", std::string("Петр")}});
  InstallTemplates();
  WriteTable(YearFolder(2014), "sps_ls.dbf", {Person("АНДРЕЕВ", 1), Person("БОРИСОВ", 2), Person("ВАСИЛЬЕВ", 3)});
  StartYear(2014);
  Spisok_ls->PackNumber = 3;
  SetDialog(true, D(2014, 3, 5));
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kQuestionnaire, 0), 0);
  const auto lines = ClosedPack(true);
  ASSERT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines[1], R"(<ФайлПФР xmlns="http://schema.pfr.ru">)");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 17, lines.begin() + 24),
            (std::vector<std::string>{"<НалоговыйНомер>", "<ИНН>771234567890</ИНН>", "", "</НалоговыйНомер>",
                                      "<НаименованиеОрганизации>ПЕТРОВ ПЕТР </НаименованиеОрганизации>",
                                      "<НаименованиеКраткое>ПЕТРОВ ПЕТР</НаименованиеКраткое>",
                                      "<РегистрационныйНомер>087-001-012345</РегистрационныйНомер>"}));
  EXPECT_EQ(InsurerIsEntrepreneur, 1);
  EXPECT_EQ(lines[31], "<ТипДокумента>АНКЕТА_ЗЛ</ТипДокумента>");
  EXPECT_EQ(lines[32], "<Количество>3</Количество>");  // the selected accounts
  EXPECT_EQ(lines[36], "</ВХОДЯЩАЯ_ОПИСЬ>");
}

TEST_F(PacketFile, TextHeaderInTheDosCodePageWithTheInventoryLeftForTheTotals) {
  OpenYear2008();
  SetDialog(false, D(2008, 3, 5));
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv42, 0), 0);
  EXPECT_EQ(Spisok_ls->FileGuid, "01234500.012");
  EXPECT_EQ(Spisok_ls->DocumentName, "");
  Spisok_ls->OutputFile.close();
  const std::string bytes = os::ReadFile(Spisok_ls->OutputFilePath);
  const std::string expected = tx::ToCp866("\"ЗГЛВ\",\"04.00\",\"TOLMARIX\",\"3.0\"\r\n") +
                               tx::ToCp866("\"РБТД\",\"РБТД\",\"087-001-012345\",7701234567,770101001,"
                                           "\"ООО 'РОМАШКА & КО'\"\r\n") +
                               tx::ToCp1251("\"ПАЧК\",12,\"ОПИСЬ\",\"ОП61\",\"05/03/2008\",1,2008,\r\n") +
                               tx::ToCp866("\"ТИПД\",\"ИН42\",\r\n");
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(PackInventoryLength, static_cast<int>(tx::CharCount("12,\"ОПИСЬ\",\"ОП61\",\"05/03/2008\",1,2008,")) + 1);
}

TEST_F(PacketFile, TextInventoryTailsOfTheOtherKinds) {
  OpenYear2008();
  SetDialog(false, D(2008, 3, 5));
  PeriodCode = 6;
  PacketHeader.FormKind = "ИСХД";
  PacketHeader.CorrectionKind = "КОРР";
  struct Case {
    int kind, count;
    std::string inventory, type;
  } cases[] = {
      {packets::kSummary, 4, "\"ПАЧК\",12,\"ОПИСЬ\",\"ОП61\",\"05/03/2008\",1,0,\"\",\"\",\"\",\"\",\"\",6,2008,0,0,0,0,0,0,0",
       "\"ТИПД\",\"СВОД\",4"},
      {packets::kOldService, 0,
       "\"ПАЧК\",12,\"ОПИСЬ\",\"ОП61\",\"05/03/2008\",1,2008,\"\",\"\",\"\",\"ИСХД\",\"КОРР\",0,0,0,0,0,0,0,0,0",
       "\"ТИПД\",\"КОНВ\",3"},
      {packets::kPaymentStatement, 200, "", "\"ТИПД\",\"ВУПЛ\",200"},  // exactly 200 passes
  };
  for (const Case& c : cases) {
    ASSERT_EQ(OpenPacketFile(*Spisok_ls, c.kind, c.count), 0) << c.kind;
    const auto lines = ClosedPack(false);
    ASSERT_EQ(lines.size(), 4u);
    if (!c.inventory.empty()) {
      EXPECT_EQ(lines[2], c.inventory);
    }
    EXPECT_EQ(lines[3], c.type);
  }
}

TEST_F(PacketFile, PrintTableOfTheKindIsEmptiedExceptForTheSummary) {
  WriteTable(Dir() / "report", "PENS2.DBF", {{{"FAM", std::string("СТАРЫЙ")}}});
  WriteTable(Dir() / "report", "CHECK.DBF", {{{"FAM", std::string("СТАРЫЙ")}}});
  OpenYear2008();
  SetDialog(true, D(2008, 3, 5));
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv42, 0), 0);
  EXPECT_TRUE(Spisok_ls->IndsTable->Active());
  EXPECT_TRUE(FileRows(Dir() / "report", "PENS2.DBF", {"FAM"}).empty());
  ClosedPack(true);
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSummary, 1), 0);
  EXPECT_FALSE(Spisok_ls->IndsTable->Active());
  EXPECT_EQ(Spisok_ls->IndsTable->TableName(), "CHECK.DBF");
  EXPECT_EQ(FileRows(Dir() / "report", "CHECK.DBF", {"FAM"}).size(), 1u);
  const auto lines = ClosedPack(true);
  EXPECT_EQ(lines[34], "<Количество>1</Количество>");
}

TEST_F(PacketFile, RefusalsShowTheirMessageAndLeaveNoFile) {
  OpenYear2008();
  struct Case {
    bool xml;
    int kind, count;
    const char* message;
  } cases[] = {
      {true, packets::kOldService, 0, "Для этих форм формат 7.0 еще не готов,используйте формат TXT (4.0)!!"},
      {true, packets::kQuestionnaire, 201, "Количество документов должно быть меньше 200!"},
      {false, packets::kPaymentStatement, 201, "Количество документов должно быть меньше 200!"},
  };
  for (const Case& c : cases) {
    SetDialog(c.xml, D(2008, 3, 5));
    H().ClearBoxes();
    EXPECT_EQ(OpenPacketFile(*Spisok_ls, c.kind, c.count), -1);
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].text, c.message);
    EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
    EXPECT_FALSE(Spisok_ls->OutputFile.is_open());
    EXPECT_TRUE(OutFiles().empty());
  }
  // A placeholder kind goes on with 200 documents.
  SetDialog(true, D(2008, 3, 5));
  EXPECT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv41, 201), 0);
}

TEST_F(PacketFile, MissingOutputFolderOrAPathInTheCardRefuses) {
  OpenYear2008();
  SetDialog(true, D(2008, 3, 5));
  SetCard("EXPORT", (Dir() / "нет такой").string());
  EXPECT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv41, 0), -1);
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка: " + (Dir() / "нет такой").string());
  EXPECT_EQ(Spisok_ls->FileGuid, "PFR-700-Y-2008-ORG-087-001-012345-DCK-00012-DPT-000000-DCK-00000.XML");

  // Registration number parts go into the name: one that would leave the folder is refused.
  SetCard("EXPORT", Out().string());
  SetCard("NOMER", std::string("../x"));
  EXPECT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv41, 0), -1);
  EXPECT_EQ(LastBox(), "Неверный регистрационный номер в карточке предприятия: 087-001-../x");
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_FALSE(fs::exists(Dir() / "x"));
}

TEST_F(PacketFile, PensionFormOfSection6InItsOwnQuarterFolder) {
  WriteCard();
  InstallTemplates();
  WriteTable(YearFolder(2015), "sps_ls.dbf", {Person("АНДРЕЕВ", 1)});
  StartYear(2015);
  Spisok_ls->PackNumber = 7;
  PerOtchPens2014->CheckBox1->SetChecked(true);
  PerOtchPens2014->RadioGroup1->SetItemIndex(1);
  SetDialog(true, D(2015, 7, 10), 1);
  PacketHeader.CorrectionKind = "";
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kRsv1Section6, 0), 0);
  EXPECT_EQ(fs::path(Spisok_ls->OutputFilePath).parent_path(), Out() / "pf-02-2015");
  EXPECT_EQ(Spisok_ls->DocumentName, "СПВ-2");
  const auto lines = ClosedPack(true);
  ASSERT_EQ(lines.size(), 37u);
  EXPECT_EQ(lines[13], "<ВХОДЯЩАЯ_ОПИСЬ>");
  EXPECT_EQ(lines[26], "<Основной>00007</Основной>");
  EXPECT_EQ(lines[31], "<ТипДокумента>СВЕДЕНИЯ_О_СТРАХОВОМ_СТАЖЕ_ЗЛ_ДЛЯ_УСТАНОВЛЕНИЯ_ПЕНСИИ</ТипДокумента>");
  EXPECT_EQ(lines[32], "");
  EXPECT_EQ(lines[36], "</ВХОДЯЩАЯ_ОПИСЬ>");
}

TEST_F(PacketFile, CancellingQuarterlyPackDropsTheSumBlocksButNotTheCategoryLine) {
  WriteCard();
  InstallTemplates();
  WriteTable(YearFolder(2011), "sps_ls.dbf", {Person("АНДРЕЕВ", 1)});
  StartYear(2011);
  Spisok_ls->PackNumber = 4;
  PacketHeader.InfoTypeText = "ИСХОДНАЯ";
  PacketHeader.CorrectionKind = "";
  SetDialog(true, D(2011, 4, 10), 0, 0, 3);
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv61, 0), 0);
  auto lines = ClosedPack(true);
  ASSERT_EQ(lines.size(), 54u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 38, lines.end()),
            (std::vector<std::string>{"<ТипСведений>ИСХОДНАЯ</ТипСведений>", "", "<ОтчетныйПериод>",
                                      "<Квартал>1</Квартал>", "<Год>2011</Год>",
                                      "<Название>С 01.01.2011 ПО 31.03.2011</Название>", "</ОтчетныйПериод>",
                                      "<СуммаВзносовНаСтраховую>", "", "", "</СуммаВзносовНаСтраховую>",
                                      "<СуммаВзносовНаНакопительную>", "", "", "</СуммаВзносовНаНакопительную>",
                                      "</ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ>"}));
  SetDialog(true, D(2011, 4, 10), 0, 2, 3);
  ASSERT_EQ(OpenPacketFile(*Spisok_ls, packets::kSzv61, 0), 0);
  lines = ClosedPack(true);
  ASSERT_EQ(lines.size(), 46u);
  EXPECT_EQ(lines[39], "");
  EXPECT_EQ(lines[45], "</ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ>");
}

}  // namespace
