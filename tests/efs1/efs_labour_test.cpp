// Subsection 1.1: the person block with its events, the dismissal codes, the print rows,
// and the command with its file validated against the published schema.
#include <gtest/gtest.h>

#include <tuple>

#include <sstream>

#include "core/layouts.h"
#include "efs1/LabourReport.h"
#include "efs1_fixture.h"
#include "pfr/LabourBook.h"
#include "reportout/FormSpkMonth1.h"

namespace {

using namespace efs1;
using efs1_test::D;
using efs1_test::Efs1Fixture;
using efs1_test::Lines;
using testsupport::Row;
namespace fs = std::filesystem;

pfr::LabourEvent Event(int vid, tx::Date dn) {
  pfr::LabourEvent e;
  e.vid = vid;
  e.dn = dn.Serial();
  e.dolg = "Инженер";
  e.dokum = "Приказ";
  e.dataD = dn.Serial();
  e.nDoc = "12-к";
  return e;
}

EfsPerson Person() {
  EfsPerson p;
  p.tn = "      1";
  p.fam = "Иванова";
  p.ima = "Анна";
  p.snils = "112-233-445 95";
  p.born = D(1980, 5, 6);
  return p;
}

LabourSettings Settings() {
  LabourSettings s;
  s.month = 3;
  s.year = 2024;
  s.shortName = "Школа";
  s.departmentName = [](const std::string& n) { return n == "5" ? std::string("Бухгалтерия") : std::string(); };
  s.newUuid = [] { return std::string("0A1B2C3D-0000-4000-8000-00000000000F"); };
  return s;
}

// The Мероприятие element of the one event written for `e` (reported in March 2024).
std::string EventBlock(const pfr::LabourEvent& e) {
  pfr::LabourBook book;
  book.events = {e};
  std::ostringstream out;
  int counter = 0;
  WriteEfsLabourPerson(out, Person(), book, Settings(), nullptr, counter);
  const std::string text = out.str();
  const auto from = text.find("<Мероприятие>");
  const auto to = text.find("</Мероприятие>");
  return from == std::string::npos ? "" : text.substr(from, to + std::string("</Мероприятие>\r\n").size() - from);
}

TEST(EfsLabour, EventLinesInTheOrderOfTheSchema) {
  pfr::LabourEvent e = Event(2, D(2024, 3, 10));
  e.prSov = true;
  e.dlit = 2;
  e.sever = "РКС";
  e.sved = "Переведена";
  e.podr = "5";
  e.vidWork = "дистанционная";
  e.kdFnk = "23.110-В-4";
  e.okz = "2341.1";
  e.sDoc = "АБ";
  EXPECT_EQ(EventBlock(e), Lines({"<Мероприятие>", "<ЕФС:UUID>0A1B2C3D-0000-4000-8000-00000000000F</ЕФС:UUID>",
                                  "<ЕФС:Дата>2024-03-10</ЕФС:Дата>", "<ЕФС:Вид>2</ЕФС:Вид>",
                                  "<ЕФС:РаботаКС>РКС</ЕФС:РаботаКС>", "<ЕФС:Сведения>Переведена</ЕФС:Сведения>",
                                  "<ЕФС:Должность>Инженер</ЕФС:Должность>",
                                  "<ЕФС:ЯвляетсяСовместителем>1.2</ЕФС:ЯвляетсяСовместителем>",
                                  "<ЕФС:ВидПР>дистанционная</ЕФС:ВидПР>",
                                  "<ЕФС:СтруктурноеПодразделение>Бухгалтерия</ЕФС:СтруктурноеПодразделение>",
                                  "<ЕФС:КодВФ>23.110-В-4</ЕФС:КодВФ>", "<ЕФС:КодВФпоОКЗ>2341.1</ЕФС:КодВФпоОКЗ>",
                                  "<ЕФС:Основание>", "<ЕФС:Наименование>Приказ</ЕФС:Наименование>",
                                  "<ЕФС:Дата>2024-03-10</ЕФС:Дата>", "<ЕФС:Серия>АБ</ЕФС:Серия>",
                                  "<ЕФС:Номер>12-к</ЕФС:Номер>", "</ЕФС:Основание>", "</Мероприятие>"}));
}

TEST(EfsLabour, PartTimeMarkAndCivilContracts) {
  struct Case {
    bool partTime;
    int term;
    const char* mark;
  };
  for (const Case& c : {Case{false, 0, "0"}, Case{true, 0, "1"}, Case{false, 1, "0.1"}, Case{true, 2, "1.2"}}) {
    pfr::LabourEvent e = Event(1, D(2024, 3, 1));
    e.prSov = c.partTime;
    e.dlit = c.term;
    EXPECT_EQ(PartTimeMark(e), c.mark);
  }
  for (int vid : {9, 10}) {
    pfr::LabourEvent e = Event(vid, D(2024, 3, 1));
    e.podr = "5";
    const std::string block = EventBlock(e);
    EXPECT_EQ(block.find("Должность"), std::string::npos) << block;
    EXPECT_EQ(block.find("СтруктурноеПодразделение"), std::string::npos) << block;
  }
  // An unknown department number writes no empty subdivision; no document, no Основание.
  pfr::LabourEvent e = Event(2, D(2024, 3, 1));
  e.podr = "99";
  e.dokum = " ";
  const std::string block = EventBlock(e);
  EXPECT_EQ(block.find("СтруктурноеПодразделение"), std::string::npos);
  EXPECT_EQ(block.find("Основание"), std::string::npos);
}

TEST(EfsLabour, DismissalReasonCodesOfTheLabourCode) {
  struct Case {
    const char* article;
    const char* point;
    const char* code;
  };
  const Case cases[] = {
      {"77", "3", "п3ч1с77тк"},       {"ст. 81", "п. 6а", "ппап6ч1с81тк"}, {"81", "7.1", "п7.1ч1с81тк"},
      {"71", "", "ч1с71тк"},          {"288", "", "с288тк"},               {"336", "2", "п2с336тк"},
      {"79", "", "иное"},             {"77", "4", "иное"},                 {"", "3", "иное"},
      {"Статья 83", "1", "п1ч1с83тк"},
  };
  for (const Case& c : cases) EXPECT_EQ(DismissalReasonCode(c.article, c.point), c.code) << c.article << " " << c.point;
}

TEST(EfsLabour, DismissalBasis) {
  pfr::LabourEvent code = Event(5, D(2024, 3, 29));
  code.stat = "77";
  code.punkt = "3";
  code.uvol = "По собственному желанию";
  EXPECT_NE(EventBlock(code).find(Lines({"<ЕФС:ОснованиеУвольнения>",
                                         "<ЕФС:КодПричиныУвольнения>п3ч1с77тк</ЕФС:КодПричиныУвольнения>",
                                         "<ЕФС:Статья>77</ЕФС:Статья>", "<ЕФС:Пункт>3</ЕФС:Пункт>",
                                         "</ЕФС:ОснованиеУвольнения>",
                                         "<ЕФС:Причина>По собственному желанию</ЕФС:Причина>", "<ЕФС:Основание>"})),
            std::string::npos)
      << EventBlock(code);

  pfr::LabourEvent act = Event(5, D(2024, 3, 29));
  act.dokUv = "Федеральный закон от 27.07.2004 N 79-ФЗ";
  act.stUvol = "37";
  act.pnUvol = "2";
  act.stat = "77";
  EXPECT_NE(EventBlock(act).find(Lines({"<ЕФС:ОснованиеУвольнения>",
                                        "<ЕФС:КодПричиныУвольнения>иное</ЕФС:КодПричиныУвольнения>",
                                        "<ЕФС:НормативныйДокумент>Федеральный закон от 27.07.2004 N "
                                        "79-ФЗ</ЕФС:НормативныйДокумент>",
                                        "<ЕФС:Статья>37</ЕФС:Статья>", "<ЕФС:Пункт>2</ЕФС:Пункт>",
                                        "</ЕФС:ОснованиеУвольнения>", "<ЕФС:Основание>"})),
            std::string::npos)
      << EventBlock(act);
  EXPECT_EQ(EventBlock(act).find("Часть"), std::string::npos);

  // A point with the letter of its sub-point, and a point with a dot in its number.
  for (const auto& [typed, code, point] :
       {std::tuple{"п. 6а", "ппап6ч1с81тк", "<ЕФС:Пункт>6</ЕФС:Пункт>\r\n<ЕФС:Подпункт>а</ЕФС:Подпункт>"},
        std::tuple{"7.1", "п7.1ч1с81тк", "<ЕФС:Пункт>7.1</ЕФС:Пункт>\r\n</ЕФС:ОснованиеУвольнения>"}}) {
    pfr::LabourEvent e = Event(5, D(2024, 3, 29));
    e.stat = "81";
    e.punkt = typed;
    const std::string block = EventBlock(e);
    EXPECT_NE(block.find(std::string("<ЕФС:КодПричиныУвольнения>") + code), std::string::npos) << typed << "\n" << block;
    EXPECT_NE(block.find(point), std::string::npos) << typed << "\n" << block;
  }

  // Nothing of the basis, no reason: neither element.
  pfr::LabourEvent bare = Event(5, D(2024, 3, 29));
  bare.punkt = "x";
  EXPECT_EQ(EventBlock(bare).find("ОснованиеУвольнения"), std::string::npos);
  EXPECT_EQ(EventBlock(bare).find("Причина"), std::string::npos);
}

TEST(EfsLabour, ApplicationsAndPrintRows) {
  pfr::LabourBook book;
  book.paper = {static_cast<double>(D(2020, 6, 1).Serial()), true, true};
  book.electronic = {static_cast<double>(D(2020, 7, 1).Serial()), true, false};
  pfr::LabourEvent hired = Event(1, D(2021, 2, 1));
  pfr::LabourEvent before = Event(2, D(2022, 5, 1));
  before.prSov = true;
  before.dlit = 1;
  pfr::LabourEvent moved = Event(2, D(2024, 3, 10));
  moved.stat = "77";
  moved.punkt = "3";
  moved.uvol = "Причина ";
  book.events = {hired, before, moved};

  testsupport::TempDir dir;
  const auto& layout = core::LayoutOf("trd2020.DBF");
  dbf::Table::CreateFile(dir.path() / "trd2020.DBF", layout.fields, layout.codePage);
  dbf::Table print("print");
  print.SetDatabaseName(dir.path());
  print.SetTableName("trd2020.DBF");
  print.Open();

  std::ostringstream out;
  int counter = 2;
  ASSERT_TRUE(WriteEfsLabourPerson(out, Person(), book, Settings(), &print, counter));
  EXPECT_EQ(counter, 3);
  const std::string text = out.str();
  EXPECT_NE(text.find(Lines({"<СЗВ-ТД>", "<Заявления>", "<ЗаявлениеОПродолжении>", "<Дата>2020-06-01</Дата>",
                             "<СтатусЗаявления>0</СтатусЗаявления>", "</ЗаявлениеОПродолжении>",
                             "<ЗаявлениеОПредоставлении>", "<Дата>2020-07-01</Дата>",
                             "<СтатусЗаявления>1</СтатусЗаявления>", "</ЗаявлениеОПредоставлении>", "</Заявления>",
                             "<ТД>"})),
            std::string::npos)
      << text;
  // The event before the month's first one comes first; the hiring of 2021 is not written.
  EXPECT_LT(text.find("2022-05-01"), text.find("2024-03-10"));
  EXPECT_EQ(text.find("2021-02-01"), std::string::npos);
  EXPECT_EQ(text.find("Отчество"), std::string::npos);

  ASSERT_EQ(print.RecordCount(), 2);
  print.First();
  EXPECT_EQ(print.FieldByName("POZ").AsInteger(), 2);
  EXPECT_EQ(print.FieldByName("FAM").AsString(), "ИВАНОВА");
  EXPECT_EQ(print.FieldByName("DOLG").AsString(), "Инженер,1.1");
  EXPECT_EQ(print.FieldByName("MONTH").AsString(), "03");
  EXPECT_EQ(print.FieldByName("DAT1").AsDate(), D(2020, 6, 1));
  EXPECT_TRUE(print.FieldByName("PT_OT1").AsBoolean());
  EXPECT_FALSE(print.FieldByName("PT_OT2").AsBoolean());
  print.Next();
  EXPECT_EQ(print.FieldByName("DOLG").AsString(), "Инженер,0");
  EXPECT_EQ(print.FieldByName("UVOL").AsString(), "Причина 77 3");
  EXPECT_EQ(print.FieldByName("NM_RBD").AsString(), "Школа");

  // A book without events of the month: nothing, the counter unchanged.
  pfr::LabourBook other;
  other.events = {Event(2, D(2024, 4, 1))};
  std::ostringstream none;
  EXPECT_FALSE(WriteEfsLabourPerson(none, Person(), other, Settings(), &print, counter));
  EXPECT_EQ(none.str(), "");
  EXPECT_EQ(counter, 3);
}

class EfsLabourReport : public Efs1Fixture {
 protected:
  // The accounts, each born on 2 January 1980 unless it says otherwise (a file takes no
  // person without a birth date).
  void Open(std::vector<Row> accounts) {
    WriteCard();
    InstallTemplates({"sv_td4.frf"});
    WriteTable(Dir() / "spr", "OTDEL.DBF", {{{"NOMER", "5"}, {"NAME", "Бухгалтерия"}}});
    for (Row& a : accounts) a.emplace("DAT_BORN", D(1980, 1, 2));
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    StartYear(year);
  }
  void Book(const std::string& tn, const pfr::LabourBook& book) { pfr::WriteLabourBook(Dir() / "TR" / (tn + ".stg"), book); }
  void Queue(int month, int mode = 0, const std::string& folder = "") {
    H().QueueDialog("FormSpkMonth1",
                    vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", std::to_string(month - 1)},
                                           {"RadioGroup1.ItemIndex", std::to_string(mode)},
                                           {"DateEdit1.Date", "05.04.2024"},
                                           {"DirectoryEdit1.Text", folder.empty() ? out.string() : folder},
                                           {"CheckBox1.Checked", "False"}}));
  }
  std::vector<fs::path> Archives() { return FilesMatching(YearFolder(year) / "trd", "2025-03-01-.*"); }
  int year = 2024;  // of the report
};

