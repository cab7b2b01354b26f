#pragma once
// The run of an export whose rows are taken one by one (trd.dbf, pf63.dbf, pf.dbf before
// 2010): the export ordered by personnel number, its layout checked, then every row finds or
// makes the account of its personnel number and the importer's step writes it. No questions,
// no service periods.
#include <functional>
#include <string>
#include <vector>

#include "payroll/ImportSteps.h"

namespace payroll {

struct RowImportSpec {
  std::string file;  // "trd.dbf"
  std::string cdx;   // "trd.cdx"
  std::string tag = "imp_tn2";
  // Before anything is opened: a missing folder or file ends the command with
  // "Неверный путь к файлу приема!!". False where the caller has checked them.
  bool checkFile = true;
  // The columns the import reads are those ReadsOf declares for `file` in the reporting
  // year: without one of them, or with one of another kind, the export is refused as
  // damaged (the message names the column), no row is taken and the file is kept.
  // The account of the row in edit state; `match` says whether it was made by this row.
  std::function<void(const Columns& row, const ImportRunState&, AccountMatch match)> take;
  // Asked after the walk: the rows `take` could not store, in words for the user; when it
  // says anything the export is kept for them (the rows taken stay taken) and the text
  // ends the import in a warning box. Null or "": every row was stored.
  std::function<std::string()> notTaken;
};

// The run; the export is deleted at its end, also when refused for another employer (but
// kept when refused as damaged, or when rows were not taken: see notTaken). A row of another employer
// ends the walk; an export without INNO (pf.dbf before 2010) is taken whatever the employer.
void RunRowImport(const RowImportSpec& spec, ImportRunState& run);

// FAM, IMA and OTCH of the export upper-cased into the account in edit state, without a
// question.
void TakeNamesSilently(const Columns& row);

}  // namespace payroll
