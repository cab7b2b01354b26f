#include "pfr/ServiceBlock.h"

#include "pfr/FormProvStag.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace pfr {

namespace {

tx::Date DateOf(const dbf::Value& v) {
  if (const auto* d = std::get_if<tx::Date>(&v)) return *d;
  return tx::Date();
}

double NumberOf(const dbf::Value& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return 0.0;
}

int WholeOf(const dbf::Value& v) {
  const double d = NumberOf(v);
  return static_cast<int>(d < 0 ? d - 0.5 : d + 0.5);
}

// Reads one row of a view by field names; missing fields read as empty.
class ViewRow {
 public:
  ViewRow(dbf::Table& t, std::int64_t pos) : t_(t), pos_(pos) {}
  dbf::Value Value(std::string_view name) const {
    dbf::Field* f = t_.FindField(name);
    return f ? t_.ViewCellValue(pos_, f->Index()) : dbf::Value{};
  }
  std::string Text(std::string_view name) const {
    dbf::Field* f = t_.FindField(name);
    return f ? tx::Trim(t_.ViewCellText(pos_, f->Index())) : std::string();
  }
  double Number(std::string_view name) const { return NumberOf(Value(name)); }
  int Whole(std::string_view name) const { return WholeOf(Value(name)); }
  tx::Date Date(std::string_view name) const { return DateOf(Value(name)); }

 private:
  dbf::Table& t_;
  std::int64_t pos_;
};

ServiceConditions ReadConditions(const ViewRow& r, bool item) {
  ServiceConditions c;
  c.territorialCode = r.Text("TERR_USL");
  c.regionalCoefficient = r.Number("RK");
  c.specialConditionsCode = r.Text(item ? "USL_WORK" : "OS_USL");
  c.listPosition = r.Text("POZ_SPS");
  c.serviceBasis = r.Text(item ? "OSN_STG" : "OSN_STAG");
  c.serviceParam1 = r.Whole("STAG1");
  c.serviceParam2 = r.Whole("STAG2");
  c.additionalInfo = r.Text("STAG3");
  c.longServiceBasis = r.Text("OSN_VSL");
  c.longServiceParam1 = r.Whole("VSL1");
  c.longServiceParam2 = r.Whole("VSL2");
  c.rateShare = r.Number("VSL3");
  return c;
}

bool SameConditions(const ServiceConditions& a, const ServiceConditions& b) {
  return a.territorialCode == b.territorialCode && a.specialConditionsCode == b.specialConditionsCode &&
         a.listPosition == b.listPosition && a.serviceBasis == b.serviceBasis &&
         a.additionalInfo == b.additionalInfo && a.longServiceBasis == b.longServiceBasis &&
         a.regionalCoefficient == b.regionalCoefficient && a.serviceParam1 == b.serviceParam1 &&
         a.serviceParam2 == b.serviceParam2 && a.longServiceParam1 == b.longServiceParam1 &&
         a.longServiceParam2 == b.longServiceParam2 && a.rateShare == b.rateShare;
}

void Line(std::ostream& out, const std::string& text) { WriteEdpfrLine(out, text); }

void SetColumn(dbf::Table* t, const char* name, const std::string& value) {
  if (!t) return;
  if (dbf::Field* f = t->FindField(name)) f->SetAsString(tx::PadRight(value, f->Width()));
}

void SetField(dbf::Table& t, const char* name, const std::function<void(dbf::Field&)>& set) {
  if (dbf::Field* f = t.FindField(name)) set(*f);
}

bool IsHoursLongServiceBasis(const std::string& basis) {
  for (const char* b : {"ЗП80ПД", "ЗП80РК", "28-ПД", "28-ПДРК", "27-ПД", "27-ПДРК"})
    if (basis == b) return true;
  return false;
}

void HoursBlock(std::ostream& out, int hours, int minutes) {
  Line(out, "<ВС2:ВыработкаВчасах>");
  Line(out, tx::Format("<ВС2:Часы>%i</ВС2:Часы>", hours));
  Line(out, tx::Format("<ВС2:Минуты>%i</ВС2:Минуты>", minutes));
  Line(out, "</ВС2:ВыработкаВчасах>");
}

void CalendarBlock(std::ostream& out, int months, int days) {
  Line(out, "<ВС2:ВыработкаКалендарная>");
  Line(out, tx::Format("<ВС2:ВсеМесяцы>%i</ВС2:ВсеМесяцы>", months));
  Line(out, tx::Format("<ВС2:ВсеДни>%i</ВС2:ВсеДни>", days));
  Line(out, "</ВС2:ВыработкаКалендарная>");
}

std::string NumberOrEmpty(const char* format, int v) { return v == 0 ? std::string() : tx::Format(format, v); }

}  // namespace

