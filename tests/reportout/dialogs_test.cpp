// The report-parameter dialogs: the holder's layouts by mode, the front dialogs that copy
// into it, and the Pension Fund dialogs.
#include <gtest/gtest.h>

#include <fstream>

#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "reportout/Card.h"
#include "reportout/FormFnd.h"
#include "reportout/FormKorPer.h"
#include "reportout/FormKorrLs.h"
#include "reportout/FormSpkKorr.h"
#include "reportout/FormSpkMonth.h"
#include "reportout/FormSpkMonth1.h"
#include "reportout/FormSpkRsv.h"
#include "reportout/FormSpkStag.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/PeriodOtchNdfl.h"
#include "records/FormPodrazd.h"
#include "reportout_fixture.h"

namespace {

using reportout_test::ReportoutFixture;
using vcl::DialogAnswer;
namespace fs = std::filesystem;

class Dialogs : public ReportoutFixture {
 protected:
  void Open(int year) { OpenWithAccounts(year, false, (Dir() / "out").string()); }
  // The names of PerOtch's controls that are shown, in declared order.
  std::string Shown() {
    std::string out;
    for (vcl::Control* c : PerOtch->Controls())
      if (c->Visible() && c != PerOtch->StPan) out += c->Name() + " ";
    for (vcl::Control* c : PerOtch->StPan->Controls())
      if (c->Visible()) out += c->Name() + " ";
    return out;
  }
};

TEST_F(Dialogs, HolderShowsTheLayoutOfItsModeOnce) {
  Open(2025);
  const std::pair<int, const char*> layouts[] = {
      {0, "Label3 ListBox1 Label1 CSpinEdit1 Label4 CSpinEdit2 Label2 DateEdit1 Label5 ComboBox1 "
          "Label6 ComboBox2 Label7 DBLookupComboBox1 XMLGroup ItogCheck Button1 Button2 "},
      {1, "Label1 CSpinEdit1 Label2 DateEdit1 XMLGroup ItogCheck Button1 Button2 "},
      {2, "Label2 DateEdit1 RadioGroup2 Button3 Button4 Button2 "},
      {3, "Label1 CSpinEdit1 Label2 DateEdit1 Label5 ComboBox1 Label6 ComboBox2 ItogCheck Button1 Button2 "},
      {4, "Label1 CSpinEdit1 Label2 DateEdit1 NDFLGroup Button1 Button2 "},
      {5, "Label3 ListBox1 Label2 DateEdit1 RadioGroup2 PrchSumCheck Button3 Button4 Button2 "},
      {6, "Label3 ListBox1 Label2 DateEdit1 Button1 Button2 "},
  };
  for (const auto& [mode, shown] : layouts) {
    H().QueueDialog("PerOtch", DialogAnswer::Cancel());
    EXPECT_EQ(PerOtch->ShowInMode(mode), vcl::mrCancel);
    EXPECT_EQ(Shown(), shown) << "mode " << mode;
    EXPECT_EQ(PerOtch->ReportDialogMode, 0);
  }
  EXPECT_EQ(PerOtch->Label1->Caption(), "Номер пачки");
  PerOtch->ApplyLayout(4);
  EXPECT_EQ(PerOtch->Label1->Caption(), "Номер справки");
  // Every showing presets the date, the first quarter and the checked, hidden pack limit.
  PerOtch->CountCheck->SetChecked(false);
  PerOtch->ListBox1->SetItemIndex(6);
  H().QueueDialog("PerOtch", DialogAnswer::Ok());
  EXPECT_EQ(PerOtch->ShowInMode(0), vcl::mrOk);
  EXPECT_EQ(PerOtch->ListBox1->ItemIndex(), 3);
  EXPECT_TRUE(PerOtch->CountCheck->Checked());
  EXPECT_EQ(PerOtch->DateEdit1->Date(), tx::Date::Today());
  // The payroll-import buttons answer 6 and 7.
  H().QueueDialog("PerOtch", DialogAnswer::Click("Button4"));
  EXPECT_EQ(PerOtch->ShowInMode(2), 7);
}

TEST_F(Dialogs, PeriodPresetFollowsTheYear) {
  for (auto [year, item] : {std::pair{2009, 2}, {2010, 0}, {2011, 3}}) {
    Open(year);
    ASSERT_NE(PerOtch, nullptr) << year << ": " << (H().Boxes().empty() ? "" : H().Boxes().back().text);
    PerOtch->ApplyLayout(0);
    EXPECT_EQ(PerOtch->ListBox1->ItemIndex(), item) << year;
    Restart();
  }
}

TEST_F(Dialogs, AModeSetForAFrontDialogDoesNotReachTheNextShowing) {
  Open(2025);
  PerOtch->ReportDialogMode = 1;  // a single pack asks through the pack-number dialog
  PerOtchDataPchk->CSpinEdit1->SetValue(41);
  H().QueueDialog("PerOtchDataPchk", DialogAnswer::Ok({{"DateEdit1.Date", "03.02.2025"}}));
  EXPECT_EQ(PerOtchDataPchk->ShowModal(), vcl::mrOk);
  EXPECT_EQ(PerOtch->CSpinEdit1->Value(), 41);
  EXPECT_EQ(PerOtch->DateEdit1->Text(), "03.02.2025");
  EXPECT_EQ(PerOtch->XMLGroup->ItemIndex(), 1);
  // The next command shows the holder without a mode: the full layout.
  H().QueueDialog("PerOtch", DialogAnswer::Cancel());
  PerOtch->ShowModal();
  EXPECT_TRUE(PerOtch->ListBox1->Visible());
  EXPECT_TRUE(PerOtch->DBLookupComboBox1->Visible());
}

TEST_F(Dialogs, QuarterlyFrontCopiesIntoTheHolderAndStoresTheFolder) {
  Open(2025);
  fs::create_directories(Dir() / "elsewhere");
  H().QueueDialog("PerOtchPens2014",
                  DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "2"}, {"CSpinEdit1.Value", "7"},
                                    {"ComboBox1.ItemIndex", "1"}, {"ComboBox2.ItemIndex", "2"},
                                    {"DirectoryEdit1.Text", (Dir() / "elsewhere").string()}}));
  PerOtch->ItogCheck->SetChecked(true);
  PerOtch->CSpinEdit2->SetValue(5);
  EXPECT_EQ(PerOtchPens2014->ShowModal(), vcl::mrOk);
  EXPECT_EQ(PerOtch->ListBox1->Items()[PerOtch->ListBox1->ItemIndex()], "III-й квартал");
  EXPECT_EQ(PerOtch->CSpinEdit1->Value(), 7);
  EXPECT_EQ(PerOtch->ComboBox1->Text(), "ПЕНС");
  EXPECT_EQ(PerOtch->ComboBox2->Text(), "ОТМН");
  EXPECT_FALSE(PerOtch->ItogCheck->Checked());
  EXPECT_EQ(PerOtch->CSpinEdit2->Value(), 0);
  EXPECT_TRUE(PerOtchPens2014->CheckBox1->Checked());
  // The folder is in the card on disk at once, not waiting for another post.
  dbf::Table card("check");
  card.SetDatabaseName(Dir() / "spr");
  card.SetTableName("TUNING.DBF");
  card.Open();
  EXPECT_EQ(card.FieldByName("EXPORT").AsString(), (Dir() / "elsewhere").string());
  card.Close();
  EXPECT_EQ(fs::current_path(), YearFolder(2025));

  // Quarter only, for one showing; cancelling touches neither holder nor card.
  PerOtchPens2014->QuarterOnlyMode = 1;
  H().QueueDialog("PerOtchPens2014", DialogAnswer::Cancel({{"RadioGroup1.ItemIndex", "0"}}));
  PerOtchPens2014->ShowModal();
  EXPECT_FALSE(PerOtchPens2014->DirectoryEdit1->Visible());
  EXPECT_EQ(PerOtchPens2014->QuarterOnlyMode, 0);
  EXPECT_EQ(PerOtch->ListBox1->ItemIndex(), 5);
  H().QueueDialog("PerOtchPens2014", DialogAnswer::Cancel());
  PerOtchPens2014->ShowModal();
  EXPECT_TRUE(PerOtchPens2014->DirectoryEdit1->Visible());
  EXPECT_EQ(tx::TrimRight(reportout::CardField("EXPORT")), (Dir() / "elsewhere").string());
}

