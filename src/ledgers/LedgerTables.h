#pragma once
// The contribution ledgers of the years from 2013: seven tables of the year folder, each
// a table component of the era's editor window, open while the year is open.
//
//   file        component   owner                    years      row per account
//   bs2013.dbf  Pn2010      Pens2013, Pens2014       2013-2016  one (main ledger)
//   bs2017.dbf  Pn2010      Pens2017                 from 2017  one (main ledger)
//   pn2012.dbf  Dop_pn      Pens2013/2014/2017       from 2010  one (NLS accrued, NLN funded)
//   lg2014.dbf  LgVzn       Pens2014, Pens2017       from 2014  one (payments at additional tariffs)
//   lg2017.dbf  Lgot2017    Pens2017                 from 2017  one (quarter flags, additional-tariff contributions)
//   kr2014.dbf  KorrTable   Pens2014, Pens2017       from 2014  any number (corrections)
//   ml2020.dbf  Pn2010      Pens2020                 from 2020  one (reduced tariffs)
//
// Monthly columns are a stem and the month 1..12 without a leading zero (SUM10); quarter q
// covers the months 3q-2..3q. A row belongs to the account whose Ident its IDENT holds; the
// tables have no index tags of their own, rows are found by locating IDENT. Field layouts
// are declared in core/layouts_ledgers.cpp (the empty templates beside the program).
#include <string>
#include <string_view>
#include <vector>

#include "core/tables.h"
#include "platform/dbf/table.h"

namespace ledgers {

// "SUM", 10 -> "SUM10"; the row of an account, found or appended (core/tables.h).
using core::EnsureLedgerRow;
using core::LocateLedgerRow;
using core::MonthColumn;

// A column of payments (lg2014.dbf) or contributions (lg2017.dbf) at an additional tariff:
// "S3" + subclass (1..4, class 3.1 to 3.4) or "S4" (subclass 0: class 4), then the work
// (1 subpoint 1, 2 subpoints 2-18 of point 1 of article 27) and the month.
// TariffColumn(4, 1, 1) = "S3411", TariffColumn(1, 2, 10) = "S31210", TariffColumn(0, 2, 12) = "S4212".
std::string TariffColumn(int subclass, int work, int month);

// The ten additional-tariff columns of one month: S31 S32 S33 S34 S4 for work 1, then for work 2.
std::vector<std::string> TariffColumnsOfMonth(int month);

// First month of quarter 1..4.
inline int FirstMonthOfQuarter(int quarter) { return quarter * 3 - 2; }

// The BeforeOpen of a ledger component: the year folder and the file name in lower case.
void PointAtLedger(dbf::Table& t, const std::string& fileName);

// Copies the empty template of `fileName` from the program folder when the year folder
// lacks the file, points `t` at it and opens it shared. An existing file is never replaced. When the table
// cannot be opened (no file and no template, a damaged file) the fault is shown in an
// error box naming the file and the table stays closed, so the year still opens; returns
// false then.
bool OpenLedgerTable(dbf::Table& t, const std::string& fileName);

// The ledger tables a reader of the year's sums uses (the owner forms' components). All
// null when the year has no ledger of this kind or its editor window does not exist.
struct YearLedgers {
  dbf::Table* main = nullptr;           // bs2013.dbf (to 2016) or bs2017.dbf
  dbf::Table* contributions = nullptr;  // pn2012.dbf
  dbf::Table* tariffs = nullptr;        // lg2014.dbf (from 2014)
  dbf::Table* tariffContributions = nullptr;  // lg2017.dbf (from 2017)
  dbf::Table* corrections = nullptr;    // kr2014.dbf (from 2014)
  dbf::Table* reduced = nullptr;        // ml2020.dbf (from 2020)
};
YearLedgers LedgersOfYear(int reportYear);

}  // namespace ledgers
