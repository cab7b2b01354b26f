// The Qt backend under the offscreen platform: every demo form gets a window and a
// screenshot, and real widget events reach the window layer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QRegularExpression>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "demo_forms.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "support/tempdir.h"

#include <map>

namespace {

using vcl::App;

demo::TStart* Start = nullptr;
demo::TCard* Card = nullptr;
demo::TMain* MainWin = nullptr;

// A list window over a real table, for the grid.
class TGridForm : public vcl::Form {
 public:
  explicit TGridForm(const std::filesystem::path& dir) : Form("GridForm", "Стаж") {
    dbf::Table::CreateFile(dir / "SPS_STG.DBF", {{"POZ", dbf::FieldType::Numeric, 3, 0},
                                                 {"DATA_N", dbf::FieldType::Date, 8, 0},
                                                 {"OS_USL", dbf::FieldType::Character, 10, 0},
                                                 {"LG", dbf::FieldType::Logical, 1, 0}});
    AdsStag.SetDatabaseName(dir);
    AdsStag.SetTableName("SPS_STG.DBF");
    AdsStag.Open();
    for (int i = 1; i <= 5; ++i) {
      AdsStag.Append();
      AdsStag.FieldByName("POZ").SetAsInteger(i);
      AdsStag.FieldByName("DATA_N").SetAsDate(tx::Date::YmdOrEmpty(2024, i, 1));
      AdsStag.FieldByName("OS_USL").SetAsString("27-" + std::to_string(i));
      AdsStag.FieldByName("LG").SetAsBoolean(i % 2 == 0);
      AdsStag.Post();
    }
    AdsStag.First();
    DataSource1 = Add<vcl::DataSource>("DataSource1", &AdsStag);
    DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
    DBGridEh1->SetDataSource(DataSource1);
    DBGridEh1->AddColumn("POZ", "Поз");
    DBGridEh1->AddColumn("DATA_N", "Период|Дата нач", 90);
    DBGridEh1->AddColumn("OS_USL", "Усл.трд");
    DBGridEh1->AddColumn("LG", "Льгота");
    DBGridEh1->SetReadOnly(true);
    DBGridEh1->SetRowSelect(true);
    DBGridEh1->SetFrozenCols(1);
    DBGridEh1->OnGetCellParams = [](const vcl::GridRow& row, const vcl::GridColumn&,
                                    vcl::CellParams& p) { p.bold = row.AsBoolean("LG"); };
    DBEdit1 = Add<vcl::DBEdit>("DBEdit1");
    DBEdit1->SetDataSource(DataSource1);
    DBEdit1->SetDataField("OS_USL");
    StPan = Add<vcl::Panel>("StPan");
    StPan->SetAlign(vcl::Align::Bottom);
    Add<vcl::Button>(StPan, "Button5", "Сохранить")->SetModalResult(vcl::mrOk);
  }
  dbf::Table AdsStag{"AdsStag"};
  vcl::DataSource* DataSource1;
  vcl::DBGrid* DBGridEh1;
  vcl::DBEdit* DBEdit1;
  vcl::Panel* StPan;
};
TGridForm* GridForm = nullptr;

// A grid edited in place over a real table, its rows kept by the grid, with a default and
// a cancel button (as the program's sums windows have).
class TEditForm : public vcl::Form {
 public:
  explicit TEditForm(const std::filesystem::path& dir) : Form("EditForm", "Суммы") {
    dbf::Table::CreateFile(dir / "NAL_SUM.DBF", {{"MES", dbf::FieldType::Numeric, 2, 0},
                                                 {"DOXOD", dbf::FieldType::Character, 4, 0},
                                                 {"SUM_DOX", dbf::FieldType::Numeric, 12, 2},
                                                 {"OTDEL", dbf::FieldType::Character, 8, 0},
                                                 {"DATA", dbf::FieldType::Date, 8, 0}});
    Sums.SetDatabaseName(dir);
    Sums.SetTableName("NAL_SUM.DBF");
    Sums.Open();
    for (int i = 1; i <= 3; ++i) {
      Sums.Append();
      Sums.FieldByName("MES").SetAsInteger(i);
      Sums.FieldByName("DOXOD").SetAsString("2000");
      Sums.FieldByName("SUM_DOX").SetAsFloat(1000.0 * i);
      Sums.Post();
    }
    Sums.First();
    Source = Add<vcl::DataSource>("Source", &Sums);
    Grid = Add<vcl::DBGrid>("Grid");
    Grid->SetDataSource(Source);
    Grid->AddColumn("MES", "М.", 30);
    Grid->AddColumn("DOXOD", "Код дохода(F3)", 100);
    Grid->AddColumn("SUM_DOX", "Сумма дохода", 110);
    Grid->AddColumn("OTDEL", "Отдел", 110).pickList = {"Бухгалтерия", "Цех 2", "Цех"};
    Grid->AddColumn("DATA", "Дата", 90);
    Grid->OnKeyDown = [this](vcl::Word& key, vcl::ShiftState) {
      if (key == vcl::VK_F3) {
        key = 0;
        if (Sums.State() == dbf::TableState::Browse) Sums.Edit();
        Sums.FieldByName("DOXOD").SetAsString("4800");
      }
    };
    Edit1 = Add<vcl::DBEdit>("Edit1");
    Edit1->SetDataSource(Source);
    Edit1->SetDataField("OTDEL");
    Save = Add<vcl::Button>("Save", "Продолжить");
    Save->SetDefault(true);
    Save->SetModalResult(vcl::mrOk);
    Cancel = Add<vcl::Button>("Cancel", "Отказаться");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(vcl::mrCancel);
  }
  dbf::Table Sums{"Sums"};
  vcl::DataSource* Source;
  vcl::DBGrid* Grid;
  vcl::DBEdit* Edit1;
  vcl::Button* Save;
  vcl::Button* Cancel;
};

// Qt's own complaints (a cell editor closed by a view it does not belong to ...) while a
// test drives the widgets.
std::vector<std::string> g_qtWarnings;
void RecordQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // The offscreen platform's notes on what it cannot do are no fault of ours.
  if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith("This plugin does not support")) return;
  g_qtWarnings.push_back(text.toStdString());
}

