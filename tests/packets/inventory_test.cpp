// The АДВ-6-2 inventory of the marked packs and the import of a pack from its pack file,
// both driven through the register window.
#include "core/program_state.h"
#include "packets/Adv62Inventory.h"
#include "packets/FormSpsPchk.h"
#include "packets/PackImport.h"
#include "packets/PacketRegister.h"
#include "packets_fixture.h"
#include "reportout/Printing.h"

namespace {

using namespace packetstest;
using namespace packets;

struct Pack {
  int code;
  bool correcting;
  int number;
  const char* category;
  double str, uStr, nkp, uNkp;
  int count;
  bool marked = true;
};

class Inventory : public PacketsFixture {
 protected:
  void OpenYear(int year) { Open(year, {Person("АНДРЕЕВ", 1)}); }
  dbf::Table& Reg() { return *FormSpsPchk->TableSpsPchk; }
  void AddPacks(const std::vector<Pack>& packs) {
    for (const Pack& p : packs) {
      Reg().Append();
      Reg().FieldByName("KVART").SetAsInteger(p.code);
      Reg().FieldByName("PR_OTM").SetAsBoolean(p.correcting);
      Reg().FieldByName("PCHK").SetAsInteger(p.number);
      Reg().FieldByName("TYPE").SetAsString(p.category);
      Reg().FieldByName("TP_FORM").SetAsString(p.correcting ? "КОРР" : "ИСХД");
      Reg().FieldByName("IMA").SetAsString(tx::Format("  pack%i.XML ", p.number));
      Reg().FieldByName("STR").SetAsFloat(p.str);
      Reg().FieldByName("U_STR").SetAsFloat(p.uStr);
      Reg().FieldByName("NKP").SetAsFloat(p.nkp);
      Reg().FieldByName("U_NKP").SetAsFloat(p.uNkp);
      Reg().FieldByName("CNT").SetAsInteger(p.count);
      Reg().FieldByName("PRZ").SetAsBoolean(p.marked);
      Reg().Post();
    }
  }
  std::string RegisterFile() { return core::State().ReportYear >= 2014 ? "pch2014.dbf" : "sps_pch.dbf"; }
  // The elements of the inventory's document that carry a value, in order.
  std::vector<std::string> Values(const std::vector<std::string>& lines, const std::string& element) {
    std::vector<std::string> out;
    const std::string open = "<" + element + ">", close = "</" + element + ">";
    for (const auto& l : lines)
      if (l.rfind(open, 0) == 0 && l.size() > open.size() + close.size())
        out.push_back(l.substr(open.size(), l.size() - open.size() - close.size()));
    return out;
  }
};

TEST_F(Inventory, MarkedPacksOfOnePeriodAreListedPrintedAndRegistered) {
  OpenYear(2012);
  fs::create_directories(Dir() / "arc");
  AddPacks({{6, false, 3, "НР", 100, 90, 10, 9, 2},
            {5, true, 4, "НР", 5, 4, 1, 0.5, 1},
            {6, false, 5, "ВЖНР", 200, 200, 0, 0, 3},
            {6, false, 7, "НР", 1, 1, 1, 1, 1, false}});
  PerOtch->XMLGroup->SetItemIndex(0);  // the inventory is XML whatever was chosen last
  PerOtch->DateEdit1->SetDate(D(2012, 7, 20));
  FormSpsPchk->CSpinEdit1->SetValue(20);
  FormSpsPchk->Button1Click();

  const auto files = OutFiles("PFR-700-Y-2012-.*-DCK-00020-.*");
  ASSERT_EQ(files.size(), 1u);
  // The inventory's file is named, then the year's archive made after it.
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{FileNotice(files), "Архив данных года сохранен:\n" +
                                                                          (Dir() / "arc" / "12250301.zip").string()}));
  bool crlf = false;
  const auto lines = XmlLines(files[0], &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(lines[13], "<ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ>");
  const auto doc = Block(lines, "<ОПИСЬ_СВЕДЕНИЙ_ПЕРЕДАВАЕМЫХ_СТРАХОВАТЕЛЕМ>", "</ОПИСЬ_СВЕДЕНИЙ_ПЕРЕДАВАЕМЫХ_СТРАХОВАТЕЛЕМ>");
  ASSERT_FALSE(doc.empty());
  EXPECT_EQ(doc[1], "<НомерВпачке>2</НомерВпачке>");
  EXPECT_EQ(Values(doc, "Квартал"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Values(doc, "Название"), (std::vector<std::string>{"С 01.04.2012 ПО 30.06.2012"}));
  EXPECT_EQ(Values(doc, "ЧислоИсходныхПачек"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Values(doc, "ЧислоКорректирующихПачек"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(Values(doc, "ТипСтрокиОсведениях"),
            (std::vector<std::string>{"ПО ПАЧКЕ", "ПО КАТЕГОРИИ", "ПО ПАЧКЕ", "ПО КАТЕГОРИИ", "ПО СТРАХОВАТЕЛЮ",
                                      "ПО ПАЧКЕ", "ПО КАТЕГОРИИ", "ПО СТРАХОВАТЕЛЮ"}));
  EXPECT_EQ(Values(doc, "ПорядковыйНомер"), (std::vector<std::string>{"1", "2", "3", "4", "5", "1", "2", "3"}));
  EXPECT_EQ(Values(doc, "ИмяФайла"), (std::vector<std::string>{"pack3.XML", "pack5.XML", "pack4.XML"}));
  // The employer line of the originals sums both packs; the correcting one has its own form.
  const auto employer = Block(doc, "<ТипСтрокиОсведениях>ПО СТРАХОВАТЕЛЮ</ТипСтрокиОсведениях>", "</СведенияОбИсходныхСведениях>");
  EXPECT_EQ(Values(employer, "Начислено"), (std::vector<std::string>{"300.00", "10.00"}));
  EXPECT_EQ(Values(employer, "КоличествоЗЛ"), (std::vector<std::string>{"5"}));
  EXPECT_EQ(Values(doc, "ДоначисленоНаСтраховую"), (std::vector<std::string>{"5.00", "5.00", "5.00"}));
  EXPECT_EQ(Values(doc, "ДоуплаченоНаНакопительную"), (std::vector<std::string>{"0.50", "0.50", "0.50"}));
  EXPECT_EQ(lines[lines.size() - 3], "</ОПИСЬ_СВЕДЕНИЙ_ПЕРЕДАВАЕМЫХ_СТРАХОВАТЕЛЕМ>");
  EXPECT_EQ(lines.back(), "</ФайлПФР>");
  EXPECT_EQ(os::ReadFile(YearFolder(2012) / "bak.txt"), os::ReadFile(files[0]));

  EXPECT_EQ(FileRows(Dir() / "report", "ADV62.DBF", {"POZ", "TYPE", "PRZ", "CNT_OSN", "CNT_CORR", "PERIOD", "KOD_RBD"}),
            (std::vector<std::vector<std::string>>{{"1", "НР", "False", "2", "1", "6", "087-001-012345"},
                                                   {"3", "ВЖНР", "False", "2", "1", "6", "087-001-012345"},
                                                   {"1", "НР", "True", "2", "1", "6", "087-001-012345"}}));
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"adv62.frf"}));
  EXPECT_TRUE(PrintProblems().empty()) << PrintProblems()[0];

  // Its own row carries the totals of the correcting section; the marks stay.
  const auto rows = FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK", "KVART", "TYPE", "TP_FORM", "PR_OTM", "STR", "CNT", "PRZ"});
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[4], (std::vector<std::string>{"20", "6", "АДВ6", "АДВ6", "False", "5.00", "1", "False"}));
  EXPECT_EQ(rows[0][7], "True");
  EXPECT_EQ(OutFiles().size(), 1u);
  EXPECT_FALSE(fs::is_empty(Dir() / "arc"));
}

