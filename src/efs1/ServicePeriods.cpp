#include "efs1/ServicePeriods.h"

#include <cmath>

#include "pfr/FormProvStag.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace efs1 {

namespace {

void Line(std::ostream& out, const std::string& text) { WriteEfsLine(out, text); }

// Coefficient and rate share are stored with two decimals; equal to the hundredth is equal.
bool SameHundredths(double a, double b) { return std::llround(a * 100) == std::llround(b * 100); }

bool SameConditions(const pfr::ServiceConditions& a, const pfr::ServiceConditions& b) {
  return a.territorialCode == b.territorialCode && a.specialConditionsCode == b.specialConditionsCode &&
         a.listPosition == b.listPosition && a.serviceBasis == b.serviceBasis &&
         a.additionalInfo == b.additionalInfo && a.longServiceBasis == b.longServiceBasis &&
         SameHundredths(a.regionalCoefficient, b.regionalCoefficient) && a.serviceParam1 == b.serviceParam1 &&
         a.serviceParam2 == b.serviceParam2 && a.longServiceParam1 == b.longServiceParam1 &&
         a.longServiceParam2 == b.longServiceParam2 && SameHundredths(a.rateShare, b.rateShare);
}

}  // namespace

std::vector<EfsServiceRow> ReadEfsServiceRows(dbf::Table& service, dbf::Table* items, double ident) {
  std::vector<EfsServiceRow> out;
  if (!service.Active()) return out;
  std::vector<pfr::ServiceRow> rows = pfr::ReadServiceRows(service, items, ident);
  dbf::Field* code = service.FindField("KD_STV");
  dbf::Field* number = service.FindField("NM_RB");
  out.reserve(rows.size());
  for (std::size_t pos = 0; pos < rows.size(); ++pos) {
    EfsServiceRow r;
    r.row = std::move(rows[pos]);
    const auto p = static_cast<std::int64_t>(pos);
    if (code) r.soutCode = tx::Trim(service.ViewCellText(p, code->Index()));
    if (number) r.soutNumber = tx::Trim(service.ViewCellText(p, number->Index()));
    out.push_back(std::move(r));
  }
  return out;
}

bool HasServiceCodes(const pfr::ServiceConditions& c, const std::string& soutCode) {
  return c.HasCodes() || !soutCode.empty();
}

void WriteEfsPreferentialElement(std::ostream& out, const pfr::ServiceConditions& c, const std::string& soutCode,
                                 const std::string& soutNumber) {
  Line(out, "<ЛьготныйСтаж>");
  if (!c.territorialCode.empty()) {
    Line(out, "<ЕФС:ТУ>");
    Line(out, EfsElement("ЕФС:Основание", pfr::TerritorialBasis(c.territorialCode)));
    if (c.regionalCoefficient > 0)
      Line(out, EfsElement("ЕФС:Коэффициент", tx::TrimRight(tx::Format("%-5.2f", c.regionalCoefficient))));
    if (c.rateShare > 0) Line(out, EfsElement("ЕФС:ДоляСтавки", tx::Trim(tx::Format("%-7.2f", c.rateShare))));
    Line(out, "</ЕФС:ТУ>");
  }
  if (!c.serviceBasis.empty()) {
    Line(out, "<ЕФС:ИС>");
    Line(out, EfsElement("ЕФС:Основание", c.serviceBasis));
    pfr::WriteServiceBasisTime(out, c);
    Line(out, "</ЕФС:ИС>");
  }
  if (!c.additionalInfo.empty()) Line(out, EfsElement("ЕФС:ДопСведенияИС", c.additionalInfo));
  if (!c.specialConditionsCode.empty()) {
    Line(out, "<ЕФС:ОУТ>");
    Line(out, EfsElement("ЕФС:Код", c.specialConditionsCode));
    if (!c.listPosition.empty()) Line(out, EfsElement("ЕФС:ПозицияСписка", c.listPosition));
    Line(out, "</ЕФС:ОУТ>");
  }
  if (!c.longServiceBasis.empty()) {
    Line(out, "<ЕФС:ВЛ>");
    Line(out, EfsElement("ЕФС:Основание", c.longServiceBasis));
    pfr::WriteLongServiceTime(out, c);
    Line(out, "</ЕФС:ВЛ>");
  }
  if (!soutCode.empty()) {
    Line(out, "<ЕФС:СОУТ>");
    if (!soutNumber.empty()) Line(out, EfsElement("ЕФС:Номер", soutNumber));
    Line(out, EfsElement("ЕФС:Код", soutCode));
    Line(out, "</ЕФС:СОУТ>");
  }
  Line(out, "</ЛьготныйСтаж>");
}

