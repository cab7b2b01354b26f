// Exchange (АДВ-2) and duplicate (АДВ-3) of the insurance certificate: the confirmed changes
// in the pack, the print rows, the accounts changed, and the persons skipped.
#include "packets/CertificateExchange.h"

#include "packets_fixture.h"

namespace {

using namespace packetstest;
using vcl::DialogAnswer;

TEST(ExchangeTexts, IndexNumbersAndAddressTexts) {
  const std::pair<const char*, int> numbers[] = {{"300000", 300000}, {"  +12a", 12}, {"-5", -5}, {"abc", 0}, {"", 0}};
  for (auto [text, n] : numbers) EXPECT_EQ(packets::LeadingInt(text), n) << text;
  const std::string parts[8] = {" ТУЛЬСКАЯ ОБЛ ", "", "ТУЛА Г", "", "ЛЕНИНА УЛ", "5", "", "7"};
  EXPECT_EQ(packets::BuildAddressText(parts), ",ТУЛЬСКАЯ ОБЛ,,ТУЛА Г,,ЛЕНИНА УЛ,5,,7");
}

class Exchange : public PacketsFixture {
 protected:
  void OpenTwo() {
    Open(2008, {Person("АНДРЕЕВА", 1, {{"SEX", false}, {"DAT_BORN", D(1970, 2, 1)}, {"SERIA", std::string("4506")},
                                       {"TYPE_DOC", std::string("21")}, {"ADR_REG", std::string("643,Москва г,,,,Тверская ул,1,,5")},
                                       {"TELEF", std::string(" 123-45-67 ")}}),
                Person("БОРИСОВ", 2, {{"SERIA", std::string("4507")}, {"PNK_BRN", std::string("Орел")}})});
  }
  int NextPackNumber() { return std::stoi(FileRows(Dir() / "spr", "TUNING.DBF", {"NM_PCHK"})[0][0]); }
};

TEST_F(Exchange, ConfirmedChangesAreWrittenAndStoredAndASkippedPersonKeepsThePassportEdits) {
  OpenTwo();
  H().QueueDialog("PerOtchDataPchk", DialogAnswer::Ok({{"DateEdit1.Date", "05.03.2008"}}));
  H().QueueDialog("Chang_date", DialogAnswer::Ok({{"FAMEdit.Text", "петрова"},
                                                  {"SexEdit.Text", "М"},
                                                  {"DateBorn.Date", "02.03.1971"},
                                                  {"CheckBox1.Checked", "True"},
                                                  {"TownBorn.Text", "Тула"},
                                                  {"OblEd.Text", "Тульская обл"},
                                                  {"TownEd.Text", "Тула г"},
                                                  {"StrEd.Text", "Ленина ул"},
                                                  {"HousEd.Text", "5"},
                                                  {"IndEd.Text", "300000"}}));
  // The second person: the passport page is changed, then the dialog is cancelled. The page
  // edits the account itself, so the new series stays; no document is written.
  H().QueueDialog("Chang_date", DialogAnswer::Cancel({{"DBEdit1.Text", "9999"}}));
  MainWindow->N37Click();
  EXPECT_TRUE(H().PendingAnswers().empty());

  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "PFR-700-Y-2008-ORG-087-001-012345-DCK-00015-DPT-000000-DCK-00000.XML");
  const auto wellFormed = testsupport::RunCommand("xmllint --noout '" + files[0].string() + "' 2>&1");
  EXPECT_EQ(wellFormed.exitCode, 0) << wellFormed.output;
  const auto lines = XmlLines(files[0]);
  EXPECT_EQ(lines[33], "<ТипДокумента>ЗАЯВЛЕНИЕ_ОБ_ОБМЕНЕ</ТипДокумента>");
  EXPECT_EQ(lines[34], "<Количество>1</Количество>");  // the one document written
  const auto doc = Block(lines, "<ЗАЯВЛЕНИЕ_ОБ_ОБМЕНЕ>", "</ЗАЯВЛЕНИЕ_ОБ_ОБМЕНЕ>");
  ASSERT_FALSE(doc.empty());
  EXPECT_EQ(std::vector<std::string>(doc.begin(), doc.begin() + 22),
            (std::vector<std::string>{"<ЗАЯВЛЕНИЕ_ОБ_ОБМЕНЕ>", "<НомерВпачке>2</НомерВпачке>",
                                      "<СтраховойНомер>112-233-445 95</СтраховойНомер>", "<ФИОизСтрахового>",
                                      "<Фамилия>АНДРЕЕВА</Фамилия>", "<Имя>ИВАН</Имя>", "<Отчество>ИВАНОВИЧ</Отчество>",
                                      "</ФИОизСтрахового>", "<ИзменившиесяДанные>", "<ФИО>", "<Фамилия>ПЕТРОВА</Фамилия>",
                                      "</ФИО>", "<Пол>М</Пол>", "<ДатаРождения>02.03.1971</ДатаРождения>",
                                      "<МестоРождения>", "<ТипМестаРождения></ТипМестаРождения>",
                                      "<ГородРождения>ТУЛА</ГородРождения>", "<РайонРождения></РайонРождения>",
                                      "<РегионРождения></РегионРождения>", "<СтранаРождения></СтранаРождения>",
                                      "</МестоРождения>", "<АдресРегистрации>"}));
  auto v = ValidateBlock(Block(doc, "<АдресРегистрации>", "</АдресРегистрации>"), "АдресРегистрации", "ТипАдресОбщий");
  EXPECT_TRUE(v.valid) << v.errors;
  EXPECT_EQ(Block(doc, "<АдресФактический>", "</АдресФактический>").size(), 0u);
  EXPECT_NE(std::find(doc.begin(), doc.end(), "<ПризнакОтменыОтчества>ОТМЕНЕНО</ПризнакОтменыОтчества>"), doc.end());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"</ПачкаВходящихДокументов>", "</ФайлПФР>"}));

  EXPECT_EQ(AccountRows(2008, {"FAM", "OTCH", "SEX", "DAT_BORN", "PNK_BRN", "ADR_REG", "IND_REG", "SERIA"}),
            (std::vector<std::vector<std::string>>{
                {"ПЕТРОВА", "", "True", "02.03.1971", "ТУЛА", ",ТУЛЬСКАЯ ОБЛ,,ТУЛА Г,,ЛЕНИНА УЛ,5,,", "300000", "4506"},
                {"БОРИСОВ", "ИВАНОВИЧ", "True", "", "Орел", "", "", "9999"}}));
  EXPECT_EQ(FileRows(Dir() / "report", "CHECK.DBF", {"POZ", "FAM1", "FAM", "SEX", "DATE_R", "TOWNBORN", "IND_REG", "TELEFON"}),
            (std::vector<std::vector<std::string>>{
                {"1", "АНДРЕЕВА", "ПЕТРОВА", "М", "02.03.1971", "ТУЛА", "300000", "123-45-67"}}));
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", {"OBM", "COUNT"}), (std::vector<std::vector<std::string>>{{"1", "1"}}));
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"check1.frf", "descr7.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  // The number is used: the next pack does not write over this one.
  EXPECT_EQ(NextPackNumber(), 16);
}

