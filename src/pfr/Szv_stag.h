#pragma once
// The annual service report "СЗВ-СТАЖ (ОДВ-1)/Создать отчет": a check pass that keeps or
// drops each selected account (service against payments, see FormProvStag.h), then one
// ЭДПФР file with the inventory ОДВ-1 and either СЗВ-СТАЖ with every kept person (types
// Исходная, Дополняющая, Назначение пенсии) or one СЗВ-КОРР per person (Корректирующая,
// Отменяющая, Особая); the list of persons and the ОДВ-1 form are printed and kept with
// the file and the account list in stag\<stamp> of the year folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/statutory_check.h"

#include "ledgers/LedgerTables.h"
#include "pfr/Edpfr.h"
#include "pfr/ServiceBlock.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace core { class AccountList; }

namespace pfr {

// A ground of preferential work with its codes of special conditions (the grounds dialog
// keeps them in sps_odv.amb and sps_odv1.amb of the year folder).
struct GroundCode {
  std::string kod, listPosition, assessmentCode;  // kod, poz_sps, KodOUT
};
struct PreferentialGround {
  int poz = 0;
  std::string podr, prof;
  double shtat = 0;
  int fact = 0;
  std::string name, doc;
  std::vector<GroundCode> codes;  // the lines of sps_odv1.amb with this poz, in file order
};
// Reads the two files of `yearDir` (windows-1251, ";"-separated); missing files give none.
std::vector<PreferentialGround> ReadPreferentialGrounds(const std::filesystem::path& yearDir);

// What the Fund's schemas cannot take in the grounds (ОДВ-1 of СЗВ-СТАЖ, or with `efs` the
// ДНП of ЕФС-1 1.2): an empty unit, profession, description or documents, no positive staff
// or actual count, no code of working conditions. One card problem a field, named
// "Основание ДНП <n>: <field>" (core/statutory_check.h).
std::vector<core::DataProblem> GroundProblems(const std::vector<PreferentialGround>& grounds, bool efs);

// Adds the account's accrued contributions (pn2012.dbf NLS1..12) and additional-tariff
// contributions (lg2017.dbf NSS, NNS, S41, S311 ... S342 of each month) to `totals`; a
// table without the account's row adds nothing.
void AddAccountContributions(const ledgers::YearLedgers& ledgers, double ident, ContributionTotals& totals);

// The check pass of the service reports: walks the selected accounts in the list's order,
// drops those without service periods (saying so when they have payments in the ledger's
// NS columns) and, on the user's word in FormProvStag, those whose months disagree; writes
// the findings into `err` (stg_err.DBF) and adds the contributions of the kept ones to
// `totals`. Returns the number kept. Each account dropped is added to `leftOut` (when
// given) as "ТН <tn> <surname> - <why>".
int CheckSelectedServiceAccounts(core::AccountList& main, const ledgers::YearLedgers& ledgers, int year, dbf::Table& err,
                                 ContributionTotals& totals, std::vector<std::string>* leftOut = nullptr);

// Says, in one "Сообщение" box, which accounts the check pass left out of `formName` and
// why, every one of them (a long list scrolls in the box); says nothing for an empty list.
void TellLeftOut(const std::vector<std::string>& leftOut, std::string_view formName);

// The block ОДВ-1: employer, period year, the number of persons, `beforeGrounds` (the
// debt blocks of the correction report, when given), the grounds (when there are any), the
// head and the filling date.
void WriteOdv1Block(std::ostream& out, const EnterpriseCard& card, int periodYear, int personCount,
                    const std::vector<PreferentialGround>& grounds, tx::Date documentDate,
                    const std::function<void(std::ostream&)>& beforeGrounds = {});

// Fills odv.DBF (open, empty): one row per code of each ground, one for a ground without
// codes, one row with POZ 0 when there is no ground. Every row carries `regNumber`,
// `shortName` and `formType`; a ground's POZ is its poz plus `pozShift`, and its rows get
// YEAR_KORR only when `correctionYear` is given.
void FillGroundsPrintRows(dbf::Table& odv, const std::vector<PreferentialGround>& grounds,
                          const std::string& regNumber, const std::string& shortName, int formType, int pozShift,
                          std::optional<int> correctionYear);

// FillGroundsPrintRows for СЗВ-СТАЖ: the card's registration number, POZ = poz + 1, no
// YEAR_KORR.
void FillOdvPrintTable(dbf::Table& odv, const std::vector<PreferentialGround>& grounds, const EnterpriseCard& card,
                       const std::string& shortName, int formType);

// The list template of a form type and year: stg2017.frf (before 2018), stg2018.frf, or
// krr2017.frf for the correcting types; and the ОДВ-1 template odv.frf / odv1.frf.
std::string ServiceListTemplate(int formType, int reportYear);
std::string Odv1Template(int formType);

// The form type (0..5 of the list "Исходная" ... "Особая") of the type the user chose in
// FormSpkStag: from 2022 the dialog shows its other list ("Исходная", "Назначение пенсии",
// "Корректирующая", "Отменяющая", "Назначение выплат по ОСС"), whose index `shownIndex` is
// mapped to the same type; -1 for "Назначение выплат по ОСС", which this form does not have.
int SzvStagTypeOfShownList(int shownIndex);

// The command (menu item N134, handler N125Click).
void CreateSzvStagReport(core::AccountList& main);

}  // namespace pfr