TEST_F(EfsLabourReport, MarkedPersonsWithEventsInSurnameOrder) {
  Open({Account("Яковлева", Tn(1), 0.01, {{"PRIZ", true}, {"IMA", "Яна"}, {"STR_NOM", "112-233-445 95"}}),
        Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"OTCH", "Ильич"}, {"STR_NOM", "112-233-446 96"}}),
        Account("Борисов", Tn(3), 0.03, {{"PRIZ", false}, {"IMA", "Борис"}}),
        Account("Волков", Tn(4), 0.04, {{"PRIZ", true}, {"IMA", "Вова"}})});
  pfr::LabourBook a;
  a.events = {Event(1, D(2024, 3, 4))};
  a.events[0].podr = "5";
  a.events[0].vidWork = "дистанционная";
  Book("1", a);
  pfr::LabourBook b;
  b.events = {Event(1, D(2020, 1, 9)), Event(5, D(2024, 3, 29))};
  b.events[1].stat = "77";
  b.events[1].punkt = "3";
  b.paper = {static_cast<double>(D(2021, 6, 1).Serial()), true, true};
  b.electronic = {static_cast<double>(D(2021, 7, 1).Serial()), true, false};
  Book("2", b);
  Book("3", a);  // not marked
  // Account 4 has no book.
  Spisok_ls->AdsSpsLs->SetIndexName("tag_TN");
  Spisok_ls->AdsSpsLs->Last();
  Queue(3);
  MainWindow->N154Click();

  auto files = EfsFiles(out, "20240405");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ЭДПФР xmlns=", 0), 0u);
  EXPECT_LT(bytes.find("Андреев"), bytes.find("Яковлева"));
  EXPECT_EQ(bytes.find("Борисов"), std::string::npos);
  EXPECT_EQ(bytes.find("Волков"), std::string::npos);
  EXPECT_NE(bytes.find("<ЕФС:СтруктурноеПодразделение>Бухгалтерия</ЕФС:СтруктурноеПодразделение>"), std::string::npos);
  EXPECT_NE(bytes.find("<ДатаЗаполнения>2024-04-05</ДатаЗаполнения>"), std::string::npos);
  auto v = efs1_test::ValidateEfs(files[0]);
  EXPECT_TRUE(v.valid) << v.errors << bytes;

  EXPECT_EQ(DocumentCounter, 2);
  EXPECT_EQ(Previewed(), std::vector<std::string>{"sv_td4.frf"});
  auto archives = Archives();
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(os::ReadFile(archives[0] / files[0].filename()), bytes);
  EXPECT_TRUE(fs::exists(archives[0] / "1.frp"));
  EXPECT_FALSE(fs::exists(archives[0] / "1.amb"));
  const std::string form = os::ReadFile(archives[0] / "1.frp");
  EXPECT_NE(form.find("АНДРЕЕВ"), std::string::npos);
  EXPECT_NE(form.find("Всего лиц: 2"), std::string::npos);
  EXPECT_EQ(ReportRows("trd2020.DBF"), 0);
  // The list is back on its index and account.
  EXPECT_EQ(Spisok_ls->AdsSpsLs->IndexName(), "tag_TN");
  EXPECT_EQ(Spisok_ls->AdsSpsLs->FieldByName("TN").AsString(), Tn(4));

  // A second run in the same minute keeps the first archive.
  Queue(3);
  MainWindow->N154Click();
  EXPECT_EQ(Archives().size(), 2u);
  EXPECT_EQ(EfsFiles(out, "20240405").size(), 2u);
}

