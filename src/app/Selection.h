#pragma once
// The criteria of the selection commands, free of windows: each reads the current row of
// the tables it is given and answers for that one account. The commands of the main
// window (Selection.cpp, BaseSelection.cpp) walk the accounts and set the marks.
#include <filesystem>
#include <string_view>

#include "platform/dbf/table.h"
#include "records/FormTunStg.h"
#include "platform/text/date.h"

namespace selection {

// --- account fields ------------------------------------------------------------------------

// An insurance number is present when its trimmed text is longer than 13 characters.
bool HasInsuranceNumber(std::string_view strNom);
// An INN is present when its trimmed text is longer than 11 characters (a person's 12 digits;
// the 10 digits of a legal entity count as absent).
bool HasInn(std::string_view inn);
// The department number as OTDEL stores it: the trimmed answer right-aligned in 7.
std::string DepartmentKey(std::string_view typed);

// --- service periods -----------------------------------------------------------------------

// Simple service of an account: COUNT_STG below 2 and, in its first period (the current row
// of `periods`, blank when it has none), no preferential items, no text attribute longer
// than 2 characters and no numeric attribute other than 0. `periods` may be null (no
// service table): the account then has simple service.
bool IsSimpleService(int countStg, dbf::Table* periods);

// Number of rows of `periods` (its current view, from the first) with DATA_N not after
// `end` and DATA_E not before `start`. Leaves the table on its first row.
int PeriodsWithin(dbf::Table& periods, tx::Date start, tx::Date end);

// The current service period carries special conditions: a switched-on text attribute has
// at least 2 characters after trimming, or a switched-on number is greater than 0.
// The flags are those of the complex-service settings (records::kComplexServiceFields order).
bool HasSpecialConditions(dbf::Table& periods, const records::ComplexServiceFlagSet& flags);

// --- contribution base ---------------------------------------------------------------------

// The ledger tables one era's base is read from; null members are not there.
struct BaseSources {
  enum class Era { Before2010, From2010, Year2013, From2014 };
  Era era = Era::Before2010;
  dbf::Table* account = nullptr;        // sps_ls.dbf on the account's row (before 2010)
  dbf::Table* main = nullptr;           // pn_sum.dbf, bs2013.dbf or bs2017.dbf
  dbf::Table* contributions = nullptr;  // pn2012.dbf (from 2014)
  dbf::Table* tariffs = nullptr;        // lg2014.dbf (from 2014)
};
BaseSources::Era EraOfYear(int reportYear);
// The base of an account over the months firstMonth .. firstMonth + monthCount - 1: the sum
// of the era's columns. An account without a row in the main ledger has the base 0; from
// 2014 pn2012.dbf and lg2014.dbf add their columns only where the account has a row there.
double AccountBase(const BaseSources& sources, double ident, int firstMonth, int monthCount);

// The account has a correction row (kr2014.dbf) for the period: KVART equals the period
// number and YEAR_KR is after 1990. Restricts `corrections` to the account
// ("Ident==%15.2f", left on, as the correction filter of the ledgers does).
bool HasCorrectionFor(dbf::Table& corrections, double ident, int periodNumber);

}  // namespace selection
