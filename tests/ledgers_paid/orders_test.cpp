// Payment orders and voluntary contributions in the program: adding and changing an order,
// the menus, choosing an order, and the lines of an account's voluntary contributions.
#include <gtest/gtest.h>

#include "app/Spisok_ls.h"
#include "ledgers/FormDpSt.h"
#include "ledgers/FormEditPoruch.h"
#include "ledgers/FormpPlPor.h"
#include "platform/vcl/menus.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::Row;
using vcl::DialogAnswer;

DialogAnswer Keys(const std::string& control, const std::string& key) {
  DialogAnswer a;
  a.kind = DialogAnswer::Kind::None;
  a.sets = {{control + ".Key", key}};
  return a;
}

class Orders : public ProgramFixture {
 protected:
  void Open() {
    const fs::path y = YearFolder(2015);
    WriteTable(y, "sps_ls.dbf", {Account("АНДРЕЕВ", "      1", 0.01), Account("БОРИСОВ", "      2", 0.02)});
    WriteTable(y, "plat.dbf", {{{"NOMER", "7"}, {"SUMMA", 700.0}, {"DATE", *tx::Date::FromYmd(2015, 2, 1)},
                                {"PACHK", true}},
                               {{"NOMER", "12"}, {"SUMMA", 1200.0}}});
    WriteTable(y, "dobr.dbf", {{{"IDENT", 0.01}, {"NOMER", "12"}, {"SUM_R", 5.0}},
                               {{"IDENT", 0.02}, {"NOMER", "7"}, {"SUM_R", 6.0}}});
    StartYear(2015);
  }
  std::vector<Row> Rows(const std::string& file, const std::vector<std::string>& fields) {
    return ReadRows(YearFolder(2015), file, fields);
  }
  static std::string S(const Row& r, const char* f) { return std::get<std::string>(r.at(f)); }
  static double N(const Row& r, const char* f) { return std::get<double>(r.at(f)); }
  void List() { Spisok_ls->Find<vcl::MenuItem>("N84")->UserClick(); }
};