bool ServiceConditions::HasCodes() const {
  return !territorialCode.empty() || !specialConditionsCode.empty() || !serviceBasis.empty() ||
         !additionalInfo.empty() || !longServiceBasis.empty();
}

std::vector<ServiceRow> ReadServiceRows(dbf::Table& service, dbf::Table* items, double ident) {
  std::vector<ServiceRow> rows;
  if (!service.Active()) return rows;
  const std::int64_t count = service.ViewCount();
  rows.reserve(static_cast<std::size_t>(count));
  for (std::int64_t pos = 0; pos < count; ++pos) {
    ViewRow r(service, pos);
    ServiceRow row;
    row.poz = r.Whole("POZ");
    row.start = r.Date("DATA_N");
    row.end = r.Date("DATA_E");
    row.conditions = ReadConditions(r, false);
    row.itemCount = r.Whole("COUNT_LG");
    rows.push_back(std::move(row));
  }
  if (!items || !items->Active()) return rows;
  const std::string savedFilter = items->Filter();
  const bool savedFiltered = items->Filtered();
  for (ServiceRow& row : rows) {
    if (row.itemCount <= 0) continue;
    items->SetFilter(tx::Format("Ident==%15.2f and Ident_stg==%i", ident, row.poz));
    items->SetFiltered(true);
    const std::int64_t n = items->ViewCount();
    for (std::int64_t pos = 0; pos < n; ++pos) row.items.push_back(ReadConditions(ViewRow(*items, pos), true));
  }
  items->SetFilter(savedFilter);
  items->SetFiltered(savedFiltered);
  return rows;
}

std::string TerritorialBasis(const std::string& code) { return code == "СЕЛ" ? "СЕЛО" : code; }

void WriteServiceBasisTime(std::ostream& out, const ServiceConditions& c) {
  if (c.serviceBasis == "ВОДОЛАЗ")
    HoursBlock(out, c.serviceParam1, c.serviceParam2);
  else if (c.serviceParam1 > 0 || c.serviceParam2 > 0)
    CalendarBlock(out, c.serviceParam1, c.serviceParam2);
}

void WriteLongServiceTime(std::ostream& out, const ServiceConditions& c) {
  if (c.longServiceParam1 <= 0 && c.longServiceParam2 <= 0) return;
  if (IsHoursLongServiceBasis(c.longServiceBasis))
    HoursBlock(out, c.longServiceParam1, c.longServiceParam2);
  else
    CalendarBlock(out, c.longServiceParam1, c.longServiceParam2);
}

bool IsLastDayOfYear(tx::Date d, int year) { return !d.IsEmpty() && d == tx::LastDayOfMonth(year, 12); }

