// The СЗВ-6-3 export pf63.dbf (2011-2012): every row by itself into the personal data and the
// monthly sums of bs_sum.dbf. Checks nothing but the employer; no service periods.
#include <optional>

#include "app/Spisok_ls.h"
#include "ledgers/Pens2011.h"
#include "payroll/ImportSteps.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/PerOtch.h"

namespace payroll {

namespace {

const std::vector<std::string>& RequiredFields() {
  static const std::vector<std::string> names = {
      "INNO", "TN",   "STR_NOM", "FAM",      "IMA",       "OTCH",  "PODRAZD", "SEX",  "DATA_BORN",
      "TYPE_DOC", "SERIA", "NOM1", "DATA_PASP", "KOMM_PASP", "INDEX", "ADRR",    "TELEF", "MON",
      "KAT_PAY"};
  return names;
}

void TakePersonalData(const Columns& row) {
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  auto set = [&acc](const char* field, const std::string& v) { acc.FieldByName(field).SetAsString(v); };
  set("FAM", tx::Upper(row.Text("FAM")));
  set("IMA", tx::Upper(row.Text("IMA")));
  set("OTCH", tx::Upper(row.Text("OTCH")));
  set("OTDEL", row.Text("PODRAZD"));
  acc.FieldByName("SEX").SetAsBoolean(IsMale(row.Text("SEX")));
  acc.FieldByName("DAT_BORN").SetAsDate(row.Date("DATA_BORN"));
  set("TYPE_DOC", row.Text("TYPE_DOC"));
  set("SERIA", SeriesOf(row.Text("SERIA"), false, 0));
  set("NOMER", row.Text("NOM1"));
  acc.FieldByName("DATA_PASP").SetAsDate(row.Date("DATA_PASP"));
  set("KOMM_PASP", tx::Upper(row.Text("KOMM_PASP")));
  acc.FieldByName("IND_REG").SetAsInteger(row.Integer("INDEX"));
  set("ADR_REG", tx::Upper(row.Text("ADRR")));
  set("TELEF", tx::Upper(row.Text("TELEF")));
  set("STR_NOM", row.Text("STR_NOM"));
  set("TYPE_FORM", "ИСХД");
  set("MONEY", MoneyOf(row.Text("MON")));
  set("KAT_PAY", CategoryOf(row.Text("KAT_PAY")));
  acc.Post();
}

void TakeSums(const Columns& row, const Columns& sums, bool replace) {
  EditLedgerRow(sums.Table(), CurrentIdent());
  for (int m = 1; m <= 12; ++m) {
    for (const char* stem : {"SUM", "SUMP", "NLS", "NLN", "NLSP", "NLNP", "OB_D", "OB_DN"})
      PutSumColumn(row, Col(stem, m), sums, Col(stem, m), replace);
    PutTextColumn(row, Col("TP", m), sums, Col("TP", m));
    PutTextColumn(row, Col("TPN", m), sums, Col("TPN", m));
  }
  PostLedgerRow(sums.Table(), false);
}

}  // namespace

void ImportSzv63Data() {
  if (!Spisok_ls || !PerOtch) return;
  if (PerOtch->ShowInMode(2) == vcl::mrCancel) return;
  ImportRunState run;
  run.ReplaceSums = PerOtch->RadioGroup2->ItemIndex() != 0;
  const std::filesystem::path folder = ImportFolder();
  if (folder.empty() || !os::FileExists(os::ResolveName(folder, "pf63.dbf"))) {
    vcl::MessageBox(kBadImportPath, kWarning, vcl::MB_OK);
    return;
  }
  dbf::Table& imp = *Spisok_ls->ImpTable;
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  PrepareAccountList(run);
  PointImport(imp, folder, "pf63.dbf");
  try {
    BuildImportTag(imp, "imp_tn2", "TN");
    acc.SetIndexName("tag_TN");
    const QuietWindows quiet;
    std::optional<vcl::Splash> splash;
    splash.emplace(kSplashAccounts);
    const Columns row(imp);
    std::optional<Columns> sums;
    if (Pens2011 && Pens2011->Pn2011->Active()) sums.emplace(*Pens2011->Pn2011);
    if (!MissingFields(row, RequiredFields()).empty()) {
      vcl::MessageBox(kOldVersion, kMessage, vcl::MB_OK);
    } else {
      AccountOptions opt;
      opt.reconcile = false;
      opt.missingNotice = false;
      for (imp.First(); !imp.Eof(); imp.Next()) {
        if (!SameEmployer(row)) {
          vcl::MessageBox(kWrongEmployer, kMessage, vcl::MB_OK);
          break;
        }
        FindOrCreateAccount(run, row.Text("TN"), row.Text("STR_NOM"), opt);
        TakePersonalData(row);
        if (sums) TakeSums(row, *sums, run.ReplaceSums);
      }
    }
    FinishAccountList(run);
    splash.reset();
  } catch (...) {
    if (imp.Active()) imp.Close();
    RestoreAccountList(run);
    throw;
  }
  DeleteExport(imp, folder, "pf63.dbf", "pf63.cdx");
}

}  // namespace payroll
