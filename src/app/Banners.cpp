// The payroll banners of the main window and the work-mode panel "Проверка квартала".
#include "app/Banners.h"

#include <stdexcept>

#include "app/FrmPrd.h"
#include "app/Spisok_ls.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormSpkRsv.h"
#include "packets/FormSpsPchk.h"
#include "payroll/Import.h"
#include "payroll/ImportSteps.h"
#include "payroll/PayrollFolder.h"
#include "reportout/PerOtch.h"
#include "reportout/PerOtchPens2014.h"

namespace banners {

std::optional<ExportPeriod> ReadExportPeriod(dbf::Table& imp, const std::filesystem::path& folder,
                                             const std::string& name, std::string* fault, int reportYear) {
  if (fault) fault->clear();
  if (folder.empty()) return std::nullopt;
  std::filesystem::path file = os::ResolveName(folder, name);
  if (!os::FileExists(file)) return std::nullopt;
  if (imp.Active()) imp.Close();
  imp.SetFiltered(false);
  imp.SetIndexName("");
  core::PointAt(imp, folder, name);
  try {
    // An export that is no whole table (a damaged header, rows past its count) is told as
    // such, before anything of it is read.
    if (std::string whole = payroll::TryOpenExport(imp); !whole.empty()) {
      if (fault) *fault = whole;
      return std::nullopt;
    }
    imp.First();
    ExportPeriod p;
    dbf::Field* year = imp.FindField("YEAR");
    if (!year) {
      imp.Close();
      p.before44 = true;
      return p;
    }
    p.year = year->AsInteger();
    if (dbf::Field* kvrt = imp.FindField("KVRT")) p.quarter = kvrt->AsInteger();
    if (reportYear != 0 && p.year == reportYear) p.damage = payroll::ExportDamage(imp, name, reportYear);
    imp.Close();
    return p;
  } catch (const std::exception& e) {
    if (imp.Active()) imp.Close();
    if (fault) *fault = e.what();
    return std::nullopt;
  }
}

std::string ExportFault(dbf::Table& imp, const std::filesystem::path& folder, const std::string& name,
                        int reportYear) {
  if (folder.empty() || !os::FileExists(os::ResolveName(folder, name))) return {};
  if (imp.Active()) imp.Close();
  imp.SetFiltered(false);
  imp.SetIndexName("");
  core::PointAt(imp, folder, name);
  try {
    if (std::string whole = payroll::TryOpenExport(imp); !whole.empty()) return whole;
    std::string damage = payroll::ExportDamage(imp, name, reportYear);
    imp.Close();
    return damage;
  } catch (const std::exception& e) {
    if (imp.Active()) imp.Close();
    return e.what();
  }
}

std::string DamagedExportText(const std::string& name, const std::string& reason) {
  return "Выгрузка " + name + " повреждена и не может быть принята: " + reason;
}

std::string Before44ExportText(const std::string& name, int reportYear) {
  return "Выгрузка " + name + " сделана прежней версией программы Тескарон (в ней не указан год) и не может быть принята. " +
         payroll::NoYearText(reportYear);
}

}  // namespace banners

namespace {

// The card's Import folder as found on this machine; empty when there is none.
std::filesystem::path ImportFolder() {
  if (!FrmPrd || !FrmPrd->AdsTun->Active()) return {};
  return payroll::FindPayrollFolder(FrmPrd->AdsTun->FieldByName("IMPORT").AsString());
}

}  // namespace

