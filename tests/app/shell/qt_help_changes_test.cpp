// Help and unsaved changes in the real windows: F1 in every window of an open year (and in
// the preview of a print) opens the guide at the window's section or its contents, a
// desktop without a browser is told which file to open, and the enterprise card asks
// before typed changes are dropped by closing its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "app/Forms.h"
#include "app/FrmPrd.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/help.h"
#include "platform/dbf/sharing.h"
#include "platform/report/prepared.h"
#include "platform/report/qt/preview_window.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_driver.h"
#include "qt_program.h"
#include "records/KadrPn.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using qtdrive::Menu;
using qtdrive::Press;
using qtdrive::QtDriver;
using qtdrive::Type;
using testsupport::Row;

class QtHelpAndChanges : public qtdrive::QtProgram {
 protected:
  void SetUp() override {
    QtProgram::SetUp();
    fs::copy(fs::path(TX_SOURCE_DIR) / "install" / "help", Dir() / "help", fs::copy_options::recursive);
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Account("ЁЛКИНА", "   0011", 0.01, {{"IMA", std::string("АННА")}, {"REZ", true}}),
                Account("O'CONNOR", "      2", 0.02, {{"IMA", std::string("JAMES")}})});
  }
  void Open() { OpenInQt(2024); }
  std::string StoredName() {
    auto rows = ReadRows(Dir() / "spr", "TUNING.dbf", {"NAME"});
    return rows.empty() ? "?" : tx::Trim(std::get<std::string>(rows.front().at("NAME")));
  }
};

// Answers whatever a window brings up while it is shown on its own (a box is closed, a
// dialog cancelled), so that every window of the list can be reached.
class Closer {
 public:
  Closer() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        seen.push_back(box->text().toStdString());
        box->reject();
      } else if (vcl::Form* f = qtdrive::FormOf(w); f && f->Modal() && f->GetModalResult() == vcl::mrNone) {
        f->SetModalResult(vcl::mrCancel);
      }
    });
    timer_.start();
  }
  std::vector<std::string> seen;

 private:
  QTimer timer_;
};

TEST_F(QtHelpAndChanges, F1InEveryWindowOpensItsSectionOrTheContents) {
  Open();
  std::vector<std::pair<std::string, int>> asked;
  std::string current;
  vcl::App().SetHelpHandler([&](int topic) { asked.emplace_back(current, topic); });
  QtDriver attended;  // boxes and dialogs may be shown (and are answered by the closer)
  Closer closer;
  int walked = 0;
  const std::vector<vcl::Form*> forms = vcl::App().Forms();
  for (vcl::Form* f : forms) {
    SCOPED_TRACE(f->Name());
    current = f->Name();
    const bool shown = f->Visible();
    if (!shown) vcl::Guarded([f] { f->Show(); });
    QWidget* w = vcl::qt::WidgetOf(*f);
    ASSERT_TRUE(w && w->isVisible());
    QApplication::setActiveWindow(w);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != w) target = w;
    const std::size_t before = asked.size();
    QTest::keyClick(target, Qt::Key_F1);
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), before + 1) << "F1 in " << f->Name() << " (" << target->metaObject()->className()
                                        << ") opened nothing";
    EXPECT_EQ(asked.back().second, f->HelpTopic());
    ++walked;
    if (!shown) vcl::Guarded([f] { f->Hide(); });
  }
  EXPECT_GT(walked, 40);
  auto topicOf = [&](const std::string& name) {
    for (const auto& [form, topic] : asked)
      if (form == name) return topic;
    return -1;
  };
  // The windows the guide describes open their section; the report dialogs without one its
  // contents.
  EXPECT_EQ(topicOf("Spisok_ls"), 10);
  EXPECT_EQ(topicOf("KadrPn"), 10);
  EXPECT_EQ(topicOf("FormNal"), 10);
  EXPECT_EQ(topicOf("PeriodOtchNdfl"), 10);
  EXPECT_EQ(topicOf("FormTrKng"), 110);
  EXPECT_EQ(topicOf("FormSpkRsv"), 0);

  // The preview of a print: the guide's contents.
  report::PreparedReport r;
  r.templateName = "reestr.frf";
  report::Page page;
  report::PageItem it;
  it.x = 10, it.y = 10, it.w = 50, it.h = 5, it.text = "Ёлкина";
  page.items.push_back(it);
  r.AddPage(page);
  report::qt::PreviewWindow preview(r);
  preview.show();
  QApplication::setActiveWindow(&preview);
  QCoreApplication::processEvents();
  current = "preview";
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &preview, Qt::Key_F1);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), (std::pair<std::string, int>{"preview", 0}));
  preview.close();
}

