// The grids the program edits in place, driven in their real Qt windows: a command opens
// the window as a user would, keys typed into a cell go into the table, Enter keeps the
// row (and never presses the window's default button), and what was typed is read back
// from the DBF file on disk once the window is closed.
#include <gtest/gtest.h>

#include <climits>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/dbf/sharing.h"
#include "platform/dbf/table.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_driver.h"
#include "qt_program.h"
#include "records/FormSprav.h"
#include "support_app/program_fixture.h"
#include "tax/FormNal.h"
#include "tax/FormOkat.h"

namespace {

namespace fs = std::filesystem;
using qtdrive::Menu;
using qtdrive::MenuOf;
using qtdrive::Press;
using qtdrive::QtDriver;
using qtdrive::Type;
using testsupport::Row;

class QtGrids : public qtdrive::QtProgram {
 protected:
  // A 2024 year with one resident whose income tax is settled (opening the sums window
  // asks nothing), one deduction, one notice, one territory split, one voluntary
  // contribution, one budget record with its sum and hours, and one department.
  void TaxYear() {
    WriteTable(YearFolder(2024), "sps_ls.dbf",
               {Account("ИВАНОВ", "      7", 0.01,
                        {{"IMA", std::string("ИВАН")}, {"REZ", true}, {"PD_NAL1", 2418.0}, {"VZ_NAL1", 2418.0}})});
    WriteTable(YearFolder(2024), "NAL_SUM.DBF",
               {{{"IDENT", 0.01}, {"PRZ", 0.0}, {"MES", 1.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 10000.0}},
                {{"IDENT", 0.01}, {"PRZ", 0.0}, {"MES", 2.0}, {"DOXOD", std::string("2000")}, {"SUM_DOX", 10000.0}}});
    WriteTable(YearFolder(2024), "SPS_VCH.DBF", {{{"IDENT", 0.01}, {"KOD_VCH", std::string("126")}, {"SUM_VCH", 1400.0}}});
    WriteTable(YearFolder(2024), "doc_vch.DBF",
               {{{"IDENT", 0.01}, {"PRZ", 0.0}, {"N_UV", std::string("1")}, {"N_NAL", std::string("7701")},
                 {"DATA_UV", *tx::Date::FromYmd(2024, 1, 15)}}});
    WriteTable(YearFolder(2024), "OKATO.DBF",
               {{{"IDENT", 0.01}, {"PRZ", 0.0}, {"OKATO", std::string("45286575")}, {"NALOG", 2418.0},
                 {"KBK", std::string("18210102010011000110")}}});
    WriteTable(YearFolder(2024), "dobr.dbf",
               {{{"IDENT", 0.01}, {"NOMER", std::string("12")}, {"SUM_R", 100.0}, {"SUM_S", 200.0}}});
    WriteTable(Dir() / "spr", "OTDEL.DBF", {{{"NOMER", std::string("5")}, {"NAME", std::string("Бухгалтерия")}}});
    WriteTable(YearFolder(2024), "sps_bud.dbf",
               {{{"IDENT", 0.01}, {"MONTH", 3.0}, {"POZ", 1.0}, {"YEAR", 2024.0},
                 {"DATA_N", *tx::Date::FromYmd(2024, 3, 1)}}});
    WriteTable(YearFolder(2024), "pdr2015.dbf",
               {{{"PODR", std::string("Филиал")}, {"OKATO", std::string("45286575")}, {"KPP", std::string("770101001")}}});
    for (const char* lines : {"sum_bud.dbf", "chs_bud.dbf"})
      WriteTable(YearFolder(2024), lines,
                 {{{"IDENT", 0.01}, {"MONTH", 3.0}, {"POZ", 1.0}, {"KOD", std::string("A1")}, {"SUMMA", 10.0}}});
    CreateStartForms();
    Period->Show();
    OpenYear(2024);
    ASSERT_NE(Spisok_ls, nullptr);
  }