void WritePreferentialElement(std::ostream& out, const ServiceConditions& c, dbf::Table* columns) {
  Line(out, "<ИС5:ЛьготныйСтаж>");
  if (!c.territorialCode.empty()) {
    const std::string basis = TerritorialBasis(c.territorialCode);
    Line(out, "<ИС5:ТУ>");
    Line(out, EdpfrElement("ИС5:Основание", basis));
    if (c.regionalCoefficient > 0)
      Line(out, EdpfrElement("ИС5:Коэффициент", tx::TrimRight(tx::Format("%-5.2f", c.regionalCoefficient))));
    Line(out, "</ИС5:ТУ>");
    SetColumn(columns, "TER_US", basis);
  }
  if (!c.specialConditionsCode.empty()) {
    Line(out, "<ИС5:ОУТ>");
    Line(out, EdpfrElement("ИС5:Код", c.specialConditionsCode));
    SetColumn(columns, "WORK", c.specialConditionsCode);
    if (!c.listPosition.empty()) {
      Line(out, EdpfrElement("ИС5:ПозицияСписка", c.listPosition));
      SetColumn(columns, "POZ_SPS", c.listPosition);
    }
    Line(out, "</ИС5:ОУТ>");
  }
  if (!c.serviceBasis.empty()) {
    Line(out, "<ИС5:ИС>");
    Line(out, EdpfrElement("ИС5:Основание", c.serviceBasis));
    WriteServiceBasisTime(out, c);
    Line(out, "</ИС5:ИС>");
    SetColumn(columns, "OSN_ST", c.serviceBasis);
    SetColumn(columns, "S_PAR1", NumberOrEmpty("%5i", c.serviceParam1));
    SetColumn(columns, "S_PAR2", NumberOrEmpty("%2i", c.serviceParam2));
  }
  if (!c.additionalInfo.empty()) {
    Line(out, EdpfrElement("ИС5:ДопСведенияИС", c.additionalInfo));
    SetColumn(columns, "S_PAR3", c.additionalInfo);
  }
  if (!c.longServiceBasis.empty()) {
    Line(out, "<ИС5:ВЛ>");
    Line(out, EdpfrElement("ИС5:Основание", c.longServiceBasis));
    WriteLongServiceTime(out, c);
    if (c.rateShare > 0) Line(out, EdpfrElement("ИС5:ДоляСтавки", tx::Trim(tx::Format("%-7.2f", c.rateShare))));
    Line(out, "</ИС5:ВЛ>");
    SetColumn(columns, "OSN_VS", c.longServiceBasis);
    SetColumn(columns, "V_PAR1", NumberOrEmpty("%5i", c.longServiceParam1));
    SetColumn(columns, "V_PAR2", NumberOrEmpty("%4i", c.longServiceParam2));
    SetColumn(columns, "V_PAR3", c.rateShare == 0 ? std::string() : tx::Format("%7.2f", c.rateShare));
  }
  Line(out, "</ИС5:ЛьготныйСтаж>");
}