// Types as a person does: each key goes where the focus is at that moment.
void Type(const QString& text) {
  for (QChar ch : text) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    // QTest's own keyClicks knows Latin-1 only; a Cyrillic key carries its letter.
    const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
  }
}

class VclQt : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "test_platform_vcl_qt";
    static char* argv[] = {arg0, nullptr};
    vcl::qt::InstallQtBackend(argc, argv);
  }
  void TearDown() override {
    App().DestroyForms();
    grid.reset();
    // Widgets (the wait panel's too) go while Qt is still there, not at the program's exit.
    App().UseHeadless();
  }
  void MakeGridForm() {
    grid = std::make_unique<TGridForm>(dir.path());
    GridForm = grid.get();
  }
  template <class T>
  static T* Widget(const vcl::Component& c) {
    return qobject_cast<T*>(vcl::qt::WidgetOf(c));
  }
  testsupport::TempDir dir;
  std::unique_ptr<TGridForm> grid;
};

TEST_F(VclQt, EveryFormIsBuiltAndPhotographed) {
  App().CreateForm(Start);
  App().CreateForm(Card);
  App().CreateForm(MainWin);
  MakeGridForm();
  std::filesystem::path out = std::filesystem::path(TX_BINARY_DIR) / "screenshots" / "vcl";
  std::filesystem::remove_all(out);
  auto failures = vcl::qt::ScreenshotAllForms(out);
  EXPECT_TRUE(failures.empty()) << failures.front();
  for (const char* name : {"Start", "Card", "Main", "GridForm"}) {
    auto png = out / (std::string(name) + ".png");
    ASSERT_TRUE(std::filesystem::exists(png)) << png;
    EXPECT_EQ(testsupport::ReadFileBytes(png).substr(0, 4), "\x89PNG");
    QImage img(QString::fromStdString(png.string()));
    EXPECT_GT(img.width(), 100) << name;
    EXPECT_GT(img.height(), 50) << name;
  }
  // Taking the picture runs none of the form's events.
  EXPECT_EQ(Start->shows, 0);
  EXPECT_FALSE(Start->Visible());
}

TEST_F(VclQt, TypingInAnEditReachesTheControl) {
  App().CreateForm(Card);
  Card->Show();
  auto* le = Widget<QLineEdit>(*Card->Edit1);
  ASSERT_NE(le, nullptr);
  Card->Edit1->SetFocus();
  QTest::keyClicks(le, "ab");
  EXPECT_EQ(Card->Edit1->Text(), "AB");
  EXPECT_EQ(le->text(), "AB");
  EXPECT_NE(std::find(Card->log.begin(), Card->log.end(), "Edit1.Change"), Card->log.end());
  // Programmatic changes show in the widget.
  Card->Edit1->SetText("Петров");
  EXPECT_EQ(le->text(), QString::fromUtf8("Петров"));
  // Enter presses the default button ("Сохранить" sets the form's result).
  QTest::keyClick(le, Qt::Key_Return);
  EXPECT_EQ(Card->GetModalResult(), vcl::mrOk);
}