TEST_F(Dialogs, IncomeTaxFrontAndPackNumber) {
  Open(2020);
  H().QueueDialog("PeriodOtchNdfl", DialogAnswer::Ok({{"CSpinEdit1.Value", "15"}, {"NDFLGroup.ItemIndex", "1"}}));
  EXPECT_EQ(PeriodOtchNdfl->ShowModal(), vcl::mrOk);
  EXPECT_FALSE(PeriodOtchNdfl->CSpinEdit2->Visible());
  EXPECT_FALSE(PeriodOtchNdfl->Label3->Visible());
  EXPECT_EQ(PeriodOtchNdfl->CSpinEdit2->Value(), 0);
  EXPECT_FALSE(PeriodOtchNdfl->RadioGroup1->Visible());
  EXPECT_TRUE(PeriodOtchNdfl->CheckBox2->Checked());
  EXPECT_EQ(PerOtch->CSpinEdit1->Value(), 15);
  EXPECT_EQ(PerOtch->NDFLGroup->ItemIndex(), 1);
  Restart();

  Open(2021);
  Spisok_ls->ReorganisationCode = 2;
  H().QueueDialog("PeriodOtchNdfl", DialogAnswer::Cancel());
  PeriodOtchNdfl->ShowModal();
  EXPECT_TRUE(PeriodOtchNdfl->CSpinEdit2->Visible());
  EXPECT_TRUE(PeriodOtchNdfl->RadioGroup1->Visible());
}

