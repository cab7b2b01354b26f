#pragma once
// The work periods of the СЗВ-4 and СЗВ-3 documents (up to 2009): the period with its
// accounting features (territorial and special working conditions, computed service,
// childcare leave, long service) and the features of a preferential item.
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

}  // namespace packets
