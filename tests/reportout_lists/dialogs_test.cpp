// The one-question dialog in each of its modes, and the list of year archives shown from
// the menu.
#include <gtest/gtest.h>

#include <fstream>

#include "lists_fixture.h"
#include "reportout/FormArx.h"
#include "reportout/FormFnd.h"

namespace {

using namespace lists_test;

class Dialogs : public ListsFixture {
 protected:
  // Shows a fresh dialog in `mode`, answered by `answer`; returns it for inspection.
  std::unique_ptr<TFormFnd> Ask(int mode, vcl::DialogAnswer answer, vcl::ModalResult* result = nullptr) {
    auto fnd = vcl::MakeForm<TFormFnd>();
    fnd->FindDialogMode = mode;
    H().QueueDialog("FormFnd", std::move(answer));
    vcl::ModalResult r = fnd->ShowModal();
    if (result) *result = r;
    return fnd;
  }
};

TEST_F(Dialogs, EachModeAsksItsQuestion) {
  Open(2024, {Person("ИВАНОВ", 0.01, false, 0)});
  struct Case {
    int mode;
    const char* caption;
    const char* question;
    bool labelShown;
    const char* editor;  // the one editor shown, "" for none
    int tab;             // -1: no tabs
  } cases[] = {
      {0, "Поиск", "Фамилия:", false, "FMEdit", 0},
      {1, "Выбор", "Выберете категорию плательщика:", true, "PlatEdit", -1},
      {2, "Пачки", "Для сброса следующей пачки вставьте чистую дискету", true, "", -1},
      {4, "Поиск", "Табельный номер", false, "FMEdit", 1},
      {5, "Выбор", "Выберете номер пачки:", true, "NmPchkEdit", -1},
      {6, "Поиск", "Страховой номер", false, "FMEdit", 2},
      {7, "Выбор", "Выберете подразделение", true, "OktmoEdit", -1},
      {8, "Выбор", "Номер отдела", true, "FMEdit", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto fnd = Ask(c.mode, vcl::DialogAnswer::Ok());
    EXPECT_EQ(fnd->Caption(), c.caption);
    EXPECT_EQ(fnd->Label1->Caption(), c.question);
    EXPECT_EQ(fnd->Label1->Visible(), c.labelShown);
    for (vcl::Control* e : std::initializer_list<vcl::Control*>{fnd->FMEdit, fnd->PlatEdit, fnd->NmPchkEdit,
                                                                 fnd->OktmoEdit})
      EXPECT_EQ(e->Visible(), e->Name() == c.editor) << e->Name();
    EXPECT_EQ(fnd->TabControl1->Visible(), c.tab >= 0);
    if (c.tab >= 0) {
      EXPECT_EQ(fnd->TabControl1->TabIndex(), c.tab);
    }
    EXPECT_EQ(fnd->Button3->Caption(), "Продолжить");
    EXPECT_EQ(fnd->Button4->Caption(), "Отказаться");
  }
}

// "Продолжить" reports the tab the user ended on, in every mode; the pack question (no tabs)
// gives 0, which its callers ignore.
TEST_F(Dialogs, ContinueReportsTheSearchTab) {
  Open(2024, {Person("ИВАНОВ", 0.01, false, 0)});
  vcl::ModalResult r = 0;
  auto fnd = Ask(4, vcl::DialogAnswer::Ok({{"TabControl1.TabIndex", "0"}, {"FMEdit.Text", "иванов"}}), &r);
  EXPECT_EQ(r, vcl::mrOk);
  EXPECT_EQ(fnd->FindDialogMode, 0);
  EXPECT_EQ(fnd->FMEdit->Text(), "ИВАНОВ");
  EXPECT_EQ(Ask(0, vcl::DialogAnswer::Ok({{"TabControl1.TabIndex", "2"}}))->FindDialogMode, 6);
  EXPECT_EQ(Ask(2, vcl::DialogAnswer::Ok())->FindDialogMode, 0);
  EXPECT_EQ(Ask(5, vcl::DialogAnswer::Ok({{"NmPchkEdit.Value", "17"}}))->NmPchkEdit->Value(), 17);

  auto cancelled = Ask(6, vcl::DialogAnswer::Cancel({{"FMEdit.Text", "123"}}), &r);
  EXPECT_EQ(r, vcl::mrCancel);
  EXPECT_EQ(cancelled->FindDialogMode, 6);
}

// The subdivision comes only from the subdivision list; without a choice it stays empty.
TEST_F(Dialogs, SubdivisionIsPickedFromTheList) {
  WriteTable(YearFolder(2024), "pdr2015.dbf",
             {{{"PODR", "Филиал 1"}, {"NM_PDR", 3.0}}, {{"PODR", "Филиал 2"}, {"NM_PDR", 14.0}}});
  Open(2024, {Person("ИВАНОВ", 0.01, false, 0)});
  // The ellipsis button opens the list (the dialog stays open), then "Продолжить".
  auto pick = [&](vcl::DialogAnswer list) {
    auto fnd = vcl::MakeForm<TFormFnd>();
    fnd->FindDialogMode = 7;
    H().QueueDialog("FormFnd", vcl::DialogAnswer::Click("OktmoEdit"));
    H().QueueDialog("FormPodrazd", std::move(list));
    H().QueueDialog("FormFnd", vcl::DialogAnswer::Ok());
    EXPECT_EQ(fnd->ShowModal(), vcl::mrOk);
    EXPECT_TRUE(fnd->OktmoEdit->ReadOnly());
    return fnd->OktmoEdit->Text();
  };
  EXPECT_EQ(pick(vcl::DialogAnswer::Ok({{"DBGridEh1.Row", "1"}})), "14");
  EXPECT_EQ(pick(vcl::DialogAnswer::Cancel({{"DBGridEh1.Row", "0"}})), "");
}

TEST_F(Dialogs, YearArchivesNewestFirst) {
  fs::create_directories(Dir() / "arc");
  for (const char* name : {"24240105.zip", "24250220.zip", "24241231.zip", "23241231.zip", "24xx0101.zip"})
    std::ofstream(Dir() / "arc" / name) << "PK";
  Open(2024, {Person("ИВАНОВ", 0.01, false, 0)});
  H().QueueDialog("FormArx", vcl::DialogAnswer::Cancel());
  Menu("Справочники/Список архивов");
  EXPECT_EQ(FormArx->Caption(), "Список архивов");
  ASSERT_EQ(FormArx->DBGridEh1->Columns().size(), 1u);
  EXPECT_EQ(FormArx->DBGridEh1->Columns()[0].title, "Дата");
  EXPECT_TRUE(FormArx->DBGridEh1->ReadOnly());
  std::vector<std::string> shown;
  for (int r = 0; r < FormArx->DBGridEh1->RowCount(); ++r) shown.push_back(FormArx->DBGridEh1->CellText(r, 0));
  EXPECT_EQ(shown, (std::vector<std::string>{"20.02.2025", "31.12.2024", "05.01.2024"}));

  // A later showing lists afresh: an archive made meanwhile appears, none is doubled.
  std::ofstream(Dir() / "arc" / "24250301.zip") << "PK";
  H().QueueDialog("FormArx", vcl::DialogAnswer::Cancel());
  Menu("Справочники/Список архивов");
  EXPECT_EQ(FormArx->DBGridEh1->RowCount(), 4);
  EXPECT_EQ(FormArx->DBGridEh1->CellText(0, 0), "01.03.2025");
}

}  // namespace