TEST_F(Dialogs, RsvQuarterCodes) {
  Open(2025);
  const struct {
    int quarter;
    bool reorg;
    int first, code;
  } cases[] = {{0, false, 1, 21}, {1, false, 4, 31}, {1, true, 4, 52}, {3, false, 10, 34}, {3, true, 10, 90}};
  for (const auto& c : cases) {
    H().QueueDialog("FormSpkRsv", DialogAnswer::Ok({{"RadioGroup1.ItemIndex", std::to_string(c.quarter)},
                                                    {"CheckBox2.Checked", c.reorg ? "True" : "False"}}));
    FormSpkRsv->ShowModal();
    EXPECT_EQ(FormSpkRsv->RsvFirstMonth, c.first);
    EXPECT_EQ(FormSpkRsv->RsvMonthCount, 3);
    EXPECT_EQ(FormSpkRsv->RsvPeriodCode, c.code) << c.quarter << c.reorg;
  }
  // The personal-data correction is offered only with a correction number.
  H().QueueDialog("FormSpkRsv", DialogAnswer::Cancel({{"CSpinEdit2.Value", "1"}}));
  FormSpkRsv->ShowModal();
  EXPECT_TRUE(FormSpkRsv->CheckBox3->Visible());
  H().QueueDialog("FormSpkRsv", DialogAnswer::Cancel());
  FormSpkRsv->ShowModal();
  EXPECT_FALSE(FormSpkRsv->CheckBox3->Visible());
  EXPECT_EQ(FormSpkRsv->RsvFirstMonth, 0);
}

