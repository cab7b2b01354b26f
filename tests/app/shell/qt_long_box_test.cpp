// A message that names many persons, in the real Qt window on a laptop screen: ЕФС-1 1.2 of
// 27 selected accounts without service names every one of them; the box stays on the
// screen with its button in reach, and every name can be scrolled to and read.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "qt_driver.h"
#include "qt_program.h"
#include "reportout/FormSpkStag.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using qtdrive::Menu;
using qtdrive::QtDriver;
using testsupport::Row;

constexpr int kPersons = 27;

std::string Surname(int i) { return tx::Format("Безстажев-%02i", i); }

class QtLongBox : public qtdrive::QtProgram {
 protected:
  QtLongBox() : QtProgram(Screen::Laptop) {}
  void SetUp() override {
    QtProgram::SetUp();
    if (IsSkipped()) return;
    std::vector<Row> accounts;
    for (int i = 1; i <= kPersons; ++i)
      accounts.push_back(Account(Surname(i), tx::Format("%7i", i), i / 100.0,
                                 {{"IMA", std::string("Иван")}, {"PRIZ", true}}));
    WriteTable(YearFolder(2024), "sps_ls.dbf", accounts);
    // A card and a folder that take the file: what refuses the file whatever the persons is
    // named before the check of the service.
    fs::create_directories(Dir() / "out");
    WriteTable(Dir() / "spr", "TUNING.DBF",
               {{{"NAME", std::string("ООО \"Ромашка\"")}, {"REGION", std::string("087")},
                 {"RAION", std::string("001")}, {"NOMER", std::string("012345")}, {"INN", std::string("7701234567")},
                 {"KPP", std::string("770101001")}, {"DOLG", std::string("Директор")},
                 {"FIO", std::string("Иванов Иван Иванович")}, {"EXPORT", (Dir() / "out").string()}}});
    os::WriteFile(Dir() / "spr" / "tuning.amb", "1027700132195\r\n");
  }
};

TEST_F(QtLongBox, EveryPersonLeftOutCanBeScrolledToAndTheButtonIsInReach) {
  OpenInQt(2024);

  QtDriver d;
  d.OnForm("FormSpkStag", [this](vcl::Form& f) {
    FormSpkStag->ComboBox1->SetItemIndex(0);
    FormSpkStag->DirectoryEdit1->SetText((Dir() / "out").string());
    QtDriver::Click(f, "Button5");  // "Продолжить"
  });
  bool looked = false;
  d.OnBox("не включены ЛС", "OK", [&](QMessageBox& box) {
    looked = true;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(box.frameGeometry().height(), screen.height()) << "the box is taller than the screen";
    EXPECT_LE(box.frameGeometry().width(), screen.width());
    for (QAbstractButton* b : box.buttons()) {
      EXPECT_TRUE(b->isVisible());
      EXPECT_TRUE(box.rect().contains(QRect(b->mapTo(&box, QPoint(0, 0)), b->size()))) << "a button is cut off";
    }
    auto* list = box.findChild<QPlainTextEdit*>("MessageList");
    ASSERT_NE(list, nullptr) << "the long list is not shown apart";
    EXPECT_TRUE(list->isVisible());
    const QString text = list->toPlainText();
    for (int i = 1; i <= kPersons; ++i)
      EXPECT_TRUE(text.contains(QString::fromStdString("ТН " + std::to_string(i) + " " + Surname(i))))
          << Surname(i) << " is not in the list";
    EXPECT_FALSE(text.contains("и еще"));
    // The list is longer than its window: it starts at the first person and scrolls to the
    // last one.
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "27 lines should not all fit: the box would grow instead";
    EXPECT_EQ(list->cursorForPosition(QPoint(4, 4)).blockNumber(), 0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const int lastShown = list->cursorForPosition(QPoint(4, list->viewport()->height() - 4)).blockNumber();
    EXPECT_EQ(lastShown, list->blockCount() - 1);
    EXPECT_TRUE(list->document()->lastBlock().text().contains(QString::fromStdString(Surname(kPersons))));
    // The whole text is the box's, for whoever reads it out.
    EXPECT_TRUE(box.property("wholeText").toString().startsWith("В ЕФС-1 (подраздел 1.2) не включены ЛС:\n"));
  });
  d.OnBox("Отсутствуют выделенные ЛС!");
  d.Run([] { Menu("Отчеты/ЕФС-1/1.2 Стаж/Создать отчет"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_TRUE(looked);
}

// A list written on one line (the personnel numbers repeated in a file of carried debt, a
// thousand of them) would wrap into a box taller than the screen: it goes into the list, an
// item a line, and the box keeps its button in reach.
TEST_F(QtLongBox, AListOnOneLineStaysOnTheScreenWithItsButton) {
  OpenInQt(2024);
  std::string text = "В файле задолженности несколько строк с одним ТН, принята последняя: ";
  for (int i = 1; i <= 1000; ++i) text += (i > 1 ? ", " : "") + std::to_string(1000 + i);
  QtDriver d;
  bool looked = false;
  d.OnBox("несколько строк с одним ТН", "OK", [&](QMessageBox& box) {
    looked = true;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(box.frameGeometry().height(), screen.height()) << "the box is taller than the screen";
    for (QAbstractButton* b : box.buttons())
      EXPECT_TRUE(box.rect().contains(QRect(b->mapTo(&box, QPoint(0, 0)), b->size()))) << "a button is cut off";
    auto* list = box.findChild<QPlainTextEdit*>("MessageList");
    ASSERT_NE(list, nullptr) << "the long list is not shown apart";
    EXPECT_TRUE(list->document()->lastBlock().text().contains("2000"));
    EXPECT_EQ(box.property("wholeText").toString().toStdString(), text);
  });
  d.Run([&] { vcl::MessageBox(text, "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_TRUE(looked);
}

}  // namespace