// The real opener: xdg-open starts and fails as it does without a browser; a moment later
// a box says so and names the guide's file. One that opens the page says nothing.
TEST_F(QtHelpAndChanges, WithoutABrowserF1SaysWhichFileToOpen) {
  Open();
  testsupport::TempDir bin;
  const fs::path log = bin / "opened.log";
  const fs::path opener = bin / "xdg-open";
  auto fake = [&](const std::string& exit) {
    testsupport::WriteFileBytes(opener, "#!/bin/sh\necho \"$1\" >> '" + log.string() + "'\n" + exit + "\n");
    ::chmod(opener.c_str(), 0755);
  };
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
  QtDriver d;
  fake("echo 'xdg-open: no method available for opening' >&2; exit 3");
  d.OnForm("KadrPn", [&](vcl::Form&) {
    Press(Qt::Key_F1);
    // The box comes once xdg-open has ended; the driver answers it meanwhile.
    for (int i = 0; i < 100 && d.Boxes().empty(); ++i) QTest::qWait(50);
    Press(Qt::Key_Escape);
  });
  const std::string page = (Dir() / "help" / "topic10.html").string();
  d.OnBox("Не удалось открыть руководство пользователя: не найден браузер (программа xdg-open завершилась с "
          "ошибкой). Откройте в браузере файл ");
  d.Run([] { Menu("Лицевой счет/Кадровые данные"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  ASSERT_EQ(d.Boxes().size(), 1u);
  EXPECT_NE(d.Boxes()[0].find("help/topic10.html"), std::string::npos) << d.Boxes()[0];

  fake("exit 0");
  d.OnForm("KadrPn", [&](vcl::Form&) {
    Press(Qt::Key_F1);
    QTest::qWait(500);
    Press(Qt::Key_Escape);
  });
  d.Run([] { Menu("Лицевой счет/Кадровые данные"); });
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(d.Boxes().size(), 1u) << "a guide that opened is not reported";
  const auto lines = tx::Split(testsupport::ReadFileBytes(log), '\n');
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(fs::path(lines[1]).filename(), "topic10.html");
}

// The enterprise card: "Отказаться" and Esc drop the changes, as they always did; closing
// the window with typed changes asks "Сохранить изменения?", and each answer does what it
// says; a card without changes closes at once.
TEST_F(QtHelpAndChanges, ClosingTheEnterpriseCardWithChangesAsks) {
  Open();
  const std::string before = StoredName();
  auto typeName = [](vcl::Form& f, const QString& name) {
    auto* edit = qobject_cast<QLineEdit*>(vcl::qt::WidgetOf(*f.FindComponent("DBName")));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    Type(name);
  };
  auto closeWindow = [](vcl::Form& f) {
    vcl::qt::WidgetOf(f)->close();  // the title-bar button
    QCoreApplication::processEvents();
  };
  QtDriver d;

  // Nothing typed: closes at once.
  d.OnForm("FrmPrd", closeWindow);
  d.Run([] { Menu("Справочники/Карточка предприятия + настройки"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_TRUE(d.Boxes().empty());

  // Отмена: the card stays open with what was typed; "Отказаться" then drops it.
  d.OnForm("FrmPrd", [&](vcl::Form& f) {
    typeName(f, "ООО \"Ёлка\" & Ко");
    closeWindow(f);
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.GetModalResult(), vcl::mrNone);
    QtDriver::Click(f, "Button2");
  });
  d.OnBox("Сохранить изменения?", "Отмена");
  d.Run([] { Menu("Справочники/Карточка предприятия + настройки"); });
  EXPECT_EQ(StoredName(), before);

  // Нет: closes without saving.
  d.OnForm("FrmPrd", [&](vcl::Form& f) {
    typeName(f, "ООО \"Сосна\"");
    closeWindow(f);
  });
  d.OnBox("Сохранить изменения?", "Нет");
  d.Run([] { Menu("Справочники/Карточка предприятия + настройки"); });
  EXPECT_EQ(StoredName(), before);

  // Esc is "Отказаться": no question, nothing kept.
  d.OnForm("FrmPrd", [&](vcl::Form& f) {
    typeName(f, "Ель");
    Press(Qt::Key_Escape);
  });
  d.Run([] { Menu("Справочники/Карточка предприятия + настройки"); });
  EXPECT_EQ(StoredName(), before);

  // Да: saved as by "Сохранить".
  d.OnForm("FrmPrd", [&](vcl::Form& f) {
    typeName(f, "ООО \"Ёлка\" & Ко");
    closeWindow(f);
  });
  d.OnBox("Сохранить изменения?", "Да");
  d.Run([] { Menu("Справочники/Карточка предприятия + настройки"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(StoredName(), "ООО \"Ёлка\" & Ко");
  EXPECT_EQ(d.Boxes(), (std::vector<std::string>{"Сохранить изменения?", "Сохранить изменения?", "Сохранить изменения?"}));
}

// The card's name and short name typed with the keys, saved with "Сохранить" on a disk that
// takes no write: the error box, and the name the program goes on with is the one it had.
TEST_F(QtHelpAndChanges, ACardSaveTheDiskRefusesKeepsTheShortNameInUse) {
  Open();
  const std::string before = Spisok_ls->ShortName, stored = StoredName();
  QtDriver d;
  d.OnForm("FrmPrd", [&](vcl::Form& f) {
    for (const char* name : {"DBName", "EditShortName"}) {
      auto* edit = qobject_cast<QLineEdit*>(vcl::qt::WidgetOf(*f.FindComponent(name)));
      ASSERT_NE(edit, nullptr) << name;
      QTest::mouseClick(edit, Qt::LeftButton);
      edit->selectAll();
      Type("Ёлка & Ко <Север>");
      ASSERT_EQ(edit->text(), "Ёлка & Ко <Север>") << name;
    }
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + 1, LONG_MAX);
    QtDriver::Click(f, "Button1");
  });
  d.OnBox("Действие не выполнено, данные не изменены.");
  d.Run([] { Menu("Справочники/Карточка предприятия + настройки"); });
  dbf::testing::FailAtWrite(0);
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_NE(before, "Ёлка & Ко <Север>");
  EXPECT_EQ(Spisok_ls->ShortName, before);
  EXPECT_EQ(StoredName(), stored);
}

// The personnel card keeps what it always did: Esc is "Отказаться" and drops what was
// typed, without a question.
TEST_F(QtHelpAndChanges, EscInThePersonnelCardCancelsIt) {
  Open();
  QtDriver d;
  d.OnForm("KadrPn", [&](vcl::Form& f) {
    auto* edit = qobject_cast<QLineEdit*>(vcl::qt::WidgetOf(*f.FindComponent("DBEdit2")));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    Type("МАРИЯ");
    Press(Qt::Key_Escape);
  });
  d.Run([] { Menu("Лицевой счет/Кадровые данные"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_TRUE(d.Boxes().empty());
  auto rows = ReadRows(YearFolder(2024), "sps_ls.dbf", {"IMA"});
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(tx::Trim(std::get<std::string>(rows.front().at("IMA"))), "АННА");
}

}  // namespace