TEST_F(Dialogs, StartPageNumberFromTheProgramFolder) {
  EXPECT_EQ(ReadStartPageNumber(Dir()), 5);
  for (auto [text, number] : {std::pair{"3\r\n", 5}, {"12\r\n", 12}, {"12", 12}, {"x1", 5},
                             {"1234567890", 123456789}}) {
    std::ofstream(Dir() / "nm_str.amb", std::ios::binary) << text;
    EXPECT_EQ(ReadStartPageNumber(Dir()), number) << text;
  }
}

TEST_F(Dialogs, MonthDialogByYearAndMode) {
  Open(2022);
  H().QueueDialog("FormSpkMonth", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"}, {"DateEdit1.Date", "05.04.2022"}}));
  EXPECT_EQ(FormSpkMonth->ShowModal(), vcl::mrOk);
  EXPECT_EQ(FormSpkMonth->Caption(), "Период для СЗВ-М");
  EXPECT_EQ(FormSpkMonth->ComboBox2->Items(), (std::vector<std::string>{"Исходная", "Дополняющая", "Отменяющая"}));
  EXPECT_FALSE(FormSpkMonth->CSpinEdit2->Visible());
  EXPECT_EQ(FormSpkMonth->DirectoryEdit1->Text(), (Dir() / "out").string());
  EXPECT_EQ(PerOtch->DateEdit1->Text(), "05.04.2022");
  Restart();

  Open(2023);
  for (auto [mode, caption, shown] : {std::tuple{0, "Период для ПСВ", false}, {1, "Период для ЕФС1", true}}) {
    FormSpkMonth->MonthDialogMode = mode;
    H().QueueDialog("FormSpkMonth", DialogAnswer::Cancel());
    FormSpkMonth->ShowModal();
    EXPECT_EQ(FormSpkMonth->Caption(), caption);
    EXPECT_EQ(FormSpkMonth->ComboBox2->Visible(), shown);
    EXPECT_TRUE(FormSpkMonth->CheckBox2->Visible());
    EXPECT_TRUE(FormSpkMonth->CSpinEdit2->Visible());
    EXPECT_EQ(FormSpkMonth->ComboBox2->ItemIndex(), 0);
  }
  EXPECT_EQ(FormSpkMonth->ComboBox2->Items()[1], "Корректирующая");
}

TEST_F(Dialogs, ServiceAndLabourDialogs) {
  Open(2021);
  H().QueueDialog("FormSpkStag", DialogAnswer::Cancel());
  FormSpkStag->ShowModal();
  EXPECT_TRUE(FormSpkStag->ComboBox2->Visible());
  EXPECT_FALSE(FormSpkStag->ComboBox1->Visible());
  H().QueueDialog("FormSpkMonth1", DialogAnswer::Ok({{"DateEdit1.Date", "07.07.2021"}}));
  FormSpkMonth1->ShowModal();
  EXPECT_EQ(FormSpkMonth1->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(PerOtch->DateEdit1->Text(), "07.07.2021");
  Restart();

  Open(2022);
  H().QueueDialog("FormSpkStag", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "4"}}));
  FormSpkStag->ShowModal();
  EXPECT_TRUE(FormSpkStag->ComboBox1->Visible());
  EXPECT_FALSE(FormSpkStag->ComboBox2->Visible());
  EXPECT_EQ(FormSpkStag->ComboBox2->ItemIndex(), 0);
}