// Two accounts with one personnel number (padded differently) have one book file: its events
// are no more one's than the other's. The selected one with events is named in the question
// before writing; "Да" leaves it out, the others written.
TEST_F(EfsLabourReport, AccountsSharingAPersonnelNumberAreNamedAndLeftOut) {
  Open({Account("Яковлева", "1", 0.01, {{"PRIZ", true}, {"IMA", "Яна"}, {"STR_NOM", "112-233-445 95"}}),
        Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-446 96"}}),
        Account("Гаврилова", Tn(1), 0.03, {{"PRIZ", false}, {"IMA", "Галина"}, {"STR_NOM", "123-456-789 64"}})});
  pfr::LabourBook a;
  a.events = {Event(1, D(2024, 3, 4))};
  Book("1", a);
  Book("2", a);
  H().QueueReply(vcl::IDYES);
  Queue(3);
  MainWindow->N154Click();
  ASSERT_GE(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_NE(H().Boxes()[0].text.find("Яковлева: Табельный номер - такой же у другого лицевого счета (Гаврилова "
                                     "Галина): трудовая книжка одна на два счета\n"),
            std::string::npos)
      << H().Boxes()[0].text;
  EXPECT_EQ(H().Boxes()[0].text.find("Андреев"), std::string::npos);
  auto files = EfsFiles(out, "20240405");
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("Андреев"), std::string::npos);
  EXPECT_EQ(bytes.find("Яковлева"), std::string::npos);
  EXPECT_EQ(bytes.find("Гаврилова"), std::string::npos);
}

