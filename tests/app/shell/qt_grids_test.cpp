// The grids the program edits in place, driven in their real Qt windows: a command opens
// the window as a user would, keys typed into a cell go into the table, Enter keeps the
// row (and never presses the window's default button), and what was typed is read back
// from the DBF file on disk once the window is closed.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include "app/Forms.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "platform/dbf/table.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt/qt_backend.h"
#include "platform/vcl/qt/qt_internal.h"
#include "qt_driver.h"
#include "support_app/program_fixture.h"
#include "tax/FormNal.h"
#include "tax/FormOkat.h"

namespace {

namespace fs = std::filesystem;
using qtdrive::Press;
using qtdrive::QtDriver;
using qtdrive::Type;
using testsupport::ProgramFixture;
using testsupport::Row;

// Chooses an item of the main window's menu.
void Menu(const char* path) {
  vcl::MenuItem* item = Spisok_ls->MainMenu1->FindItem(path);
  ASSERT_NE(item, nullptr) << path;
  item->UserClick();
}

class QtGrids : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    static int argc = 1;
    static char name[] = "tolmarix";
    static char* argv[] = {name, nullptr};
    vcl::qt::InstallQtBackend(argc, argv);
  }
  void TearDown() override {
    vcl::App().DestroyForms();
    ProgramFixture::TearDown();
    vcl::App().UseHeadless();
  }

  // A 2024 year with one resident whose income tax is settled (opening the sums window
  // asks nothing), one deduction and one notice.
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
    CreateStartForms();
    Period->Show();
    OpenYear(2024);
    ASSERT_NE(Spisok_ls, nullptr);
  }

  // Types into the cell (row, field) of a grid of a shown window as a person does: a
  // click on the cell, the keys, Enter. The window must stay open.
  static void EditCell(vcl::DBGrid& g, int row, const std::string& field, const QString& text) {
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
    Press(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), view) << g.Name() << "." << field << ": Enter left the editor open";
    vcl::Form* f = g.OwnerForm();
    ASSERT_TRUE(f->Visible() && f->GetModalResult() == vcl::mrNone)
        << g.Name() << "." << field << ": Enter closed the window";
  }

  // The fields of the rows of a year table whose IDENT is `ident`, as the file holds them.
  std::vector<std::vector<std::string>> Stored(const std::string& file, const std::vector<std::string>& fields,
                                               double ident = 0.01) {
    std::vector<std::string> all = fields;
    all.push_back("IDENT");
    std::vector<std::vector<std::string>> out;
    for (const Row& r : ReadRows(YearFolder(2024), file, all)) {
      if (std::get<double>(r.at("IDENT")) != ident) continue;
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
                                                   {"2.00", "2000", "10000.00", "", "0.00"}}));
  EXPECT_EQ(Stored("SPS_VCH.DBF", {"KOD_VCH", "SUM_VCH"}), (std::vector<std::vector<std::string>>{{"127", "2800.00"}}));
  EXPECT_EQ(Stored("doc_vch.DBF", {"DATA_UV", "N_NAL", "N_UV"}),
            (std::vector<std::vector<std::string>>{{"01.02.2024", "7701", "45-Ф"}}));
}

}  // namespace
