#pragma once
// Printing through templates: the common print step of every report command, the report
// values the templates ask for and the three functions of the templates.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/report/report.h"

namespace core { class AccountList; }

// Report totals: filled by the report that prints, read by the report values.
extern double EarningsTotal;        // summ_otch: earnings
extern double BenefitsTotal;        // summ_b: sick-pay benefits
extern double Contribution1Total;   // summ1: contributions at the first rate
extern double Contribution28Total;  // summ28: contributions at the second rate
extern double FundedPartTotal;      // sum_nak: funded-part contributions
extern int PayerCount;              // cnt_plt: payers with amounts

// The header of the current pension packet, filled by the packet commands.
struct PacketHeaderText {
  std::string FormKind;       // type_otch
  std::string CategoryCode;   // type
  std::string StatementDate;  // date_sost
  std::string TariffSign;     // tarif
  // The rest of the pack's header, read by the packet file and its blocks (packets/).
  std::string CorrectionKind;      // "КОРР", "ОТМН" or empty
  std::string TerritoryCode;       // territorial conditions of the pack
  std::string InfoTypeText;        // <ТипСведений>: "ИСХОДНАЯ", "ПЕНСИОННАЯ"
  std::string CorrectionKindText;  // <ВидКорректировки>: "КОРРЕКТИРУЮЩАЯ", "ОТМЕНЯЮЩАЯ" or empty
};
extern PacketHeaderText PacketHeader;

// The heading of a file's print form as the file gives it, set by the file's command before
// it prints: a cancelling file has no print rows to read it from.
struct FileHeadingText {
  int FormType = 0;       // tp_form: the type as the command numbers it
  int ReportYear = 0;     // year_otch: the year the file reports in
  int CorrectedYear = 0;  // year_korr: the year it corrects or cancels, 0 for none
  std::string ShortName;  // nm_rbd: the employer's short name
  bool Accrued = false;   // nach_vz: contributions accrued
  bool Tariff = false;    // dp_vz: contributions at the additional tariff accrued
};
extern FileHeadingText FileHeading;

// Gives both reports of the main window the value and function handlers below, and the
// report engine a message box for its errors. Harmless to call again.
void InstallReportHandlers(core::AccountList& form);

// The common print step. Unless `keepFile` is set the output file is closed first. An
// empty data set without a pending row prints nothing; a pending row is posted. Then the
// template `templateName` ("\szv_m.frf", relative to the report folder) is loaded into
// frReport1 and prepared, kept as print form n when n > 0, and shown; returns when the
// preview is closed. A missing or faulty template is reported in the engine's words and
// the command goes on.
void PreviewReport(const std::string& templateName, dbf::Table& dataSet, int keepFile, int n);

// The report values: answers `name` (case-sensitive: "name" and "NAME" are values, "Name"
// is not) and returns true, or returns false and leaves `value` to the engine.
bool frReport1GetValue(const std::string& name, report::Value& value);

// The template functions FORMATFLOAT1, SPRINTF and ROUND_PL (case-sensitive); any other
// name returns false and leaves `result` untouched.
bool frReport1UserFunction(const std::string& name, const std::vector<std::string>& params,
                           report::Evaluator& evaluator, report::Value& result);

// SPRINTF's formatting: the format may hold exactly one conversion (and "%%"), and it must
// fit the kind of the value chosen by `kind` (texts %s, doubles %f %e %g, whole numbers
// %d %i %u %x %o); any other format gives "". A value that does not convert to the number
// the kind asks for throws report::Error.
std::string SprintfValue(std::string_view format, const report::Value& value, int kind);