// Keys typed into the real widgets: a list picked from by typing (a combo box that takes no
// text of its own, a list box) picks the item the text equals before a longer one listed
// first ("НР", not "НРИВ"); a combo box that takes text keeps what is typed, never Qt's
// completion to a longer item.
TEST_F(VclQt, TypingInAListPicksTheItemItEqualsAndATextBoxKeepsWhatIsTyped) {
  const std::vector<std::string> items = {"НРИВ", "НР", "ВЖНР"};
  vcl::Form f("Codes", "Коды");
  auto* pick = f.Add<vcl::ComboBox>("Pick");
  pick->SetStyle(vcl::ComboStyle::DropDownList);
  pick->SetItems(items);
  auto* list = f.Add<vcl::ListBox>("List");
  list->SetItems(items);
  auto* free = f.Add<vcl::ComboBox>("Free");
  free->SetItems(items);
  f.Show();
  QApplication::setActiveWindow(vcl::qt::WidgetOf(f));
  QCoreApplication::processEvents();
  auto* pickBox = Widget<QComboBox>(*pick);
  auto* listBox = Widget<QListWidget>(*list);
  auto* freeBox = Widget<QComboBox>(*free);
  ASSERT_TRUE(pickBox && listBox && freeBox);

  pick->SetFocus();
  Type("н");
  EXPECT_EQ(pick->Text(), "НРИВ") << "no item is \"Н\": the first that begins with it";
  Type("р");
  EXPECT_EQ(pick->Text(), "НР");
  EXPECT_EQ(pickBox->currentText(), "НР");

  list->SetFocus();
  Type("н");
  EXPECT_EQ(list->ItemIndex(), 0);
  Type("р");
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(listBox->currentRow(), 1);
  Type("я");  // no item goes on so: the choice stays
  EXPECT_EQ(list->ItemIndex(), 1);

  free->SetFocus();
  ASSERT_TRUE(freeBox->isEditable());
  Type("Н");
  EXPECT_EQ(freeBox->currentText(), "Н");
  Type("Р");
  EXPECT_EQ(freeBox->currentText(), "НР");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(free->Text(), "НР");
  EXPECT_EQ(free->ItemIndex(), 1);
}

// An empty date takes what is typed wherever its cursor was left: after the end of its mask
// (where setting its text puts it), with or without the selection the focus gave it, given
// the focus by the program or by its window coming back.
TEST_F(VclQt, AnEmptyDateTakesTheDigitsTypedWhereverItsCursorStands) {
  App().CreateForm(Card);
  Card->Show();
  QCoreApplication::processEvents();
  auto* le = Widget<QLineEdit>(*Card->DateEdit1);
  ASSERT_NE(le, nullptr);
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"the selection the focus gave kept", [] {}},
      {"the cursor left after the mask", [le] { le->end(false); }},
      {"the window given back", [le] {
         le->end(false);
         QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
         QCoreApplication::sendEvent(le, &in);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Card->Edit1->SetFocus();
    Card->DateEdit1->SetDate(*tx::Date::FromYmd(2019, 3, 31));
    Card->DateEdit1->SetDate(tx::Date());
    QCoreApplication::processEvents();
    Card->DateEdit1->SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), le);
    c.leave();
    QTest::keyClicks(le, "01012019");
    EXPECT_EQ(le->text(), "01.01.2019");
    QTest::keyClick(le, Qt::Key_Tab);
    EXPECT_EQ(Card->DateEdit1->Text(), "01.01.2019");
  }
}

TEST_F(VclQt, MenusAndShortcutsWork) {
  App().CreateForm(MainWin);
  MainWin->Show();
  QCoreApplication::processEvents();
  auto* bar = vcl::qt::WidgetOf(*MainWin)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList tops;
  for (QAction* a : bar->actions()) tops << a->text();
  EXPECT_EQ(tops, (QStringList{QString::fromUtf8("&Лицевой счет"), QString::fromUtf8("Отчеты"),
                               QString::fromUtf8("Выход")}));
  QAction* first = bar->actions()[0];
  ASSERT_NE(first->menu(), nullptr);
  first->menu()->actions()[0]->trigger();  // Кадровые данные
  MainWin->Edit1->SetFocus();
  QTest::keyClick(vcl::qt::WidgetOf(*MainWin->Edit1), Qt::Key_F7);
  EXPECT_EQ(MainWin->clicks, (std::vector<std::string>{"N4", "N17"}));
  // Hiding an item takes it out of the menu bar.
  MainWin->N43->SetVisible(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->actions().size(), 2);
}

