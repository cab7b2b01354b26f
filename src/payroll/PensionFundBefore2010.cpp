// The pension-fund export pf.dbf of the reporting years before 2010: the ledger of that era
// lies in the account list itself (SUMMA1..12, SUM_B1..12, NAL_NAK, NAL_STR). No year or
// version check, no service periods.
#include <optional>

#include "app/Spisok_ls.h"
#include "app/core/program_state.h"
#include "payroll/PersonWalk.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payroll {

namespace {

std::vector<std::string> RequiredBefore2010() {
  std::vector<std::string> names;
  for (const std::string& n : PersonFieldNames())
    if (n != "INNO") names.push_back(n);
  names.insert(names.end(), {"BL_D", "BL_M"});
  for (int m = 1; m <= 12; ++m) {
    names.push_back(Col("SUMMA", m));
    names.push_back(Col("SUM_B", m));
  }
  return names;
}

void TakeRow(const Columns& row, const ImportRunState& run, bool newAccount) {
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  if (newAccount || run.ImportMode == 6) {
    acc.FieldByName("FAM").SetAsString(tx::Upper(row.Text("FAM")));
    acc.FieldByName("IMA").SetAsString(tx::Upper(row.Text("IMA")));
    acc.FieldByName("OTCH").SetAsString(tx::Upper(row.Text("OTCH")));
    PersonalDataOptions opt;
    opt.inn = false;
    TakePensionPersonalData(row, opt);
  }
  acc.FieldByName("DATE_POST").SetAsDate(row.Date("DATA_POST"));
  acc.FieldByName("DATE_UVOL").SetAsDate(row.Date("DATA_UVOL"));
  acc.FieldByName("BL_D").SetAsInteger(row.Integer("BL_D"));
  acc.FieldByName("BL_M").SetAsInteger(row.Integer("BL_M"));
  if (row.Count() > 49) {
    if (row.Has("SD_D")) acc.FieldByName("SX_D").SetAsInteger(row.Integer("SD_D"));
    if (row.Has("SD_M")) acc.FieldByName("SX_M").SetAsInteger(row.Integer("SD_M"));
  }
  for (const char* f : {"NAL_NAK", "NAL_STR"})
    if (row.Has(f)) acc.FieldByName(f).SetAsFloat(row.Number(f));
  // The sums of 1997 were exported in thousands (the old roubles).
  const double scale = core::State().ReportYear == 1997 ? 1000.0 : 1.0;
  for (int m = 1; m <= 12; ++m) {
    PutSum(acc.FieldByName(Col("SUMMA", m)), row.Number(Col("SUMMA", m)) * scale, run.ReplaceSums);
    PutSum(acc.FieldByName(Col("SUM_B", m)), row.Number(Col("SUM_B", m)) * scale, run.ReplaceSums);
  }
  acc.Post();
}

}  // namespace

void ImportPensionFundDataBefore2010(int importMode) {
  if (!Spisok_ls || !PerOtch) return;
  dbf::Table& imp = *Spisok_ls->ImpTable;
  const std::filesystem::path folder = ImportFolder();
  ImportRunState run;
  run.ImportMode = importMode;
  run.ReplaceSums = PerOtch->RadioGroup2->ItemIndex() != 0;
  PrepareAccountList(run);
  PointImport(imp, folder, "pf.dbf");
  try {
    // Rows of one personnel number are taken in a row and find the account made by the
    // first of them, also when the account list was empty.
    BuildImportTag(imp, "imp_TN", "TN");
    const QuietWindows quiet;
    std::optional<vcl::Splash> splash;
    splash.emplace(kSplashAccounts);
    const Columns row(imp);
    if (!MissingFields(row, RequiredBefore2010()).empty()) {
      vcl::MessageBox(kOldVersion, kMessage, vcl::MB_OK);
    } else {
      AccountOptions opt;
      opt.reconcile = false;
      opt.missingNotice = false;
      for (imp.First(); !imp.Eof(); imp.Next()) {
        if (row.Has("INNO") && !SameEmployer(row)) {
          vcl::MessageBox(kWrongEmployer, kMessage, vcl::MB_OK);
          break;
        }
        const AccountMatch match = FindOrCreateAccount(run, row.Text("TN"), row.Text("STR_NOM"), opt);
        TakeRow(row, run, match == AccountMatch::Created);
      }
    }
    FinishAccountList(run);
    splash.reset();
  } catch (...) {
    if (imp.Active()) imp.Close();
    RestoreAccountList(run);
    throw;
  }
  DeleteExport(imp, folder, "pf.dbf", "pf.cdx");
}

}  // namespace payroll