void TSpisok_ls::ShowPayrollBanners() {
  const auto& st = core::State();
  const std::filesystem::path folder = ImportFolder();

  Panel1->SetVisible(false);
  Button1->SetVisible(true);
  Button3->SetVisible(false);
  Label6->SetVisible(false);
  std::string fault;
  auto pf = banners::ReadExportPeriod(*ImpTable, folder, "pf.dbf", &fault, st.ReportYear);
  if (pf && !pf->damage.empty()) fault = pf->damage;
  std::string refusal;  // what the banner says of an export that cannot be taken
  if (pf && pf->before44)
    refusal = banners::Before44ExportText("pf.dbf", st.ReportYear);
  else if (!fault.empty())
    refusal = banners::DamagedExportText("pf.dbf", fault);
  if (pf && pf->year == st.ReportYear && refusal.empty()) {
    Label2->SetCaption(tx::Format(st.ReportYear > 2022
                                      ? "Сброшены данные для индивидуальных форм ПФ (ПСВ) за %i квартал!"
                                      : "Сброшены данные для индивидуальных форм ПФ за %i квартал!",
                                  pf->quarter));
    if (st.ReportYear > 2014 && (st.WorkMode == 1 || st.WorkMode == 2) && pf->quarter == st.WorkQuarter)
      Button3->SetVisible(true);
    else
      Panel1->SetVisible(true);
  } else if (!refusal.empty()) {
    // An export that cannot be taken is told where its "Принять" would have been, and
    // offers nothing to take in.
    const std::string& text = refusal;
    if (st.ReportYear > 2014 && (st.WorkMode == 1 || st.WorkMode == 2)) {
      Label6->SetCaption(text);
      Label6->SetVisible(true);
    } else {
      Label2->SetCaption(text);
      Button1->SetVisible(false);
      Panel1->SetVisible(true);
    }
  }

  // The other banners, too, tell a damaged export instead of offering "Принять".
  Panel5->SetVisible(false);
  Button5->SetVisible(true);
  fault.clear();
  auto stg = banners::ReadExportPeriod(*ImpTable, folder, "pf_stg.dbf", &fault, st.ReportYear);
  if (stg && !stg->damage.empty()) fault = stg->damage;
  if (stg && stg->before44) {
    Label1->SetCaption(banners::Before44ExportText("pf_stg.dbf", st.ReportYear));
    Button5->SetVisible(false);
    Panel5->SetVisible(true);
  } else if (!fault.empty()) {
    Label1->SetCaption(banners::DamagedExportText("pf_stg.dbf", fault));
    Button5->SetVisible(false);
    Panel5->SetVisible(true);
  } else if (stg && stg->year == st.ReportYear) {
    Label1->SetCaption("Сброшены данные для индивидуальных форм ПФ СЗВ-СТАЖ!");
    Panel5->SetVisible(true);
  }

  Panel2->SetVisible(false);
  Button2->SetVisible(true);
  if (!folder.empty() && os::FileExists(os::ResolveName(folder, "fr01.dbf"))) {
    if (const std::string damage = banners::ExportFault(*ImpTable, folder, "fr01.dbf", st.ReportYear);
        !damage.empty()) {
      Label3->SetCaption(banners::DamagedExportText("fr01.dbf", damage));
      Button2->SetVisible(false);
      Panel2->SetVisible(true);
    } else {
      if (st.ReportYear > 2020 && st.WorkMode == 3)
        Button3->SetVisible(true);
      else
        Panel2->SetVisible(true);
      Label3->SetCaption("Сброшены данные для НДФЛ!");
    }
  }
}

// "Принять" of the work-mode panel: the same import as the pf.dbf banner's.
void TSpisok_ls::Button3Click() { Button1Click(); }

// "Сформировать отчет": selects the accounts of the work quarter, writes the quarter's
// report and archives the year.
void TSpisok_ls::Button4Click() {
  const auto& st = core::State();
  if (st.WorkMode == 3) {
    RunSelection([this] { return SelectByIncomeTax(true); });
    WriteNdfl6Appendix1Files();
    return;
  }
  const int quarter = st.WorkQuarter;
  // The quarter comes from the payroll program's command line; another value would preset
  // the dialogs to a wrong period.
  if (quarter < 1 || quarter > 4) {
    vcl::MessageBox(tx::Format("Рабочий квартал %i указан неверно!", quarter), "Ошибка", vcl::MB_OK);
    return;
  }
  SelectedCount = 0;
  ZeroBaseSelection = false;
  if (PerOtchPens2014) {
    PerOtchPens2014->QuarterOnlyMode = 1;
    PerOtchPens2014->RadioGroup1->SetItemIndex(quarter - 1);
  }
  // The dialog is not shown here, so nothing uses the mode up: a selection that fails must
  // not leave the next "Раздел 6 РСВ-1" from the menu a dialog of the quarter alone.
  struct QuarterOnlyEnds {
    ~QuarterOnlyEnds() {
      if (PerOtchPens2014) PerOtchPens2014->QuarterOnlyMode = 0;
    }
  } quarterOnlyEnds;
  if (PerOtch) PerOtch->ListBox1->SetItemIndex(quarter + 2);
  if (FormSpkRsv) FormSpkRsv->RadioGroup1->SetItemIndex(quarter - 1);
  TakeReportPeriod(quarter + 2);
  RunSelection(BaseRuleOfYear(false));
  if (PerOtchPens2014) {
    PerOtchPens2014->QuarterOnlyMode = 0;
    PerOtchPens2014->RadioGroup1->SetItemIndex(quarter - 1);
    if (PerOtchPens2014->CSpinEdit1->Value() < 2)
      PerOtchPens2014->CSpinEdit1->SetValue(FormSpsPchk ? FormSpsPchk->SuggestPackNumber(quarter) : 2);
  }
  // The archive is written whatever became of the report, but for a run that failed: its
  // one box says so and its table writes are put back after it (an archive made before
  // would hold them), and on a full disk the archive would fail too, with a second box.
  if (st.ReportYear >= 2017) {
    if (!WriteRsvSection3File(2)) return;
  } else {
    BuildRsv1Section6Packets(2);
  }
  ArchiveYearData();
}
