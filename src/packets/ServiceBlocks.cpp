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

// The fields of one set of features, from a period or an item.
struct Features {
  std::string terr, workCondition, listPosition, serviceBasis, childcare, longServiceBasis;
  int months = 0, days = 0, hours = 0, minutes = 0;
  double rateShare = 0;
};

void WriteFeatures(std::ostream& out, const Features& f, dbf::Table& period) {
  Line(out, "<ОсобенностиУчета>");
  Line(out, "<ТерриториальныеУсловия>");
  Element(out, "ОснованиеТУ", f.terr);
  const double rk = period.FieldByName("RK").AsFloat();
  if (tx::CharCount(Text(period, "TERR_USL")) >= 2 && rk > 0 && IndividualInfoMode == 1)
    Element(out, "Коэффициент", tx::TrimRight(tx::Format("%-5.2f", rk)));
  Line(out, "</ТерриториальныеУсловия>");
  Line(out, "<ОсобыеУсловияТруда>");
  Element(out, "ОснованиеОУТ", f.workCondition);
  Element(out, "ПозицияСписка", f.listPosition);
  Line(out, "</ОсобыеУсловияТруда>");
  Line(out, "<ИсчисляемыйСтаж>");
  Element(out, "ОснованиеИС", f.serviceBasis);
  if (f.months > 0 || f.days > 0) {
    Line(out, "<ВыработкаКалендарная>");
    WriteDuration(out, 0, f.months, f.days);
    Line(out, "</ВыработкаКалендарная>");
  }
  Line(out, "</ИсчисляемыйСтаж>");
  Element(out, "ДекретДети", f.childcare);
  Line(out, "<ВыслугаЛет>");
  Element(out, "ОснованиеВЛ", f.longServiceBasis);
  Line(out, "<ВыработкаВчасах>");
  WriteHoursMinutes(out, f.hours, f.minutes);
  Line(out, "</ВыработкаВчасах>");
  Element(out, "ДоляСтавки", tx::Trim(tx::Format("%-7.2f", f.rateShare)));
  Line(out, "</ВыслугаЛет>");
  Line(out, "</ОсобенностиУчета>");
}

Features Read(dbf::Table& t, const char* workField, const char* basisField) {
  Features f;
  f.terr = Text(t, "TERR_USL");
  f.workCondition = Text(t, workField);
  f.listPosition = Text(t, "POZ_SPS");
  f.serviceBasis = Text(t, basisField);
  f.months = Whole(t, "STAG1");
  f.days = Whole(t, "STAG2");
  f.childcare = Text(t, "STAG3");
  f.longServiceBasis = Text(t, "OSN_VSL");
  f.hours = Whole(t, "VSL1");
  f.minutes = Whole(t, "VSL2");
  f.rateShare = t.FieldByName("VSL3").AsFloat();
  return f;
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
  if (plain == 0) WriteFeatures(out, Read(period, "OS_USL", "OSN_STAG"), period);
  Line(out, "</ОсновнаяСтрока>");
  if (keepOpen == 0) Line(out, "</ПериодРаботы>");
}

void WriteAccountingFeatures(std::ostream& out, dbf::Table& item, dbf::Table& period) {
  WriteFeatures(out, Read(item, "USL_WORK", "OSN_STG"), period);
}

// --- 2010 to 2016 -------------------------------------------------------------------------