// The year's archive that cannot be made after the inventory (a file where its folder goes;
// a full disk alike) puts the inventory back: no box says it was made.
TEST_F(Inventory, AnInventoryWhoseArchiveFailsIsNeverSaidMade) {
  OpenYear(2012);
  fs::remove_all(Dir() / "arc");
  testsupport::WriteFileBytes(Dir() / "arc", "not a folder");
  AddPacks({{6, false, 3, "НР", 100, 90, 10, 9, 2}});
  const std::size_t rows = FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK"}).size();
  PerOtch->XMLGroup->SetItemIndex(0);
  PerOtch->DateEdit1->SetDate(D(2012, 7, 20));
  FormSpsPchk->CSpinEdit1->SetValue(20);
  H().ClearBoxes();
  vcl::Guarded([] { FormSpsPchk->Button1Click(); });  // as a click runs it: one command
  ASSERT_FALSE(H().Boxes().empty());
  for (const auto& b : H().Boxes()) EXPECT_EQ(b.text.find("Сформирован"), std::string::npos) << b.text;
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  // The archive's own failure, not an earlier one.
  EXPECT_NE(H().Boxes().back().text.find((Dir() / "arc").string()), std::string::npos) << H().Boxes().back().text;
  EXPECT_TRUE(OutFiles("PFR-700-Y-2012-.*-DCK-00020-.*").empty());
  EXPECT_EQ(FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK"}).size(), rows);
}

TEST_F(Inventory, AsTheFirstCommandItIsDatedToday) {
  // No report dialog has been shown since the start: the date is today's, in the pack
  // header, the document and the register row alike (never the empty date 30.12.1899).
  tx::Date::SetToday(D(2012, 7, 21));
  OpenYear(2012);
  AddPacks({{6, false, 3, "НР", 100, 90, 10, 9, 2}});
  ASSERT_TRUE(PerOtch->DateEdit1->Date().IsEmpty());
  FormSpsPchk->CSpinEdit1->SetValue(20);
  FormSpsPchk->Button1Click();
  tx::Date::SetToday(std::nullopt);
  const auto files = OutFiles("PFR-700-Y-2012-.*-DCK-00020-.*");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{FileNotice(files), "Архив данных года сохранен:\n" +
                                                                          (Dir() / "arc" / "12120721.zip").string()}));
  const auto lines = XmlLines(files[0]);
  EXPECT_EQ(Values(lines, "ДатаСоставления"), (std::vector<std::string>{"21.07.2012"}));
  EXPECT_EQ(Values(lines, "ДатаЗаполнения"), (std::vector<std::string>{"21.07.2012"}));
  const auto rows = FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK", "DATA_CR"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"20", "21.07.2012"}));
}

