// СЗВ-ТД and СТД-Р: the choice of a person's events, the labour-book file, the command with
// its file validated against the published schema, and clearing the marks.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include <cstring>

#include "pfr/LabourBook.h"
#include "pfr/Szv_td.h"
#include "pfr_fixture.h"
#include "platform/report/preview.h"
#include "platform/vcl/menus.h"
#include "support/file_limit.h"

namespace {

using namespace pfr;
using pfr_test::PfrFixture;
using pfr_test::ValidatePublished;
namespace fs = std::filesystem;

tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

LabourEvent Event(int vid, tx::Date dn, bool marked = false) {
  LabourEvent e;
  e.vid = vid;
  e.dn = dn.Serial();
  e.pr = marked;
  e.dolg = "Инженер";
  e.dokum = "Приказ";
  e.dataD = dn.Serial();
  e.nDoc = "12-к";
  return e;
}

std::vector<std::string> Dates(const std::vector<const LabourEvent*>& events) {
  std::vector<std::string> out;
  for (const LabourEvent* e : events) out.push_back(e->Date().ToIso());
  return out;
}

TEST(LabourEvents, ChoiceOfTheMonthAndOfTheMarks) {
  struct Case {
    std::vector<LabourEvent> events;
    std::vector<std::string> chosen;
  };
  const Case cases[] = {
      {{Event(1, D(2015, 4, 1)), Event(2, D(2021, 3, 10))}, {"2015-04-01", "2021-03-10"}},
      {{Event(1, D(2015, 4, 1)), Event(2, D(2019, 6, 1)), Event(2, D(2021, 3, 10)), Event(5, D(2021, 3, 31))},
       {"2019-06-01", "2021-03-10", "2021-03-31"}},
      {{Event(2, D(2021, 3, 10)), Event(5, D(2021, 3, 31))}, {"2021-03-10", "2021-03-31"}},
      {{Event(1, D(2021, 3, 1)), Event(2, D(2021, 3, 20)), Event(2, D(2021, 5, 1))}, {"2021-03-01", "2021-03-20"}},
  };
  for (const Case& c : cases) {
    LabourBook book;
    book.events = c.events;
    EXPECT_EQ(Dates(ChooseLabourEvents(book, 0, 3, 2021)), c.chosen);
  }
  LabourBook marked;
  marked.events = {Event(1, D(2019, 1, 10), true), Event(2, D(2020, 2, 1)), Event(2, D(2021, 7, 1), true)};
  EXPECT_EQ(Dates(ChooseLabourEvents(marked, 1, 3, 2021)), (std::vector<std::string>{"2019-01-10", "2021-07-01"}));
}

TEST(LabourEvents, DismissalBasisAndApplications) {
  LabourBook book;
  book.paper = {D(2020, 6, 1).Serial() * 1.0, true, true};
  book.electronic = {D(2020, 7, 1).Serial() * 1.0, true, false};
  LabourEvent act = Event(5, D(2021, 3, 31));
  act.dokUv = "Федеральный закон от 27.07.2004 N 79-ФЗ";
  act.stUvol = "83";
  act.chUvol = "1";
  act.pnUvol = "2";
  act.uvol = "Увольнение со службы";
  LabourEvent code = Event(5, D(2021, 3, 31));
  code.stat = "77";
  code.sDoc = "А";
  book.events = {act};
  LabourEventPerson p;
  p.tn = "      1";
  p.fam = "Иванов";
  p.ima = "Иван";
  p.snils = "112-233-445 95";
  p.born = D(1980, 5, 6);
  LabourEventSettings s;
  s.month = 3;
  s.year = 2021;
  int uuids = 0;
  s.newUuid = [&] { return tx::Format("00000000-0000-0000-0000-%012i", ++uuids); };
  int counter = 0;
  std::ostringstream out;
  ASSERT_TRUE(WritePersonLabourEvents(out, p, book, s, nullptr, counter));
  const std::string text = out.str();
  EXPECT_NE(text.find("<ОснованиеУвольнения>\r\n<ТипОснованияУвольнения>ИНОЕ</ТипОснованияУвольнения>\r\n"
                      "<НормативныйДокумент>Федеральный закон от 27.07.2004 N 79-ФЗ</НормативныйДокумент>\r\n"
                      "<Статья>83</Статья>\r\n<Часть>1</Часть>\r\n<Пункт>2</Пункт>\r\n</ОснованиеУвольнения>\r\n"
                      "<Причина>Увольнение со службы</Причина>"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Подпункт"), std::string::npos);
  EXPECT_NE(text.find("<СтатусЗаявленияОПродолжении>2</СтатусЗаявленияОПродолжении>"), std::string::npos);
  EXPECT_NE(text.find("<СтатусЗаявленияОПредоставлении>1</СтатусЗаявленияОПредоставлении>"), std::string::npos);
  EXPECT_EQ(counter, 1);

  book.events = {code};
  std::ostringstream out2;
  WritePersonLabourEvents(out2, p, book, s, nullptr, counter);
  EXPECT_NE(out2.str().find("<ТипОснованияУвольнения>ТК РФ</ТипОснованияУвольнения>\r\n"
                            "<НормативныйДокумент>Трудовой кодекс Российской Федерации</НормативныйДокумент>\r\n"
                            "<Статья>77</Статья>\r\n</ОснованиеУвольнения>\r\n<Основание>"),
            std::string::npos)
      << out2.str();
  EXPECT_EQ(LabourEventBasisText(code), "77");
  code.sDoc = "АБ";
  code.dokum = "Приказ";
  code.stUvol = "81";
  EXPECT_EQ(LabourEventBasisText(code), "Приказ 81   ");
  EXPECT_EQ(uuids, 2);

  // Nothing of the month: no block, the count unchanged.
  book.events = {Event(2, D(2021, 4, 1))};
  std::ostringstream none;
  EXPECT_FALSE(WritePersonLabourEvents(none, p, book, s, nullptr, counter));
  EXPECT_EQ(none.str(), "");
  EXPECT_EQ(counter, 2);
}

TEST(LabourBookFile, OlderTagsReadAndAreWrittenAnew) {
  testsupport::TempDir dir;
  std::string b(39 + 784, '\0');
  std::memcpy(b.data(), "100", 3);
  const double date = D(2020, 3, 5).Serial();
  std::memcpy(b.data() + 3, &date, 8);
  b[11] = 1;
  const std::int32_t n = 1, vid = 2;
  std::memcpy(b.data() + 35, &n, 4);
  std::memcpy(b.data() + 39, &vid, 4);
  const std::string dolg = tx::ToCp1251("Токарь");
  std::memcpy(b.data() + 39 + 56, dolg.data(), dolg.size());
  const double dn = D(2021, 3, 1).Serial();
  std::memcpy(b.data() + 39 + 296, &dn, 8);
  b[39 + 777] = 1;
  const fs::path file = dir.path() / "TR" / "5.stg";
  fs::create_directories(file.parent_path());
  os::WriteFile(file, b);

  LabourBook book = ReadLabourBook(file);
  ASSERT_EQ(book.events.size(), 1u);
  EXPECT_EQ(book.events[0].dolg, "Токарь");
  EXPECT_TRUE(book.events[0].pr);
  EXPECT_TRUE(book.paper.present);
  EXPECT_EQ(ClearLabourEventMarks(file), 1);
  const std::string written = os::ReadFile(file);
  EXPECT_EQ(written.substr(0, 3), "400");
  EXPECT_EQ(written.size(), 39u + 808u);
  LabourBook again = ReadLabourBook(file);
  EXPECT_FALSE(again.events[0].pr);
  EXPECT_EQ(again.events[0].Date(), D(2021, 3, 1));
  EXPECT_EQ(again.events[0].sever, "");

  EXPECT_EQ(LabourBookPath(dir.path(), "    12 ")->filename(), "12.stg");
  for (const char* bad : {"", "  ", "..", "../x", "a\\b", "c:d"}) EXPECT_FALSE(LabourBookPath(dir.path(), bad)) << bad;
}

class SzvTdCommand : public PfrFixture {
 protected:
  void SetUp() override {
    PfrFixture::SetUp();
    tx::Date::SetToday(D(2021, 4, 10));
    out = Dir() / "out";
    fs::create_directories(out);
  }
  void Open(std::vector<testsupport::Row> more = {}) {
    WriteCard();
    InstallTemplates({"sv_td.frf", "sv_std.frf"});
    std::vector<testsupport::Row> accounts = {
                Account("Яковлев", Tn(1), 0.01, {{"PRIZ", true}, {"IMA", "Яков"}, {"STR_NOM", "112-233-445 95"},
                                                {"DAT_BORN", D(1980, 1, 2)}}),
                Account("Андреев", Tn(2), 0.02, {{"PRIZ", true}, {"IMA", "Андрей"}, {"OTCH", "Ильич"},
                                                {"STR_NOM", "123-456-789 64"}, {"DAT_BORN", D(1975, 5, 6)}}),
                Account("Борисов", Tn(3), 0.03, {{"PRIZ", true}, {"IMA", "Борис"}, {"STR_NOM", "112-233-446 96"}})};
    accounts.insert(accounts.end(), more.begin(), more.end());
    WriteTable(YearFolder(2021), "sps_ls.dbf", accounts);
    LabourBook a;
    a.paper = {D(2020, 6, 1).Serial() * 1.0, true, true};
    LabourEvent dismissal = Event(5, D(2021, 3, 31));
    dismissal.stat = "77";
    dismissal.punkt = "3";
    dismissal.uvol = "Расторжение трудового договора по инициативе работника";
    a.events = {Event(1, D(2015, 4, 1)), Event(2, D(2019, 6, 1)), Event(2, D(2021, 3, 10), true), dismissal};
    WriteLabourBook(Dir() / "TR" / "2.stg", a);
    LabourBook y;
    y.events = {Event(1, D(2021, 3, 15), true), Event(2, D(2021, 3, 20), true), Event(2, D(2021, 5, 1), true)};
    WriteLabourBook(Dir() / "TR" / "1.stg", y);
    StartYear(2021);
    Spisok_ls->ReorgInn = "7712345678";
    Spisok_ls->ReorgRegNumber = "087-001-000777";
    Spisok_ls->ReorgName = "ооо прежнее";
  }
  void Queue(int mode = 0) {
    H().QueueDialog("FormSpkMonth1", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"},
                                                           {"RadioGroup1.ItemIndex", std::to_string(mode)},
                                                           {"DirectoryEdit1.Text", out.string()},
                                                           {"CheckBox1.Checked", "True"}}));
  }
  std::vector<fs::path> Files() { return FilesMatching(out / "td-03-2021", "ПФР_087-001-012345_СЗВ-ТД_20210410_.*\\.XML"); }
  fs::path out;
};

// The point of a Labour Code dismissal as typed into the book: its number (a dot in it kept)
// and the letter of its sub-point, each written in its own element; no number, no point.
TEST(LabourCodePoint, NumberAndLetterApart) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"3", "3", ""},      {"6а", "6", "а"}, {"п. 6а", "6", "а"}, {"6 \"а\"", "6", "а"}, {"6а)", "6", "а"},
      {"7.1", "7.1", ""}, {"", "", ""},     {"x", "", ""},        {"0", "", ""}};
  for (const auto& [typed, point, sub] : cases) {
    const pfr::LabourCodePoint p = pfr::LabourCodePointOf(typed);
    EXPECT_EQ(p.point, point) << typed;
    EXPECT_EQ(p.subPoint, sub) << typed;
  }
}

