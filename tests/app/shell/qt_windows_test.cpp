// The program's real windows as a user meets them: the main window comes back where it was
// left, the start window makes room for the year list, dialogs open above the main window
// and a list without buttons closes on Esc, the first key typed in a card is not lost, a card
// whose account another program deleted says so when it is saved, a value typed and not
// left yet is kept by Enter, Esc, the close button and the menu bar, Tab goes round every
// field of a window, a refused value leaves the focus on the field to mend, a code typed into
// a list of names picks its own row, a date that does not exist is refused where it was typed.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "packets/Chang_date.h"
#include "platform/dbf/programs.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/ini.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_driver.h"
#include "qt_program.h"
#include "records/KadrPn.h"
#include "reportout/FormSpkMonth.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"
#include "tax/FormChsl.h"

namespace {

namespace fs = std::filesystem;
using qtdrive::Menu;
using qtdrive::Press;
using qtdrive::QtDriver;
using qtdrive::Type;

class QtUserWindows : public qtdrive::QtProgram {
 protected:
  QtUserWindows() : QtProgram(Screen::Laptop) {}
  void SetUp() override {
    QtProgram::SetUp();
    if (IsSkipped()) return;
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Account("ИВАНОВ", "      1", 0.01, {{"IMA", std::string("ИВАН")}, {"OTDEL", std::string("5")}}),
                Account("ПЕТРОВА", "      2", 0.02, {{"IMA", std::string("АННА")}})});
  }
  void Open() { OpenInQt(2024); }
  // Ends the program as the user does (the main window closes) and forgets its forms.
  void Quit() {
    Spisok_ls->Close();
    vcl::App().DestroyForms();
    fs::current_path(Dir());
  }
};

TEST_F(QtUserWindows, TheMainWindowComesBackWhereItWasLeft) {
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE("start " + std::to_string(run + 1));
    Open();
    QWidget* w = vcl::qt::WidgetOf(*Spisok_ls);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    if (run == 0) {
      w->move(85, 124);
      w->resize(900, 560);
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(w->pos(), QPoint(85, 124));
    EXPECT_EQ(w->size(), QSize(900, 560));
    Quit();
  }
  // Tolmarix.ini keeps the window's place in the keys it always had.
  vcl::IniFile ini = vcl::IniFile::Load(Dir() / "Tolmarix.ini");
  EXPECT_EQ(ini.Read("Spisok_ls", "Left").value_or(""), "85");
  EXPECT_EQ(ini.Read("Spisok_ls", "Top").value_or(""), "124");
}

TEST_F(QtUserWindows, TheStartWindowMakesRoomForTheYearList) {
  CreateStartForms();
  Period->Show();
  QWidget* w = vcl::qt::WidgetOf(*Period);
  ASSERT_NE(w, nullptr);
  QApplication::setActiveWindow(w);
  QCoreApplication::processEvents();
  QTest::mouseClick(vcl::qt::WidgetOf(*Period->Button6), Qt::LeftButton);  // "Выбрать другой год"
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_TRUE(vcl::qt::WidgetOf(*Period->ComboBox1)->isVisible());
  auto* area = w->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  w->grab().save(QString::fromStdString((fs::path(TX_BINARY_DIR) / "test-artifacts" / "start-window-other-year.png").string()));
  EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "the start window scrolls";
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "the start window scrolls";
  for (vcl::Button* b : {Period->Button1, Period->Button2, Period->Button4, Period->Button5, Period->Button7}) {
    QWidget* bw = vcl::qt::WidgetOf(*b);
    const QRect seen(bw->mapTo(area->viewport(), QPoint(0, 0)), bw->size());
    EXPECT_TRUE(area->viewport()->rect().contains(seen)) << b->Caption() << " is cut off";
  }
}

