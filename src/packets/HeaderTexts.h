#pragma once
// The descriptive texts of a pack's header (what the pack carries, whether it corrects or
// cancels) and the report-period block of the ФайлПФР 07.00 format.
#include <ostream>
#include <string>

namespace packets {

// "ПЕНСИОННАЯ" for a form-kind index other than 0 before 2010, else "ИСХОДНАЯ".
void SetInfoTypeText(std::string& text, int formKindIndex, int reportYear);
// Index 1 "КОРРЕКТИРУЮЩАЯ", 2 "ОТМЕНЯЮЩАЯ"; any other index leaves the text as it is.
void SetCorrectionKindText(std::string& text, int correctionKindIndex);
// Puts "ИСХД" into the correction kind of PacketHeader (the plain period block follows).
void SetInfoTypeOriginal();

// True when the pack corrects another: from 2010 with the correction kind "КОРР" or "ОТМН".
bool IsCorrectingPack(int reportYear);

// <ТипСведений> and <ВидКорректировки> with the two texts of PacketHeader.
void WriteInfoTypeAndCorrection(std::ostream& out);

// The report-period block: mode 0 without <Название> (4 lines), 1 with it (5 lines), 2 as
// 1 but a "ПЕНС" pack keeps the plain block when it corrects. A correcting pack gets the
// submission period (FormKorPer) and <КорректируемыйОтчетныйПериод> with the open period:
// 10 lines whatever the mode. Before 2010 <Квартал> is PeriodCode; from 2010 the period
// number of PerOtch's period list, which also sets PeriodCode.
void WriteReportPeriod(std::ostream& out, int mode);

}  // namespace packets