TEST_F(SzvTdCommand, EventsOfTheMonthPrintedAndArchived) {
  Open();
  Queue();
  MainWindow->N139Click();
  auto files = Files();
  ASSERT_EQ(files.size(), 1u) << (H().Boxes().empty() ? "" : H().Boxes()[0].text);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("</Работодатель>\r\n<РаботодательЗаКоторого>\r\n<УТ2:РегНомер>087-001-000777</УТ2:РегНомер>\r\n"
                       "<НаименованиеОрганизации>ООО ПРЕЖНЕЕ</НаименованиеОрганизации>"),
            std::string::npos);
  EXPECT_LT(bytes.find("Андреев"), bytes.find("Яковлев"));
  EXPECT_EQ(bytes.find("Борисов"), std::string::npos);
  EXPECT_NE(bytes.find("<Дата>2019-06-01</Дата>"), std::string::npos);
  EXPECT_EQ(bytes.find("<Дата>2015-04-01</Дата>"), std::string::npos);
  EXPECT_EQ(bytes.find("<Дата>2021-05-01</Дата>"), std::string::npos);
  EXPECT_NE(bytes.find("<Статья>77</Статья>\r\n<Пункт>3</Пункт>"), std::string::npos);
  EXPECT_TRUE(tx::EndsWith(bytes, "</СЗВ-ТД>\r\n<СлужебнаяИнформация>\r\n<АФ5:GUID>" +
                                      files[0].filename().string().substr(files[0].filename().string().size() - 40, 36) +
                                      "</АФ5:GUID>\r\n" +
                                      bytes.substr(bytes.find("<АФ5:ДатаВремя>"))));
  auto v = ValidatePublished(files[0], "СЗВ-ТД");
  EXPECT_TRUE(v.valid) << v.errors << bytes;

  auto archives = FilesMatching(YearFolder(2021) / "trd", "2021-04-10-.*");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_TRUE(fs::exists(archives[0] / "1.frp"));
  EXPECT_EQ(os::ReadFile(archives[0] / files[0].filename()), bytes);
  EXPECT_FALSE(fs::exists(archives[0] / "1.amb"));
  const std::string frp = os::ReadFile(archives[0] / "1.frp");
  EXPECT_NE(frp.find("АНДРЕЕВ"), std::string::npos);
  ASSERT_EQ(report::PreviewLog().size(), 1u);
  EXPECT_EQ(report::PreviewLog()[0].templateName, "sv_td.frf");
  EXPECT_FALSE(Spisok_ls->IndsTable->Active());

  // СТД-Р: the same file contents, through its own print form.
  Queue(1);
  MainWindow->N142Click();
  ASSERT_EQ(report::PreviewLog().size(), 2u);
  EXPECT_EQ(report::PreviewLog()[1].templateName, "sv_std.frf");
  auto both = Files();
  ASSERT_EQ(both.size(), 2u);
  for (const fs::path& f : both) {
    auto check = ValidatePublished(f, "СЗВ-ТД");
    EXPECT_TRUE(check.valid) << check.errors;
  }
}