  // Types into the cell (row, field) of a grid of a shown window as a person does: a
  // click on the cell, the keys, Enter. The window must stay open.
  static void EditCell(vcl::DBGrid& g, int row, const std::string& field, const QString& text,
                       Qt::Key finish = Qt::Key_Return) {
    auto* view = qobject_cast<QTableView*>(vcl::qt::WidgetOf(g));
    ASSERT_NE(view, nullptr) << g.Name();
    const auto cols = g.ShownColumns();
    int col = -1;
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (tx::EqualsNoCase(cols[i].fieldName, field)) col = static_cast<int>(i);
    ASSERT_GE(col, 0) << g.Name() << " shows no " << field;
    const QModelIndex idx = view->model()->index(row, col);
    ASSERT_TRUE(idx.isValid()) << g.Name() << " has no row " << row;
    view->scrollTo(idx);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
    ASSERT_EQ(QApplication::focusWidget(), view) << g.Name();
    Type(text);
    ASSERT_NE(QApplication::focusWidget(), view) << g.Name() << "." << field << ": typing opened no editor";
    Press(finish);
    if (finish == Qt::Key_Tab) {
      ASSERT_NE(QApplication::focusWidget(), view) << g.Name() << "." << field << ": Tab opened no editor on the next cell";
      return;
    }
    ASSERT_EQ(QApplication::focusWidget(), view) << g.Name() << "." << field << ": Enter left the editor open";
    vcl::Form* f = g.OwnerForm();
    ASSERT_TRUE(f->Visible() && f->GetModalResult() == vcl::mrNone)
        << g.Name() << "." << field << ": Enter closed the window";
  }

  // The fields of the rows of a year table whose IDENT is `ident`, as the file holds them
  // (every row when `ident` is 0, or of a table of `folder`).
  std::vector<std::vector<std::string>> Stored(const std::string& file, const std::vector<std::string>& fields,
                                               double ident = 0.01, fs::path folder = {}) {
    std::vector<std::string> all = fields;
    if (ident != 0) all.push_back("IDENT");
    std::vector<std::vector<std::string>> out;
    for (const Row& r : ReadRows(folder.empty() ? YearFolder(2024) : folder, file, all)) {
      if (ident != 0 && std::get<double>(r.at("IDENT")) != ident) continue;
      std::vector<std::string> line;
      for (const auto& f : fields) {
        const dbf::Value& v = r.at(f);
        if (auto* s = std::get_if<std::string>(&v)) line.push_back(tx::Trim(*s));
        else if (auto* d = std::get_if<double>(&v)) line.push_back(tx::Format("%.2f", *d));
        else if (auto* t = std::get_if<tx::Date>(&v)) line.push_back(t->ToDmy());
        else line.push_back("");
      }
      out.push_back(std::move(line));
    }
    return out;
  }
};

TEST_F(QtGrids, IncomeTaxSumsTakeTypedIncomeDeductionsAndNotices) {
  TaxYear();
  QtDriver d;
  d.OnForm("FormNal", [&](vcl::Form&) {
    // The first income row: every column as the tax office's codes want them.
    EditCell(*FormNal->GridDoh, 0, "MES", "3");
    EditCell(*FormNal->GridDoh, 0, "DOXOD", "2010");
    EditCell(*FormNal->GridDoh, 0, "SUM_DOX", "5000,5");
    EditCell(*FormNal->GridDoh, 0, "SKIDKA", "503");
    EditCell(*FormNal->GridDoh, 0, "SUM_SKD", "4000");
    EditCell(*FormNal->GridVch, 0, "KOD_VCH", "127");
    EditCell(*FormNal->GridVch, 0, "SUM_VCH", "2800");
    EditCell(*FormNal->GridUved, 0, "DATA_UV", "01022024");
    EditCell(*FormNal->GridUved, 0, "N_UV", "45-Ф");
    // Enter on the grid itself keeps the window open too.
    Press(Qt::Key_Return);
    EXPECT_EQ(FormNal->GetModalResult(), vcl::mrNone);
    QtDriver::Click(*FormNal, "CloseButton");
  });
  d.OnBox("Данные сохранены!");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(Stored("NAL_SUM.DBF", {"MES", "DOXOD", "SUM_DOX", "SKIDKA", "SUM_SKD"}),
            (std::vector<std::vector<std::string>>{{"3.00", "2010", "5000.50", "503", "4000.00"},
                                                   {"2.00", "2000", "10000.00", "", ""}}));
  EXPECT_EQ(Stored("SPS_VCH.DBF", {"KOD_VCH", "SUM_VCH"}), (std::vector<std::vector<std::string>>{{"127", "2800.00"}}));
  EXPECT_EQ(Stored("doc_vch.DBF", {"DATA_UV", "N_NAL", "N_UV"}),
            (std::vector<std::vector<std::string>>{{"01.02.2024", "7701", "45-Ф"}}));
}

// A date cleared in its cell is stored empty, and an amount pasted as it is copied from a
// document ("1 234,56", thousands grouped by a blank) is taken whole: the date's mask kept
// the editor open on Enter, and the number's check refused the paste without a word.
TEST_F(QtGrids, ACellTakesADateClearedAndAnAmountPastedWithItsThousandsBlank) {
  TaxYear();
  QtDriver d;
  // Opens the editor of the cell (row, field) with the cell's own text in it, all selected.
  auto open = [](vcl::DBGrid& g, int row, const std::string& field) {
    auto* view = qobject_cast<QTableView*>(vcl::qt::WidgetOf(g));
    const auto cols = g.ShownColumns();
    int col = -1;
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (tx::EqualsNoCase(cols[i].fieldName, field)) col = static_cast<int>(i);
    const QModelIndex idx = view->model()->index(row, col);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
    Press(Qt::Key_F2);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (line) line->selectAll();
    return std::pair{view, line};
  };
  d.OnForm("FormNal", [&](vcl::Form&) {
    auto [dates, date] = open(*FormNal->GridUved, 0, "DATA_UV");
    ASSERT_NE(date, nullptr) << "F2 opened no editor on the date";
    Press(Qt::Key_Delete);
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dates) << "Enter left the cleared date's editor open";
    auto [sums, sum] = open(*FormNal->GridDoh, 1, "SUM_DOX");
    ASSERT_NE(sum, nullptr) << "F2 opened no editor on the amount";
    QApplication::clipboard()->setText("1 234,56");
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), sums);
    QtDriver::Click(*FormNal, "CloseButton");
  });
  d.OnBox("Данные сохранены!");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(Stored("doc_vch.DBF", {"DATA_UV", "N_UV"}), (std::vector<std::vector<std::string>>{{"", "1"}}));
  EXPECT_EQ(Stored("NAL_SUM.DBF", {"MES", "SUM_DOX"}),
            (std::vector<std::vector<std::string>>{{"1.00", "10000.00"}, {"2.00", "1234.56"}}));
}