namespace {

// A whole-number field as the 2010-2016 blocks read it: nearest whole number, halves to even.
int WholeEven(dbf::Table& t, const char* field) {
  return static_cast<int>(std::nearbyint(t.FieldByName(field).AsFloat()));
}

std::string Coefficient(double rk) { return tx::TrimRight(tx::Format("%-5.2f", rk)); }
std::string RateShare(double share) { return tx::Trim(tx::Format("%-7.2f", share)); }

// The preferential component of a period or an item: only the conditions present.
struct Component {
  std::string terr, workCondition, listPosition, serviceBasis, childcare, longServiceBasis;
  int months = 0, days = 0, hours = 0, minutes = 0;
  double rateShare = 0;
  bool HasOwnConditions() const {
    return !terr.empty() || !workCondition.empty() || !serviceBasis.empty() || !childcare.empty() ||
           !longServiceBasis.empty();
  }
};

Component ReadComponent(dbf::Table& t, const char* workField, const char* basisField) {
  Component c;
  c.terr = Text(t, "TERR_USL");
  c.workCondition = Text(t, workField);
  c.listPosition = Text(t, "POZ_SPS");
  c.serviceBasis = Text(t, basisField);
  c.months = WholeEven(t, "STAG1");
  c.days = WholeEven(t, "STAG2");
  c.childcare = Text(t, "STAG3");
  c.longServiceBasis = Text(t, "OSN_VSL");
  c.hours = WholeEven(t, "VSL1");
  c.minutes = WholeEven(t, "VSL2");
  c.rateShare = t.FieldByName("VSL3").AsFloat();
  return c;
}

void WriteComponent(std::ostream& out, const Component& c, int line, const std::string& terrCode, double rk) {
  Line(out, "<ЛьготныйСтаж>");
  Line(out, tx::Format("<НомерСтроки>%i</НомерСтроки>", line));
  Line(out, "<ОсобенностиУчета>");
  if (!c.terr.empty()) {
    Line(out, "<ТерриториальныеУсловия>");
    Element(out, "ОснованиеТУ", terrCode);
    if (rk > 0) Element(out, "Коэффициент", Coefficient(rk));
    Line(out, "</ТерриториальныеУсловия>");
  }
  if (!c.workCondition.empty()) {
    Line(out, "<ОсобыеУсловияТруда>");
    Element(out, "ОснованиеОУТ", c.workCondition);
    Element(out, "ПозицияСписка", c.listPosition);
    Line(out, "</ОсобыеУсловияТруда>");
  }
  if (!c.serviceBasis.empty()) {
    Line(out, "<ИсчисляемыйСтаж>");
    Element(out, "ОснованиеИС", c.serviceBasis);
    if (c.months > 0 || c.days > 0) {
      Line(out, "<ВыработкаКалендарная>");
      WriteDuration(out, 0, c.months, c.days);
      Line(out, "</ВыработкаКалендарная>");
    }
    Line(out, "</ИсчисляемыйСтаж>");
  }
  if (!c.childcare.empty()) Element(out, "ДекретДети", c.childcare);
  if (!c.longServiceBasis.empty()) {
    Line(out, "<ВыслугаЛет>");
    Element(out, "ОснованиеВЛ", c.longServiceBasis);
    Line(out, "<ВыработкаВчасах>");
    WriteHoursMinutes(out, c.hours, c.minutes);
    Line(out, "</ВыработкаВчасах>");
    Element(out, "ДоляСтавки", RateShare(c.rateShare));
    Line(out, "</ВыслугаЛет>");
  }
  Line(out, "</ОсобенностиУчета>");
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
  const Component own = ReadComponent(period, "OS_USL", "OSN_STAG");
  const int r = own.HasOwnConditions() ? 1 : 0;
  const int n = WholeEven(period, "COUNT_LG") + r;
  if (n > 0) Line(out, tx::Format("<КоличествоЛьготныхСоставляющих>%i</КоличествоЛьготныхСоставляющих>", n));
  if (r == 1)
    WriteComponent(out, own, 1, own.terr == "СЕЛ" ? "СЕЛО" : own.terr, period.FieldByName("RK").AsFloat());
  if (n == 0) Line(out, "</СтажевыйПериод>");
  return r;
}

void WriteSpecialStazh(std::ostream& out, dbf::Table& item, dbf::Table& period, int line) {
  const Component c = ReadComponent(item, "USL_WORK", "OSN_STG");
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