TEST_F(VclQt, GridViewAndTableFollowEachOther) {
  MakeGridForm();
  GridForm->Show();
  auto* view = Widget<QTableView>(*GridForm->DBGridEh1);
  ASSERT_NE(view, nullptr);
  auto* model = view->model();
  EXPECT_EQ(model->rowCount(), 5);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(),
            QString::fromUtf8("Период\nДата нач"));
  EXPECT_EQ(model->data(model->index(2, 1)).toString(), "01.03.2024");
  EXPECT_EQ(model->data(model->index(1, 3), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(model->data(model->index(1, 0), Qt::FontRole).value<QFont>().bold());

  view->setCurrentIndex(model->index(3, 0));  // the user picks a row
  EXPECT_EQ(GridForm->AdsStag.FieldByName("POZ").AsInteger(), 4);
  EXPECT_EQ(GridForm->DBEdit1->Text(), "27-4");

  GridForm->AdsStag.First();  // the program moves the table
  EXPECT_EQ(view->currentIndex().row(), 0);

  GridForm->DBGridEh1->SetFocus();
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(GridForm->AdsStag.FieldByName("POZ").AsInteger(), 2);
  EXPECT_EQ(view->currentIndex().row(), 1);

  // The frozen column is a second view over the same rows.
  auto frozen = view->findChildren<QTableView*>();
  ASSERT_EQ(frozen.size(), 1);
  EXPECT_EQ(frozen[0]->model(), model);
  EXPECT_TRUE(frozen[0]->isColumnHidden(1));
  EXPECT_FALSE(frozen[0]->isColumnHidden(0));

  // A filter narrows what the view shows.
  GridForm->AdsStag.SetFilter("LG");
  GridForm->AdsStag.SetFiltered(true);
  EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(VclQt, ControlsAddedToAShownFormGetWidgets) {
  App().CreateForm(Card);
  Card->Show();
  auto* late = Card->Add<vcl::Label>(Card->StPan, "Label9", "Добавлено позже");
  auto* item = Card->Add<vcl::MainMenu>("MainMenu1")->Add("N1", "Файл");
  QCoreApplication::processEvents();
  auto* label = Widget<QLabel>(*late);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("Добавлено позже"));
  EXPECT_EQ(label->parentWidget(), vcl::qt::WidgetOf(*Card->StPan));
  auto* bar = vcl::qt::WidgetOf(*Card)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions()[0]->text(), QString::fromUtf8("Файл"));
  item->SetCaption("Данные");
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->actions()[0]->text(), QString::fromUtf8("Данные"));
}

// A form with more rows than the screen has room for, its buttons either in a
// bottom-aligned panel or as the last controls of the form, and a position off the screen.
class TTallForm : public vcl::Form {
 public:
  TTallForm(bool panel, int left) : Form(panel ? "TallPanel" : "TallButtons", "Карточка") {
    for (int i = 0; i < 60; ++i) {
      Add<vcl::Label>("Label" + std::to_string(i), "Поле " + std::to_string(i));
      Add<vcl::Edit>("Edit" + std::to_string(i));
    }
    vcl::Container* host = this;
    if (panel) {
      auto* p = Add<vcl::Panel>("Panel2");
      p->SetAlign(vcl::Align::Bottom);
      host = p;
    }
    Add<vcl::Button>(host, "Button1", "Сохранить")->SetModalResult(vcl::mrOk);
    Add<vcl::Button>(host, "Button2", "Отказаться")->SetModalResult(vcl::mrCancel);
    SetBounds(left, left, 700, 500);
  }
};

