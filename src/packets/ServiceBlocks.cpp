#include "packets/ServiceBlocks.h"

#include <cmath>
#include <string>

#include "packets/PacketLines.h"
#include "packets/PacketState.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace packets {

namespace {

void Line(std::ostream& out, std::string_view line) { WriteXmlLine(out, line); }

void Element(std::ostream& out, const char* name, std::string_view value) {
  Line(out, std::string("<") + name + ">" + Xml(value) + "</" + name + ">");
}

std::string Text(dbf::Table& t, const char* field) { return tx::Trim(t.FieldByName(field).AsString()); }
int Whole(dbf::Table& t, const char* field) { return t.FieldByName(field).AsInteger(); }
// A whole-number field as the 2010-2016 blocks read it: nearest whole number, halves to even.
int WholeEven(dbf::Table& t, const char* field) {
  return static_cast<int>(std::nearbyint(t.FieldByName(field).AsFloat()));
}

// The fields of one set of features, from a period or an item.
struct Features {
  std::string terr, workCondition, listPosition, serviceBasis, childcare, longServiceBasis;
  int months = 0, days = 0, hours = 0, minutes = 0;
  double rateShare = 0;
  bool HasOwnConditions() const {
    return !terr.empty() || !workCondition.empty() || !serviceBasis.empty() || !childcare.empty() ||
           !longServiceBasis.empty();
  }
};

// The two eras read the whole-number fields differently (`whole`).
Features Read(dbf::Table& t, const char* workField, const char* basisField, int (*whole)(dbf::Table&, const char*)) {
  Features f;
  f.terr = Text(t, "TERR_USL");
  f.workCondition = Text(t, workField);
  f.listPosition = Text(t, "POZ_SPS");
  f.serviceBasis = Text(t, basisField);
  f.months = whole(t, "STAG1");
  f.days = whole(t, "STAG2");
  f.childcare = Text(t, "STAG3");
  f.longServiceBasis = Text(t, "OSN_VSL");
  f.hours = whole(t, "VSL1");
  f.minutes = whole(t, "VSL2");
  f.rateShare = t.FieldByName("VSL3").AsFloat();
  return f;
}

// <ОсобенностиУчета>: with `every` (the forms up to 2009) each element, also with an empty
// code; else only the conditions present. `rk` is written as the coefficient when above 0.
void WriteFeatures(std::ostream& out, const Features& f, const std::string& terrCode, double rk, bool every) {
  Line(out, "<ОсобенностиУчета>");
  if (every || !f.terr.empty()) {
    Line(out, "<ТерриториальныеУсловия>");
    Element(out, "ОснованиеТУ", terrCode);
    if (rk > 0) Element(out, "Коэффициент", tx::TrimRight(tx::Format("%-5.2f", rk)));
    Line(out, "</ТерриториальныеУсловия>");
  }
  if (every || !f.workCondition.empty()) {
    Line(out, "<ОсобыеУсловияТруда>");
    Element(out, "ОснованиеОУТ", f.workCondition);
    Element(out, "ПозицияСписка", f.listPosition);
    Line(out, "</ОсобыеУсловияТруда>");
  }
  if (every || !f.serviceBasis.empty()) {
    Line(out, "<ИсчисляемыйСтаж>");
    Element(out, "ОснованиеИС", f.serviceBasis);
    if (f.months > 0 || f.days > 0) {
      Line(out, "<ВыработкаКалендарная>");
      WriteDuration(out, 0, f.months, f.days);
      Line(out, "</ВыработкаКалендарная>");
    }
    Line(out, "</ИсчисляемыйСтаж>");
  }
  if (every || !f.childcare.empty()) Element(out, "ДекретДети", f.childcare);
  if (every || !f.longServiceBasis.empty()) {
    Line(out, "<ВыслугаЛет>");
    Element(out, "ОснованиеВЛ", f.longServiceBasis);
    Line(out, "<ВыработкаВчасах>");
    WriteHoursMinutes(out, f.hours, f.minutes);
    Line(out, "</ВыработкаВчасах>");
    Element(out, "ДоляСтавки", tx::Trim(tx::Format("%-7.2f", f.rateShare)));
    Line(out, "</ВыслугаЛет>");
  }
  Line(out, "</ОсобенностиУчета>");
}

// The forms up to 2009 write every element; the coefficient only for a territorial code of
// the period and in a СЗВ-1/СЗВ-3 run.
void WriteAllFeatures(std::ostream& out, const Features& f, dbf::Table& period) {
  const double rk = period.FieldByName("RK").AsFloat();
  const bool withRk = tx::CharCount(Text(period, "TERR_USL")) >= 2 && rk > 0 && IndividualInfoMode == 1;
  WriteFeatures(out, f, f.terr, withRk ? rk : 0.0, true);
}

}  // namespace

void WriteDuration(std::ostream& out, int years, int months, int days) {
  if (years != 0) Line(out, tx::Format("<ВсеГоды>%i</ВсеГоды>", years));
  Line(out, tx::Format("<ВсеМесяцы>%i</ВсеМесяцы>", months));
  Line(out, tx::Format("<ВсеДни>%i</ВсеДни>", days));
}

