#pragma once
// The service periods of a person's document: the work periods of the СЗВ-4 and СЗВ-3
// documents (up to 2009), the period with its accounting features (territorial and special
// working conditions, computed service, childcare leave, long service) and the features of
// a preferential item; and the service periods with their preferential components of the
// forms of 2010 to 2016, with the two routines that choose the periods of a report period.
//
// The writers read the current rows of the tables they are given: `period` a row of
// SPS_STG.DBF (the builder keeps it filtered to the person), `item` a row of SPS_LGOT.DBF.
#include <ostream>

#include "platform/dbf/table.h"
#include "platform/text/date.h"

namespace packets {

// <ВсеГоды> only when years is not 0, then <ВсеМесяцы> and <ВсеДни>.
void WriteDuration(std::ostream& out, int years, int months, int days);
// <Часы> and <Минуты>.
void WriteHoursMinutes(std::ostream& out, int hours, int minutes);

// One <ПериодРаботы> of the current row of `period` (SPS_STG.DBF) with the dates given.
// Unless `plain`, its <ОсобенностиУчета> follows, every element written also when its code
// is empty; <Коэффициент> (RK) only when Terr_usl has at least 2 characters, RK is above 0
// and the run is a СЗВ-1/СЗВ-3 one (IndividualInfoMode 1). "</ПериодРаботы>" is written only
// when `keepOpen` is 0: the caller writes the additional lines and closes the period.
void WriteWorkPeriod(std::ostream& out, dbf::Table& period, int plain, int line, tx::Date start,
                     tx::Date end, int keepOpen);

// The <ОсобенностиУчета> of the current row of `item` (SPS_LGOT.DBF); the coefficient rule
// takes Terr_usl and RK of the current row of `period`.
void WriteAccountingFeatures(std::ostream& out, dbf::Table& item, dbf::Table& period);

// --- 2010 to 2016 -------------------------------------------------------------------------
// Codes are trimmed; a code is present when its trimmed text is not empty. Whole-number
// fields are rounded to the nearest whole number, a half to the even one.

// One <СтажевыйПериод> of the current row of `period` with the dates given (already cut to
// the report period): <НомерСтроки>, the two dates and, unless `plain`, the count of
// preferential components (the period's own conditions count as one, then Count_lg items)
// and the period's own component numbered 1. Returns 1 when the period has conditions of
// its own, else 0. Both dates empty: nothing is written, result 0.
// The period is closed here only when it has no component (plain, or neither conditions of
// its own nor items); otherwise it stays open: the caller writes the Count_lg items with
// WriteSpecialStazh, numbered from result + 1, and then "</СтажевыйПериод>".
// `unused` is kept for the callers' argument lists.
int WriteStazhPeriod(std::ostream& out, dbf::Table& period, int plain, int line, tx::Date start,
                     tx::Date end, int unused = 0);

// One <ЛьготныйСтаж> numbered `line` from the current row of `item`; its territorial
// coefficient is the RK of the current row of `period`. The territorial code is written as
// stored (the period's own component writes "СЕЛ" as "СЕЛО").
void WriteSpecialStazh(std::ostream& out, dbf::Table& item, dbf::Table& period, int line);

// 2 when the person's service within start..end is at most one plain period (no items, no
// code longer than 2 characters, no calculated service or long-service figures), else 0.
// With no period within the bounds the result is 2 only when `dismissedInSzv62` (the
// setting "Поместить уволенных в СЗВ-6-2"). Walks `periods` from its first row in its
// current order and leaves it wherever the walk stopped.
int IsSinglePlainStazhPeriod(dbf::Table& periods, tx::Date start, tx::Date end, bool dismissedInSzv62);

// Puts `periods` on its first row that overlaps start..end (in its current order), or at its
// end when none does. Always 0.
int SeekFirstStazhInPeriod(dbf::Table& periods, tx::Date start, tx::Date end);

// True when the period from `periodStart` to `periodEnd` overlaps start..end: it neither
// starts after the end nor ends before the start (an empty date compares as day 0).
bool OverlapsPeriod(tx::Date periodStart, tx::Date periodEnd, tx::Date start, tx::Date end);

}  // namespace packets
