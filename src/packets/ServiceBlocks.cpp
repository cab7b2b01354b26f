#include "packets/ServiceBlocks.h"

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

}  // namespace packets
