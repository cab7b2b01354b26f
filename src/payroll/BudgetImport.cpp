// The budget-sphere export budg.dbf (pay data of state and municipal institutions for
// ЕФС-1 subsection 1.3): missing accounts are made, and the imported persons' records of the
// export's months are replaced by the export's records and payments.
#include <optional>
#include <set>
#include <utility>

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "ledgers/BudgetRecords.h"
#include "ledgers/FormSpsBudg.h"
#include "payroll/ExportFields.h"
#include "payroll/ImportSteps.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"

namespace payroll {

namespace {

void PostPending(dbf::Table& t) {
  if (t.State() == dbf::TableState::Edit || t.State() == dbf::TableState::Insert) t.Post();
}

// Deletes the current account's records of a month with all their payments and hours.
void ReplaceMonth(int month) {
  dbf::Table& budg = *FormSpsBudg->Budg;
  PostPending(budg);
  PostPending(*FormSpsBudg->SumBud);
  PostPending(*FormSpsBudg->ChsBud);
  FormSpsBudg->FilterBudgetRecords();
  for (bool found = true; found;) {
    found = false;
    for (budg.First(); !budg.Eof(); budg.Next()) {
      if (budg.FieldByName("MONTH").AsInteger() != month) continue;
      FormSpsBudg->FilterBudgetSums(0);
      ledgers::DeleteShownRows(*FormSpsBudg->SumBud);
      FormSpsBudg->FilterBudgetHours(0);
      ledgers::DeleteShownRows(*FormSpsBudg->ChsBud);
      budg.Delete();
      found = true;
      break;
    }
  }
  // Payments and hours of the month that no record holds go as well.
  for (dbf::Table* lines : {FormSpsBudg->SumBud, FormSpsBudg->ChsBud}) {
    if (!lines->Active()) continue;
    ledgers::FilterBudgetRows(*lines, CurrentIdent(), month, 0);
    ledgers::DeleteShownRows(*lines);
  }
}

void AppendRecord(const Columns& row, int position) {
  dbf::Table& budg = *FormSpsBudg->Budg;
  budg.Append();
  budg.FieldByName("IDENT").SetAsFloat(CurrentIdent());
  for (const char* f : {"PODRAZD", "OTDEL", "DOLG", "KAT_P", "KVAL"}) budg.FieldByName(f).SetAsString(row.Text(f));
  for (const char* f : {"ZVAN", "DOG", "DOG_D", "KVALU", "KVALK", "TRUD", "MONTH", "YEAR"})
    budg.FieldByName(f).SetAsInteger(row.Integer(f));
  for (const char* f : {"VRED", "STVK", "BASE", "CHAS", "CHAS_R"}) budg.FieldByName(f).SetAsFloat(row.Number(f));
  budg.FieldByName("DATA_N").SetAsDate(row.Date("DATA_N"));
  budg.FieldByName("DATA_F").SetAsDate(row.Date("DATA_F"));
  if (core::State().ReportYear > 2023 && row.Has("N_STG"))
    budg.FieldByName("N_STG").SetAsInteger(row.Integer("N_STG"));
  budg.FieldByName("POZ").SetAsInteger(position);
}

void TakeNewAccount(const Columns& row) {
  TakeNamesAsked(row.Text("OTCH"), row.Text("FAM"), row.Text("IMA"));
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  acc.FieldByName("OTDEL").SetAsString(row.Text("PODRAZD"));
  acc.FieldByName("STR_NOM").SetAsString(StoredSnils(row.Text("KOD_PENS")));
  acc.FieldByName("INN").SetAsString(row.Text("INN"));
  acc.Post();
}

void Walk(const Columns& row, ImportRunState& run) {
  dbf::Table& imp = row.Table();
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  bool first = true;
  bool passedOver = false;
  std::set<int> replaced;                 // months of the person whose stored records are gone
  std::set<std::pair<int, int>> records;  // the person's records made: month and position
  for (imp.First(); !imp.Eof(); imp.Next()) {
    CountImportRow(imp);
    const std::string tn = row.Text("TN");
    const bool newPerson = first || tn != run.CurrentTn;
    first = false;
    if (newPerson) {
      run.CurrentTn = tn;
      passedOver = false;
      replaced.clear();
      records.clear();
      AccountOptions opt;
      const AccountMatch match = FindOrCreateAccount(run, tn, row.Text("KOD_PENS"), opt);
      if (match == AccountMatch::Conflict) {
        passedOver = true;
        continue;
      }
      if (match == AccountMatch::Created)
        TakeNewAccount(row);
      else
        acc.Cancel();  // a known account keeps its data
    } else if (passedOver) {
      continue;
    }
    const int month = row.Integer("MONTH");
    // Every month the export brings for the person replaces what is stored for it, so that
    // taking an export again never doubles a month.
    if (replaced.insert(month).second) ReplaceMonth(month);
    const int dog = row.Integer("DOG");
    const int position = dog == 1 ? 2 : 1;
    // One record for each month and position of the person, made by its first row: the rows
    // come by start date, so a contract begun before the main job comes first, and each of
    // its payment rows would otherwise give the contract again and the main job nothing.
    if (records.insert({month, position}).second) AppendRecord(row, position);
    const double amount = row.Number("SUMMA");
    if (amount > 0) AddBudgetSum(row.Text("KOD"), amount, position, month);
  }
}

}  // namespace

void AddBudgetSum(const std::string& code, double amount, int position, int month) {
  if (amount == 0 || !FormSpsBudg) return;
  dbf::Table& sums = *FormSpsBudg->SumBud;
  sums.Append();
  sums.FieldByName("POZ").SetAsInteger(position);
  sums.FieldByName("IDENT").SetAsFloat(CurrentIdent());
  sums.FieldByName("SUMMA").SetAsFloat(amount);
  sums.FieldByName("KOD").SetAsString(code);
  sums.FieldByName("MONTH").SetAsInteger(month);
}

void ImportBudgetData() {
  if (!Spisok_ls || !FormSpsBudg || !FormSpsBudg->Budg->Active() || !FormSpsBudg->SumBud->Active()) return;
  dbf::Table& imp = *Spisok_ls->ImpTable;
  const std::filesystem::path folder = ImportFolder();
  ImportRunState run;
  bool damaged = false;
  try {
    // An export that is no whole table is refused and kept, before anything is written.
    if (!BuildImportTag(imp, "imp_tn5", "TN+DTOS(DATA_N)")) return;
    PrepareAccountList(run);
    const QuietWindows quiet;
    std::optional<vcl::Splash> splash;
    splash.emplace(kSplashAccounts);
    const int year = core::State().ReportYear;
    const Columns row = ExportColumns(imp, "budg.dbf", year);
    imp.First();
    // The year first, as it is read first; then every column the import reads.
    ExportReads period;
    period.file = "budg.dbf";
    period.fields = {"YEAR"};
    std::string fault = ExportFieldFault(row, period, year);
    const bool otherYear = fault.empty() && row.Integer("YEAR") != year;
    if (!otherYear && fault.empty()) fault = ExportFieldFault(row, ReadsOf("budg.dbf", year), year);
    if (otherYear) {
      vcl::MessageBox(kWrongPeriod, kMessage, vcl::MB_OK);
    } else if (!fault.empty()) {
      // A damaged export is refused whole before anything is written, and kept.
      damaged = true;
      imp.Close();
      vcl::MessageBox(DamagedExportMessage("budg.dbf", fault), kWarning, vcl::MB_OK);
    } else {
      Walk(row, run);
    }
    PostPending(*FormSpsBudg->Budg);
    PostPending(*FormSpsBudg->SumBud);
    FinishAccountList(run);
    splash.reset();
  } catch (...) {
    if (imp.Active()) imp.Close();
    if (!run.SavedIndexName.empty()) RestoreAccountList(run);
    throw;
  }
  DeleteExport(imp, damaged ? std::filesystem::path() : folder, "budg.dbf", "budg.cdx");
}

int AcceptBudgetExport() {
  if (!Spisok_ls) return 0;
  dbf::Table& imp = *Spisok_ls->ImpTable;
  const std::filesystem::path folder = ImportFolder();
  PointImport(imp, folder, "budg.dbf");
  if (folder.empty() || !os::FolderExists(folder)) {
    vcl::MessageBox(BadFolderText(ImportFolderText()), kWarning, vcl::MB_OK);
    return 0;
  }
  if (!os::FileExists(os::ResolveName(folder, "budg.dbf"))) {
    vcl::MessageBox(kNoExportFile, kWarning, vcl::MB_OK);
    return 0;
  }
  if (!OpenExport(imp)) return 0;
  imp.First();
  dbf::Field* year = imp.FindField("YEAR");
  dbf::Field* month = imp.FindField("MONTH");
  const bool ofThisYear = (year ? year->AsInteger() : 0) == core::State().ReportYear;
  // A damaged export of this year is refused before the user is asked to take it, and kept.
  if (ofThisYear && RefusedAsDamaged(imp, "budg.dbf", core::State().ReportYear)) return 0;
  if (ofThisYear &&
      vcl::MessageBox(tx::Format("Принять данные для ЕФС-1 раздел 1.3 за %2.2i месяц!", month ? month->AsInteger() : 0),
                      kConfirm, vcl::MB_OKCANCEL) == vcl::IDCANCEL) {
    imp.Close();
    return 0;
  }
  imp.Close();
  ImportBudgetData();
  Spisok_ls->Panel1->SetVisible(false);
  Spisok_ls->Button3->SetVisible(false);
  return 1;
}

}  // namespace payroll
