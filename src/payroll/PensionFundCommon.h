#pragma once
// Pieces the pension-fund importers of the quarterly years share.
#include <string>

#include "payroll/ImportSteps.h"

namespace payroll {

// A quarter is chosen in PerOtch's period list; else "С 2011 г. ..." and false.
bool QuarterChosen();
// The quarter of the chosen item from 2014: the period number divided by 3, 0 counting as 4.
int QuarterFrom2014();
// The period number of the chosen item itself (the quarter in 2010-2013).
int ChosenPeriodNumber();
// True when a pension-fund export of `fieldCount` fields is of a version the import of
// `year` takes: 75 fields in 2013, 105 or more from 2014 (any before 2013).
bool PensionFundVersionTaken(int year, int fieldCount);
// The categories whose above-limit base takes part of the month's contribution ("НР",
// "ВЖНР", "ВПНР").
bool SplitCategory(const std::string& category);
// The ten additional-tariff payments of a month: the export's "Dp" n c m into lg2014's
// "S3" c n m (c 1..4) or "S4" n m (c 5), its "SDp" n c m into the same column of lg2017
// (when given). Set as written, also when sums are added.
void TakeAdditionalTariffs(const Columns& row, int month, const Columns& lg2014, const Columns* lg2017);

}  // namespace payroll