// An advance typed into the window that the disk does not take when the window closes (the
// account's row is written then): one box says the command was not done, none says the data
// was saved, and the account holds what it held.
TEST_F(QtGrids, ValuesTheDiskRefusesAtTheCloseAreNotSaidToBeSaved) {
  TaxYear();
  const auto before = Stored("sps_ls.dbf", {"AVANS_PL1"});
  QtDriver d;
  d.OnForm("FormNal", [&](vcl::Form& f) {
    auto* edit = qobject_cast<QLineEdit*>(vcl::qt::WidgetOf(*f.FindComponent("DBAVANS_PL1")));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "1200");
    dbf::testing::FailAtWrite(dbf::testing::WritesSoFar() + 1, LONG_MAX);
    QtDriver::Click(f, "CloseButton");
  });
  d.OnBox("Действие не выполнено, данные не изменены.");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  dbf::testing::FailAtWrite(0);
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(d.Boxes().size(), 1u);
  EXPECT_FALSE(FormNal->Visible());
  EXPECT_EQ(Stored("sps_ls.dbf", {"AVANS_PL1"}), before);
}

TEST_F(QtGrids, ARowNotFilledInIsNeverSavedSilently) {
  TaxYear();
  QtDriver d;
  // "Добавить" and nothing typed: the empty row goes when the window closes.
  d.OnForm("FormNal", [&](vcl::Form& f) {
    QtDriver::Click(f, "DohAdd");
    EXPECT_EQ(FormNal->GridDoh->RowCount(), 3);
    Press(Qt::Key_Return);  // on the new row: the window stays
    EXPECT_EQ(FormNal->GetModalResult(), vcl::mrNone);
    QtDriver::Click(f, "CloseButton");
  });
  d.OnBox("Данные сохранены!");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(Stored("NAL_SUM.DBF", {"MES", "DOXOD"}).size(), 2u);

  // An amount without its month and code: the user is asked, and may go back to it.
  d.OnForm("FormNal", [&](vcl::Form& f) {
    QtDriver::Click(f, "DohAdd");
    EditCell(*FormNal->GridDoh, 2, "SUM_DOX", "700");
    QtDriver::Click(f, "CloseButton");
  });
  d.OnForm("FormNal", [&](vcl::Form& f) {  // still open: the user went back
    EditCell(*FormNal->GridDoh, 2, "MES", "4");
    QtDriver::Click(f, "CloseButton");
  });
  d.OnBox("Не указан месяц или код дохода (вычета) в строках: 1! Вернуться к исправлению?", "Да");
  d.OnBox("Не указан месяц или код дохода (вычета) в строках: 1! Вернуться к исправлению?", "Нет");
  d.OnBox("Данные сохранены!");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(Stored("NAL_SUM.DBF", {"MES", "DOXOD", "SUM_DOX"}),
            (std::vector<std::vector<std::string>>{
                {"1.00", "2000", "10000.00"}, {"2.00", "2000", "10000.00"}, {"4.00", "", "700.00"}}));
}