TEST_F(QtUserWindows, DialogsOpenAboveTheMainWindowAndListsCloseOnEsc) {
  Open();
  QWindow* main = vcl::qt::WidgetOf(*Spisok_ls)->windowHandle();
  struct Opened {
    QWindow* owner = nullptr;
    bool dialog = false, closeButton = false;
  };
  auto look = [](vcl::Form& f) {
    QWidget* w = vcl::qt::WidgetOf(f);
    return Opened{w->windowHandle()->transientParent(), w->windowType() == Qt::Dialog,
                  bool(w->windowFlags() & Qt::WindowCloseButtonHint)};
  };
  QtDriver d;
  Opened arx, stag;
  d.OnForm("FormArx", [&](vcl::Form& f) {
    arx = look(f);
    Press(Qt::Key_Escape);  // "Список архивов" has nothing to choose: Esc closes it
  });
  d.Run([] { Menu("Справочники/Список архивов"); });
  d.OnBox("Список стажа пуст! Добавить запись?", "Отмена");
  d.OnForm("FrmStg1", [&](vcl::Form& f) {
    stag = look(f);
    f.SetModalResult(vcl::mrCancel);
  });
  d.Run([] { Menu("Лицевой счет/Стаж"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  for (const Opened& o : {arx, stag}) {
    EXPECT_EQ(o.owner, main);
    EXPECT_TRUE(o.dialog) << "a window manager may put a plain window behind its caller";
    EXPECT_TRUE(o.closeButton);
  }
}

TEST_F(QtUserWindows, TheFirstKeyTypedInTheCardIsNotLost) {
  Open();
  QtDriver d;
  std::string first;
  d.OnForm("KadrPn", [&](vcl::Form& f) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the card opened with no field to type into";
    Type("Бухгалтерия");  // the department field is first and holds 8 characters
    first = KadrPn->DBComboBox4->Text();
    QtDriver::Click(f, "Button2");  // "Отказаться"
  });
  d.Run([] { Menu("Лицевой счет/Кадровые данные"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(first, "Бухгалте");
}

// Dates and an insurance number as a person edits them in the card: a dismissal date
// cleared is stored empty (the date's mask kept the old one while the field showed none), a
// date typed short comes back in sight as it is kept, and a number pasted from a spreadsheet
// cell, a blank before it and a line break after, is taken whole (the field's width cut its
// last digit, and the card then emptied the account's number).
TEST_F(QtUserWindows, TheCardTakesADateClearedAndANumberPastedAsCopied) {
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "      1", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"STR_NOM", Snils(5)},
                       {"DATE_POST", *tx::Date::FromYmd(2020, 1, 9)}, {"DATE_UVOL", *tx::Date::FromYmd(2024, 12, 31)}})});
  Open();
  QApplication::clipboard()->setText(QString::fromStdString(" " + Snils(9) + "\n"));
  QtDriver d;
  std::string shortShown;
  d.OnForm("KadrPn", [&](vcl::Form& f) {
    auto line = [&f](const char* name) {
      QWidget* w = vcl::qt::WidgetOf(*f.FindComponent(name));
      auto* le = qobject_cast<QLineEdit*>(w);
      return le ? le : w->findChild<QLineEdit*>();
    };
    QLineEdit* dismissal = line("DBDateEdit5");
    QTest::mouseClick(dismissal, Qt::LeftButton);
    dismissal->selectAll();
    Press(Qt::Key_Delete);
    Press(Qt::Key_Tab);
    QLineEdit* hired = line("DBDateEdit3");
    QTest::mouseClick(hired, Qt::LeftButton);
    hired->selectAll();
    Type("010224");
    Press(Qt::Key_Tab);
    shortShown = hired->text().toStdString();
    QLineEdit* snils = line("DBEdit15");
    QTest::mouseClick(snils, Qt::LeftButton);
    snils->selectAll();
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_Tab);
    QtDriver::Click(f, "Button1");  // "Сохранить"
  });
  d.Run([] { Menu("Лицевой счет/Кадровые данные"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_TRUE(d.Boxes().empty());
  EXPECT_EQ(shortShown, "09.01.2020") << "a date typed short is put back in sight";
  const auto rows = ReadRows(YearFolder(2024), "sps_ls.dbf", {"DATE_UVOL", "DATE_POST", "STR_NOM"});
  ASSERT_EQ(rows.size(), 1u);
  const tx::Date* dismissed = std::get_if<tx::Date>(&rows[0].at("DATE_UVOL"));
  EXPECT_TRUE(dismissed == nullptr || dismissed->IsEmpty()) << dismissed->ToDmy();
  EXPECT_EQ(std::get<tx::Date>(rows[0].at("DATE_POST")), *tx::Date::FromYmd(2020, 1, 9));
  EXPECT_EQ(tx::Trim(std::get<std::string>(rows[0].at("STR_NOM"))), Snils(9));
}

// Another program deletes the account while its card is open; the surname typed and
// "Сохранить" clicked in the real window bring the box that nothing was written, and the
// file keeps no trace of the typing.
TEST_F(QtUserWindows, ACardWhoseAccountAnotherProgramDeletedSaysItsChangesAreNotKept) {
  Open();
  const fs::path file = YearFolder(2024) / "sps_ls.dbf";
  const double ident = Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat();
  const std::string surname = tx::Trim(Spisok_ls->AdsSpsLs->FieldByName("FAM").AsString());
  std::string deleted;
  QtDriver d;
  d.OnForm("KadrPn", [&](vcl::Form& f) {
    EXPECT_EQ(dbftest::InChild([&] {
                dbf::Table other("other");
                core::PointAt(other, YearFolder(2024), "sps_ls.dbf");
                other.Open();
                if (other.Locate("IDENT", {dbf::Value(ident)})) other.Delete();
              }),
              0);
    deleted = testsupport::ReadFileBytes(file);
    auto* edit = qobject_cast<QLineEdit*>(vcl::qt::WidgetOf(*f.FindComponent("DBEdit1")));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    Type("Сидоров-Ёлкин");
    QtDriver::Click(f, "Button1");  // "Сохранить"
  });
  d.OnBox("Пока была открыта карточка, лицевой счет СИДОРОВ-ЁЛКИН удален другой программой. Изменения карточки "
          "не записаны.");
  d.Run([] { Menu("Лицевой счет/Кадровые данные"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(d.Boxes().size(), 1u);
  EXPECT_EQ(testsupport::ReadFileBytes(file), deleted);
  EXPECT_NE(tx::Trim(Spisok_ls->AdsSpsLs->FieldByName("FAM").AsString()), surname);
  EXPECT_FALSE(Spisok_ls->AdsSpsLs->IsDeleted());
}

// A value typed into a date or amount line, or into a grid's cell, is handed over when the
// focus leaves it. Enter, Esc, the window's close button and the menu bar leave it where it
// is: the window's command must still see what was typed (before, it ran on the old value
// and the typing was lost, with "Данные сохранены!" said over it). Esc in an open cell still
// drops the cell's typing, and Esc in a dialog whose "Отказаться" discards still discards.
TEST_F(QtUserWindows, AValueTypedAndNotLeftIsKeptByEnterEscTheCloseButtonAndTheMenuBar) {
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "      7", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"REZ", true}, {"PD_NAL1", 2418.0}, {"VZ_NAL1", 2418.0}})});
  WriteTable(YearFolder(2024), "NAL_SUM.DBF",
             {{{"IDENT", 0.01}, {"PRZ", 0.0}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 10000.0}},
              {{"IDENT", 0.01}, {"PRZ", 0.0}, {"MES", 2.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 10000.0}}});
  WriteTable(YearFolder(2024), "SPS_VCH.DBF", {{{"IDENT", 0.01}, {"KOD_VCH", std::string("126")}, {"SUM_VCH", 1400.0}}});
  WriteTable(YearFolder(2024), "dobr.dbf",
             {{{"IDENT", 0.01}, {"NOMER", std::string("12")}, {"SUM_R", 100.0}, {"SUM_S", 200.0}}});
  Open();
  // The first row of the account in a year table, as the file holds it.
  auto stored = [this](const char* file, const char* field) {
    return [this, file, field]() -> std::string {
      for (const testsupport::Row& r : ReadRows(YearFolder(2024), file, {field, "IDENT"})) {
        if (std::get<double>(r.at("IDENT")) != 0.01) continue;
        const dbf::Value& v = r.at(field);
        if (auto* d = std::get_if<double>(&v)) return tx::Format("%.2f", *d);
        return "empty";
      }
      return "no row";
    };
  };
  auto headcount = [] { return std::to_string(tax::ReadHeadcountFile(core::State().YearDir)); };
  auto menu = [](const char* path) { return [path] { Menu(path); }; };
  enum class Leave { Enter, Esc, EscTwice, CloseButton, MenuBarExit };
  struct Case {
    const char* what;
    std::function<void()> command;  // opens the window
    const char* form;
    const char* control;  // the line, or the grid of the cell
    const char* cell;     // the cell's field; null for a line
    const char* typed;
    Leave leave;
    const char* box;  // what the window says as it closes; null for nothing
    std::function<std::string()> read;
    std::string want;
  };
  const char* sums = "Лицевой счет/Суммы/Суммы НДФЛ";
  const Case cases[] = {
      {"income tax advance, Enter", menu(sums), "FormNal", "DBAVANS_PL1", nullptr, "1200", Leave::Enter,
       "Данные сохранены!", stored("sps_ls.dbf", "AVANS_PL1"), "1200.00"},
      {"income tax advance, Esc", menu(sums), "FormNal", "DBAVANS_PL1", nullptr, "1300", Leave::Esc,
       "Данные сохранены!", stored("sps_ls.dbf", "AVANS_PL1"), "1300.00"},
      {"income tax advance, close button", menu(sums), "FormNal", "DBAVANS_PL1", nullptr, "1400",
       Leave::CloseButton, "Данные сохранены!", stored("sps_ls.dbf", "AVANS_PL1"), "1400.00"},
      {"income cell, Esc drops it and Esc closes", menu(sums), "FormNal", "GridDoh", "SUM_DOX", "555",
       Leave::EscTwice, "Данные сохранены!", stored("NAL_SUM.DBF", "SUM_DOX"), "10000.00"},
      {"income cell, close button", menu(sums), "FormNal", "GridDoh", "SUM_DOX", "777", Leave::CloseButton,
       "Данные сохранены!", stored("NAL_SUM.DBF", "SUM_DOX"), "777.00"},
      {"voluntary contribution cell, \"Выход\" in the menu bar", menu("Лицевой счет/Добровольные взносы"),
       "FormDpSt", "DBGridEh1", "SUM_R", "150", Leave::MenuBarExit, nullptr, stored("dobr.dbf", "SUM_R"),
       "150.00"},
      {"headcount, Esc discards", menu("Отчеты/НДФЛ/Редактирование среднесписочной численности"), "FormChsl",
       "RxCalcEdit1", nullptr, "14", Leave::Esc, nullptr, headcount, "0"},
      {"headcount, Enter", menu("Отчеты/НДФЛ/Редактирование среднесписочной численности"), "FormChsl",
       "RxCalcEdit1", nullptr, "15", Leave::Enter, nullptr, headcount, "15"},
      {"monthly report's month, Enter",
       [] {
         FormSpkMonth->MonthDialogMode = 0;
         FormSpkMonth->ShowModal();
       },
       "FormSpkMonth", "DateEdit1", nullptr, "05022024", Leave::Enter, nullptr,
       [] { return FormSpkMonth->DateEdit1->Date().ToDmy(); }, "05.02.2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QtDriver d;
    d.OnForm(c.form, [&](vcl::Form& f) {
      vcl::Component* ctl = f.FindComponent(c.control);
      ASSERT_NE(ctl, nullptr) << c.control;
      QWidget* w = vcl::qt::WidgetOf(*ctl);
      if (c.cell) {
        auto& grid = static_cast<vcl::DBGrid&>(*ctl);
        auto* view = qobject_cast<QTableView*>(w);
        const auto cols = grid.ShownColumns();
        int col = -1;
        for (std::size_t i = 0; i < cols.size(); ++i)
          if (tx::EqualsNoCase(cols[i].fieldName, c.cell)) col = static_cast<int>(i);
        ASSERT_GE(col, 0) << c.cell;
        const QModelIndex idx = view->model()->index(0, col);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
        Type(c.typed);
        ASSERT_NE(QApplication::focusWidget(), view) << "typing opened no editor";
      } else {
        auto* line = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w) : w->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr) << c.control;
        QTest::mouseClick(line, Qt::LeftButton);
        line->selectAll();
        Type(c.typed);
      }
      switch (c.leave) {
        case Leave::Enter: Press(Qt::Key_Return); break;
        case Leave::EscTwice:
          Press(Qt::Key_Escape);
          ASSERT_TRUE(f.Visible() && f.GetModalResult() == vcl::mrNone) << "Esc in the open cell closed the window";
          [[fallthrough]];
        case Leave::Esc: Press(Qt::Key_Escape); break;
        case Leave::CloseButton:
          vcl::qt::WidgetOf(f)->close();
          QCoreApplication::processEvents();
          break;
        case Leave::MenuBarExit: {
          auto* bar = vcl::qt::WidgetOf(f)->findChild<QMenuBar*>();
          ASSERT_NE(bar, nullptr);
          QAction* exit = nullptr;
          for (QAction* a : bar->actions())
            if (a->text() == "Выход") exit = a;
          ASSERT_NE(exit, nullptr);
          QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(exit).center());
          QCoreApplication::processEvents();
          break;
        }
      }
    });
    if (c.box) d.OnBox(c.box);
    d.Run(c.command);
    EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
    EXPECT_EQ(c.read(), c.want);
  }
}