TEST_F(VclQt, TallFormsScrollAndKeepTheirButtonsOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (bool panel : {true, false}) {
    for (int left : {0, 5000}) {
      SCOPED_TRACE(std::string(panel ? "panel" : "buttons") + " at " + std::to_string(left));
      TTallForm f(panel, left);
      f.Show();
      QCoreApplication::processEvents();
      QWidget* w = vcl::qt::WidgetOf(f);
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->frameGeometry().y() << " " << w->frameGeometry().height();
      // The form's own width (it fits) and a vertical scroll bar.
      EXPECT_GE(w->width(), 700);
      EXPECT_LE(w->width(), 730);
      if (left == 0) {
        EXPECT_NEAR(w->frameGeometry().center().x(), screen.center().x(), 5);
      }
      // The fields scroll; the buttons stay below the scroll area, in sight.
      auto* scroll = w->findChild<QScrollArea*>();
      ASSERT_NE(scroll, nullptr);
      EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
      EXPECT_FALSE(scroll->isAncestorOf(vcl::qt::WidgetOf(*f.FindComponent("Button1"))));
      for (const char* name : {"Button1", "Button2"}) {
        QWidget* b = vcl::qt::WidgetOf(*f.FindComponent(name));
        ASSERT_NE(b, nullptr);
        const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
        EXPECT_TRUE(w->rect().contains(r)) << name;
        EXPECT_TRUE(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << name;
      }
      f.Hide();
    }
  }
}

TEST_F(VclQt, NobodyAnswersBoxesOffscreen) {
  EXPECT_THROW(vcl::MessageBox("Вопрос?", "Подтверждение", vcl::MB_YESNO), vcl::ScriptFailure);
  // A widget event whose handler needs an answer fails quietly instead of hanging.
  App().CreateForm(Start);
  Start->Show();
  Start->ComboBox1->SetText("1990");
  QTest::mouseClick(vcl::qt::WidgetOf(*Start->Button1), Qt::LeftButton);
  EXPECT_EQ(Start->opened, 0);
  Start->ComboBox1->SetVisible(true);
  auto* combo = Widget<QComboBox>(*Start->ComboBox1);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "1990");
}

// Qt's own texts come in Russian from the first translation that loads; a broken or
// missing one is passed over.
TEST_F(VclQt, QtTextsAreRussian) {
  const std::filesystem::path shipped =
      std::filesystem::path(QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()) / "qtbase_ru.qm";
  if (!std::filesystem::exists(shipped)) GTEST_SKIP() << "no " << shipped << " (qt6-translations-l10n)";
  const auto broken = dir.path() / "broken";
  const auto missing = dir.path() / "missing";
  const auto good = dir.path() / "good";
  std::filesystem::create_directories(broken);
  std::filesystem::create_directories(good);
  testsupport::WriteFileBytes(broken / "qtbase_ru.qm", "not a translation");
  std::filesystem::copy_file(shipped, good / "qtbase_ru.qm");
  EXPECT_EQ(vcl::qt::InstallQtRussianTexts({broken, missing}), std::filesystem::path());
  EXPECT_EQ(vcl::qt::InstallQtRussianTexts({broken, missing, good}), good / "qtbase_ru.qm");

  QFileDialog dialog(nullptr, "Папка");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "Отмена");
}

}  // namespace