TEST_F(SzvTdCommand, NoEventsNoFileAndClearingTheMarks) {
  Open();
  dbf::Table& a = *Spisok_ls->AdsSpsLs;
  for (a.First(); !a.Eof(); a.Next()) {
    a.Edit();
    a.FieldByName("PRIZ").SetAsBoolean(a.FieldByName("IDENT").AsFloat() != 0.02);
    a.Post();
  }
  Spisok_ls->RecountSelection();
  // Яковлев has marked events but none in February; Борисов has no book.
  H().QueueDialog("FormSpkMonth1", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"},
                                                         {"RadioGroup1.ItemIndex", "0"},
                                                         {"DirectoryEdit1.Text", out.string()},
                                                         {"CheckBox1.Checked", "False"}}));
  MainWindow->N139Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
  EXPECT_TRUE(FilesMatching(out, ".*\\.XML").empty());
  EXPECT_FALSE(fs::exists(YearFolder(2021) / "trd"));
  // Into a separate folder: the folder made for the file is gone with the refusal.
  H().QueueDialog("FormSpkMonth1", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "1"},
                                                         {"RadioGroup1.ItemIndex", "0"},
                                                         {"DirectoryEdit1.Text", out.string()},
                                                         {"CheckBox1.Checked", "True"}}));
  MainWindow->N139Click();
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[1].text, H().Boxes()[0].text);
  EXPECT_TRUE(fs::is_empty(out));

  H().QueueReply(vcl::IDOK);
  MainWindow->N141Click();
  for (const char* f : {"1.stg", "3.stg"}) {
    ASSERT_TRUE(fs::exists(Dir() / "TR" / f)) << f;
    for (const LabourEvent& e : ReadLabourBook(Dir() / "TR" / f).events) EXPECT_FALSE(e.pr) << f;
  }
  EXPECT_EQ(ReadLabourBook(Dir() / "TR" / "1.stg").events.size(), 3u);
  EXPECT_TRUE(ReadLabourBook(Dir() / "TR" / "3.stg").events.empty());
  // The unselected account's marks stay.
  EXPECT_TRUE(ReadLabourBook(Dir() / "TR" / "2.stg").events[2].pr);
}

