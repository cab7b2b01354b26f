// The labour-book window: loading the current account's book, marks, saving or not, the
// applications, and the cases where the file must not be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "book_fixture.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "records/FormTrKng.h"

namespace {

namespace fs = std::filesystem;
using booktest::Book;
using booktest::BookFixture;
using booktest::D;
using testsupport::Row;
using vcl::DialogAnswer;

Row Event(int vid, tx::Date dn, const std::string& dolg) {
  return {{"VID", double(vid)}, {"DN", dn}, {"DOLG", dolg}};
}

class LabourBookWindow : public BookFixture {
 protected:
  void OpenWith(std::vector<Row> accounts) {
    WriteTable(YearFolder(2022), "sps_ls.dbf", accounts);
    StartYear(2022);
  }
  dbf::Table& Events() { return *FormTrKng->TrdKng; }
  std::vector<std::string> Positions() {
    std::vector<std::string> out;
    for (Events().First(); !Events().Eof(); Events().Next()) out.push_back(Events().FieldByName("DOLG").AsString());
    return out;
  }
};

TEST_F(LabourBookWindow, ShowsTheBookOfTheAccountSortedByDate) {
  OpenWith({Account("ПЕРВЫЙ", "      77", 0.01), Account("ВТОРОЙ", "     123", 0.02)});
  WriteBook("123.stg",
            {Event(2, D(2021, 5, 1), "позже"), Event(1, D(2020, 1, 10), "раньше"), Event(4, tx::Date(), "без даты")},
            {D(2020, 1, 9), 1, 1}, {D(2021, 1, 1), 0, 0});
  GoToAccount(0.02);
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N9"));
  EXPECT_EQ(FormTrKng->ShowModal(), vcl::mrCancel);

  EXPECT_EQ(Positions(), (std::vector<std::string>{"без даты", "раньше", "позже"}));
  EXPECT_EQ(FormTrKng->EventCount, 3);
  EXPECT_EQ(FormTrKng->BookPath(), Dir() / "TR" / "123.stg");
  EXPECT_EQ(FormTrKng->DateEdit1->Date(), D(2020, 1, 9));
  EXPECT_TRUE(FormTrKng->CheckBox1->Checked());
  // The paper-book application was made: its date shows; the other one offers its button.
  EXPECT_TRUE(FormTrKng->DateEdit1->Visible());
  EXPECT_TRUE(FormTrKng->Label1->Visible());
  EXPECT_TRUE(FormTrKng->Button3->Visible());
  EXPECT_FALSE(FormTrKng->Button1->Visible());
  EXPECT_TRUE(FormTrKng->Button2->Visible());
  EXPECT_FALSE(FormTrKng->DateEdit2->Visible());
  EXPECT_FALSE(FormTrKng->CheckBox2->Visible());
  EXPECT_TRUE(H().Boxes().empty());

  // Another account without a book: an empty list, no message.
  GoToAccount(0.01);
  FormTrKng->LoadLabourBook();
  EXPECT_EQ(Events().RecordCount(), 0);
  EXPECT_EQ(FormTrKng->EventCount, 0);
  EXPECT_EQ(FormTrKng->PaperBookApplication.Present, 0);
}

TEST_F(LabourBookWindow, MarksStayOnlyWhenLeavingWithSaving) {
  struct Case {
    const char* exit;
    bool kept;
  };
  for (Case c : {Case{"N8", true}, Case{"N9", false}}) {
    SCOPED_TRACE(c.exit);
    OpenWith({Account("ТРОЕВ", "       5", 0.01)});
    WriteBook("5.stg", {Event(1, D(2020, 1, 1), "a"), Event(2, D(2021, 1, 1), "b"), Event(5, D(2022, 1, 1), "c"),
                        Event(2, D(2022, 2, 1), "d")});
    // Insert marks a row and moves on; "Выбрать" marks the current one.
    H().QueueDialog("FormTrKng", DialogAnswer{DialogAnswer::Kind::None, "",
                                              {{"DBGridEh1.Row", "0"}, {"DBGridEh1.Key", "Ins"},
                                               {"DBGridEh1.Key", "Ins"}}});
    H().QueueDialog("FormTrKng", DialogAnswer::Click("N6"));
    H().QueueDialog("FormTrKng", DialogAnswer::Click(c.exit));
    FormTrKng->ShowModal();

    vcl::CellParams marked = FormTrKng->DBGridEh1->CellStyle(2, 0);
    EXPECT_TRUE(marked.bold);
    EXPECT_EQ(marked.background, vcl::RGB(128, 128, 128));
    EXPECT_FALSE(FormTrKng->DBGridEh1->CellStyle(3, 0).bold);
    Spisok_ls->BoldSelectionOnly = 1;
    EXPECT_NE(FormTrKng->DBGridEh1->CellStyle(2, 0).background, vcl::RGB(128, 128, 128));

    Book b;
    ReadBook("5.stg", b);
    std::vector<bool> marks;
    for (b.events.First(); !b.events.Eof(); b.events.Next()) marks.push_back(b.events.FieldByName("PR").AsBoolean());
    EXPECT_EQ(marks, (std::vector<bool>{c.kept, c.kept, c.kept, false}));
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
}

TEST_F(LabourBookWindow, ApplicationsAreMadeAndRemoved) {
  OpenWith({Account("ЗАЯВИТЕЛЬ", "      9", 0.01)});
  H().QueueDialog("FormTrKng", DialogAnswer::Click("Button2"));
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N8", {{"DateEdit2.Date", "15.03.2022"}, {"CheckBox2.Checked", "True"}}));
  FormTrKng->ShowModal();
  Book b;
  ReadBook("9.stg", b);
  EXPECT_EQ(b.paper.Present, 0);
  EXPECT_EQ(b.electronic.Present, 1);
  EXPECT_EQ(b.electronic.Withdrawn, 1);
  EXPECT_EQ(b.electronic.Date, D(2022, 3, 15));

  // "Убрать": the block is no longer present; its date stays in the file.
  H().QueueDialog("FormTrKng", DialogAnswer::Click("Button4"));
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N8"));
  FormTrKng->ShowModal();
  Book again;
  ReadBook("9.stg", again);
  EXPECT_EQ(again.electronic.Present, 0);
  EXPECT_EQ(again.electronic.Date, D(2022, 3, 15));
  EXPECT_TRUE(FormTrKng->Button2->Visible());
}

TEST_F(LabourBookWindow, DeletingAsksFirst) {
  OpenWith({Account("ДВОЕВ", "      2", 0.01)});
  WriteBook("2.stg", {Event(1, D(2020, 1, 1), "a"), Event(2, D(2021, 1, 1), "b")});
  H().QueueReply(vcl::IDCANCEL);
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N3", {{"DBGridEh1.Row", "0"}}));
  H().QueueReply(vcl::IDOK);
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N3", {{"DBGridEh1.Row", "0"}}));
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N8"));
  FormTrKng->ShowModal();
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_EQ(H().Boxes()[0].text, "Вы действительно хотите удалить запись о стаже?");
  EXPECT_EQ(H().Boxes()[0].caption, "Подтверждение");
  EXPECT_EQ(H().Boxes()[0].flags, vcl::MB_OKCANCEL);
  Book b;
  ReadBook("2.stg", b);
  ASSERT_EQ(b.count, 1);
  b.events.First();
  EXPECT_EQ(b.events.FieldByName("DOLG").AsString(), "b");
}

// Two accounts with one personnel number, however it is padded, keep one book.
TEST_F(LabourBookWindow, OnePersonnelNumberOneBook) {
  OpenWith({Account("ОСНОВНОЙ", "      42", 0.01), Account("СОВМЕСТИТЕЛЬ", "42", 0.02)});
  GoToAccount(0.01);
  FormTrKng->LoadLabourBook();
  AppendRows(Events(), {Event(1, D(2022, 4, 1), "оператор")});
  ASSERT_EQ(FormTrKng->SaveLabourBook(), 1);
  GoToAccount(0.02);
  FormTrKng->LoadLabourBook();
  EXPECT_EQ(Positions(), (std::vector<std::string>{"оператор"}));
}

// The reports load and save without the window; a missing TR folder is made, not an edit lost.
TEST_F(LabourBookWindow, SavingMakesTheMissingFolder) {
  OpenWith({Account("НОВЫЙ", "     300", 0.01)});
  fs::remove_all(Dir() / "TR");
  FormTrKng->LoadLabourBook();
  AppendRows(Events(), {Event(1, D(2022, 2, 1), "кассир")});
  EXPECT_EQ(FormTrKng->SaveLabourBook(), 1);
  Book b;
  ReadBook("300.stg", b);
  EXPECT_EQ(b.count, 1);
}

// A save that fails on a full disk leaves no TR folder it made for the book.
TEST_F(LabourBookWindow, ASaveOnAFullDiskLeavesNoFolderItMade) {
  OpenWith({Account("НОВЫЙ", "     300", 0.01)});
  fs::remove_all(Dir() / "TR");
  FormTrKng->LoadLabourBook();
  AppendRows(Events(), {Event(1, D(2022, 2, 1), "кассир")});
  const pid_t pid = ::fork();
  if (pid == 0) {
    dbf::testing::AfterFork();
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(9);
    bool failed = false;
    {
      os::OutputFolderScope folders;  // as around every command
      try {
        FormTrKng->SaveLabourBook();
      } catch (const std::exception&) {
        failed = true;
      }
    }
    ::_exit(!failed ? 3 : fs::exists(Dir() / "TR") ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(Dir() / "TR"));
}

TEST_F(LabourBookWindow, NumberThatCannotNameAFileWritesNothing) {
  OpenWith({Account("ЧУЖОЙ", "../x", 0.01)});
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N8"));
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N9"));
  FormTrKng->ShowModal();
  ASSERT_EQ(H().Boxes().size(), 2u);  // at the show and at the refused save
  EXPECT_EQ(H().Boxes()[1].text, "Табельный номер \"../x\" не годится для имени файла трудовой книжки!");
  EXPECT_EQ(H().Boxes()[1].caption, "Ошибка");
  EXPECT_FALSE(fs::exists(Dir() / "x.stg"));
  EXPECT_TRUE(!fs::exists(Dir() / "TR") || fs::is_empty(Dir() / "TR"));
  EXPECT_EQ(FormTrKng->SaveLabourBook(), 0);
}

TEST_F(LabourBookWindow, FileOfUnknownLayoutIsNotOverwritten) {
  OpenWith({Account("СТАРЫЙ", "      8", 0.01)});
  fs::create_directories(Dir() / "TR");
  const std::string junk = "999" + std::string(60, '\x07');
  testsupport::WriteFileBytes(BookFile("8.stg"), junk);
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N8"));
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N9"));
  FormTrKng->ShowModal();
  EXPECT_EQ(Events().RecordCount(), 0);
  ASSERT_EQ(H().Boxes().size(), 2u);
  EXPECT_NE(H().Boxes()[0].text.find("не распознан и не будет перезаписан"), std::string::npos);
  EXPECT_EQ(H().Boxes()[1].text, H().Boxes()[0].text);
  EXPECT_EQ(testsupport::ReadFileBytes(BookFile("8.stg")), junk);
}

// A book cut inside its second record: the one whole event is not offered for editing
// and saving, the window says what is wrong, and the file stays as it is.
TEST_F(LabourBookWindow, DamagedBookIsToldAndNotOverwritten) {
  OpenWith({Account("ЁЛКИН-О'БРАЙЕН", "      9", 0.01)});
  fs::create_directories(Dir() / "TR");
  WriteBook("9.stg", {{{"VID", 1.0}, {"DN", D(2020, 12, 31)}, {"DOLG", "Бухгалтер & кассир"}},
                      {{"VID", 5.0}, {"DN", D(2021, 6, 1)}, {"DOLG", "Кассир"}}});
  std::string bytes = testsupport::ReadFileBytes(BookFile("9.stg"));
  bytes.resize(bytes.size() - 300);
  testsupport::WriteFileBytes(BookFile("9.stg"), bytes);
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N8"));
  H().QueueDialog("FormTrKng", DialogAnswer::Click("N9"));  // the refused save keeps the window
  FormTrKng->ShowModal();
  EXPECT_EQ(Events().RecordCount(), 0);
  ASSERT_EQ(H().Boxes().size(), 2u);  // at the show and at the refused save
  EXPECT_EQ(H().Boxes()[0].text, "Файл трудовой книжки " + BookFile("9.stg").string() +
                                     " поврежден (в заголовке записей 2, в файле 1 и обрывок записи) и не будет "
                                     "перезаписан!");
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(H().Boxes()[1].text, H().Boxes()[0].text);
  EXPECT_EQ(testsupport::ReadFileBytes(BookFile("9.stg")), bytes);
}

}  // namespace