namespace {

// The stored row `n` (0-based, in file order) of NAL_SUM.DBF read from the disk afresh.
std::map<std::string, std::string> StoredRow(const std::filesystem::path& dir, int n) {
  dbf::Table t("Check");
  t.SetDatabaseName(dir);
  t.SetTableName("NAL_SUM.DBF");
  t.Open();
  t.First();
  for (int i = 0; i < n; ++i) t.Next();
  std::map<std::string, std::string> row;
  for (const char* f : {"MES", "DOXOD", "SUM_DOX", "OTDEL", "DATA"}) row[f] = tx::Trim(t.FieldByName(f).AsString());
  return row;
}

class VclQtEditing : public VclQt {
 protected:
  void SetUp() override {
    VclQt::SetUp();
    g_qtWarnings.clear();
    previous_ = qInstallMessageHandler(RecordQtMessage);
    form = std::make_unique<TEditForm>(dir.path());
    form->Show();
    view = Widget<QTableView>(*form->Grid);
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(vcl::qt::WidgetOf(*form));
    form->Grid->SetFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    qInstallMessageHandler(previous_);
    form.reset();
    VclQt::TearDown();
    std::string all;
    for (const auto& w : g_qtWarnings) all += w + "\n";
    EXPECT_TRUE(g_qtWarnings.empty()) << all;
  }
  // Makes a cell current as a click would.
  void Select(int row, int column) {
    QModelIndex idx = view->model()->index(row, column);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
    ASSERT_EQ(view->currentIndex(), idx);
  }
  QWidget* Editor() {
    QWidget* w = QApplication::focusWidget();
    return w && w != view ? w : nullptr;
  }
  std::unique_ptr<TEditForm> form;
  QTableView* view = nullptr;
  QtMessageHandler previous_ = nullptr;
};

TEST_F(VclQtEditing, TypedCellsReachTheTableAndEnterGoesDown) {
  struct Case {
    const char* how;  // "type" on the cell, "F2" or "double" click first
    int column;
    const char* typed;
    const char* field;
    const char* stored;
  } cases[] = {
      {"type", 0, "7", "MES", "7"},
      {"F2", 1, "2760", "DOXOD", "2760"},
      {"double", 2, "1234,5", "SUM_DOX", "1234.50"},
      {"type", 2, "-300", "SUM_DOX", "-300.00"},
      {"type", 3, "Бухгалтерия", "OTDEL", "Бухгалте"},  // the field holds 8 characters
      {"type", 3, "Цех", "OTDEL", "Цех"},  // not completed to "Цех 2" listed before it
      {"type", 4, "31122024", "DATA", "31.12.2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + c.field);
    Select(0, c.column);
    if (std::string(c.how) == "F2") {
      QTest::keyClick(view, Qt::Key_F2);
    } else if (std::string(c.how) == "double") {
      QModelIndex idx = view->model()->index(0, c.column);
      QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
    }
    if (std::string(c.how) != "type") {
      ASSERT_NE(Editor(), nullptr);
      QTest::keyClick(Editor(), Qt::Key_A, Qt::ControlModifier);  // select all
    }
    Type(QString::fromUtf8(c.typed));
    QWidget* editor = Editor();
    ASSERT_NE(editor, nullptr) << "typing opened no editor";
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Sums.State(), dbf::TableState::Browse);
    EXPECT_EQ(form->GetModalResult(), vcl::mrNone) << "Enter pressed the default button";
    EXPECT_EQ(view->currentIndex().row(), 1);  // went down
    EXPECT_EQ(StoredRow(dir.path(), 0)[c.field], c.stored);
  }
  EXPECT_EQ(StoredRow(dir.path(), 1)["MES"], "2");
  // The edit bound to the same field takes no more than it holds either.
  auto* le = Widget<QLineEdit>(*form->Edit1);
  ASSERT_NE(le, nullptr);
  form->Sums.First();
  form->Edit1->SetFocus();
  QTest::keyClick(le, Qt::Key_A, Qt::ControlModifier);
  Type(QString::fromUtf8("Бухгалтерия"));
  EXPECT_EQ(le->text(), QString::fromUtf8("Бухгалте"));
  EXPECT_EQ(form->Edit1->Text(), "Бухгалте");
}

TEST_F(VclQtEditing, EscAndFunctionKeysInACellEditor) {
  // Esc drops what was typed and leaves the window open; on the grid itself Esc then
  // reaches the cancel button.
  Select(1, 1);
  Type("9999");
  ASSERT_NE(Editor(), nullptr);
  QTest::keyClick(Editor(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->GetModalResult(), vcl::mrNone);
  EXPECT_EQ(form->Grid->CellText(1, 1), "2000");
  // Letters do not go into a number.
  Select(1, 2);
  Type("ab");
  ASSERT_NE(Editor(), nullptr);
  QTest::keyClick(Editor(), Qt::Key_End);
  Type("x5");
  const QString typed = qobject_cast<QLineEdit*>(Editor())->text();
  EXPECT_FALSE(typed.contains('a') || typed.contains('b') || typed.contains('x')) << typed.toStdString();
  EXPECT_TRUE(typed.endsWith('5')) << typed.toStdString();
  QTest::keyClick(Editor(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  // F3 in an editor ends the edit and reaches the grid's key handler (a picker).
  Select(2, 1);
  Type("12");
  ASSERT_NE(Editor(), nullptr);
  QTest::keyClick(Editor(), Qt::Key_F3);
  QCoreApplication::processEvents();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(form->Grid->CellText(2, 1), "4800");
  EXPECT_EQ(QApplication::focusWidget(), view);
  QTest::keyClick(view, Qt::Key_Return);  // keeps the row
  EXPECT_EQ(StoredRow(dir.path(), 2)["DOXOD"], "4800");
  EXPECT_EQ(form->GetModalResult(), vcl::mrNone);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_EQ(form->GetModalResult(), vcl::mrCancel);
}

// Another tool left "*****" in a sum the grid shows by a picture: the cell shows blank, and a
// value typed over it replaces it as in any other cell, by Enter or by leaving the cell.
TEST_F(VclQtEditing, AValueTypedOverADamagedNumberReplacesIt) {
  form->Grid->ColumnByField("SUM_DOX")->displayFormat = "0.00";
  for (const char* leave : {"Enter", "Tab"}) {
    SCOPED_TRACE(leave);
    form->Sums.Close();
    const std::filesystem::path file = dir.path() / "NAL_SUM.DBF";
    std::string bytes = testsupport::ReadFileBytes(file);
    const auto u16 = [&](std::size_t at) {
      return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    bytes.replace(u16(8) + u16(10) + 1 + 2 + 4, 12, "       *****");  // row 2: MES(2), DOXOD(4), SUM_DOX(12)
    testsupport::WriteFileBytes(file, bytes);
    form->Sums.Open();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->model()->data(view->model()->index(1, 2)).toString().isEmpty());
    Select(1, 2);
    Type("500");
    ASSERT_NE(Editor(), nullptr);
    QTest::keyClick(Editor(), std::string(leave) == "Enter" ? Qt::Key_Return : Qt::Key_Tab);
    QCoreApplication::processEvents();
    if (form->Sums.State() != dbf::TableState::Browse) form->Sums.Post();
    EXPECT_EQ(StoredRow(dir.path(), 1)["SUM_DOX"], "500.00");
    EXPECT_EQ(form->Grid->CellText(1, 2), "500.00");
  }
}

}  // namespace

namespace {

// The name of the control a widget belongs to ("" for none).
std::string ControlName(QWidget* w) {
  for (QObject* o = w; o; o = o->parent()) {
    QVariant v = o->property("vclComponent");
    if (v.isValid()) return reinterpret_cast<vcl::Component*>(v.value<quintptr>())->Name();
  }
  return "";
}

TEST_F(VclQt, AWindowOpensWithTheFocusOnItsFirstFieldAndTabFollowsTheFields) {
  App().CreateForm(Card);
  Card->Show();
  QApplication::setActiveWindow(vcl::qt::WidgetOf(*Card));
  QCoreApplication::processEvents();
  // The first key goes into the first field, not into the window.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(ControlName(QApplication::focusWidget()), "Edit1") << QApplication::focusWidget()->metaObject()->className();
  QTest::keyClicks(QApplication::focusWidget(), "ab");
  EXPECT_EQ(Card->Edit1->Text(), "AB");
  // On the second page Tab goes through every field in the order they are seen, the
  // radio group "Пол" (its buttons made after the rest) included, then to the buttons.
  Card->PageControl1->SetActivePageIndex(1);
  QCoreApplication::processEvents();
  Card->SpinEdit1->SetFocus();
  std::vector<std::string> order;
  for (int i = 0; i < 9; ++i) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    if (order.empty() || order.back() != ControlName(w)) order.push_back(ControlName(w));
    QTest::keyClick(w, Qt::Key_Tab);
  }
  const std::vector<std::string> want = {"SpinEdit1", "CheckBox1", "RadioGroup1", "ListBox1",
                                         "OktmoEdit", "DirectoryEdit1", "Button5", "Button6"};
  ASSERT_GE(order.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + want.size()), want);
}

TEST_F(VclQt, AKeptWindowPlaceComesBackWhereItWasEveryTime) {
  App().SetPlacementFile(dir.path() / "Tolmarix.ini");
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("opening " + std::to_string(round + 1));
    const auto folder = dir.path() / std::to_string(round);
    std::filesystem::create_directories(folder);
    auto form = std::make_unique<TGridForm>(folder);  // a new run of the program
    form->SetKeepPlacement(true);
    form->Show();
    QCoreApplication::processEvents();
    QWidget* w = vcl::qt::WidgetOf(*form);
    ASSERT_NE(w, nullptr);
    if (round == 0) {
      w->move(85, 124);  // the user puts it there
      w->resize(640, 420);
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(w->pos(), QPoint(85, 124));
    EXPECT_EQ(w->size(), QSize(640, 420));
    form->Hide();  // writes where it was
  }
  App().SetPlacementFile({});
}

TEST_F(VclQt, TheWaitPanelStepsAsideForAMessageBox) {
  auto* backend = dynamic_cast<vcl::qt::QtBackend*>(&App().GetBackend());
  ASSERT_NE(backend, nullptr);
  backend->SetUnattended(false);
  App().CreateForm(Start);
  Start->Show();
  {
    vcl::Splash wait("Подождите!Идет создание файла!");
    QWidget* panel = backend->SplashWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    bool coveredBox = true;
    std::string shown;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = box->text().toStdString();
      coveredBox = panel->isVisible();
      box->button(QMessageBox::Ok)->click();
    });
    vcl::MessageBox("Неверный путь к файлу сброса!!", "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    EXPECT_EQ(shown, "Неверный путь к файлу сброса!!");
    EXPECT_FALSE(coveredBox) << "the wait panel showed over the box";
    EXPECT_TRUE(panel->isVisible()) << "the wait panel did not come back";
  }
  EXPECT_FALSE(backend->SplashWindow()->isVisible());
  backend->SetUnattended(true);
}

// A box that comes up while long work repaints the windows (a timer's, as when the browser
// for the user's guide could not start) is answered with a click: what the work drops is
// only what is meant for the windows under it, and it goes on dropping after the box.
TEST_F(VclQt, ABoxThatComesUpWhileLongWorkRepaintsIsAnsweredByAClick) {
  auto* backend = dynamic_cast<vcl::qt::QtBackend*>(&App().GetBackend());
  ASSERT_NE(backend, nullptr);
  backend->SetUnattended(false);
  App().CreateForm(Start);
  Start->Show();
  int answer = 0;
  bool busyAfter = false, clicked = false, forced = false;
  // A click that did not reach the box: the test hides it (the request to close it would
  // be dropped too); the person did not answer it.
  QTimer fallback;
  fallback.setSingleShot(true);
  QObject::connect(&fallback, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      forced = true;
      box->hide();
    }
  });
  vcl::Splash wait("Подождите!Идет обработка Лицевых счетов!");
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      clicked = true;
    });
    fallback.start(3000);
    answer = vcl::MessageBox("Не удалось открыть руководство пользователя", "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    busyAfter = backend->Busy();
  });
  backend->RepaintWhileBusy();  // as a step of the work does
  EXPECT_TRUE(clicked) << "no box came";
  EXPECT_FALSE(forced) << "the click on the box was dropped";
  EXPECT_EQ(answer, vcl::IDOK);
  EXPECT_TRUE(busyAfter) << "the work took keys and clicks again after the box";
  EXPECT_FALSE(backend->Busy());
  backend->SetUnattended(true);
}