// Two accounts with one personnel number (padded differently) have one book file: its events
// are no more one's than the other's. Both are named in the question before writing; "Да"
// leaves them out, "Нет" writes nothing.
TEST_F(SzvTdCommand, AccountsSharingAPersonnelNumberAreNamedAndLeftOut) {
  Open({Account("Гаврилов", "1", 0.04, {{"PRIZ", true}, {"IMA", "Гаврила"}, {"STR_NOM", "112-233-447 97"}})});
  const std::vector<std::string> listed = {
      "Гаврилов: Табельный номер - такой же у другого лицевого счета (Яковлев Яков): трудовая книжка одна на два счета\n",
      "Яковлев: Табельный номер - такой же у другого лицевого счета (Гаврилов Гаврила): трудовая книжка одна на два "
      "счета\n"};
  for (int answer : {vcl::IDNO, vcl::IDYES}) {
    SCOPED_TRACE(answer);
    H().ClearBoxes();
    Queue();
    H().QueueReply(answer);
    MainWindow->N139Click();
    ASSERT_GE(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
    for (const std::string& line : listed)
      EXPECT_NE(H().Boxes()[0].text.find(line), std::string::npos) << line << H().Boxes()[0].text;
    EXPECT_EQ(H().Boxes()[0].text.find("Андреев"), std::string::npos);
  }
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("Андреев"), std::string::npos);
  EXPECT_EQ(bytes.find("Яковлев"), std::string::npos);
  EXPECT_EQ(bytes.find("Гаврилов"), std::string::npos);
  auto v = ValidatePublished(files[0], "СЗВ-ТД");
  EXPECT_TRUE(v.valid) << v.errors << bytes;
}

