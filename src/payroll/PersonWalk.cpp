// The person-by-person run of the pension-fund and service exports.
#include "payroll/PersonWalk.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "payroll/ExportFields.h"
#include "platform/vcl/application.h"
#include "records/ServiceTools.h"
#include "reportout/PerOtch.h"

namespace payroll {

namespace {

enum class Content { Accepted, Refused, Damaged };

// What the checks of the export's content say, and the message that tells it.
struct Verdict {
  Content content = Content::Accepted;
  std::string text;
  const char* caption = kMessage;
};

// Step 6: the checks of the export's content. Every column the import reads is checked
// before anything is written: one missing, or of another kind, is damage. The export is
// refused as a whole rather than taken half (a quarter's sums read as nothing, hiring dates
// dropped), and kept for another try; so is one without its quarter, and one without its
// year (the payroll program's versions before 4.4 wrote none). A year or quarter of another
// period, or an older version by its field count, is refused as the payroll program's users
// know it.
Verdict JudgeContent(const PersonImportSpec& spec, const Columns& row, ImportRunState& run) {
  dbf::Table& imp = row.Table();
  const int year = core::State().ReportYear;
  tx::Date s, e;
  spec.window(s, e);
  const bool inYear = s.Year() == year && e.Year() == year;
  auto damaged = [&](const std::string& why) {
    return Verdict{Content::Damaged, DamagedExportMessage(spec.file, why), kWarning};
  };
  // The year and the quarter first: they are read before anything else.
  if (!row.Has("YEAR")) return Verdict{Content::Damaged, spec.noYearText, kMessage};
  ExportReads period;
  period.file = spec.file;
  period.fields = {"YEAR"};
  if (spec.expectedQuarter) period.fields.push_back("KVRT");
  if (const std::string why = ExportFieldFault(row, period, year); !why.empty()) return damaged(why);
  imp.First();
  if (row.Integer("YEAR") != year) return Verdict{Content::Refused, spec.periodText};
  if (spec.expectedQuarter) {
    run.Quarter = spec.expectedQuarter();
    if (row.Integer("KVRT") != run.Quarter) return Verdict{Content::Refused, spec.periodText};
  }
  if (spec.fieldCount && !spec.fieldCount(row.Count())) return Verdict{Content::Refused, kOldVersion};
  const std::string fault =
      ExportFieldFault(row, ReadsOf(spec.file, year), year, inYear ? s.Month() : 1, inYear ? e.Month() : 12);
  if (!fault.empty()) return damaged(fault);
  return {};
}

// The verdict told; a kept export is closed first.
Content Tell(const Verdict& v, dbf::Table& imp) {
  if (v.content == Content::Damaged) imp.Close();
  if (v.content != Content::Accepted) vcl::MessageBox(v.text, v.caption, vcl::MB_OK);
  return v.content;
}

void Walk(const PersonImportSpec& spec, const Columns& row, ImportRunState& run) {
  dbf::Table& imp = row.Table();
  ServiceRebuild rebuild(row, spec.rules);
  ImportPersonState person;
  bool havePerson = false;
  bool passedOver = false;
  auto closeWindow = [&] {
    if (havePerson && !passedOver && run.RebuildPeriods) rebuild.CloseWindow(person, run.CurrentTn);
  };

  for (imp.First(); !imp.Eof(); imp.Next()) {
    CountImportRow(imp);
    if (!SameEmployer(row)) {
      vcl::MessageBox(kWrongEmployer, kMessage, vcl::MB_OK);
      // The person taken so far keeps the end of its window.
      closeWindow();
      return;
    }
    const std::string tn = row.Text("TN");
    const bool newPerson = !havePerson || tn != run.CurrentTn;
    if (newPerson) {
      closeWindow();
      havePerson = true;
      passedOver = false;
      person = ImportPersonState{};
    }
    if (spec.civil == CivilService::PerRow || (spec.civil == CivilService::PerPerson && newPerson))
      person.CivilServiceType = row.Integer("GOS_SL");
    if (newPerson) {
      person.ContractOnly = spec.contract != ContractFlag::None && row.Logical("PR_DOG");
      run.CurrentTn = tn;
      const AccountMatch match = FindOrCreateAccount(run, tn, row.Text("STR_NOM"), spec.account);
      if (match == AccountMatch::Conflict) {
        passedOver = true;
        continue;
      }
      person.NewAccount = match == AccountMatch::Created;
      if (spec.personalData) spec.personalData(row, run, person);
      if (spec.ledgers) spec.ledgers(row, run);
      if (run.RebuildPeriods) {
        tx::Date s, e;
        spec.window(s, e);
        rebuild.OpenWindow(person, s, e);
      }
    } else if (passedOver) {
      continue;
    }
    if (run.RebuildPeriods && person.InWindow) rebuild.RowPeriods(person, run.CurrentTn);
  }
  closeWindow();
}

}  // namespace

void RunPersonImport(const PersonImportSpec& spec, int importMode) {
  if (!Spisok_ls || !PerOtch) return;
  dbf::Table& imp = *Spisok_ls->ImpTable;
  const std::filesystem::path folder = ImportFolder();
  if (spec.periodChoice && !spec.periodChoice()) return;

  ImportRunState run;
  run.ImportMode = importMode;
  run.ReplaceSums = PerOtch->RadioGroup2->ItemIndex() != 0;
  // An export that is no whole table is refused and kept.
  if (!BuildImportTag(imp, "imp_tn1", "TN+DTOS(DATA_N)")) return;
  // A damaged export is refused before the user is asked anything about it.
  if (const Verdict v = JudgeContent(spec, ExportColumns(imp, spec.file, core::State().ReportYear), run);
      v.content == Content::Damaged) {
    Tell(v, imp);
    DeleteExport(imp, {}, spec.file, spec.cdx);
    return;
  }
  run.RebuildPeriods = vcl::MessageBox(kRebuildQuestion, kConfirm, vcl::MB_OKCANCEL) != vcl::IDCANCEL;

  imp.First();
  PrepareAccountList(run);
  run.CurrentTn.clear();
  Content content = Content::Refused;
  WalkOnAccountList(imp, run, [&] {
    const Columns row = ExportColumns(imp, spec.file, core::State().ReportYear);
    content = Tell(JudgeContent(spec, row, run), imp);
    if (content == Content::Accepted) Walk(spec, row, run);
  });
  if (content == Content::Damaged) {
    // Kept for the payroll program's user to look at or export again.
    DeleteExport(imp, {}, spec.file, spec.cdx);
    return;
  }
  if (spec.renumberAtEnd) {
    const QuietWindows quiet;
    records::RenumberServiceOfAllAccounts();
  }
  // Last: an import that fails before is put back whole and can be taken again.
  DeleteExport(imp, folder, spec.file, spec.cdx);
}

}  // namespace payroll