void WritePreferentialService(std::ostream& out, ServicePeriodGroup& group, const ServicePerson& person,
                              const ServiceReportSettings& s, dbf::Table* print, int personNumber) {
  if (print) {
    const ServiceConditions& c = group.conditions;
    const bool dated = group.specialKind != 2;
    print->Append();
    dbf::Table& p = *print;
    SetField(p, "POZ", [&](dbf::Field& f) { f.SetAsInteger(personNumber); });
    SetField(p, "TN", [&](dbf::Field& f) { f.SetAsString(tx::Upper(person.tn)); });
    SetField(p, "FAM", [&](dbf::Field& f) { f.SetAsString(tx::Upper(person.fam)); });
    SetField(p, "IMA", [&](dbf::Field& f) { f.SetAsString(tx::Upper(person.ima)); });
    SetField(p, "OTCH", [&](dbf::Field& f) { f.SetAsString(tx::Upper(person.otch)); });
    SetField(p, "YEAR_KORR", [&](dbf::Field& f) { f.SetAsInteger(s.filingYear); });
    SetField(p, "RK", [&](dbf::Field& f) { f.SetAsFloat(c.regionalCoefficient); });
    SetField(p, "OS_USL", [&](dbf::Field& f) { f.SetAsString(c.specialConditionsCode); });
    SetField(p, "POZ_SPS", [&](dbf::Field& f) { f.SetAsString(c.listPosition); });
    SetField(p, "OSN_STAG", [&](dbf::Field& f) { f.SetAsString(c.serviceBasis); });
    SetField(p, "STAG1", [&](dbf::Field& f) { f.SetAsInteger(c.serviceParam1); });
    SetField(p, "STAG2", [&](dbf::Field& f) { f.SetAsInteger(c.serviceParam2); });
    SetField(p, "STAG3", [&](dbf::Field& f) { f.SetAsString(c.additionalInfo); });
    SetField(p, "OSN_VSL", [&](dbf::Field& f) { f.SetAsString(c.longServiceBasis); });
    SetField(p, "VSL1", [&](dbf::Field& f) { f.SetAsInteger(c.longServiceParam1); });
    SetField(p, "VSL2", [&](dbf::Field& f) { f.SetAsInteger(c.longServiceParam2); });
    SetField(p, "VSL3", [&](dbf::Field& f) { f.SetAsFloat(c.rateShare); });
    SetField(p, "KOD_RBD", [&](dbf::Field& f) {
      f.SetAsString(s.card.Region + "-" + s.card.Raion + "-" + s.card.Nomer);
    });
    SetField(p, "SNILS", [&](dbf::Field& f) { f.SetAsString(person.snils); });
    SetField(p, "NM_RBD", [&](dbf::Field& f) { f.SetAsString(s.shortName); });
    SetField(p, "TP_FORM", [&](dbf::Field& f) { f.SetAsInteger(s.formType); });
    if (s.totals.tariff > 0) SetField(p, "DP_VZ", [](dbf::Field& f) { f.SetAsBoolean(true); });
    if (s.totals.accrued > 0) SetField(p, "NACH_VZ", [](dbf::Field& f) { f.SetAsBoolean(true); });
    SetField(p, "DP_DOBR", [](dbf::Field& f) { f.SetAsBoolean(false); });
    if (IsLastDayOfYear(person.dismissal, s.reportYear))
      SetField(p, "DATE_UVOL", [&](dbf::Field& f) { f.SetAsDate(person.dismissal); });
    if (dated) {
      SetField(p, "DATA_N", [&](dbf::Field& f) { f.SetAsDate(group.start); });
      SetField(p, "DATA_E", [&](dbf::Field& f) { f.SetAsDate(group.end); });
    }
    SetField(p, "TERR_USL", [&](dbf::Field& f) { f.SetAsString(TerritorialBasis(c.territorialCode)); });
    print->Post();
  }
  group.startNewGroup = true;
  if (group.specialKind != 0) WritePreferentialElement(out, group.conditions);
}

void WriteCorrectionPreferentialService(std::ostream& out, const ServicePeriodGroup& group, dbf::Table* columns) {
  if (!group.conditions.HasCodes()) return;
  WritePreferentialElement(out, group.conditions, columns);
}

void WriteCorrectionHead(std::ostream& out, const EnterpriseCard& card, int filingYear, int typeCode, int periodCode,
                         int correctedYear) {
  Line(out, "<СЗВ-КОРР>");
  WriteEmployerBlock(out, EmployerVariant::S, card);
  WriteReportingPeriod(out, 0, filingYear);
  Line(out, tx::Format("<Тип>%i</Тип>", typeCode));
  Line(out, "<КорректируемыйПериод>");
  WriteReportingPeriod(out, periodCode, correctedYear);
}

void WriteCorrectedInsurer(std::ostream& out, const std::string& regNumber, const std::string& inn,
                           const std::string& kpp) {
  Line(out, "<Страхователь>");
  Line(out, EdpfrElement("УТ2:РегНомер", regNumber));
  Line(out, EdpfrElement("УТ2:ИНН", inn));
  if (tx::CharCount(kpp) == 9) Line(out, EdpfrElement("УТ2:КПП", kpp));
  Line(out, "</Страхователь>");
}