// A book that cannot be read keeps its marks (it is never written over) and the command says
// which, as the reports do; the other selected books are cleared.
TEST_F(SzvTdCommand, ClearingTheMarksNamesTheBooksItCannotRead) {
  Open();
  // Андреев's book cut short: its header counts one event more than the file holds.
  const std::string whole = os::ReadFile(Dir() / "TR" / "2.stg");
  const std::string cut = whole.substr(0, whole.size() - 10);
  { std::ofstream(Dir() / "TR" / "2.stg", std::ios::binary | std::ios::trunc) << cut; }
  ASSERT_FALSE(ReadLabourBook(Dir() / "TR" / "2.stg").readable);
  H().QueueReply(vcl::IDOK);
  MainWindow->N141Click();
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[1].caption, "Предупреждение");
  EXPECT_EQ(H().Boxes()[1].text,
            "Файлы трудовых книжек повреждены или не распознаны, выделение с их записей не снято: 2.stg");
  EXPECT_EQ(os::ReadFile(Dir() / "TR" / "2.stg"), cut);
  for (const LabourEvent& e : ReadLabourBook(Dir() / "TR" / "1.stg").events) EXPECT_FALSE(e.pr);
}

// Clearing the marks goes book by book. When a book cannot be written (a full disk: files
// may not grow past a limit that a long book passes), the command fails with one box and the
// books it had cleared before are put back as they were.
TEST_F(SzvTdCommand, ClearingTheMarksThatFailsPutsTheBooksBack) {
  Open();
  // Борисов, walked last, has a book longer than the limit.
  LabourBook longBook;
  for (int i = 0; i < 40; ++i) longBook.events.push_back(Event(2, D(2000 + i % 20, 1 + i % 12, 1), true));
  WriteLabourBook(Dir() / "TR" / "3.stg", longBook);
  ASSERT_GT(fs::file_size(Dir() / "TR" / "3.stg"), 16u * 1024);
  auto books = [&] { return os::ReadFile(Dir() / "TR" / "1.stg") + os::ReadFile(Dir() / "TR" / "2.stg"); };
  const std::string before = books();
  ASSERT_LT(before.size(), 16u * 1024);
  const testsupport::LimitedRun run = testsupport::InChildWithFileLimit(16 * 1024, [&] {
    H().ClearBoxes();
    H().QueueReply(vcl::IDOK);
    MainWindow->Find<vcl::MenuItem>("N141")->UserClick();
    std::string errors;
    for (const auto& b : H().Boxes())
      if (b.IsError()) errors += b.text + "\n";
    return errors + "|" + (books() == before ? "as before" : "cleared");
  });
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.output, "Не удается записать файл " + (Dir() / "TR" / "3.stg").string() +
                            ": файл слишком велик.\n\nДействие не выполнено, данные не изменены.\n|as before");
}

}  // namespace