// Each section has one line per category, after all its packs, however the register holds
// them: the categories in the order their first pack comes, the packs of one category in
// record order.
TEST_F(Inventory, OneLinePerCategoryInTheOrderOfItsFirstPack) {
  OpenYear(2011);
  AddPacks({{7, false, 1, "НР", 1, 0, 0, 0, 1},
            {7, true, 2, "ВЖНР", 1, 0, 0, 0, 16},
            {7, false, 3, "НР", 1, 0, 0, 0, 2},
            {7, true, 4, "НР", 1, 0, 0, 0, 32},
            {7, false, 5, "ВЖНР", 1, 0, 0, 0, 4},
            {7, true, 6, "ВЖНР", 1, 0, 0, 0, 64},
            {7, false, 7, "НР", 1, 0, 0, 0, 8}});
  FormSpsPchk->CSpinEdit1->SetValue(9);
  FormSpsPchk->Button1Click();
  const auto lines = XmlLines(OutFiles()[0]);
  using Texts = std::vector<std::string>;
  struct Section {
    const char* line;
    Texts kinds, numbers, categories, counts, files;
  };
  const Section sections[] = {
      {"СведенияОбИсходныхСведениях",
       {"ПО ПАЧКЕ", "ПО ПАЧКЕ", "ПО ПАЧКЕ", "ПО КАТЕГОРИИ", "ПО ПАЧКЕ", "ПО КАТЕГОРИИ", "ПО СТРАХОВАТЕЛЮ"},
       {"1", "2", "3", "4", "5", "6", "7"},
       {"НР", "НР", "НР", "НР", "ВЖНР", "ВЖНР"},
       {"1", "2", "8", "11", "4", "4", "15"},
       {"pack1.XML", "pack3.XML", "pack7.XML", "pack5.XML"}},
      {"СведенияОкорректирующихСведениях",
       {"ПО ПАЧКЕ", "ПО ПАЧКЕ", "ПО КАТЕГОРИИ", "ПО ПАЧКЕ", "ПО КАТЕГОРИИ", "ПО СТРАХОВАТЕЛЮ"},
       {"1", "2", "3", "4", "5", "6"},
       {"ВЖНР", "ВЖНР", "ВЖНР", "НР", "НР"},
       {"16", "64", "80", "32", "32", "112"},
       {"pack2.XML", "pack6.XML", "pack4.XML"}},
  };
  for (const Section& sec : sections) {
    SCOPED_TRACE(sec.line);
    // The lines of the section, one after another.
    Texts part;
    bool in = false;
    for (const auto& l : lines) {
      if (l == "<" + std::string(sec.line) + ">") in = true;
      if (in) part.push_back(l);
      if (l == "</" + std::string(sec.line) + ">") in = false;
    }
    EXPECT_EQ(Values(part, "ТипСтрокиОсведениях"), sec.kinds);
    EXPECT_EQ(Values(part, "ПорядковыйНомер"), sec.numbers);
    EXPECT_EQ(Values(part, "КодКатегории"), sec.categories);
    EXPECT_EQ(Values(part, "КоличествоЗЛ"), sec.counts);
    EXPECT_EQ(Values(part, "ИмяФайла"), sec.files);
  }
  // The print rows follow the lines.
  EXPECT_EQ(FileRows(Dir() / "report", "ADV62.DBF", {"POZ", "TYPE", "PRZ", "CNT"}),
            (std::vector<std::vector<std::string>>{{"1", "НР", "False", "1"},
                                                   {"2", "НР", "False", "2"},
                                                   {"3", "НР", "False", "8"},
                                                   {"5", "ВЖНР", "False", "4"},
                                                   {"1", "ВЖНР", "True", "16"},
                                                   {"2", "ВЖНР", "True", "64"},
                                                   {"4", "НР", "True", "32"}}));
}