TEST_F(Exchange, DuplicateWritesTheCertificateDataAndTheSubmissionMark) {
  OpenTwo();
  H().QueueDialog("PerOtchDataPchk", DialogAnswer::Ok({{"DateEdit1.Date", "05.03.2008"}}));
  H().QueueDialog("Chang_date", DialogAnswer::Ok({{"Master.Text", "БУДУТ"}, {"NameEdit.Text", "Ю"}}));
  H().QueueDialog("Chang_date", DialogAnswer::Ok({{"Master.Text", ""}, {"SexEdit.Text", "Ж"}}));
  MainWindow->N38Click();
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 1u);
  const auto lines = XmlLines(files[0]);
  EXPECT_EQ(lines[34], "<Количество>2</Количество>");
  const auto first = Block(lines, "<ЗАЯВЛЕНИЕ_О_ДУБЛИКАТЕ>", "</ЗАЯВЛЕНИЕ_О_ДУБЛИКАТЕ>");
  ASSERT_GT(first.size(), 20u);
  EXPECT_EQ(first[3], "<ОтметкаОпредставленииСведений>БУДУТ ПРЕДСТАВЛЕНЫ</ОтметкаОпредставленииСведений>");
  EXPECT_EQ(std::vector<std::string>(first.begin() + 9, first.begin() + 19),
            (std::vector<std::string>{"<ПолИзСтрахового>Ж</ПолИзСтрахового>",
                                      "<ДатаРожденияИзСтрахового>01.02.1970</ДатаРожденияИзСтрахового>",
                                      "<МестоРожденияИзСтрахового>", "<ТипМестаРождения></ТипМестаРождения>",
                                      "<ГородРождения></ГородРождения>", "<РайонРождения></РайонРождения>",
                                      "<РегионРождения></РегионРождения>", "<СтранаРождения></СтранаРождения>",
                                      "</МестоРожденияИзСтрахового>", "<ИзменившиесяДанные>"}));
  EXPECT_EQ(std::vector<std::string>(first.begin() + 19, first.begin() + 23),
            (std::vector<std::string>{"<ФИО>", "<Имя>Ю</Имя>", "</ФИО>", "</ИзменившиесяДанные>"}));
  const auto second = Block(lines, "<ЗАЯВЛЕНИЕ_О_ДУБЛИКАТЕ>", "</ЗАЯВЛЕНИЕ_О_ДУБЛИКАТЕ>", 60);
  ASSERT_GT(second.size(), 4u);
  EXPECT_EQ(second[3], "<ФИОизСтрахового>");  // no submission mark
  // A one-letter name is written, not stored; "Ж" makes a woman.
  EXPECT_EQ(AccountRows(2008, {"IMA", "SEX"}),
            (std::vector<std::vector<std::string>>{{"ИВАН", "False"}, {"ИВАН", "False"}}));
  EXPECT_EQ(FileRows(Dir() / "report", "CHECK.DBF", {"POZ", "SEX1", "DATA_R1", "INF", "IMA"}),
            (std::vector<std::vector<std::string>>{{"1", "Ж", "01.02.1970", "БУДУТ", "Ю"}, {"2", "М", "", "", ""}}));
  EXPECT_EQ(PreviewNames(), (std::vector<std::string>{"check2.frf", "descr7.frf"}));
  EXPECT_EQ(PrintProblems(), std::vector<std::string>{});
  EXPECT_EQ(FileRows(Dir() / "report", "DESCR.DBF", {"DUB"}), (std::vector<std::vector<std::string>>{{"2"}}));
}