void WriteHoursMinutes(std::ostream& out, int hours, int minutes) {
  Line(out, tx::Format("<Часы>%i</Часы>", hours));
  Line(out, tx::Format("<Минуты>%i</Минуты>", minutes));
}

void WriteWorkPeriod(std::ostream& out, dbf::Table& period, int plain, int line, tx::Date start,
                     tx::Date end, int keepOpen) {
  Line(out, "<ПериодРаботы>");
  Line(out, "<ОсновнаяСтрока>");
  Line(out, tx::Format("<НомерСтроки>%i</НомерСтроки>", line));
  Element(out, "ДатаНачалаПериода", start.ToDmy('.'));
  Element(out, "ДатаКонцаПериода", end.ToDmy('.'));
  if (plain == 0) WriteAllFeatures(out, Read(period, "OS_USL", "OSN_STAG", Whole), period);
  Line(out, "</ОсновнаяСтрока>");
  if (keepOpen == 0) Line(out, "</ПериодРаботы>");
}

void WriteAccountingFeatures(std::ostream& out, dbf::Table& item, dbf::Table& period) {
  WriteAllFeatures(out, Read(item, "USL_WORK", "OSN_STG", Whole), period);
}

// --- 2010 to 2016 -------------------------------------------------------------------------

namespace {

// One <ЛьготныйСтаж>: the conditions present of a period or an item.
void WriteComponent(std::ostream& out, const Features& c, int line, const std::string& terrCode, double rk) {
  Line(out, "<ЛьготныйСтаж>");
  Line(out, tx::Format("<НомерСтроки>%i</НомерСтроки>", line));
  WriteFeatures(out, c, terrCode, rk, false);
  Line(out, "</ЛьготныйСтаж>");
}

}  // namespace

int WriteStazhPeriod(std::ostream& out, dbf::Table& period, int plain, int line, tx::Date start, tx::Date end,
                     int) {
  if (start.IsEmpty() && end.IsEmpty()) return 0;
  Line(out, "<СтажевыйПериод>");
  Line(out, tx::Format("<НомерСтроки>%i</НомерСтроки>", line));
  Element(out, "ДатаНачалаПериода", start.ToDmy('.'));
  Element(out, "ДатаКонцаПериода", end.ToDmy('.'));
  if (plain != 0) {
    Line(out, "</СтажевыйПериод>");
    return 0;
  }
  const Features own = Read(period, "OS_USL", "OSN_STAG", WholeEven);
  const int r = own.HasOwnConditions() ? 1 : 0;
  const int n = WholeEven(period, "COUNT_LG") + r;
  if (n > 0) Line(out, tx::Format("<КоличествоЛьготныхСоставляющих>%i</КоличествоЛьготныхСоставляющих>", n));
  if (r == 1)
    WriteComponent(out, own, 1, own.terr == "СЕЛ" ? "СЕЛО" : own.terr, period.FieldByName("RK").AsFloat());
  if (n == 0) Line(out, "</СтажевыйПериод>");
  return r;
}

void WriteSpecialStazh(std::ostream& out, dbf::Table& item, dbf::Table& period, int line) {
  const Features c = Read(item, "USL_WORK", "OSN_STG", WholeEven);
  WriteComponent(out, c, line, c.terr, period.FieldByName("RK").AsFloat());
}

bool OverlapsPeriod(tx::Date periodStart, tx::Date periodEnd, tx::Date start, tx::Date end) {
  return !(periodStart.Serial() > end.Serial() || periodEnd.Serial() < start.Serial());
}

int IsSinglePlainStazhPeriod(dbf::Table& periods, tx::Date start, tx::Date end, bool dismissedInSzv62) {
  int result = 2, count = 0;
  for (periods.First(); !periods.Eof(); periods.Next()) {
    if (!OverlapsPeriod(periods.FieldByName("DATA_N").AsDate(), periods.FieldByName("DATA_E").AsDate(), start, end))
      continue;
    bool plain = WholeEven(periods, "COUNT_LG") <= 0;
    for (const char* code : {"POZ_SPS", "TERR_USL", "OS_USL", "OSN_STAG", "OSN_VSL", "STAG3"})
      if (tx::CharCount(Text(periods, code)) > 2) plain = false;
    for (const char* figure : {"STAG1", "STAG2", "VSL1", "VSL2", "VSL3"})
      if (WholeEven(periods, figure) != 0) plain = false;
    if (!plain || ++count > 1) {
      result = 0;
      break;
    }
  }
  if (count == 0 && result == 2 && !dismissedInSzv62) result = 0;
  return result;
}

int SeekFirstStazhInPeriod(dbf::Table& periods, tx::Date start, tx::Date end) {
  for (periods.First(); !periods.Eof(); periods.Next())
    if (OverlapsPeriod(periods.FieldByName("DATA_N").AsDate(), periods.FieldByName("DATA_E").AsDate(), start, end))
      break;
  return 0;
}

}  // namespace packets
