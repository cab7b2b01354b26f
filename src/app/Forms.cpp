#include "app/Forms.h"

#include "app/FrmPrd.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "core/help.h"
#include "ledgers/FormAddBudg.h"
#include "ledgers/FormBudgDay.h"
#include "ledgers/FormDpSt.h"
#include "ledgers/FormEditPoruch.h"
#include "ledgers/FormKorr.h"
#include "ledgers/FormKorrSum.h"
#include "ledgers/FormSpsBudg.h"
#include "ledgers/FormSumBud.h"
#include "ledgers/FormpPlPor.h"
#include "ledgers/FrmPeresch.h"
#include "ledgers/Pens2010.h"
#include "ledgers/Pens2011.h"
#include "ledgers/Pens2013.h"
#include "ledgers/Pens2014.h"
#include "ledgers/Pens2017.h"
#include "ledgers/Pens2020.h"
#include "ledgers/Spisok_sum.h"
#include "packets/FormSpsPchk.h"
#include "pfr/FormProvStag.h"
#include "platform/report/value.h"
#include "platform/text/date.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "records/FormAddTrd.h"
#include "records/FormCpStg.h"
#include "records/FormCpStg1.h"
#include "records/FormOdv.h"
#include "records/FormPodrazd.h"
#include "records/FormSprav.h"
#include "records/FormSpsStat.h"
#include "records/FormTrKng.h"
#include "records/FormTunStg.h"
#include "records/FormUnLs.h"
#include "records/FrmStg.h"
#include "records/FrmStg1.h"
#include "records/ItogStag.h"
#include "records/KadrPn.h"
#include "records/LgotStg.h"
#include "records/LgotStg1.h"
#include "records/OrgForm.h"
#include "records/Otdel.h"
#include "reportout/FormArx.h"
#include "reportout/FormIns.h"
#include "reportout/FormKorPer.h"
#include "reportout/FormKorrLs.h"
#include "reportout/FormOldOtch.h"
#include "reportout/FormSpkKorr.h"
#include "reportout/FormSpkMonth.h"
#include "reportout/FormSpkMonth1.h"
#include "reportout/FormSpkPens.h"
#include "reportout/FormSpkRsv.h"
#include "reportout/FormSpkStag.h"
#include "reportout/FormSpkStr.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchDataPchk.h"
#include "reportout/PerOtchPens2014.h"
#include "reportout/PeriodOtchNdfl.h"
#include "tax/FormChsl.h"
#include "tax/FormNal.h"
#include "tax/FormOkat.h"

namespace {

// The merge of duplicate accounts (records) writes the tables of the windows above it.
records::MergeTables MergeTablesOfOpenYear() {
  records::MergeTables t;
  if (Pens2017) {
    t.ledger = Pens2017->Pn2010;
    t.contributions = Pens2017->Dop_pn;
    t.tariffContributions = Pens2017->Lgot2017;
    t.tariffs = Pens2017->LgVzn;
    if (Pens2020) t.reduced = Pens2020->Pn2010;
  }
  if (FormNal) t.income = FormNal->DoxTable;
  if (FormSpsBudg) {
    t.budget = FormSpsBudg->Budg;
    t.budgetSums = FormSpsBudg->SumBud;
    t.budgetHours = FormSpsBudg->ChsBud;
  }
  return t;
}

}  // namespace