// What "Изменившиеся данные" cannot store as typed is refused on "Согласиться": a box says
// why and the dialog stays open; the corrected data is then written and stored. The account's
// address is one text of comma-separated parts, at most 200 characters, the flat at most 5.
TEST_F(Exchange, ChangesThatCannotBeStoredKeepTheDialogOpen) {
  OpenTwo();
  std::string longPart;
  for (int i = 0; i < 50; ++i) longPart += "Д";
  const std::string tooLong = "Адрес длиннее 200 символов! Сократите адрес.";
  using Sets = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    Sets typed;       // refused
    Sets corrected;   // then accepted
    const char* box;
    const char* field;
    std::string stored;
  };
  const Case cases[] = {
      {"registration address over 200 characters",
       {{"OblEd.Text", longPart}, {"RaiEd.Text", longPart}, {"TownEd.Text", longPart}, {"StrEd.Text", longPart},
        {"HousEd.Text", "15"}},
       {{"RaiEd.Text", ""}},
       tooLong.c_str(),
       "ADR_REG",
       "," + longPart + ",," + longPart + ",," + longPart + ",15,,"},
      {"actual address over 200 characters",
       {{"OblEd1.Text", longPart}, {"RaiEd1.Text", longPart}, {"TownEd1.Text", longPart}, {"NasEd1.Text", longPart}},
       {{"TownEd1.Text", ""}},
       tooLong.c_str(),
       "ADR_PRG",
       "," + longPart + "," + longPart + ",," + longPart + ",,,,"},
      {"comma in the street",
       {{"OblEd.Text", "МОСКВА Г"}, {"StrEd.Text", "Б. ДМИТРОВКА, СТР. 2 УЛ"}, {"HousEd.Text", "7/5"}, {"FltEd.Text", "12"}},
       {{"StrEd.Text", "Б. ДМИТРОВКА УЛ"}, {"KrpEd.Text", "СТР. 2"}},
       "Адрес регистрации: поле \"Улица\" не может содержать запятую!",
       "ADR_REG",
       ",МОСКВА Г,,,,Б. ДМИТРОВКА УЛ,7/5,СТР. 2,12"},
      {"comma in the house of the actual address",
       {{"TownEd1.Text", "ТУЛА Г"}, {"HousEd1.Text", "7,5"}},
       {{"HousEd1.Text", "7/5"}},
       "Адрес проживания: поле \"Дом\" не может содержать запятую!",
       "ADR_PRG",
       ",,,ТУЛА Г,,,7/5,,"},
      {"flat over 5 characters",
       {{"TownEd.Text", "ТУЛА Г"}, {"FltEd.Text", "123456"}},
       {{"FltEd.Text", "12345"}},
       "Адрес регистрации: поле \"Квартира\" длиннее 5 символов!",
       "ADR_REG",
       ",,,ТУЛА Г,,,,,12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H().ClearBoxes();
    H().QueueDialog("PerOtchDataPchk", DialogAnswer::Ok());
    H().QueueDialog("Chang_date", DialogAnswer::Ok(c.typed));
    H().QueueDialog("Chang_date", DialogAnswer::Ok(c.corrected));
    H().QueueDialog("Chang_date", DialogAnswer::Cancel());
    MainWindow->N37Click();
    EXPECT_TRUE(H().PendingAnswers().empty());
    H().ClearQueues();
    const auto texts = ShownTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], c.box);
    EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
    EXPECT_EQ(AccountRows(2008, {c.field})[0][0], c.stored);
  }
}

