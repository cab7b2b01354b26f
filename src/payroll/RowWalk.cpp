// The row-by-row run of the exports without person groups.
#include "payroll/RowWalk.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "payroll/ExportFields.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

namespace payroll {

void RunRowImport(const RowImportSpec& spec, ImportRunState& run) {
  const std::filesystem::path folder = ImportFolder();
  if (spec.checkFile && (folder.empty() || !os::FileExists(os::ResolveName(folder, spec.file)))) {
    vcl::MessageBox(kBadImportPath, kWarning, vcl::MB_OK);
    return;
  }
  dbf::Table& imp = *Spisok_ls->ImpTable;
  PrepareAccountList(run);
  PointImport(imp, folder, spec.file);
  bool damaged = false;
  WalkOnAccountList(imp, run, [&] {
    // Rows of one personnel number are taken in a row and find the account made by the
    // first of them, also when the account list was empty.
    if (!BuildImportTag(imp, spec.tag, "TN")) {
      damaged = true;  // no whole table: refused and kept
      return;
    }
    const int year = core::State().ReportYear;
    const Columns row = ExportColumns(imp, spec.file, year);
    // Every column the import reads is checked before anything is written; a damaged export
    // is refused whole and kept.
    const std::string fault = ExportFieldFault(row, ReadsOf(spec.file, year), year, 1, 0);
    if (!fault.empty()) {
      damaged = true;
      imp.Close();
      vcl::MessageBox(DamagedExportMessage(spec.file, fault), kWarning, vcl::MB_OK);
    } else {
      AccountOptions opt;
      opt.reconcile = false;
      opt.missingNotice = false;
      for (imp.First(); !imp.Eof(); imp.Next()) {
        CountImportRow(imp);
        if (row.Has("INNO") && !SameEmployer(row)) {
          vcl::MessageBox(kWrongEmployer, kMessage, vcl::MB_OK);
          break;
        }
        const AccountMatch match = FindOrCreateAccount(run, row.Text("TN"), row.Text("STR_NOM"), opt);
        spec.take(row, run, match);
      }
    }
  });
  const std::string notTaken = spec.notTaken ? spec.notTaken() : std::string();
  DeleteExport(imp, damaged || !notTaken.empty() ? std::filesystem::path() : folder, spec.file, spec.cdx);
  if (!notTaken.empty()) vcl::MessageBox(notTaken, kWarning, vcl::MB_OK);
}

void TakeNamesSilently(const Columns& row) {
  dbf::Table& acc = *Spisok_ls->AdsSpsLs;
  for (const char* f : {"FAM", "IMA", "OTCH"}) acc.FieldByName(f).SetAsString(tx::Upper(row.Text(f)));
}

}  // namespace payroll