// A widget for a message: the control it shows, or its class and name.
std::string Named(QWidget* w) {
  if (!w) return "(none)";
  for (QWidget* p = w; p; p = p->parentWidget()) {
    const QVariant v = p->property("vclComponent");
    if (!v.isValid()) continue;
    const std::string name = reinterpret_cast<vcl::Component*>(v.value<quintptr>())->Name();
    return p == w ? name : name + "/" + w->metaObject()->className();
  }
  return std::string(w->metaObject()->className()) + ":" + w->objectName().toStdString();
}

// The same stop of Tab: of a group of radio buttons Tab comes to one (Qt's rule: the one
// last focused), the arrows go to the others.
bool OneStop(QWidget* a, QWidget* b) {
  return a == b || (qobject_cast<QRadioButton*>(a) && qobject_cast<QRadioButton*>(b) && a->parentWidget() == b->parentWidget());
}

// Presses Tab (Shift+Tab when `back`) from the focus until the focus comes back there: the
// widgets met on the way, each once in a row; empty when it never comes back. A grid that
// goes from cell to cell on Tab keeps it there, and is left with Ctrl+Tab.
std::vector<QWidget*> TabRound(bool back) {
  QWidget* start = QApplication::focusWidget();
  std::vector<QWidget*> met{start};
  for (int i = 0; i < 300; ++i) {
    QWidget* w = QApplication::focusWidget();
    if (!w) break;
    Qt::KeyboardModifiers mods = back ? Qt::ShiftModifier : Qt::NoModifier;
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->tabKeyNavigation()) {
      if (view->model() && view->model()->rowCount() > 0) {
        QTest::keyClick(w, back ? Qt::Key_Backtab : Qt::Key_Tab, mods);
        EXPECT_EQ(QApplication::focusWidget(), w) << "Tab left the cells of " << Named(w);
      }
      mods |= Qt::ControlModifier;
    }
    QTest::keyClick(w, back ? Qt::Key_Backtab : Qt::Key_Tab, mods);
    QWidget* now = QApplication::focusWidget();
    if (now == start) return met;
    if (now != met.back()) met.push_back(now);
  }
  return {};
}

