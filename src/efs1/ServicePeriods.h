#pragma once
// The person block of subsection 1.2 of ЕФС-1: the periods of service of the reporting
// year, consecutive periods with the same conditions merged into one СтажевыйПериод, a
// period with preferential items written alone and followed by one ЛьготныйСтаж per item;
// each written period or item gives one row of the print table stg2017.DBF.
//
// The functions work on explicit rows and settings, so a test can call them with a table
// and a date; the command (ServiceReport.h) gathers them from the windows.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "efs1/EfsFile.h"
#include "pfr/ServiceBlock.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace efs1 {

// The report types of the dialog's list, from 2022 (item index).
enum ServiceReportType {
  kTypeOriginal = 0,      // "Исходная"
  kTypePension = 1,       // "Назначение пенсии"
  kTypeCorrecting = 2,    // "Корректирующая"
  kTypeCancelling = 3,    // "Отменяющая"
  kTypeSocialPayment = 4  // "Назначение выплат по ОСС"
};

// One period of SPS_STG.DBF with its preferential items, and its СОУТ code and number.
struct EfsServiceRow {
  pfr::ServiceRow row;
  std::string soutCode, soutNumber;  // KD_STV, NM_RB, trimmed
};
// The periods `service` shows (the account's, in its current order) with the items of
// `items` (when given); cursors do not move.
std::vector<EfsServiceRow> ReadEfsServiceRows(dbf::Table& service, dbf::Table* items, double ident);

// The period or item being written.
struct EfsServiceGroup {
  tx::Date start, end;
  pfr::ServiceConditions conditions;
  std::string soutCode, soutNumber;
  int kind = 0;  // 0 no conditions, 1 the period's own, 2 a preferential item
  bool open = false;
};

struct EfsServiceSettings {
  int type = kTypeOriginal;  // ServiceReportType
  int correctionYear = 0;    // the year of the correcting or cancelling form
  int reportYear = 0;
  std::string regNumber;     // Region-Raion-Nomer as the card holds them
  std::string shortName;     // NM_RBD
  pfr::ContributionTotals totals;
};

// A period has conditions to report: one of its codes, or a СОУТ code.
bool HasServiceCodes(const pfr::ServiceConditions& c, const std::string& soutCode);

// The element ЛьготныйСтаж of the conditions (ТУ, ИС, ДопСведенияИС, ОУТ, ВЛ, СОУТ).
void WriteEfsPreferentialElement(std::ostream& out, const pfr::ServiceConditions& c, const std::string& soutCode,
                                 const std::string& soutNumber);

// Appends the group's print row to `print` (when given), closes the group and writes its
// ЛьготныйСтаж unless the kind is 0.
void WriteEfsPreferentialService(std::ostream& out, EfsServiceGroup& group, const EfsPerson& person,
                                 const EfsServiceSettings& s, dbf::Table* print, int personNumber,
                                 bool voluntaryContributions = false);

// Writes the person's ЗЛ: nothing for a person without periods; otherwise advances
// `documentCounter`, writes the header and, unless the form cancels, the person's
// СЗВ-СТАЖ with the merged periods. `warn` gets the notice of a period outside the
// reporting year; the dates written empty go to `emptyDates` (EfsDate). Returns whether the
// person was written.
bool WriteEfsServicePerson(std::ostream& out, const EfsPerson& person, const std::vector<EfsServiceRow>& rows,
                           const EfsServiceSettings& s, dbf::Table* print, int& documentCounter,
                           const std::function<void(const std::string&)>& warn,
                           std::vector<std::string>* emptyDates = nullptr);

}  // namespace efs1