// A month without events has nothing to report: no file (an empty СЗВ is a report of no
// one), no print, no archive, no separate folder; the message names the month and where
// events come from, since a hire date typed into the personnel card is none.
TEST_F(EfsLabourReport, NoEventOfTheMonthWritesNoFileAndSaysWhy) {
  Open({Account("Андреев", Tn(1), 0.01,
                {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-445 95"}, {"DATE_POST", D(2024, 3, 4)}}),
        Account("Борисов", Tn(2), 0.02,
                {{"PRIZ", true}, {"IMA", "Борис"}, {"STR_NOM", "112-233-446 96"}, {"DATE_POST", D(2024, 3, 11)}})});
  pfr::LabourBook b;
  b.events = {Event(1, D(2024, 2, 1))};
  Book("1", b);  // account 2 has no book, only the hire date in its card
  H().QueueDialog("FormSpkMonth1", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                          {"RadioGroup1.ItemIndex", "0"},
                                                          {"DateEdit1.Date", "05.04.2024"},
                                                          {"DirectoryEdit1.Text", out.string()},
                                                          {"CheckBox1.Checked", "True"}}));
  MainWindow->N154Click();
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{
                "Предупреждение: За март 2024 года у выделенных ЛС нет кадровых мероприятий: сведений ЕФС-1 подраздел "
                "1.1 за этот месяц нет, файл не сформирован!\nМероприятия берутся из трудовых книжек ЛС (Лицевой "
                "счет/Трудовая книжка, прием из зарплаты); дата приема или увольнения в кадровых данных ЛС "
                "мероприятием не является."});
  EXPECT_TRUE(fs::is_empty(out));  // not even the separate folder td-03-2024
  EXPECT_FALSE(fs::exists(YearFolder(year) / "trd"));
  EXPECT_TRUE(Previewed().empty());
  EXPECT_EQ(ReportRows("trd2020.DBF"), 0);
  EXPECT_EQ(DocumentCounter, 0);

  // Marked events: none marked says so in its own words; a marked one, whatever its
  // month, is written.
  H().ClearBoxes();
  Queue(3, 1);
  MainWindow->N154Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
  EXPECT_EQ(H().Boxes()[0].text.rfind("У выделенных ЛС нет отмеченных кадровых мероприятий: файл ЕФС-1 подраздел "
                                      "1.1 не сформирован!\n",
                                      0),
            0u)
      << H().Boxes()[0].text;
  EXPECT_TRUE(fs::is_empty(out));
  b.events[0].pr = true;
  Book("1", b);
  H().ClearBoxes();
  Queue(3, 1);
  MainWindow->N154Click();
  EXPECT_EQ(DocumentCounter, 1);
  auto files = EfsFiles(out, "20240405");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{FileNotice(files)});
  EXPECT_TRUE(efs1_test::ValidateEfs(files[0]).valid);
}