TEST_F(QtGrids, TheOtherGridsTakeTypedValues) {
  TaxYear();
  QtDriver d;
  // The territory split of the person's tax (no buttons: Esc closes it).
  d.OnForm("FormOkat", [&](vcl::Form&) {
    EditCell(*FormOkat->GridOkato, 0, "OKATO", "46000000001");
    EditCell(*FormOkat->GridOkato, 0, "NALOG", "1200");
    Press(Qt::Key_Escape);
  });
  d.Run([] { FormOkat->ShowModal(); });
  // Departments: typed right after "Добавить" (a kept one is not retyped in place).
  d.OnForm("Otdel", [&](vcl::Form& f) {
    auto* g = static_cast<vcl::DBGrid*>(f.FindComponent("Gridotdels"));
    MenuOf(f, "Добавить");
    // The number, Tab to the name (the row is still being added), Enter keeps it.
    EditCell(*g, static_cast<int>(g->Row()), "NOMER", "12", Qt::Key_Tab);
    Type("Цех-1 \"Ёлка\" & Ко");
    Press(Qt::Key_Return);
    MenuOf(f, "Выход");
  });
  d.Run([] { Menu("Справочники/Отделы"); });
  // Subdivisions.
  d.OnForm("FormPodrazd", [&](vcl::Form& f) {
    auto* g = static_cast<vcl::DBGrid*>(f.FindComponent("DBGridEh1"));
    EditCell(*g, 0, "PODR", "Филиал № 2");
    EditCell(*g, 0, "FIO", "Ёлкина-Петрова А.");
    MenuOf(f, "Выход");
  });
  d.Run([] { Menu("Справочники/Список подразделений"); });
  // Voluntary contributions of the person.
  d.OnForm("FormDpSt", [&](vcl::Form& f) {
    EditCell(*static_cast<vcl::DBGrid*>(f.FindComponent("DBGridEh1")), 0, "SUM_R", "150,25");
    MenuOf(f, "Выход");
  });
  d.Run([] { Menu("Лицевой счет/Добровольные взносы"); });
  // The sums and the special hours of a budget record, opened from the record's list.
  for (const char* item : {"N2", "N3"}) {
    d.OnForm("FormSpsBudg", [&, item](vcl::Form& f) {
      static_cast<vcl::MenuItem*>(f.FindComponent(item))->UserClick();  // its pop-up menu item
      Press(Qt::Key_Escape);
    });
    d.OnForm(std::string(item) == "N2" ? "FormSumBud" : "FormBudgDay", [&](vcl::Form& f) {
      auto* g = static_cast<vcl::DBGrid*>(f.FindComponent("DBGridEh1"));
      EditCell(*g, 0, "KOD", "B7");
      EditCell(*g, 0, "SUMMA", "99,5");
      Press(Qt::Key_Escape);
    });
    d.Run([] { Menu("Лицевой счет/Бюджетные данные ЕФС-1 1.3"); });
  }
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(Stored("OKATO.DBF", {"OKATO", "NALOG"}), (std::vector<std::vector<std::string>>{{"46000000001", "1200.00"}}));
  EXPECT_EQ(Stored("OTDEL.DBF", {"NOMER", "NAME"}, 0, Dir() / "spr"),
            (std::vector<std::vector<std::string>>{{"5", "Бухгалтерия"}, {"12", "Цех-1 \"Ёлка\" & Ко"}}));
  EXPECT_EQ(Stored("pdr2015.dbf", {"PODR", "FIO"}, 0),
            (std::vector<std::vector<std::string>>{{"Филиал № 2", "Ёлкина-Петрова А."}}));
  EXPECT_EQ(Stored("dobr.dbf", {"NOMER", "SUM_R", "SUM_S"}), (std::vector<std::vector<std::string>>{{"12", "150.25", "200.00"}}));
  for (const char* lines : {"sum_bud.dbf", "chs_bud.dbf"})
    EXPECT_EQ(Stored(lines, {"KOD", "SUMMA"}), (std::vector<std::vector<std::string>>{{"B7", "99.50"}})) << lines;
}

