#pragma once
// The run of an export whose rows are grouped into persons (pf.dbf of 2010 on, pf_stg.dbf):
// index, the check for damage (before any question), rebuild question, checks of year,
// quarter and layout, the walk person by person with the account, personal data, sums and
// service periods of each, and the end that deletes the export. The importers give the
// settings and their own steps.
#include <functional>
#include <string>
#include <vector>

#include "payroll/ExportFields.h"
#include "payroll/ImportSteps.h"

namespace payroll {

enum class CivilService { None, PerRow, PerPerson };
enum class ContractFlag { None, Optional, Required };

struct PersonImportSpec {
  std::string file = "pf.dbf";
  std::string cdx = "pf.cdx";
  // Before anything is opened: false ends the command, the export kept (after its message).
  std::function<bool()> periodChoice;
  // Checks of the export's content. The columns the import reads are those ReadsOf
  // declares for `file` in the reporting year; without one of them the export is refused
  // as damaged and kept.
  const char* periodText = kWrongPeriod;
  const char* noYearText = kBefore44;              // an export without YEAR
  std::function<int()> expectedQuarter;            // null: KVRT is not checked
  std::function<bool(int fieldCount)> fieldCount;  // null: no check
  // The walk.
  CivilService civil = CivilService::None;
  ContractFlag contract = ContractFlag::None;
  AccountOptions account;
  std::function<void(tx::Date&, tx::Date&)> window = ChosenPeriodBounds;
  RebuildRules rules;
  bool renumberAtEnd = true;
  // Step 9 (names, personal data, dates; posts the account) and step 10 (the ledgers).
  std::function<void(const Columns& row, const ImportRunState&, const ImportPersonState&)> personalData;
  std::function<void(const Columns& row, const ImportRunState&)> ledgers;
};

// The run with ImpTable already pointing at the export.
void RunPersonImport(const PersonImportSpec& spec, int importMode);


}  // namespace payroll