// The sex is М or Ж: a Latin "m" (the same key look) is the Cyrillic М in the application
// and the account; any other letter is refused and the dialog stays open.
TEST_F(Exchange, SexIsTheCyrillicLetter) {
  OpenTwo();
  H().QueueDialog("PerOtchDataPchk", DialogAnswer::Ok());
  for (const char* refused : {"F", "Х"}) H().QueueDialog("Chang_date", DialogAnswer::Ok({{"SexEdit.Text", refused}}));
  H().QueueDialog("Chang_date", DialogAnswer::Ok({{"SexEdit.Text", "m"}}));
  H().QueueDialog("Chang_date", DialogAnswer::Cancel());
  MainWindow->N37Click();
  EXPECT_TRUE(H().PendingAnswers().empty());
  const auto texts = ShownTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Пол указывается буквой М или Ж!");
  EXPECT_EQ(texts[1], texts[0]);
  const auto files = OutFiles();
  ASSERT_EQ(files.size(), 1u);
  const auto lines = XmlLines(files[0]);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "<Пол>М</Пол>"), 1);
  EXPECT_EQ(AccountRows(2008, {"SEX"})[0][0], "True");
  EXPECT_EQ(FileRows(Dir() / "report", "CHECK.DBF", {"SEX"}), (std::vector<std::vector<std::string>>{{"М"}}));
}

// No document means no pack: no file, no description, and the pack number stays free.
TEST_F(Exchange, EveryPersonSkippedWritesNoPack) {
  OpenTwo();
  H().QueueDialog("PerOtchDataPchk", DialogAnswer::Ok());
  H().QueueDialog("Chang_date", DialogAnswer::Cancel());
  H().QueueDialog("Chang_date", DialogAnswer::Cancel());
  MainWindow->N37Click();
  EXPECT_TRUE(H().PendingAnswers().empty());
  EXPECT_TRUE(OutFiles().empty());
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Ни одного документа не записано, пачка не сформирована."}));
  EXPECT_TRUE(PreviewNames().empty());
  EXPECT_EQ(NextPackNumber(), 15);
  EXPECT_FALSE(Spisok_ls->OutputFile.is_open());
}

// With no account selected the pack commands refuse before any dialog or file; a selection
// count left from before that finds no marked account writes no pack either.
TEST_F(Exchange, NoSelectedPersonMakesNoPack) {
  Open(2008, {Person("АНДРЕЕВА", 1, {{"PRIZ", false}}), Person("БОРИСОВ", 2, {{"PRIZ", false}})});
  ASSERT_EQ(Spisok_ls->SelectedCount, 0);
  const std::string none = "Не выделен ни один Лицевой счет!";
  const std::string nothing = "Ни одного документа не записано, пачка не сформирована.";
  struct Case {
    const char* what;
    void (TSpisok_ls::*command)();
    int selectedCount;
    std::vector<std::string> dialogs;
    std::string box;
  };
  const Case cases[] = {{"АДВ-1", &TSpisok_ls::N26Click, 0, {}, none},
                        {"АДВ-1, stale count", &TSpisok_ls::N26Click, 1, {"PerOtchDataPchk"}, nothing},
                        {"АДВ-2", &TSpisok_ls::N37Click, 0, {}, none},
                        {"АДВ-2, stale count", &TSpisok_ls::N37Click, 1, {"PerOtchDataPchk"}, nothing},
                        {"АДВ-3", &TSpisok_ls::N38Click, 0, {}, none},
                        {"address update", &TSpisok_ls::N57Click, 0, {}, none}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H().ClearBoxes();
    const std::size_t shown = H().ModalForms().size();
    Spisok_ls->SelectedCount = c.selectedCount;
    for (const auto& d : c.dialogs) H().QueueDialog(d, DialogAnswer::Ok());
    (MainWindow->*c.command)();
    EXPECT_TRUE(H().PendingAnswers().empty());
    H().ClearQueues();
    EXPECT_EQ(std::vector<std::string>(H().ModalForms().begin() + static_cast<long>(shown), H().ModalForms().end()),
              c.dialogs);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.box});
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_EQ(NextPackNumber(), 15);
    EXPECT_EQ(Spisok_ls->AddressUpdateMode, 0);
  }
}

}  // namespace