TEST_F(Orders, ANewOrderNeedsANumberAndIsStoredOnce) {
  Open();
  H().QueueDialog("FormpPlPor", DialogAnswer::Click("N1"));
  H().QueueDialog("FormEditPoruch", DialogAnswer::Ok({{"EditSum.Value", "500"}}));
  H().QueueDialog("FormEditPoruch", DialogAnswer::Ok({{"EditNomer.Text", "15"}}));
  H().QueueDialog("FormpPlPor", DialogAnswer::Ok());
  List();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Не заполнен номер платежного поручения!! ");
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
  auto rows = Rows("plat.dbf", {"NOMER", "SUMMA", "DATE", "DATE_ISP", "PACHK"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(S(rows[2], "NOMER"), "15");
  EXPECT_DOUBLE_EQ(N(rows[2], "SUMMA"), 500);  // typed in the first dialog
  EXPECT_EQ(std::get<tx::Date>(rows[2].at("DATE")), tx::Date::Today());
  EXPECT_EQ(std::get<tx::Date>(rows[2].at("DATE_ISP")), tx::Date::Today());
  EXPECT_FALSE(std::get<bool>(rows[2].at("PACHK")));
}

TEST_F(Orders, CancellingTheRepeatedDialogAddsNothing) {
  Open();
  H().QueueDialog("FormpPlPor", DialogAnswer::Click("N1"));
  H().QueueDialog("FormEditPoruch", DialogAnswer::Ok());
  H().QueueDialog("FormEditPoruch", DialogAnswer::Cancel({{"EditNomer.Text", "16"}}));
  H().QueueDialog("FormpPlPor", DialogAnswer::Ok());
  List();
  EXPECT_EQ(Rows("plat.dbf", {"NOMER"}).size(), 2u);
}

TEST_F(Orders, ANumberedOrderKeepsItsNumberWhenChanged) {
  Open();
  // The list stands on order 7; its amount and date change, its number cannot.
  H().QueueDialog("FormpPlPor", DialogAnswer::Click("N2"));
  H().QueueDialog("FormEditPoruch", DialogAnswer::Ok({{"EditSum.Value", "750"}, {"DateIsp.Date", "05.02.2015"}}));
  H().QueueDialog("FormpPlPor", DialogAnswer::Ok());
  List();
  EXPECT_TRUE(FormEditPoruch->EditNomer->ReadOnly());
  auto rows = Rows("plat.dbf", {"NOMER", "SUMMA", "DATE", "DATE_ISP", "PACHK"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(S(rows[0], "NOMER"), "7");
  EXPECT_DOUBLE_EQ(N(rows[0], "SUMMA"), 750);
  EXPECT_EQ(std::get<tx::Date>(rows[0].at("DATE")), *tx::Date::FromYmd(2015, 2, 1));
  EXPECT_EQ(std::get<tx::Date>(rows[0].at("DATE_ISP")), *tx::Date::FromYmd(2015, 2, 5));
  EXPECT_TRUE(std::get<bool>(rows[0].at("PACHK")));
}

TEST_F(Orders, MainMenuItemsDoWhatTheirCaptionsSay) {
  Open();
  EXPECT_EQ(FormpPlPor->N3->Caption(), "Добавить");
  EXPECT_EQ(FormpPlPor->N4->Caption(), "Изменить");
  // "Добавить" of the main menu starts an empty order, "Изменить" opens the current one.
  H().QueueDialog("FormpPlPor", DialogAnswer::Click("N3"));
  H().QueueDialog("FormEditPoruch", DialogAnswer::Ok({{"EditNomer.Text", "20"}}));
  H().QueueDialog("FormpPlPor", DialogAnswer::Click("N4"));
  H().QueueDialog("FormEditPoruch", DialogAnswer::Cancel());
  H().QueueDialog("FormpPlPor", DialogAnswer::Click("N5"));
  List();
  EXPECT_EQ(FormEditPoruch->EditNomer->Text(), "20");  // the order just added is current
  EXPECT_TRUE(FormEditPoruch->EditNomer->ReadOnly());
  EXPECT_EQ(Rows("plat.dbf", {"NOMER"}).size(), 3u);
}

TEST_F(Orders, ChoosingAnOrderByKeysAndMenu) {
  Open();
  struct Case {
    DialogAnswer answer;
    vcl::ModalResult result;
  } cases[] = {{Keys("DBGridEh1", "F10"), vcl::mrOk},
               {Keys("DBGridEh1", "Esc"), vcl::mrCancel},
               {DialogAnswer::Click("N5"), vcl::mrOk}};
  for (const Case& c : cases) {
    H().QueueDialog("FormpPlPor", c.answer);
    EXPECT_EQ(FormpPlPor->ShowModal(), c.result) << c.answer.Describe();
  }
}

// --- voluntary contributions ----------------------------------------------------------------------

class Voluntary : public Orders {
 protected:
  void Show() { Spisok_ls->Find<vcl::MenuItem>("N85")->UserClick(); }
  void GoTo(double ident) { ASSERT_TRUE(Spisok_ls->AdsSpsLs->Locate("IDENT", {dbf::Value(ident)})); }
  // Orders of an account in dobr.dbf.
  std::vector<std::string> OrdersOf(double ident) {
    std::vector<std::string> out;
    for (const Row& r : Rows("dobr.dbf", {"IDENT", "NOMER"}))
      if (N(r, "IDENT") == ident) out.push_back(S(r, "NOMER"));
    return out;
  }
  // The list of orders answered on order `nomer` (F10).
  void Choose(const std::string& nomer) {
    FormpPlPor->OnShow = [nomer] {
      FormpPlPor->PlatTable->Locate("NOMER", {nomer});
    };
    H().QueueDialog("FormpPlPor", Keys("DBGridEh1", "F10"));
  }
  void TearDown() override {
    if (FormpPlPor) FormpPlPor->OnShow = nullptr;
    Orders::TearDown();
  }
};

TEST_F(Voluntary, AnOrderOnceForEachAccount) {
  Open();
  GoTo(0.01);
  Choose("12");
  H().QueueDialog("FormDpSt", DialogAnswer::Click("N1"));
  H().QueueDialog("FormDpSt", DialogAnswer::Ok());
  Show();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Перечисление по такому платежному поручению уже есть в списке !! ");
  EXPECT_EQ(OrdersOf(0.01), (std::vector<std::string>{"12"}));

  GoTo(0.02);
  Choose("12");
  H().QueueDialog("FormDpSt", DialogAnswer::Click("N3", {}));
  H().QueueDialog("FormDpSt", DialogAnswer::Ok({{"DBGridEh1.Cell[1,SUM_S]", "40"}}));
  Show();
  EXPECT_EQ(FormDpSt->DBGridEh1->RowCount(), 2);  // only Борисов's lines
  EXPECT_EQ(OrdersOf(0.02), (std::vector<std::string>{"7", "12"}));
  auto rows = Rows("dobr.dbf", {"NOMER", "SUM_S"});
  EXPECT_DOUBLE_EQ(N(rows.back(), "SUM_S"), 40);
}

TEST_F(Voluntary, CancelledListAddsNothingAndEscDropsAnUnsavedLine) {
  Open();
  GoTo(0.02);
  H().QueueDialog("FormpPlPor", DialogAnswer::Cancel());
  H().QueueDialog("FormDpSt", DialogAnswer::Click("N1"));
  // A line added and typed into, then the window left with Esc.
  Choose("12");
  H().QueueDialog("FormDpSt", DialogAnswer::Click("N1"));
  H().QueueDialog("FormDpSt", DialogAnswer::Cancel({{"DBGridEh1.Cell[1,SUM_R]", "9"}}));
  Show();
  EXPECT_EQ(OrdersOf(0.02), (std::vector<std::string>{"7"}));
  EXPECT_EQ(FormDpSt->DbrVzn->State(), dbf::TableState::Browse);
}

TEST_F(Voluntary, DeleteRemovesTheCurrentLineAtOnce) {
  Open();
  GoTo(0.01);
  H().QueueDialog("FormDpSt", DialogAnswer::Click("N2"));
  H().QueueDialog("FormDpSt", Keys("DBGridEh1", "Esc"));
  Show();
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_TRUE(OrdersOf(0.01).empty());
  EXPECT_EQ(OrdersOf(0.02), (std::vector<std::string>{"7"}));
}

TEST_F(Voluntary, NoAccountNoWindow) {
  StartYear(2015);
  Show();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Нет ни одного ЛС!");
  EXPECT_TRUE(H().ModalForms().empty());
}

}  // namespace