// The staff an ordinary employer has, each with an event of the month: the schema takes the
// file, and each person is in it once with the name as the account holds it.
TEST_F(SzvTdCommand, EveryKindOfStaffDataGivesAValidFile) {
  struct Case {
    std::string fam, ima, otch;
    const char* written;  // nullptr: listed and left out
    std::string snils = "";  // "": a right one of its own
    int gragd = 0;
    bool leapBorn = false;
  };
  const Case cases[] = {
      {"Ли", "", "", "<УТ2:Фамилия>Ли</УТ2:Фамилия>\r\n</"},
      {"Сёмина", "Алёна", "Пётровна", "<УТ2:Имя>Алёна</УТ2:Имя>\r\n<УТ2:Отчество>Пётровна</УТ2:Отчество>"},
      {"Римская-Корсакова", "Анна-Мария", "", "<УТ2:Фамилия>Римская-Корсакова</УТ2:Фамилия>"},
      {"О'Нил \"Младший\"", "Шон", "", "<УТ2:Фамилия>О'Нил \"Младший\"</УТ2:Фамилия>"},
      {"Смит & <Ко>", "Джон", "", "<УТ2:Фамилия>Смит &amp; &lt;Ко&gt;</УТ2:Фамилия>"},
      {"Константинопольская-Кржижановская-Ивано", "Ян", "",
       "<УТ2:Фамилия>Константинопольская-Кржижановская-Ивано</УТ2:Фамилия>"},
      {"Smith", "John", "", "<УТ2:Фамилия>Smith</УТ2:Фамилия>\r\n<УТ2:Имя>John</УТ2:Имя>", "", 826},
      {"Цой", "Виктор", "", "<УТ2:СНИЛС>112-233-445 95</УТ2:СНИЛС>", "11223344595"},
      {"Иванов", "Иван", "Иванович", "<УТ2:Фамилия>Иванов</УТ2:Фамилия>"},
      {"Иванов", "Иван", "Иванович", "<УТ2:СНИЛС>112-233-010 "},
      {"Високосный", "Иван", "", "<ДатаРождения>1984-02-29</ДатаРождения>", "", 0, true},
      // Refused by the Fund: listed, and left out on "Да".
      {"Brown", "Ann", "", nullptr, " "},
      {"Опечаткин", "Иван", "", nullptr, "112-233-445 96"},
      {"Нулёв", "Иван", "", nullptr, "000-000-000 00"},
  };
  const std::vector<std::string> listed = {
      "ТН 12 Brown: СНИЛС - не заполнено\n",
      "ТН 13 Опечаткин: СНИЛС - \"112-233-445 96\" - неверное контрольное число\n",
      "ТН 14 Нулёв: СНИЛС - \"000-000-000 00\" - состоит из одних нулей\n"};
  // Every year the format covers.
  for (int y : {2021, 2020, 2022}) {
    SCOPED_TRACE(y);
    if (y != 2021) {
      TearDown();
      fs::remove_all(Dir() / "TR");
      fs::remove_all(out);
      SetUp();
    }
    tx::Date::SetToday(D(y, 4, 10));
    WriteCard();
    InstallTemplates({"sv_td.frf", "sv_std.frf"});
    std::vector<testsupport::Row> rows;
    int i = 0;
    for (const Case& c : cases) {
      ++i;
      rows.push_back(Account(c.fam, Tn(i), i * 0.01,
                             {{"PRIZ", true},
                              {"IMA", c.ima},
                              {"OTCH", c.otch},
                              {"STR_NOM", c.snils.empty() ? Snils(i) : c.snils},
                              {"GRAGD", double(c.gragd)},
                              {"DAT_BORN", c.leapBorn ? D(1984, 2, 29) : D(1980, 1, 2)}}));
      LabourBook book;
      // Hired and dismissed within the month, for some.
      book.events = {Event(1, D(y, 3, 1 + i), true)};
      if (i % 3 == 0) {
        LabourEvent dismissal = Event(5, D(y, 3, 20 + i / 3), true);
        dismissal.stat = "77";
        dismissal.punkt = "3";
        dismissal.uvol = "Расторжение трудового договора по инициативе работника";
        book.events.push_back(dismissal);
      }
      WriteLabourBook(Dir() / "TR" / (std::to_string(i) + ".stg"), book);
    }
    WriteTable(YearFolder(y), "sps_ls.dbf", rows);
    StartYear(y);
    Queue();
    H().QueueReply(vcl::IDYES);
    MainWindow->N139Click();
    ASSERT_EQ(H().Boxes().size(), 2u);
    EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
    for (const std::string& line : listed)
      EXPECT_NE(H().Boxes()[0].text.find(line), std::string::npos) << line << H().Boxes()[0].text;
    auto files = FilesMatching(out / tx::Format("td-03-%i", y), tx::Format("ПФР_087-001-012345_СЗВ-ТД_%i0410_.*\\.XML", y));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(H().Boxes()[1].text, FileNotice(files));
    const std::string bytes = os::ReadFile(files[0]);
    auto v = ValidatePublished(files[0], "СЗВ-ТД");
    EXPECT_TRUE(v.valid) << v.errors << bytes;
    std::size_t written = 0;
    for (const Case& c : cases) {
      if (c.written) {
        EXPECT_NE(bytes.find(c.written), std::string::npos) << c.fam;
        ++written;
      } else {
        EXPECT_EQ(bytes.find(c.fam), std::string::npos) << c.fam;
      }
    }
    EXPECT_EQ(bytes.find("<УТ2:Имя></УТ2:Имя>"), std::string::npos);
    std::size_t persons = 0;
    for (std::size_t at = bytes.find("<ЗЛ>"); at != std::string::npos; at = bytes.find("<ЗЛ>", at + 1)) ++persons;
    EXPECT_EQ(persons, written);
  }
}