TEST_F(Inventory, RefusalsComeBeforeAnyFile) {
  struct Case {
    const char* what;
    std::vector<Pack> packs;
    int number;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a correction first fixes the period", {{5, true, 1, "НР", 0, 0, 0, 0, 1}, {6, false, 2, "НР", 0, 0, 0, 0, 1}}, 9,
       "В опись должны попадать пачки за один период!"},
      {"nothing marked", {{6, false, 1, "НР", 0, 0, 0, 0, 1, false}}, 9, "Не выделено ни одной пачки!"},
      {"a number of another period", {{6, false, 1, "НР", 0, 0, 0, 0, 1}, {5, false, 9, "НР", 0, 0, 0, 0, 1, false}}, 9,
       "Этот номер пачки уже использовался в этом году!"},
      {"a pack of the same period", {{6, false, 1, "НР", 0, 0, 0, 0, 1}, {6, false, 9, "НР", 5, 0, 0, 0, 3, false}}, 9,
       "Этот номер пачки уже использовался в этом году!"},
      {"a marked pack of its own", {{6, false, 1, "НР", 0, 0, 0, 0, 1}, {6, false, 9, "ХЛ", 5, 0, 0, 0, 3}}, 9,
       "Этот номер пачки уже использовался в этом году!"},
  };
  OpenYear(2012);
  for (const Case& c : cases) {
    core::ZapTable(Reg());
    AddPacks(c.packs);
    H().ClearBoxes();
    FormSpsPchk->CSpinEdit1->SetValue(c.number);
    FormSpsPchk->Button1Click();
    EXPECT_EQ(LastBox(), c.message) << c.what;
    ASSERT_FALSE(H().Boxes().empty());
    EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
    EXPECT_TRUE(OutFiles().empty()) << c.what;
    EXPECT_EQ(Reg().RecordCount(), static_cast<std::int64_t>(c.packs.size()));
  }
  EXPECT_TRUE(FormSpsPchk->CSpinEdit1->Focused());
}

TEST_F(Inventory, ANumberOfTheSamePeriodReplacesTheEarlierInventory) {
  OpenYear(2012);
  AddPacks({{6, false, 1, "НР", 10, 0, 0, 0, 1}, {6, false, 9, "АДВ6", 0, 0, 0, 0, 7, false}});
  FormSpsPchk->CSpinEdit1->SetValue(9);
  FormSpsPchk->Button1Click();
  const auto rows = FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK", "STR", "CNT"});
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", "10.00", "1"}, {"9", "10.00", "1"}}));
}