// Tab from the first field goes through every field and button of the window and back to
// it, Shift+Tab the same way back: a page control's tab bar or a grid's cells kept the focus
// once it came to them, and the fields before were out of reach of the keyboard.
TEST_F(QtUserWindows, TabGoesRoundEveryFieldOfAWindow) {
  // The tax withheld is what the income gives: the window closes with no box about it.
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "      1", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"REZ", true}, {"PD_NAL1", 1300.0}, {"VZ_NAL1", 1300.0}})});
  WriteTable(YearFolder(2024), "NAL_SUM.DBF",
             {{{"IDENT", 0.01}, {"PRZ", 0.0}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 10000.0}}});
  Open();
  struct Case {
    const char* form;
    std::function<void()> command;
    std::function<void(vcl::Form&)> close;
    const char* box;  // what the window says as it closes; null for nothing
    const char* asks = nullptr;  // a question before the window opens, answered OK
  };
  const Case cases[] = {
      {"KadrPn", [] { Menu("Лицевой счет/Кадровые данные"); }, [](vcl::Form& f) { QtDriver::Click(f, "Button2"); },
       nullptr},
      {"Chang_date",
       [] {
         auto dlg = vcl::MakeForm<TChang_date>();
         Chang_date = dlg.get();
         dlg->ShowModal();
         Chang_date = nullptr;
       },
       [](vcl::Form& f) { f.SetModalResult(vcl::mrCancel); }, nullptr},
      {"FormNal", [] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); },
       [](vcl::Form& f) { QtDriver::Click(f, "CloseButton"); }, "Данные сохранены!"},
      {"FrmStg1", [] { Menu("Лицевой счет/Стаж"); }, [](vcl::Form& f) { f.SetModalResult(vcl::mrCancel); }, nullptr,
       "Список стажа пуст! Добавить запись?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    QtDriver d;
    std::size_t stops = 0;
    if (c.asks) d.OnBox(c.asks);
    d.OnForm(c.form, [&](vcl::Form& f) {
      QWidget* win = vcl::qt::WidgetOf(f);
      ASSERT_NE(QApplication::focusWidget(), nullptr);
      const std::vector<QWidget*> ahead = TabRound(false);
      ASSERT_FALSE(ahead.empty()) << "Tab does not come back to " << Named(QApplication::focusWidget());
      stops = ahead.size();
      for (QWidget* w : win->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
        const bool reached = std::any_of(ahead.begin(), ahead.end(), [w](QWidget* m) {
          return OneStop(m, w) || m->isAncestorOf(w) || w->isAncestorOf(m);
        });
        EXPECT_TRUE(reached) << Named(w) << " is out of reach of Tab";
      }
      const std::vector<QWidget*> behind = TabRound(true);
      ASSERT_EQ(behind.size(), ahead.size()) << "Shift+Tab does not go back the same way";
      for (std::size_t i = 1; i < behind.size(); ++i)
        EXPECT_TRUE(OneStop(behind[i], ahead[ahead.size() - i]))
            << "Shift+Tab came to " << Named(behind[i]) << " for " << Named(ahead[ahead.size() - i]);
      c.close(f);
    });
    if (c.box) d.OnBox(c.box);
    d.Run(c.command);
    EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
    EXPECT_GT(stops, 3u);
  }
}