// A list to look at, shown modally, with no buttons of its own.
class TListForm : public vcl::Form {
 public:
  TListForm() : Form("FormArx", "Список архивов") {
    auto* list = Add<vcl::ListBox>("ListBox1");
    list->SetItems({"05.03.2025", "04.03.2025"});
    list->SetAlign(vcl::Align::Client);
  }
};

TEST_F(VclQt, EscClosesADialogWithoutButtonsAndADialogStaysAboveItsCaller) {
  auto* backend = dynamic_cast<vcl::qt::QtBackend*>(&App().GetBackend());
  backend->SetUnattended(false);
  App().CreateForm(MainWin);
  MainWin->Show();
  QApplication::setActiveWindow(vcl::qt::WidgetOf(*MainWin));
  TListForm list;
  QWindow* owner = nullptr;
  bool timedOut = true;
  QTimer::singleShot(0, [&] {
    QWidget* w = vcl::qt::WidgetOf(list);
    if (!w) return;
    owner = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
    QApplication::setActiveWindow(w);
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    timedOut = false;
  });
  QTimer::singleShot(5000, [&] { list.SetModalResult(vcl::mrAbort); });
  EXPECT_EQ(list.ShowModal(), vcl::mrCancel);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(owner, vcl::qt::WidgetOf(*MainWin)->windowHandle());
  backend->SetUnattended(true);
}

TEST_F(VclQt, QtsOwnTextsAreRussian) {
  // Qt's translations ship with the system (or beside an installed program).
  const std::filesystem::path qt = QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
  ASSERT_FALSE(vcl::qt::InstallQtRussianTexts({qt}).empty()) << "no qtbase_ru.qm in " << qt;
  QFileDialog dialog(nullptr, "Выберите папку");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  std::vector<std::string> english;
  auto check = [&](const QString& text) {
    static const QRegularExpression word("[A-Za-z]{3,}");
    if (word.match(text).hasMatch()) english.push_back(text.toStdString());
  };
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w)) check(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b->text());
  }
  std::string all;
  for (const auto& e : english) all += e + "\n";
  EXPECT_TRUE(english.empty()) << all;
}

}  // namespace