TEST(KorrPeriods, ByYearAndItem) {
  struct Case {
    int year, index, first, count, code;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {2018, 0, 1, 12, 0, "01.01.2018", "31.12.2018"},  {2014, 3, 10, 3, 0, "01.10.2014", "31.12.2014"},
      {2014, 1, 4, 3, 6, "01.04.2014", "30.06.2014"},   {2013, 3, 10, 3, 4, "01.10.2013", "31.12.2013"},
      {2012, 4, 1, 12, 0, "01.01.2012", "31.12.2012"},  {2010, 1, 7, 6, 2, "01.07.2010", "31.12.2010"},
      {1999, 1, 7, 6, 4, "01.07.1999", "31.12.1999"},   {2001, 5, 7, 3, 7, "01.07.2001", "30.09.2001"},
      {2001, 1, 7, 6, 4, "01.07.2001", "31.12.2001"},   {2005, -1, 1, 12, 0, "01.01.2005", "31.12.2005"},
      {1996, 0, 1, 9, 3, "01.01.1996", "30.09.1996"},   {1996, 1, 10, 3, 4, "01.10.1996", "31.12.1996"},
  };
  for (const Case& c : cases) {
    KorrPeriod p = ComputeKorrPeriod(c.year, c.index);
    EXPECT_EQ(p.firstMonth, c.first) << c.year << "/" << c.index;
    EXPECT_EQ(p.monthCount, c.count) << c.year << "/" << c.index;
    EXPECT_EQ(p.code, c.code) << c.year << "/" << c.index;
    EXPECT_EQ(p.start.ToDmy(), c.start);
    EXPECT_EQ(p.end.ToDmy(), c.end);
  }
  EXPECT_TRUE(KorrPeriodItems(2005).empty());
  EXPECT_EQ(KorrPeriodItems(2001).size(), 7u);
}

TEST_F(Dialogs, CorrectionDialogsKeepTheirListsAndPeriod) {
  Open(2014);
  for (int i = 0; i < 2; ++i) {
    H().QueueDialog("FormSpkKorr", DialogAnswer::Ok({{"ComboBox1.ItemIndex", "3"}}));
    FormSpkKorr->ShowModal();
  }
  EXPECT_EQ(FormSpkKorr->ComboBox1->Items().size(), 5u);
  EXPECT_EQ(FormSpkKorr->KorrFirstMonth, 10);
  EXPECT_EQ(FormSpkKorr->KorrPeriodCode, 0);
  EXPECT_EQ(FormSpkKorr->KorrPeriodEnd.ToDmy(), "31.12.2014");

  // A cancelled year-only showing leaves the period list for the next caller.
  FormKorPer->YearOnlyMode = 1;
  H().QueueDialog("FormKorPer", DialogAnswer::Cancel());
  FormKorPer->ShowModal();
  EXPECT_FALSE(FormKorPer->ListBox1->Visible());
  H().QueueDialog("FormKorPer", DialogAnswer::Ok({{"ListBox1.ItemIndex", "5"}, {"ComboBox1.Text", "2013"}}));
  FormKorPer->ShowModal();
  EXPECT_TRUE(FormKorPer->ListBox1->Visible());
  EXPECT_EQ(CorrectionReportPeriod.Year, 2013);
  EXPECT_EQ(CorrectionReportPeriod.Code, 7);
  EXPECT_EQ(CorrectionReportPeriod.Number, 3);
  // The year shown is the calendar's, not the report's.
  H().QueueDialog("FormKorPer", DialogAnswer::Cancel());
  FormKorPer->ShowModal();
  EXPECT_EQ(FormKorPer->ComboBox1->Text(), "2025");
  EXPECT_EQ(FormKorPer->ListBox1->ItemIndex(), 3);
}

TEST_F(Dialogs, PersonalDataCorrectionStartsEmptyForEachAccount) {
  Open(2025);
  H().QueueDialog("FormKorrLs", DialogAnswer::Ok({{"Edit1.Text", "петров"}, {"CheckBox3.Checked", "True"},
                                                  {"DateEdit1.Date", "01.01.1980"}}));
  EXPECT_EQ(FormKorrLs->ShowModal(), vcl::mrOk);
  EXPECT_EQ(FormKorrLs->Caption(), "Корректируемые кадровые данные: ИВАНОВ ИВАН ИВАНОВИЧ");
  EXPECT_EQ(FormKorrLs->Edit1->Text(), "ПЕТРОВ");
  Spisok_ls->AdsSpsLs->Next();
  H().QueueDialog("FormKorrLs", DialogAnswer::Cancel());
  FormKorrLs->ShowModal();
  EXPECT_EQ(FormKorrLs->Caption(), "Корректируемые кадровые данные: ПЕТРОВ  ");
  EXPECT_EQ(FormKorrLs->Edit1->Text(), "");
  EXPECT_FALSE(FormKorrLs->CheckBox3->Checked());
  EXPECT_TRUE(FormKorrLs->DateEdit1->Date().IsEmpty());
}