// A value the window refuses (in a box) is mended where it was typed: the focus is back on
// that field, on its page, not on the button that was pressed or the field Tab went to.
TEST_F(QtUserWindows, ARefusedValueLeavesTheFocusOnItsField) {
  Open();
  auto line = [](vcl::Form& f, const char* name) {
    QWidget* w = vcl::qt::WidgetOf(*f.FindComponent(name));
    auto* le = qobject_cast<QLineEdit*>(w);
    return le ? le : w->findChild<QLineEdit*>();
  };
  auto typeInto = [&](vcl::Form& f, const char* name, const QString& text) {
    QLineEdit* le = line(f, name);
    if (auto* pages = qobject_cast<QTabWidget*>(vcl::qt::WidgetOf(*f.FindComponent("PageControl1"))))
      for (int p = 0; p < pages->count(); ++p)
        if (pages->widget(p)->isAncestorOf(le)) pages->setCurrentIndex(p);
    QCoreApplication::processEvents();
    QTest::mouseClick(le, Qt::LeftButton);
    le->selectAll();
    Type(text);
  };
  auto card = [] { Menu("Лицевой счет/Кадровые данные"); };
  auto changes = [] {
    auto dlg = vcl::MakeForm<TChang_date>();
    Chang_date = dlg.get();
    dlg->ShowModal();
    Chang_date = nullptr;
  };
  struct Case {
    const char* what;
    std::function<void()> command;
    const char* form;
    const char* field;  // where the value is typed, and the focus must come back
    QString typed;
    std::function<void(vcl::Form&)> leave;  // the key or button that brings the box
    const char* box;
    std::function<void(vcl::Form&)> close;
    bool kept;  // the refused text stays to be mended (a wrong insurance number is cleared)
  };
  auto click = [](const char* button) { return [button](vcl::Form& f) { QtDriver::Click(f, button); }; };
  auto tab = [](vcl::Form&) { Press(Qt::Key_Tab); };
  auto cancel = [](vcl::Form& f) { f.SetModalResult(vcl::mrCancel); };
  const Case cases[] = {
      {"card, address too long", card, "KadrPn", "StrEd", "УЛИЦА " + QString(195, QChar(0x0411)), click("Button1"),
       "Адрес длиннее", click("Button2"), true},
      {"card, wrong insurance number", card, "KadrPn", "DBEdit15", "11223344596", tab, "Неверный страховой номер!",
       click("Button2"), false},
      {"changed data, sex", changes, "Chang_date", "SexEdit", "Х", click("Button5"), "Пол указывается буквой М или Ж!",
       cancel, true},
      {"changed data, comma in a street", changes, "Chang_date", "StrEd1", "ЛЕНИНА, 5", click("Button5"),
       "не может содержать запятую", cancel, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QtDriver d;
    std::string focus;
    d.OnForm(c.form, [&](vcl::Form& f) {
      typeInto(f, c.field, c.typed);
      QLineEdit* field = line(f, c.field);
      c.leave(f);
      QApplication::setActiveWindow(vcl::qt::WidgetOf(f));
      QCoreApplication::processEvents();
      focus = Named(QApplication::focusWidget());
      EXPECT_TRUE(field->isVisible()) << "the page of the field is not shown";
      if (c.kept) {
        EXPECT_EQ(field->text(), c.typed) << "the refused value is not kept";
      }
      c.close(f);
    });
    d.OnBox(c.box);
    d.Run(c.command);
    EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
    EXPECT_EQ(d.Boxes().size(), 1u);
    EXPECT_EQ(focus, c.field);
  }
}

// The text of a stored value as a person reads it: "" for none.
std::string Shown(const dbf::Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return tx::Trim(*s);
  if (auto* d = std::get_if<double>(&v)) return tx::Format("%.0f", *d);
  if (auto* t = std::get_if<tx::Date>(&v)) return t->IsEmpty() ? std::string() : t->ToDmy();
  return "";
}

// A code typed into a list that shows names picks the row of that code: before, the first
// name beginning with its first letter was taken ("РКСР" stored "РКС" of "Районы Крайнего
// Севера"), or none at all ("27-2", "14", "398") and the old value stayed unseen. A text that
// is neither a code nor a name leaves the value the typing began on (the box beeps), even
// where its first letter began a name ("ОТМЯ" stored "ОТМН" of "Отменяющая").
TEST_F(QtUserWindows, ACodeTypedIntoAListOfNamesPicksTheRowOfThatCode) {
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "      1", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"STR_NOM", Snils(5)}, {"TYPE_DOC", std::string("21")},
                       {"GRAGD", std::string("643")}, {"KAT_PAY", std::string("НР")},
                       {"TYPE_FORM", std::string("ИСХД")}})});
  UseShippedSpr();
  Open();
  struct Window {
    const char* menu;
    const char* form;
    const char* opening;  // the box that comes before the window, or null
    const char* save;
    const char* file;
  };
  const Window service{"Лицевой счет/Стаж", "FrmStg1", "Список стажа пуст! Добавить запись?", "Button5", "SPS_STG.DBF"};
  const Window card{"Лицевой счет/Кадровые данные", "KadrPn", nullptr, "Button1", "sps_ls.dbf"};
  struct Case {
    const Window* window;
    int page;  // of the card's pages; -1: none
    const char* control;
    const char* typed;
    const char* field;
    const char* want;
  };
  const Case cases[] = {
      {&service, -1, "DBLookupComboBox1", "РКСР", "TERR_USL", "РКСР"},
      {&service, -1, "DBLookupComboBox2", "27-2", "OS_USL", "27-2"},
      {&card, 0, "DBLookupComboBox5", "14", "TYPE_DOC", "14"},
      {&card, 4, "DBLookupComboBox1", "398", "GRAGD", "398"},
      {&card, 5, "DBLookupComboBox3", "впнр", "KAT_PAY", "ВПНР"},
      {&card, 5, "DBLookupComboBox2", "ОТМЯ", "TYPE_FORM", "ИСХД"},  // no code, no name
  };
  for (const Window* w : {&service, &card}) {
    SCOPED_TRACE(w->form);
    QtDriver d;
    if (w->opening) d.OnBox(w->opening, "OK");
    d.OnForm(w->form, [&](vcl::Form& f) {
      for (const Case& c : cases) {
        if (c.window != w) continue;
        SCOPED_TRACE(c.control);
        if (c.page >= 0) {
          auto* pages = qobject_cast<QTabWidget*>(vcl::qt::WidgetOf(*f.FindComponent("PageControl1")));
          ASSERT_NE(pages, nullptr);
          pages->setCurrentIndex(c.page);
          QCoreApplication::processEvents();
        }
        auto* box = qobject_cast<QComboBox*>(vcl::qt::WidgetOf(*f.FindComponent(c.control)));
        ASSERT_NE(box, nullptr);
        ASSERT_FALSE(box->isEditable());
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        Type(QString::fromUtf8(c.typed));
        Press(Qt::Key_Tab);
      }
      QtDriver::Click(f, w->save);
    });
    d.Run([w] { Menu(w->menu); });
    EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
    std::vector<const char*> fields;
    for (const Case& c : cases)
      if (c.window == w) fields.push_back(c.field);
    const auto rows = ReadRows(YearFolder(2024), w->file, std::vector<std::string>(fields.begin(), fields.end()));
    ASSERT_EQ(rows.size(), 1u);
    for (const Case& c : cases) {
      if (c.window != w) continue;
      EXPECT_EQ(Shown(rows[0].at(c.field)), c.want) << c.typed << " typed into " << c.field;
    }
  }
}