// --- import -----------------------------------------------------------------------------------

std::string PackFile(int year, int quarter, const std::string& number, const std::string& infoType,
                     const std::string& inventory = "ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ",
                     const std::string& name = "PFR-700-Y-2012-ORG-087-001-012345-DCK-00012-DPT-000000-DCK-00000.XML") {
  std::string sums;
  if (infoType != "ОТМЕНЯЮЩАЯ")
    sums = "<СуммаВзносовНаСтраховую><Начислено>1234.50</Начислено><Уплачено>1000</Уплачено></СуммаВзносовНаСтраховую>\n"
           "<СуммаВзносовНаНакопительную><Начислено>20.25</Начислено><Уплачено>0</Уплачено></СуммаВзносовНаНакопительную>\n";
  return "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\n<ФайлПФР>\n<ИмяФайла>" + name +
         "</ИмяФайла>\n<ЗаголовокФайла><ВерсияФормата>07.00</ВерсияФормата></ЗаголовокФайла>\n"
         "<ПачкаВходящихДокументов Окружение=\"В составе файла\">\n<" + inventory +
         ">\n<НомерВпачке>1</НомерВпачке>\n<НомерПачки><Основной>" + number + "</Основной></НомерПачки>\n"
         "<СоставДокументов><Количество>1</Количество><НаличиеДокументов><ТипДокумента>X</ТипДокумента>"
         "<Количество>37</Количество></НаличиеДокументов></СоставДокументов>\n"
         "<ДатаСоставления>05.10.2012</ДатаСоставления>\n<ТипСведений>" + infoType + "</ТипСведений>\n"
         "<КодКатегории>НР</КодКатегории>\n<ОтчетныйПериод><Квартал>" + std::to_string(quarter) + "</Квартал><Год>" +
         std::to_string(year) + "</Год></ОтчетныйПериод>\n" + sums + "</" + inventory +
         ">\n</ПачкаВходящихДокументов>\n</ФайлПФР>\n";
}

TEST(PackImportPeriod, CodesOfTheInventoryQuarters) {
  const std::tuple<int, int, int> cases[] = {{2010, 1, 2}, {2010, 2, 4}, {2010, 0, 0}, {2010, 3, 7}, {2010, 4, 8},
                                             {2012, 1, 5}, {2012, 2, 6}, {2012, 3, 7}, {2012, 4, 8}};
  for (auto [year, quarter, code] : cases) EXPECT_EQ(PeriodCodeOfInventory(year, quarter), code) << year << " " << quarter;
  EXPECT_FALSE(PeriodCodeOfInventory(2012, 0));
  EXPECT_FALSE(PeriodCodeOfInventory(2012, 5));
}

TEST_F(Inventory, PackFileIsCheckedAndEntered) {
  OpenYear(2012);
  const fs::path file = Out() / "incoming.xml";
  testsupport::WriteFileBytes(file, tx::ToCp1251(PackFile(2012, 3, "00012", "ИСХОДНАЯ")));
  H().QueueDialog("OpenDialog1", vcl::DialogAnswer::Ok({{"FileName", file.string()}}));
  H().QueueDialog("FormExpXML", vcl::DialogAnswer::Ok({{"RxCalcEdit2.Value", "1100"}}));
  FormSpsPchk->Button4Click();
  EXPECT_TRUE(H().Boxes().empty()) << LastBox();
  EXPECT_EQ(FormSpsPchk->OpenDialog1->InitialDir, YearFolder(2012).string());
  const std::vector<std::string> fields = {"YEAR", "PCHK", "KVART", "TYPE", "TP_FORM", "PR_OTM", "STR", "U_STR",
                                           "NKP", "U_NKP", "CNT", "DATA_CR", "IMA"};
  auto rows = FileRows(YearFolder(2012), "sps_pch.dbf", fields);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"2012", "12", "7", "НР", "ИСХД", "False", "1234.50", "1100.00", "20.25",
                                               "0.00", "37", "05.10.2012",
                                               "PFR-700-Y-2012-ORG-087-001-012345-DCK-00012-DPT-000000-DCK-00000.XML"}));

  // The same pack again: its number is taken.
  H().QueueDialog("OpenDialog1", vcl::DialogAnswer::Ok({{"FileName", file.string()}}));
  H().QueueDialog("FormExpXML", vcl::DialogAnswer::Ok());
  FormSpsPchk->Button4Click();
  EXPECT_EQ(LastBox(), "Этот номер пачки уже использовался в этом году!");
  EXPECT_EQ(FileRows(YearFolder(2012), "sps_pch.dbf", fields).size(), 1u);
}

