#pragma once
// The service periods of one person in the service reports: the rows of SPS_STG.DBF of the
// account, merged into periods, each with its special conditions (ИС5:ЛьготныйСтаж) and
// the preferential items of SPS_LGOT.DBF, written as the person's block of СЗВ-СТАЖ (or,
// for the correcting types, the person's whole СЗВ-КОРР) with one print row per period and
// per item; and the same element for the person block of the СЗВ-КОРР report, which fills
// the service columns of its memory table instead of a print row.
//
// Everything here works on explicit arguments (rows, person, report settings, tables), so
// any service writer can call it: read the rows with ReadServiceRows, then write with
// WritePersonServiceBlock, or fill a ServicePeriodGroup and call one of the two element
// writers.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "pfr/Edpfr.h"
#include "pfr/PersonFields.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace pfr {

// The special conditions of a service row or preferential item, texts trimmed.
struct ServiceConditions {
  std::string territorialCode;        // TERR_USL
  double regionalCoefficient = 0;     // RK
  std::string specialConditionsCode;  // OS_USL (period) / USL_WORK (item)
  std::string listPosition;           // POZ_SPS
  std::string serviceBasis;           // OSN_STAG (period) / OSN_STG (item)
  int serviceParam1 = 0, serviceParam2 = 0;  // STAG1, STAG2
  std::string additionalInfo;         // STAG3
  std::string longServiceBasis;       // OSN_VSL
  int longServiceParam1 = 0, longServiceParam2 = 0;  // VSL1, VSL2
  double rateShare = 0;               // VSL3

  // One of the five codes (territorial, special conditions, service basis, additional
  // information, long-service basis) is set.
  bool HasCodes() const;
};

// One service row of an account with its preferential items (read only when COUNT_LG > 0).
struct ServiceRow {
  int poz = 0;
  tx::Date start, end;  // DATA_N, DATA_E as stored (end empty: still at work)
  ServiceConditions conditions;
  int itemCount = 0;    // COUNT_LG
  std::vector<ServiceConditions> items;
};

// The rows `service` shows (the account's periods), in its current order, without moving
// its cursor. When `items` is given, the items of each row with COUNT_LG > 0 are read from
// it (rows with IDENT `ident` and IDENT_STG the row's POZ, in the table's current order);
// its filter is given back afterwards.
std::vector<ServiceRow> ReadServiceRows(dbf::Table& service, dbf::Table* items, double ident);

// The group of rows being merged, or the conditions handed to an element writer.
struct ServicePeriodGroup {
  tx::Date start, end;
  ServiceConditions conditions;
  bool startNewGroup = true;  // the next row opens a new group
  int specialKind = 0;        // 0 no conditions, 1 the period's own, 2 a preferential item
};

// Sums of the kept accounts of a service report: pension contributions accrued (pn2012.dbf
// NLS) and contributions at additional tariffs (lg2017.dbf).
struct ContributionTotals {
  double accrued = 0;
  double tariff = 0;
};

// What the person writers read of the report and the account.
struct ServiceReportSettings {
  int formType = 0;    // 0 Исходная, 1 Дополняющая, 2 Назначение пенсии, 3 Корректирующая,
                       // 4 Отменяющая, 5 Особая
  int filingYear = 0;  // the year a correcting form is filed in
  int reportYear = 0;  // the year whose service is reported
  EnterpriseCard card;
  std::string shortName;  // NM_RBD of the print rows
  ContributionTotals totals;
};

using ServicePerson = PersonFields;

// True for the form types that write one СЗВ-КОРР per person (3 to 5).
inline bool IsCorrectingType(int formType) { return formType >= 3 && formType <= 5; }

// "СЕЛ" is written "СЕЛО"; any other code as it is.
std::string TerritorialBasis(const std::string& code);

// The worked time of a service basis (ИС): hours and minutes for "ВОДОЛАЗ", else calendar
// months and days when either is set (ВС2:ВыработкаВчасах, ВС2:ВыработкаКалендарная).
void WriteServiceBasisTime(std::ostream& out, const ServiceConditions& c);
// The worked time of a long-service basis (ВЛ) when either parameter is set: hours for the
// bases counted in hours (ЗП80ПД, 28-ПД, 27-ПД and their РК variants), else calendar.
void WriteLongServiceTime(std::ostream& out, const ServiceConditions& c);

// True when `d` is 31 December of `year` (an empty date never is).
bool IsLastDayOfYear(tx::Date d, int year);

// The element ИС5:ЛьготныйСтаж of the conditions, line by line. When `columns` is given
// (the current row of the correction report's service table, in edit), each part written
// also sets its columns (TER_US, WORK, POZ_SPS, OSN_ST, S_PAR1..3, OSN_VS, V_PAR1..3).
void WritePreferentialElement(std::ostream& out, const ServiceConditions& c, dbf::Table* columns = nullptr);

// Appends the group's print row to `print` (stg2017.DBF, when given), sets startNewGroup,
// and writes the element unless specialKind is 0.
void WritePreferentialService(std::ostream& out, ServicePeriodGroup& group, const ServicePerson& person,
                              const ServiceReportSettings& settings, dbf::Table* print, int personNumber);

// The element of the correction report: written, with its service columns set on the
// current row of `columns`, only when one of the five codes is set.
void WriteCorrectionPreferentialService(std::ostream& out, const ServicePeriodGroup& group, dbf::Table* columns);

// The head of a person's СЗВ-КОРР: the employer, the filing year and the type, then
// КорректируемыйПериод opened with the corrected period (`periodCode`, `correctedYear`).
// The writer adds the corrected period's insurer (WriteCorrectedInsurer) and closes it.
void WriteCorrectionHead(std::ostream& out, const EnterpriseCard& card, int filingYear, int typeCode, int periodCode,
                         int correctedYear);
// Страхователь of a corrected period: registration number, ИНН and КПП (when it has 9
// characters), as given.
void WriteCorrectedInsurer(std::ostream& out, const std::string& regNumber, const std::string& inn,
                           const std::string& kpp);

// Writes the person's block: nothing for a person without rows; otherwise advances
// `documentCounter` and writes ЗЛ with the merged periods (or, for the correcting types,
// the whole СЗВ-КОРР), with print rows numbered by the new counter. `warn` gets the text
// of a period outside the reporting year. Returns whether a block was written.
bool WritePersonServiceBlock(std::ostream& out, const ServicePerson& person, const std::vector<ServiceRow>& rows,
                             const ServiceReportSettings& settings, dbf::Table* print, int& documentCounter,
                             const std::function<void(const std::string&)>& warn);

}  // namespace pfr
