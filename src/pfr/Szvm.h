#pragma once
// The monthly report СЗВ-М: for one month of the reporting year, one entry per selected
// personal account (name, insurance number, taxpayer number) in the ЭДПФР file of the form
// (see Edpfr.h), one row per person in the print table szv_m.DBF of the report folder,
// printed through szv_m.frf, and an archive folder szvm\MM\<stamp> of the year folder with
// the prepared print form 1.frp, a copy of the file and the list of accounts 1.amb.
#include <ostream>
#include <set>
#include <string>

#include "pfr/Edpfr.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace core {
class AccountList;
class PersonMarks;
}  // namespace core

namespace pfr {

// ТипФормы of the dialog's "Тип сведений" index 0..2 (Исходная, Дополняющая, Отменяющая):
// 1..3; another index counts as Исходная.
int SzvmFormTypeCode(int typeIndex);
// TP_FORM of the print table: "ИСХД", "ДОП", "ОТМН".
std::string SzvmPrintFormType(int typeIndex);

struct SzvmRequest {
  int month = 1;          // 1..12
  int typeIndex = 0;      // "Тип сведений"
  int year = 0;           // the reporting year
  tx::Date documentDate;  // "Текущая дата"
  std::string shortName;  // NM_RBD of the print rows (the settings' short name)
};

// Writes the whole СЗВ-М document into `out`. Walks `accounts` from its first row in its
// current order (the command sets tag_fam) and, for every account whose PRIZ is set, writes
// its ЗЛ entry numbered from `counter` (which grows by one per person) and, when `print` is
// given (open), appends and posts its print row. СписокЗЛ is written only when somebody is
// selected. `marks`, when given, notes where each person's ЗЛ stands (with the account's
// Ident) and an insurance number the Fund refuses. The accounts whose Ident is in `skip` are
// passed over. Returns the number of persons written.
int WriteSzvmDocument(std::ostream& out, dbf::Table& accounts, dbf::Table* print,
                      const SzvmRequest& request, const EnterpriseCard& card, std::string_view guid,
                      const LocalClock& clock, std::string_view namespaceBase,
                      std::string_view version, int& counter, core::PersonMarks* marks = nullptr,
                      const std::set<double>& skip = {});

// The command "Помесячный отчет (СЗВ-М)/Создать отчет" on the main window.
void CreateSzvmReport(core::AccountList& main);

}  // namespace pfr