TEST_F(Inventory, CancellingPackOfThePaymentsInventoryHasNoSums) {
  OpenYear(2012);
  const fs::path file = Out() / "incoming.xml";
  testsupport::WriteFileBytes(
      file, tx::ToCp1251(PackFile(2012, 1, "4", "ОТМЕНЯЮЩАЯ", "ВХОДЯЩАЯ_ОПИСЬ_ПО_СУММАМ_ВЫПЛАТ_И_ПО_СТРАХОВЫМ_ВЗНОСАМ")));
  H().QueueDialog("OpenDialog1", vcl::DialogAnswer::Ok({{"FileName", file.string()}}));
  H().QueueDialog("FormExpXML", vcl::DialogAnswer::Ok());
  FormSpsPchk->Button4Click();
  EXPECT_EQ(FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK", "KVART", "TP_FORM", "PR_OTM", "STR", "U_NKP"}),
            (std::vector<std::vector<std::string>>{{"4", "5", "ОТМН", "True", "0.00", "0.00"}}));
}

TEST_F(Inventory, FilesThatAreNoPackOfTheYearAreRefused) {
  OpenYear(2012);
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
    bool windowShown;
  };
  const std::string good = PackFile(2012, 3, "5", "ИСХОДНАЯ");
  const std::vector<Case> cases = {
      {"another year", tx::ToCp1251(PackFile(2011, 3, "5", "ИСХОДНАЯ")), "Эта пачка не соответствует текущему периоду!", false},
      {"not XML", "garbage <", "Неизвестный формат файла!", false},
      {"no inventory", tx::ToCp1251(tx::ReplaceAll(good, "ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ", "ОПИСЬ")),
       "Неизвестный формат файла!", false},
      {"an entity", tx::ToCp1251("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\n<!DOCTYPE ФайлПФР [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n" +
                                 good.substr(good.find("<ФайлПФР>"))),
       "Неизвестный формат файла!", false},
      {"a file name with a path", tx::ToCp1251(PackFile(2012, 3, "5", "ИСХОДНАЯ", "ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ", "..\\..\\otch")),
       "Неизвестный формат файла!", false},
      {"a pack number that is no number", tx::ToCp1251(PackFile(2012, 3, "5а", "ИСХОДНАЯ")), "Неизвестный формат файла!", false},
      {"a sum that is no number", tx::ToCp1251(tx::ReplaceAll(good, "1234.50", "1234,50")), "Неизвестный формат файла!", false},
      {"a year's quarter after 2010", tx::ToCp1251(PackFile(2012, 0, "5", "ИСХОДНАЯ")), "Неизвестный формат файла!", false},
  };
  const fs::path file = Out() / "incoming.xml";
  for (const Case& c : cases) {
    testsupport::WriteFileBytes(file, c.bytes);
    H().ClearBoxes();
    H().QueueDialog("OpenDialog1", vcl::DialogAnswer::Ok({{"FileName", file.string()}}));
    FormSpsPchk->Button4Click();
    EXPECT_EQ(LastBox(), c.message) << c.what;
    EXPECT_TRUE(H().PendingAnswers().empty()) << c.what;
  }
  EXPECT_TRUE(FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK"}).empty());
  // Refusing the window or the file choice leaves the register as it is.
  testsupport::WriteFileBytes(file, tx::ToCp1251(good));
  H().QueueDialog("OpenDialog1", vcl::DialogAnswer::Ok({{"FileName", file.string()}}));
  H().QueueDialog("FormExpXML", vcl::DialogAnswer::Cancel());
  FormSpsPchk->Button4Click();
  H().QueueDialog("OpenDialog1", vcl::DialogAnswer::Cancel());
  FormSpsPchk->Button4Click();
  EXPECT_TRUE(FileRows(YearFolder(2012), "sps_pch.dbf", {"PCHK"}).empty());
}

}  // namespace