TEST_F(QtGrids, EarningsCorrectionsTakeAMonthFromTheListAndAnAmount) {
  WriteTable(YearFolder(2016), "sps_ls.dbf", {Account("ИВАНОВ", "      1", 0.01)});
  WriteTable(YearFolder(2016), "SPS_kor.DBF", {{{"IDENT", 0.01}, {"MONTH", 2.0}, {"SUMMA1", 200.0}}});
  CreateStartForms();
  Period->Show();
  OpenYear(2016);
  ASSERT_NE(Spisok_ls, nullptr);
  QtDriver d;
  d.OnForm("FormKorrSum", [&](vcl::Form& f) {
    auto* g = static_cast<vcl::DBGrid*>(f.FindComponent("DBGridEh1"));
    EditCell(*g, 0, "MONTH", "4");  // the month's editor offers the list of codes
    EditCell(*g, 0, "SUMMA1", "250,5");
    QtDriver::Click(f, "Button6");  // "Продолжить"
  });
  d.Run([] { Menu("Лицевой счет/Корректировки"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  std::vector<std::vector<std::string>> rows;
  for (const Row& r : ReadRows(YearFolder(2016), "SPS_kor.DBF", {"MONTH", "SUMMA1"}))
    rows.push_back({tx::Format("%.0f", std::get<double>(r.at("MONTH"))), tx::Format("%.2f", std::get<double>(r.at("SUMMA1")))});
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"4", "250.50"}}));
}

// The income grid by keyboard only: "Добавить" leaves the cursor in the new row's first
// cell, so the month typed next and F3 there go to the row; the code picker finds a code
// typed into it; Insert and Down on the last row add rows; rows nothing was typed into go
// when the window closes.
TEST_F(QtGrids, IncomeRowsAreTypedAfterAddingWithoutTheMouse) {
  UseShippedSpr();  // the code lists of the tax office
  TaxYear();
  QtDriver d;
  d.OnForm("FormNal", [&](vcl::Form& f) {
    auto* view = qobject_cast<QTableView*>(vcl::qt::WidgetOf(*FormNal->GridDoh));
    ASSERT_NE(view, nullptr);
    QtDriver::Click(f, "DohAdd");
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), view) << "the focus stayed on the button";
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_EQ(view->currentIndex().column(), 0);
    Type("4");
    Press(Qt::Key_Tab);  // the month is kept, the code's cell opens
    Press(Qt::Key_F3);   // the code picker
    EXPECT_EQ(FormNal->GridDoh->CellText(2, 0), "4");
    EXPECT_EQ(FormNal->GridDoh->CellText(2, 1), "2010");
    // Insert adds a row and puts the cursor there; Down on the last row adds the next.
    Press(Qt::Key_Insert);
    EXPECT_EQ(FormNal->GridDoh->RowCount(), 4);
    EXPECT_EQ(view->currentIndex().row(), 3);
    EXPECT_EQ(view->currentIndex().column(), 0);
    Type("5");
    Press(Qt::Key_Down);  // out of the cell's editor, on the last row
    EXPECT_EQ(FormNal->GridDoh->RowCount(), 5);
    EXPECT_EQ(view->currentIndex().row(), 4);
    Press(Qt::Key_Down);  // the new row is empty: no second one
    EXPECT_EQ(FormNal->GridDoh->RowCount(), 5);
    QtDriver::Click(f, "CloseButton");
  });
  d.OnForm("FormSprav", [&](vcl::Form&) {
    // The codes are known by heart: typing one finds it in the list.
    Type("201");
    EXPECT_EQ(tx::Trim(FormSprav->NalSprav->FieldByName("TIP").AsString()), "2010");
    Press(Qt::Key_Return);
  });
  d.OnBox("Не указан месяц или код дохода (вычета) в строках: 1! Вернуться к исправлению?", "Нет");
  d.OnBox("Данные сохранены!");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  // The row with month 5 but no code is kept (the user said so); the empty one is gone.
  EXPECT_EQ(Stored("NAL_SUM.DBF", {"MES", "DOXOD"}),
            (std::vector<std::vector<std::string>>{{"1.00", "2000"}, {"2.00", "2000"}, {"4.00", "2010"}, {"5.00", ""}}));
}