TEST_F(EfsLabourReport, RefusalsWriteNothing) {
  Open({Account("Андреев", Tn(1), 0.01, {{"PRIZ", false}}), Account("Борисов", Tn(2), 0.02, {{"PRIZ", false}})});
  MainWindow->N154Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Ошибка: Не выделен ни один Лицевой счет!");
  EXPECT_TRUE(H().ModalForms().empty());

  Spisok_ls->SelectedCount = 1;
  Spisok_ls->AdsSpsLs->First();
  Spisok_ls->AdsSpsLs->Next();
  Queue(3, 0, (out / "missing").string());
  MainWindow->N154Click();
  EXPECT_EQ(BoxTexts().back(), "Предупреждение: Неверный путь к файлу сброса!!\nПапка: " + (out / "missing").string());
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(Spisok_ls->AdsSpsLs->FieldByName("TN").AsString(), Tn(2));

  H().QueueDialog("FormSpkMonth1", vcl::DialogAnswer::Cancel());
  MainWindow->N154Click();
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_FALSE(fs::exists(YearFolder(2024) / "trd"));
}

TEST_F(EfsLabourReport, MonthProposedByTheDate) {
  Open({Account("Андреев", Tn(1), 0.01, {{"PRIZ", true}})});
  struct Case {
    tx::Date today;
    int item;
  };
  for (const Case& c : {Case{D(2024, 1, 27), 11}, Case{D(2024, 1, 28), 0}, Case{D(2024, 6, 15), 4}}) {
    tx::Date::SetToday(c.today);
    H().QueueDialog("FormSpkMonth1", vcl::DialogAnswer::Cancel());
    MainWindow->N154Click();
    EXPECT_EQ(FormSpkMonth1->ComboBox1->ItemIndex(), c.item) << c.today.ToIso();
  }
}