// A date typed whole that does not exist is refused where it was typed: the box says so and
// the field keeps the focus and the text, to be mended; a click on "Сохранить" then saves
// nothing. Before, it was dropped unseen: an empty date stayed empty, a stored one came back
// (a dismissal typed 31.06 left the person employed).
TEST_F(QtUserWindows, ADateThatDoesNotExistIsRefusedWhereItWasTyped) {
  WriteTable(YearFolder(2024), "sps_ls.dbf",
             {Account("ИВАНОВ", "      1", 0.01,
                      {{"IMA", std::string("ИВАН")}, {"STR_NOM", Snils(5)},
                       {"DATE_POST", *tx::Date::FromYmd(2020, 1, 9)}, {"DATE_UVOL", *tx::Date::FromYmd(2024, 12, 31)}})});
  Open();
  const fs::path file = YearFolder(2024) / "sps_ls.dbf";
  const std::string before = testsupport::ReadFileBytes(file);
  struct Case {
    const char* control;
    const char* field;
    const char* typed;
    const char* shown;   // the refused text, as it stays in the field
    const char* mended;  // typed next
    const char* want;
  };
  const Case cases[] = {
      {"DBDateEdit1", "DAT_BORN", "31022024", "31.02.2024", "29021980", "29.02.1980"},  // was empty
      {"DBDateEdit5", "DATE_UVOL", "31062024", "31.06.2024", "30062024", "30.06.2024"},
  };
  QtDriver d;
  bool savedOnRefusal = true;
  d.OnForm("KadrPn", [&](vcl::Form& f) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.control);
      QWidget* w = vcl::qt::WidgetOf(*f.FindComponent(c.control));
      auto* line = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w) : w->findChild<QLineEdit*>();
      ASSERT_NE(line, nullptr);
      QTest::mouseClick(line, Qt::LeftButton);
      line->selectAll();
      Type(c.typed);
      Press(Qt::Key_Tab);
      EXPECT_EQ(vcl::qt::WidgetOf(f)->focusWidget(), line);
      EXPECT_EQ(line->text().toStdString(), c.shown);
      QApplication::setActiveWindow(vcl::qt::WidgetOf(f));  // as the window manager does after the box
      QCoreApplication::processEvents();
      ASSERT_EQ(QApplication::focusWidget(), line);
      if (&c == &cases[1]) {
        QtDriver::Click(f, "Button1");  // "Сохранить" with the date still wrong
        QCoreApplication::processEvents();
        savedOnRefusal = !f.Visible() || testsupport::ReadFileBytes(file) != before;
        EXPECT_EQ(line->text().toStdString(), c.shown);
        QApplication::setActiveWindow(vcl::qt::WidgetOf(f));
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), line);
      }
      line->selectAll();
      Type(c.mended);
      Press(Qt::Key_Tab);
    }
    QtDriver::Click(f, "Button1");
  });
  d.OnBox("Неверная дата!");
  d.OnBox("Неверная дата!");
  d.OnBox("Неверная дата!");
  d.Run([] { Menu("Лицевой счет/Кадровые данные"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(d.Boxes().size(), 3u);
  EXPECT_FALSE(savedOnRefusal) << "the click on Сохранить went on with the old date";
  const auto rows = ReadRows(YearFolder(2024), "sps_ls.dbf", {"DAT_BORN", "DATE_UVOL"});
  ASSERT_EQ(rows.size(), 1u);
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(rows[0].at(c.field)), c.want) << c.field;
  }
}