void CreateStartForms() {
  auto& app = vcl::App();
  // F1 in every window opens the guide at the window's section (or its contents).
  app.SetHelpHandler(core::OpenHelpTopic);
  app.CreateForm(Period);
  app.CreateForm(ItogStag);
  app.CreateForm(FormChsl);
  app.CreateForm(FormEditPoruch);
  app.CreateForm(FormKorPer);
  app.CreateForm(FormSpkPens);
  app.CreateForm(FormSpkStr);
  app.CreateForm(PerOtchPens2014);
  app.CreateForm(PeriodOtchNdfl);
  app.CreateForm(PerOtchDataPchk);
  app.CreateForm(FormKorr);
  app.CreateForm(FormSpkMonth);
  app.CreateForm(FormSpkRsv);
  app.CreateForm(FormSpkStag);
  app.CreateForm(FormKorrLs);
  app.CreateForm(FormOldOtch);
  app.CreateForm(FormOdv);
  app.CreateForm(FormProvStag);
  app.CreateForm(FormKorrSum);
  app.CreateForm(FormSpkKorr);
  app.CreateForm(FormTrKng);
  app.CreateForm(FormAddTrd);
  app.CreateForm(FormSpkMonth1);
  app.CreateForm(FormSpsStat);
  app.CreateForm(FormUnLs);
  records::MergeTablesOfYear = MergeTablesOfOpenYear;
  app.CreateForm(FormCpStg1);
}

void CreateYearForms() {
  auto& app = vcl::App();
  const int year = Period->ReportYear;

  app.CreateForm(MainWindow);
  Spisok_ls = MainWindow;
  Spisok_ls->Show();
  Spisok_ls->WorkYear = year;
  app.CreateForm(FrmPrd);
  Spisok_ls->ApplyModernFont(Spisok_ls);
  app.CreateForm(Otdel);
  app.CreateForm(Spisok_sum);
  app.CreateForm(FrmStg);
  app.CreateForm(FrmStg1);
  app.CreateForm(LgotStg);
  app.CreateForm(LgotStg1);
  app.CreateForm(FormSprav);
  app.CreateForm(FormOkat);
  app.CreateForm(FormNal);
  app.CreateForm(FormIns);

  // The work-mode panel of the payroll program's call.
  auto* panel = Spisok_ls->Panel4;
  panel->SetVisible(false);
  if (Period->CallerYear == year && (Period->WorkMode == 1 || Period->WorkMode == 2)) {
    panel->SetCaption(tx::Format("Рабочий квартал отчета %i", Period->WorkQuarter));
    panel->SetVisible(true);
  } else if (Period->CallerYear == year && Period->WorkMode == 3) {
    panel->SetCaption("Подготовка приложения 1 6-НДФЛ");
    panel->SetVisible(true);
  }
  if (panel->Visible()) {
    auto* b = Spisok_ls->Button4;
    b->SetBounds(panel->Width() - 224, b->Top(), b->Width(), b->Height());
  }
  // The version's day (CMakeLists.txt) in Russian ("10 апреля 2024"), not the C library's English month.
  const tx::Date built = tx::Date::YmdOrEmpty(core::kVersionDate[0], core::kVersionDate[1], core::kVersionDate[2]);
  Spisok_ls->Label5->SetCaption(" Верс. " + Period->Version + " от " +
                                report::FormatValue(report::Value(built), "d mmmm yyyy"));

  app.CreateForm(FormPodrazd);
  app.CreateForm(PerOtch);
  app.CreateForm(OrgForm);
  app.CreateForm(KadrPn);
  app.CreateForm(FormpPlPor);
  app.CreateForm(FormDpSt);
  if (year < 2013) {
    app.CreateForm(Pens2010);
    app.CreateForm(Pens2011);
  } else if (year == 2013) {
    app.CreateForm(Pens2013);
  } else if (year <= 2016) {
    app.CreateForm(Pens2014);
  } else {
    app.CreateForm(Pens2017);
    if (year >= 2020) app.CreateForm(Pens2020);
  }
  app.CreateForm(FormSpsPchk);
  app.CreateForm(FrmPeresch);
  app.CreateForm(FormArx);
  app.CreateForm(FormCpStg);
  app.CreateForm(FormTunStg);
  app.CreateForm(FormSpsBudg);
  app.CreateForm(FormAddBudg);
  app.CreateForm(FormSumBud);
  app.CreateForm(FormBudgDay);
}