void WriteEfsPreferentialService(std::ostream& out, EfsServiceGroup& g, const EfsPerson& p,
                                 const EfsServiceSettings& s, dbf::Table* print, int personNumber,
                                 bool voluntaryContributions) {
  const pfr::ServiceConditions& c = g.conditions;
  if (print) {
    dbf::Table& t = *print;
    auto text = [&](const char* name, const std::string& v) {
      if (dbf::Field* f = t.FindField(name)) f->SetAsString(v);
    };
    auto whole = [&](const char* name, int v) {
      if (dbf::Field* f = t.FindField(name)) f->SetAsInteger(v);
    };
    auto number = [&](const char* name, double v) {
      if (dbf::Field* f = t.FindField(name)) f->SetAsFloat(v);
    };
    auto date = [&](const char* name, tx::Date v) {
      if (dbf::Field* f = t.FindField(name)) f->SetAsDate(v);
    };
    auto flag = [&](const char* name, bool v) {
      if (dbf::Field* f = t.FindField(name)) f->SetAsBoolean(v);
    };
    t.Append();
    whole("POZ", personNumber);
    text("TN", tx::Upper(p.tn));
    text("FAM", tx::Upper(p.fam));
    text("IMA", tx::Upper(p.ima));
    text("OTCH", tx::Upper(p.otch));
    whole("YEAR_KORR", s.correctionYear);
    number("RK", c.regionalCoefficient);
    text("OS_USL", c.specialConditionsCode);
    text("POZ_SPS", c.listPosition);
    text("OSN_STAG", c.serviceBasis);
    whole("STAG1", c.serviceParam1);
    whole("STAG2", c.serviceParam2);
    text("STAG3", c.additionalInfo);
    text("OSN_VSL", c.longServiceBasis);
    whole("VSL1", c.longServiceParam1);
    whole("VSL2", c.longServiceParam2);
    number("VSL3", c.rateShare);
    text("KOD_RBD", s.regNumber);
    text("KD_STV", g.soutCode);
    text("NM_RB", g.soutNumber);
    text("SNILS", p.snils);
    text("INN", core::WrittenInn(p.inn));
    date("DATA_BORN", p.born);
    text("NM_RBD", s.shortName);
    whole("TP_FORM", s.type);
    if (s.totals.tariff > 0) flag("DP_VZ", true);
    if (s.totals.accrued > 0) flag("NACH_VZ", true);
    flag("DP_DOBR", voluntaryContributions);
    date("DATE_UVOL", pfr::IsLastDayOfYear(p.dismissal, s.reportYear) ? p.dismissal : tx::Date());
    date("DATA_N", g.kind == 2 ? tx::Date() : g.start);
    date("DATA_E", g.kind == 2 ? tx::Date() : g.end);
    text("TERR_USL", pfr::TerritorialBasis(c.territorialCode));
    t.Post();
  }
  g.open = false;
  if (g.kind != 0) WriteEfsPreferentialElement(out, c, g.soutCode, g.soutNumber);
}

bool WriteEfsServicePerson(std::ostream& out, const EfsPerson& p, const std::vector<EfsServiceRow>& rows,
                           const EfsServiceSettings& s, dbf::Table* print, int& documentCounter,
                           const std::function<void(const std::string&)>& warn,
                           std::vector<std::string>* emptyDates) {
  if (rows.empty()) return false;
  ++documentCounter;
  const int number = documentCounter;
  WriteEfsPersonHeader(out, p, emptyDates);
  if (s.type == kTypeCancelling) {
    Line(out, "</ЗЛ>");
    return true;
  }
  Line(out, "<СЗВ-СТАЖ>");
  Line(out, tx::Format("<ОтчетныйПериод>%i</ОтчетныйПериод>",
                       s.type == kTypeCorrecting ? s.correctionYear : s.reportYear));
  Line(out, tx::Format("<Тип>%i</Тип>", s.type + 1));
  if (s.type == kTypeCorrecting) Line(out, tx::Format("<КоррОтмПериод>%i</КоррОтмПериод>", s.reportYear));

  EfsServiceGroup g;
  // Writes the open group's period and its own ЛьготныйСтаж; the caller closes the element.
  auto writeGroup = [&]() {
    const bool reversed = !g.start.IsEmpty() && !g.end.IsEmpty() && g.end < g.start;
    if ((g.start.Year() != s.reportYear || g.end.Year() != s.reportYear || reversed) && warn)
      warn("ЛС ТН: " + tx::Trim(p.tn) + " " + tx::Trim(p.fam) + " Не верный стажевый период!");
    Line(out, "<СтажевыйПериод>");
    Line(out, "<Период>");
    Line(out, "<УТ2:С>" + EfsDate(g.start, "Дата начала периода стажа", emptyDates) + "</УТ2:С>");
    Line(out, "<УТ2:По>" + EfsDate(g.end, "Дата окончания периода стажа", emptyDates) + "</УТ2:По>");
    Line(out, "</Период>");
    WriteEfsPreferentialService(out, g, p, s, print, number);
  };

  std::size_t i = 0;
  while (i < rows.size()) {
    const EfsServiceRow& r = rows[i];
    // A period without an end runs to the end of the reporting year (a person at work).
    const tx::Date end = pfr::ServicePeriodEnd(r.row.end, s.reportYear);
    if (!g.open) {
      g.start = r.row.start;
      g.end = end;
      g.conditions = r.row.conditions;
      g.soutCode = r.soutCode;
      g.soutNumber = r.soutNumber;
      g.kind = HasServiceCodes(r.row.conditions, r.soutCode) || r.row.itemCount > 0 ? 1 : 0;
      g.open = true;
      ++i;
      if (r.row.itemCount <= 0) continue;  // later periods may extend it
      writeGroup();
      for (const pfr::ServiceConditions& item : r.row.items) {
        g.start = tx::Date();
        g.end = tx::Date();
        g.conditions = item;
        g.kind = 2;  // the item keeps the СОУТ of its period
        WriteEfsPreferentialService(out, g, p, s, print, number);
      }
      Line(out, "</СтажевыйПериод>");
      g.open = false;
      continue;
    }
    const bool continues = SameConditions(r.row.conditions, g.conditions) && !g.end.IsEmpty() &&
                           r.row.start == g.end.AddDays(1);
    if (continues && r.row.itemCount <= 0) {
      g.end = end;
      ++i;
      continue;
    }
    writeGroup();
    Line(out, "</СтажевыйПериод>");
    g.open = false;  // the period is handled again as the opener of the next group
  }
  if (g.open) {
    writeGroup();
    Line(out, "</СтажевыйПериод>");
  }
  // A dismissal on 31 December has no element of its own in this form (the period's end
  // says it); the print row still shows the date.
  Line(out, "</СЗВ-СТАЖ>");
  Line(out, "</ЗЛ>");
  return true;
}

}  // namespace efs1