// The budget record's editor refuses a harm class that is no number on "Продолжить" (Enter)
// and stays open with the focus on it and the rest of the typing kept; mended, all of it is
// written. Before, the box came after the editor had closed and the typing was lost.
TEST_F(QtUserWindows, TheBudgetEditorRefusesAHarmClassThatIsNoNumberAndKeepsTheTyping) {
  WriteTable(YearFolder(2024), "sps_ls.dbf", {Account("ИВАНОВ", "      7", 0.01, {{"IMA", std::string("ИВАН")}})});
  WriteTable(YearFolder(2024), "sps_bud.dbf",
             {{{"IDENT", 0.01}, {"MONTH", 3.0}, {"POZ", 1.0}, {"YEAR", 2024.0}, {"DOLG", std::string("111")},
               {"VRED", 3.2}, {"STVK", 1.0}, {"BASE", 30000.0}}});
  Open();
  QtDriver d;
  bool stayed = false, focusOnHarm = false;
  std::string dolgKept;
  d.OnForm("FormSpsBudg", [&](vcl::Form& f) {
    vcl::qt::WidgetOf(*f.FindComponent("DBGridEh1"))->setFocus();
    QCoreApplication::processEvents();
    Press(Qt::Key_F4);
    vcl::qt::WidgetOf(f)->close();
    QCoreApplication::processEvents();
  });
  d.OnForm("FormAddBudg", [&](vcl::Form& f) {
    QWidget* dolgW = vcl::qt::WidgetOf(*f.FindComponent("EditDolg"));
    auto* dolg = qobject_cast<QLineEdit*>(dolgW) ? qobject_cast<QLineEdit*>(dolgW) : dolgW->findChild<QLineEdit*>();
    ASSERT_NE(dolg, nullptr);
    QTest::mouseClick(dolg, Qt::LeftButton);
    dolg->selectAll();
    Type("444");
    auto* harm = qobject_cast<QComboBox*>(vcl::qt::WidgetOf(*f.FindComponent("ComboVred")));
    ASSERT_NE(harm, nullptr);
    harm->lineEdit()->setFocus();
    harm->lineEdit()->selectAll();
    Press(Qt::Key_Delete);
    Press(Qt::Key_Return);  // "Продолжить"
    QApplication::setActiveWindow(vcl::qt::WidgetOf(f));
    QCoreApplication::processEvents();
    stayed = f.Visible() && f.GetModalResult() == vcl::mrNone;
    focusOnHarm = harm->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == harm;
    dolgKept = dolg->text().toStdString();
    if (!stayed) return;
    Type("3,3");
    Press(Qt::Key_Return);
  });
  d.OnBox("\"\" не является числом!");
  d.Run([] { Menu("Лицевой счет/Бюджетные данные ЕФС-1 1.3"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_TRUE(stayed) << "the editor closed on the refused harm class";
  EXPECT_TRUE(focusOnHarm);
  EXPECT_EQ(dolgKept, "444");
  const auto rows = ReadRows(YearFolder(2024), "sps_bud.dbf", {"DOLG", "VRED"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Shown(rows[0].at("DOLG")), "444");
  EXPECT_EQ(std::get<double>(rows[0].at("VRED")), 3.3);
}

}  // namespace