TEST_F(EfsLabourReport, SeparateFolderOfTheMonth) {
  Open({Account("Андреев", Tn(1), 0.01, {{"PRIZ", true}, {"IMA", "Андрей"}, {"STR_NOM", "112-233-445 95"}})});
  pfr::LabourBook b;
  b.events = {Event(1, D(2024, 3, 4))};
  Book("1", b);
  H().QueueDialog("FormSpkMonth1", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                          {"RadioGroup1.ItemIndex", "0"},
                                                          {"DateEdit1.Date", "05.04.2024"},
                                                          {"DirectoryEdit1.Text", out.string()},
                                                          {"CheckBox1.Checked", "True"}}));
  MainWindow->N154Click();
  EXPECT_EQ(EfsFiles(out / "td-03-2024", "20240405").size(), 1u);
}

}  // namespace

// The staff an ordinary employer has, each with an event of the month, one dismissed on its
// last day: the schema takes the file and each person is in it once.
TEST_F(EfsLabourReport, EveryKindOfStaffDataGivesAValidFile) {
  struct Case {
    std::string fam, ima, otch, inn;
    const char* written;     // nullptr: listed and left out
    std::string snils = "";  // "": a right one of its own
    int gragd = 0;
    bool leapBorn = false;
    bool noBirthDate = false;
  };
  const Case cases[] = {
      {"Ли", "", "", "", "<УТ2:Фамилия>Ли</УТ2:Фамилия>\r\n</"},
      {"Сёмина", "Алёна", "Пётровна", "", "<УТ2:Имя>Алёна</УТ2:Имя>\r\n<УТ2:Отчество>Пётровна</УТ2:Отчество>"},
      {"Римская-Корсакова", "Анна-Мария", "", "", "<УТ2:Фамилия>Римская-Корсакова</УТ2:Фамилия>"},
      {"О'Нил \"Младший\"", "Шон", "", "", "<УТ2:Фамилия>О'Нил \"Младший\"</УТ2:Фамилия>"},
      {"Смит & <Ко>", "Джон", "", "", "<УТ2:Фамилия>Смит &amp; &lt;Ко&gt;</УТ2:Фамилия>"},
      {"Константинопольская-Кржижановская-Ивано", "Ян", "", "1234567",
       "<УТ2:Фамилия>Константинопольская-Кржижановская-Ивано</УТ2:Фамилия>"},
      {"Smith", "John", "", "", "<УТ2:Фамилия>Smith</УТ2:Фамилия>\r\n<УТ2:Имя>John</УТ2:Имя>", "", 826},
      {"Цой", "Виктор", "", "", "<УТ2:СНИЛС>112-233-445 95</УТ2:СНИЛС>", "11223344595"},
      {"Иванов", "Иван", "Иванович", "", "<УТ2:Фамилия>Иванов</УТ2:Фамилия>"},
      {"Иванов", "Иван", "Иванович", "", "<УТ2:СНИЛС>112-233-010 "},
      {"Високосный", "Иван", "", "", "<УТ2:ДатаРождения>1984-02-29</УТ2:ДатаРождения>", "", 0, true},
      // Refused by the Fund: listed, and left out on "Да".
      {"Brown", "Ann", "", "", nullptr, " "},
      {"Опечаткин", "Иван", "", "", nullptr, "112-233-445 96"},
      {"Нулёв", "Иван", "", "", nullptr, "000-000-000 00"},
      // No birth date is no date (never 1899-12-30): listed, and left out on "Да".
      {"Безродный", "Иван", "", "", nullptr, "", 0, false, true},
      // Written without the INN the Fund would refuse, as the notice after the question says.
      {"Опискин", "Иван", "", "500100732258", "<УТ2:Фамилия>Опискин</УТ2:Фамилия>"},
  };
  const std::vector<std::string> listed = {
      "ТН 12 Brown: СНИЛС - не заполнено\n",
      "ТН 13 Опечаткин: СНИЛС - \"112-233-445 96\" - неверное контрольное число\n",
      "ТН 14 Нулёв: СНИЛС - \"000-000-000 00\" - состоит из одних нулей\n",
      "ТН 15 Безродный: Дата рождения - не заполнено\n"};
  // Every year the format covers.
  for (int y : {2024, 2023}) {
    SCOPED_TRACE(y);
    if (y != 2024) {
      TearDown();
      fs::remove_all(Dir() / "TR");
      fs::remove_all(out);
      SetUp();
    }
    year = y;
    std::vector<Row> rows;
    int i = 0;
    for (const Case& c : cases) {
      ++i;
      rows.push_back(Account(c.fam, Tn(i), i * 0.01,
                             {{"PRIZ", true}, {"IMA", c.ima}, {"OTCH", c.otch}, {"INN", c.inn},
                              {"STR_NOM", c.snils.empty() ? Snils(i) : c.snils}, {"GRAGD", double(c.gragd)},
                              {"DAT_BORN", c.noBirthDate ? tx::Date() : c.leapBorn ? D(1984, 2, 29) : D(1980, 1, 2)}}));
    }
    Open(rows);
    for (int n = 1; n <= i; ++n) {
      pfr::LabourBook book;
      book.events = {Event(1, D(2020, 1, 9)), Event(n == 1 ? 5 : 1, D(y, 3, n == 1 ? 31 : n))};
      if (n == 1) {
        book.events[1].stat = "77";
        book.events[1].punkt = "3";
      }
      if (n == 8) {  // hired and dismissed within the month
        pfr::LabourEvent dismissal = Event(5, D(y, 3, 25));
        dismissal.stat = "77";
        dismissal.punkt = "3";
        book.events.push_back(dismissal);
      }
      Book(std::to_string(n), book);
    }
    Queue(3);
    H().QueueReply(vcl::IDYES);
    MainWindow->N154Click();
    ASSERT_EQ(H().Boxes().size(), 3u);
    EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
    for (const std::string& line : listed)
      EXPECT_NE(H().Boxes()[0].text.find(line), std::string::npos) << line << H().Boxes()[0].text;
    EXPECT_EQ(H().Boxes()[1].caption, "Сообщение");
    for (const char* line : {"ТН 6 Константинопольская-Кржижановская-Ивано: ИНН - \"1234567\" должен состоять из 12 "
                             "цифр, ИНН не будет указан\n",
                             "ТН 16 Опискин: ИНН - \"500100732258\" неверные контрольные цифры, ИНН не будет указан\n"})
      EXPECT_NE(H().Boxes()[1].text.find(line), std::string::npos) << line << H().Boxes()[1].text;
    auto files = EfsFiles(out, "20240405");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(H().Boxes()[2].text, FileNotice(files));
    const std::string bytes = os::ReadFile(files[0]);
    auto v = efs1_test::ValidateEfs(files[0]);
    EXPECT_TRUE(v.valid) << v.errors << bytes;
    int written = 0;
    for (const Case& c : cases) {
      if (c.written) {
        EXPECT_NE(bytes.find(c.written), std::string::npos) << c.fam;
        ++written;
      } else {
        EXPECT_EQ(bytes.find(c.fam), std::string::npos) << c.fam;
      }
    }
    EXPECT_EQ(bytes.find("<УТ2:Имя></УТ2:Имя>"), std::string::npos);
    EXPECT_EQ(bytes.find("<ИНН>1234567</ИНН>"), std::string::npos);
    EXPECT_EQ(bytes.find("500100732258"), std::string::npos);
    EXPECT_EQ(bytes.find("1899-12-30"), std::string::npos);
    std::size_t persons = 0;
    for (std::size_t at = bytes.find("<ЗЛ>"); at != std::string::npos; at = bytes.find("<ЗЛ>", at + 1)) ++persons;
    EXPECT_EQ(persons, std::size_t(written));
    EXPECT_EQ(DocumentCounter, written);
  }
}