TEST_F(Dialogs, OneQuestionDialogByMode) {
  WriteTable(YearFolder(2025), "pdr2015.dbf",
             {{{"NM_PDR", 3.0}, {"OKATO", "45000000"}}, {{"NM_PDR", 12.0}, {"OKATO", "46000000"}}});
  Open(2025);
  auto ask = [&](int mode, DialogAnswer answer) {
    auto fnd = vcl::MakeForm<TFormFnd>();
    EXPECT_EQ(FormFnd, fnd.get());
    fnd->FindDialogMode = mode;
    H().QueueDialog("FormFnd", std::move(answer));
    vcl::ModalResult r = fnd->ShowModal();
    std::string out = std::to_string(r) + " " + std::to_string(fnd->FindDialogMode) + " " + fnd->Caption() +
                      " [" + fnd->Label1->Caption() + "] " + fnd->FMEdit->Text();
    for (vcl::Control* c : {static_cast<vcl::Control*>(fnd->TabControl1), static_cast<vcl::Control*>(fnd->FMEdit),
                            static_cast<vcl::Control*>(fnd->PlatEdit), static_cast<vcl::Control*>(fnd->NmPchkEdit),
                            static_cast<vcl::Control*>(fnd->OktmoEdit)})
      if (c->Visible()) out += " +" + c->Name();
    return out;
  };
  // A search started by personnel number ends as a search by surname when the tab changed.
  EXPECT_EQ(ask(4, DialogAnswer::Ok({{"TabControl1.TabIndex", "0"}, {"FMEdit.Text", "иванов"}})),
            "1 0 Поиск [Табельный номер] ИВАНОВ +TabControl1 +FMEdit");
  EXPECT_EQ(ask(6, DialogAnswer::Ok()), "1 6 Поиск [Страховой номер]  +TabControl1 +FMEdit");
  EXPECT_EQ(ask(1, DialogAnswer::Cancel()), "2 1 Выбор [Выберете категорию плательщика:]  +PlatEdit");
  EXPECT_EQ(ask(2, DialogAnswer::Ok()), "1 0 Пачки [Для сброса следующей пачки вставьте чистую дискету] ");
  EXPECT_EQ(ask(5, DialogAnswer::Cancel()), "2 5 Выбор [Выберете номер пачки:]  +NmPchkEdit");
  EXPECT_EQ(ask(8, DialogAnswer::Cancel()), "2 8 Выбор [Номер отдела]  +FMEdit");
  EXPECT_EQ(FormFnd, nullptr);

  // The subdivision is only picked, through the ellipsis button and the subdivision list.
  auto fnd = vcl::MakeForm<TFormFnd>();
  fnd->FindDialogMode = 7;
  fnd->Show();
  EXPECT_TRUE(fnd->OktmoEdit->Visible());
  EXPECT_TRUE(fnd->OktmoEdit->ReadOnly());
  H().QueueDialog("FormPodrazd", DialogAnswer::Cancel());
  fnd->OktmoEdit->UserButtonClick();
  EXPECT_EQ(fnd->OktmoEdit->Text(), "");
  H().QueueDialog("FormPodrazd", DialogAnswer::Ok({{"DBGridEh1.Row", "1"}}));
  fnd->OktmoEdit->UserButtonClick();
  EXPECT_EQ(fnd->OktmoEdit->Text(), "12");
  EXPECT_EQ(FormPodrazd->EditMode, 0);
  fnd->Hide();
}

}  // namespace