// A month or a code the tax office does not know is refused when the cell is left; the box
// names the column and what it takes, and the cursor stays on the cell.
TEST_F(QtGrids, ACellRefusesAMonthOrACodeOutsideItsList) {
  UseShippedSpr();  // the code lists of the tax office
  TaxYear();
  QtDriver d;
  // Types a refused value into a cell and leaves it with Enter: the box (answered below)
  // takes the focus, and the window manager gives it back to the window; the cursor is
  // still on the cell, its old value kept.
  auto refused = [](vcl::DBGrid& g, int row, const std::string& field, const QString& text) {
    auto* view = qobject_cast<QTableView*>(vcl::qt::WidgetOf(g));
    ASSERT_NE(view, nullptr);
    const auto cols = g.ShownColumns();
    int col = -1;
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (cols[i].fieldName == field) col = static_cast<int>(i);
    ASSERT_GE(col, 0);
    const std::string old = g.CellText(row, col);
    const QModelIndex idx = view->model()->index(row, col);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(idx).center());
    Type(text);
    Press(Qt::Key_Return);
    QApplication::setActiveWindow(view->window());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), view) << field << ": the grid lost the focus";
    EXPECT_EQ(view->currentIndex().row(), row) << field << ": Enter went on after a refused value";
    EXPECT_EQ(view->currentIndex().column(), col) << field;
    EXPECT_EQ(g.CellText(row, col), old) << field;
  };
  d.OnForm("FormNal", [&](vcl::Form& f) {
    refused(*FormNal->GridDoh, 0, "MES", "13");
    refused(*FormNal->GridDoh, 1, "DOXOD", "9999");
    refused(*FormNal->GridDoh, 1, "SKIDKA", "999");
    refused(*FormNal->GridVch, 0, "KOD_VCH", "999");
    EditCell(*FormNal->GridDoh, 0, "MES", "12");  // within the range: taken
    QtDriver::Click(f, "CloseButton");
  });
  d.OnBox("Недопустимое значение «13» в столбце «М.»: допустимы числа от 1 до 12.");
  d.OnBox("Недопустимое значение «9999» в столбце «Код дохода(F3)»: допустимы только коды справочника «Коды доходов» "
          "(выбор по F3).");
  d.OnBox("Недопустимое значение «999» в столбце «Код скидки(F3)»: допустимы только коды справочника «Скидки» (выбор "
          "по F3).");
  d.OnBox("Недопустимое значение «999» в столбце «Код вычета(F3)»: допустимы только коды справочника «Вычеты» (выбор "
          "по F3).");
  d.OnBox("Данные сохранены!");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(Stored("NAL_SUM.DBF", {"MES", "DOXOD", "SKIDKA"}),
            (std::vector<std::vector<std::string>>{{"12.00", "2000", ""}, {"2.00", "2000", ""}}));
  EXPECT_EQ(Stored("SPS_VCH.DBF", {"KOD_VCH"}), (std::vector<std::vector<std::string>>{{"126"}}));
}

// Esc closes "Суммы для НДФЛ" as its close button does (which keeps what was entered), also
// from a grid that has no rows yet; F1 there opens the help, not the hint to add a row.
TEST_F(QtGrids, EscClosesTheIncomeTaxWindowAndKeepsWhatWasEntered) {
  TaxYear();
  std::vector<int> help;
  vcl::App().SetHelpHandler([&](int topic) { help.push_back(topic); });
  QtDriver d;
  d.OnForm("FormNal", [&](vcl::Form&) {
    EditCell(*FormNal->GridDoh, 0, "SUM_DOX", "12000");
    FormNal->DoxControl->UserSelectTab(1);  // 35 %: no rows, the grid only tells how to add one
    QCoreApplication::processEvents();
    ASSERT_TRUE(FormNal->GridDoh->ReadOnly());
    auto* view = qobject_cast<QTableView*>(vcl::qt::WidgetOf(*FormNal->GridDoh));
    view->setFocus();
    QCoreApplication::processEvents();
    Press(Qt::Key_F1);
    Press(Qt::Key_Escape);
  });
  d.OnBox("Данные сохранены!");
  d.Run([] { Menu("Лицевой счет/Суммы/Суммы НДФЛ"); });
  EXPECT_TRUE(d.Problems().empty()) << d.ProblemText();
  EXPECT_EQ(help, std::vector<int>{10});
  EXPECT_EQ(Stored("NAL_SUM.DBF", {"SUM_DOX"}), (std::vector<std::vector<std::string>>{{"12000.00"}, {"10000.00"}}));
}

}  // namespace