bool WritePersonServiceBlock(std::ostream& out, const ServicePerson& person, const std::vector<ServiceRow>& rows,
                             const ServiceReportSettings& s, dbf::Table* print, int& documentCounter,
                             const std::function<void(const std::string&)>& warn) {
  if (rows.empty()) return false;
  ++documentCounter;
  const int number = documentCounter;
  const bool correcting = IsCorrectingType(s.formType);
  const bool cancelling = s.formType == 4;

  if (correcting) {
    // The corrected period was reported by this employer.
    WriteCorrectionHead(out, s.card, s.filingYear, s.formType - 3, 0, s.reportYear);
    WriteCorrectedInsurer(out, CardRegNumber(s.card), tx::Trim(s.card.Inn), tx::Trim(s.card.Kpp));
    Line(out, "</КорректируемыйПериод>");
  }
  Line(out, "<ЗЛ>");
  WriteNameBlock(out, "ФИО", person.fam, person.ima, person.otch);
  Line(out, EdpfrElement("СНИЛС", person.snils));
  if (correcting) Line(out, "</ЗЛ>");

  ServicePeriodGroup g;
  const ServiceRow* opener = nullptr;
  bool ended = false;
  // Writes the open group; with `items` its opening row's preferential items follow it.
  auto writeGroup = [&](bool yearCheck, const std::vector<ServiceConditions>* items) {
    // A period ending before it starts (another tool's row) is said wherever it lies.
    const bool reversed = !g.start.IsEmpty() && !g.end.IsEmpty() && g.end < g.start;
    if (((yearCheck && (g.start.Year() != s.reportYear || g.end.Year() != s.reportYear)) || reversed) && warn)
      warn("ЛС ТН: " + tx::Trim(person.tn) + " " + tx::Trim(person.fam) + " Не верный стажевый период!");
    if (cancelling) {
      ended = true;
      return;
    }
    Line(out, "<СтажевыйПериод>");
    Line(out, "<ИС5:Период>");
    Line(out, "<УТ2:С>" + g.start.ToIso() + "</УТ2:С>");
    Line(out, "<УТ2:По>" + g.end.ToIso() + "</УТ2:По>");
    Line(out, "</ИС5:Период>");
    WritePreferentialService(out, g, person, s, print, number);
    if (items) {
      for (const ServiceConditions& item : *items) {
        g.start = tx::Date();
        g.end = tx::Date();
        g.conditions = item;
        g.specialKind = 2;
        WritePreferentialService(out, g, person, s, print, number);
      }
    }
    Line(out, "</СтажевыйПериод>");
  };

  std::size_t i = 0;
  while (i < rows.size() && !ended) {
    const ServiceRow& r = rows[i];
    const tx::Date end = ServicePeriodEnd(r.end, s.reportYear);
    bool opened = false;
    if (g.startNewGroup) {
      g.start = r.start;
      g.end = end;
      g.conditions = r.conditions;
      g.specialKind = r.conditions.HasCodes() || r.itemCount > 0 ? 1 : 0;
      g.startNewGroup = false;
      opener = &r;
      opened = true;
    }
    const bool continues = !opened && SameConditions(r.conditions, g.conditions) && !g.end.IsEmpty() &&
                           r.start == g.end.AddDays(1);
    if (continues && r.itemCount <= 0) {
      g.end = end;
      ++i;
      continue;
    }
    if (opened && r.itemCount <= 0) {
      ++i;
      continue;
    }
    writeGroup(true, opened ? &opener->items : nullptr);
    if (opened) ++i;  // otherwise the row that broke the group opens the next one
  }
  if (!ended && !g.startNewGroup && !cancelling) writeGroup(false, nullptr);

  if (!cancelling && IsLastDayOfYear(person.dismissal, s.reportYear))
    Line(out, tx::Format("<ДатаУвольнения>%i-12-31</ДатаУвольнения>", s.reportYear));
  Line(out, correcting ? "</СЗВ-КОРР>" : "</ЗЛ>");
  return true;
}

}  // namespace pfr
