#include "reportout/Lists.h"

#include <string>

#include "core/account_list.h"
#include "core/utils.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "records/PersonalData.h"
#include "reportout/Printing.h"

namespace reportout {

namespace {

std::string Text(dbf::Table& t, const char* field) { return t.FieldByName(field).AsString(); }
std::string Upper(dbf::Table& t, const char* field) { return tx::Upper(Text(t, field)); }
std::string Trimmed(dbf::Table& t, const char* field) { return tx::Trim(Text(t, field)); }

std::string SexLetter(dbf::Table& accounts) {
  return accounts.FieldByName("SEX").AsBoolean() ? "М" : "Ж";
}

std::string Snils(dbf::Table& accounts) { return NormalizeSnils(accounts.FieldByName("STR_NOM").AsRawString()); }

void Set(dbf::Table& t, const char* field, const std::string& v) { t.FieldByName(field).SetAsString(v); }
void Set(dbf::Table& t, const char* field, double v) { t.FieldByName(field).SetAsFloat(v); }

bool ShortCode(dbf::Table& t, const char* field) { return tx::CharCount(Trimmed(t, field)) <= 1; }

}  // namespace

// --- sums and contributions ------------------------------------------------------------

MonthTotals SumAccountMonths(dbf::Table& accounts, int from, int to) {
  MonthTotals m;
  for (int i = std::max(from, 1); i <= std::min(to, 12); ++i) {
    m.earnings += accounts.FieldByName("SUMMA" + std::to_string(i)).AsFloat();
    m.excluded += accounts.FieldByName("SUM_B" + std::to_string(i)).AsFloat();
  }
  return m;
}

bool KeepsOwnInsurancePart(std::string_view category) {
  std::string c = tx::Trim(category);
  return c == "НРЕД" || c == "ИПЕД";
}

FlatRates FlatRatesOf(dbf::Table* pay, std::string_view category) {
  FlatRates r;
  if (!pay || !pay->Active()) return r;
  if (!pay->Locate("KOD", {dbf::Value(tx::Trim(category))})) return r;
  r.insurance = pay->FieldByName("PROC1").AsFloat();
  r.funded = pay->FieldByName("PROC2").AsFloat();
  return r;
}

namespace {

double Contribution(const StatementSources& src, double base, int part, int* group = nullptr) {
  int g = 0;
  double v = src.contribution ? src.contribution(base, part, g) : 0.0;
  if (group) *group = g;
  return v;
}

// The insurance part of an account: its own SUM1 for the categories that keep it there.
double InsurancePart(dbf::Table& accounts, const StatementSources& src, double base) {
  if (KeepsOwnInsurancePart(Text(accounts, "KAT_PAY"))) return accounts.FieldByName("SUM1").AsFloat();
  return Contribution(src, base, kInsurancePart);
}

}  // namespace

// --- settlement statement --------------------------------------------------------------

PackStatement::PackStatement(dbf::Table& print, StatementSources sources)
    : print_(print), src_(std::move(sources)) {}

void PackStatement::Start() {
  DocumentCounter = 0;
  EarningsTotal = BenefitsTotal = Contribution1Total = Contribution28Total = 0;
  PayerCount = 0;
  open_ = false;
  pack_ = 0;
  earnings_ = insurance_ = funded_ = 0;
}

void PackStatement::WriteGroup() {
  if (print_.State() == dbf::TableState::Browse) print_.Edit();
  Set(print_, "SUM_SV", earnings_);
  Set(print_, "BOL_SV", BenefitsTotal);
  print_.FieldByName("COUNT").SetAsInteger(DocumentCounter);
  Set(print_, "SUM28", insurance_);
  Set(print_, "SUM1", funded_);
  print_.Post();
  Contribution28Total += insurance_;
  Contribution1Total += funded_;
}

void PackStatement::AddAccount(dbf::Table& accounts) {
  const int pack = accounts.FieldByName("PCHK").AsInteger();
  // Accounts without a pack number make a row of their own like any pack, so the rows
  // always add up to the statement's totals.
  if (!open_ || pack != pack_) {
    if (open_) WriteGroup();
    DocumentCounter = 0;
    BenefitsTotal = 0;
    earnings_ = insurance_ = funded_ = 0;
    print_.Append();
    print_.FieldByName("PCHK").SetAsInteger(pack);
    Set(print_, "KAT_PAY", Text(accounts, "KAT_PAY"));
    open_ = true;
    pack_ = pack;
  }
  ++DocumentCounter;
  const MonthTotals m = SumAccountMonths(accounts, 1, src_.LastMonth());
  EarningsTotal += m.earnings;
  earnings_ += m.earnings;
  BenefitsTotal += m.excluded;
  if (m.earnings != 0 || m.excluded != 0) ++PayerCount;
  insurance_ += InsurancePart(accounts, src_, m.Net());
  funded_ += Contribution(src_, m.Net(), kFundedPart);
}

void PackStatement::Finish() {
  if (!open_) print_.Append();
  WriteGroup();
  open_ = false;
}

void AddToTotalsStatement(dbf::Table& accounts, const StatementSources& src) {
  ++DocumentCounter;
  const MonthTotals m = SumAccountMonths(accounts, src.firstMonth, src.LastMonth());
  EarningsTotal += m.earnings;
  BenefitsTotal += m.excluded;
  if (src.reportYear < 2001) {
    const FlatRates r = FlatRatesOf(src.pay, Text(accounts, "KAT_PAY"));
    Contribution1Total += m.Net() * r.funded / 100;
    Contribution28Total += m.Net() * r.insurance / 100;
    return;
  }
  if (m.earnings != 0 || m.excluded != 0) ++PayerCount;
  Contribution28Total += InsurancePart(accounts, src, m.Net());
  Contribution1Total += Contribution(src, m.Net(), kFundedPart);
}

std::string SettlementTemplate(int reportYear) {
  if (reportYear < 2001) return "\\rash.frf";
  if (reportYear == 2001) return "\\rash21.frf";
  if (reportYear <= 2003) return "\\rash22.frf";
  return "\\rash23.frf";
}

// --- lists of the period ----------------------------------------------------------------

RowContributions AppendNamedListRow(dbf::Table& accounts, const StatementSources& src,
                                    dbf::Table& print) {
  const MonthTotals before = SumAccountMonths(accounts, 1, src.firstMonth - 1);
  const MonthTotals period = SumAccountMonths(accounts, src.firstMonth, src.LastMonth());
  RowContributions c;
  if (src.reportYear < 2001) {
    const FlatRates r = FlatRatesOf(src.pay, Text(accounts, "KAT_PAY"));
    c.funded = period.Net() * r.funded / 100;
    c.insurance = period.Net() * r.insurance / 100;
  } else {
    c.insurance = InsurancePart(accounts, src, period.Net() + before.Net());
  }
  print.Append();
  Set(print, "FAM", Text(accounts, "FAM"));
  Set(print, "IMA", Text(accounts, "IMA"));
  Set(print, "OTCH", Text(accounts, "OTCH"));
  Set(print, "STR_NOM", Snils(accounts));
  Set(print, "SUMM_O", period.earnings);
  print.FieldByName("POZ").SetAsInteger(accounts.FieldByName("POZ").AsInteger());
  Set(print, "SUMM_BL", period.excluded);
  Set(print, "SUMM1", c.funded);
  Set(print, "SUMM28", c.insurance);
  print.Post();
  return c;
}

RowContributions AppendDeviationRow(dbf::Table& accounts, const StatementSources& src,
                                    dbf::Table& print) {
  const double base = SumAccountMonths(accounts, 1, src.firstMonth - 1).Net() +
                      SumAccountMonths(accounts, src.firstMonth, src.LastMonth()).Net();
  RowContributions c;
  c.insurance = Contribution(src, base, kInsurancePart);
  c.funded = Contribution(src, base, kFundedPart);
  print.Append();
  Set(print, "FAM", Text(accounts, "FAM"));
  Set(print, "IMA", Text(accounts, "IMA"));
  Set(print, "OTCH", Text(accounts, "OTCH"));
  Set(print, "ADRR", records::FormatExportAddress(accounts, 2));
  Set(print, "STR_NOM", Snils(accounts));
  print.FieldByName("POZ").SetAsInteger(accounts.FieldByName("POZ").AsInteger());
  Set(print, "SUMM1", c.funded);
  Set(print, "SUMM28", c.insurance);
  print.Post();
  return c;
}

void AppendContributionCheckRow(dbf::Table& accounts, const StatementSources& src,
                                dbf::Table& print, int number, int servicePeriods) {
  const MonthTotals m = SumAccountMonths(accounts, src.firstMonth, src.LastMonth());
  const double insurance = Contribution(src, m.Net(), kInsurancePart);
  int group = 0;
  const double funded = Contribution(src, m.Net(), kFundedPart, &group);
  print.Append();
  Set(print, "FAM", Upper(accounts, "FAM"));
  Set(print, "IMA", Upper(accounts, "IMA"));
  Set(print, "OTCH", Upper(accounts, "OTCH"));
  Set(print, "TN", Upper(accounts, "TN"));
  print.FieldByName("POZ").SetAsInteger(number);
  print.FieldByName("DAT_BORN").SetAsDate(accounts.FieldByName("DAT_BORN").AsDate());
  Set(print, "SEX", SexLetter(accounts));
  Set(print, "PR", std::to_string(group));
  Set(print, "SUMM", m.earnings);
  Set(print, "SUMM_B", m.excluded);
  Set(print, "SUM_N", funded);
  Set(print, "SUM_S", insurance);
  Set(print, "NAL_NAK", accounts.FieldByName("NAL_NAK").AsFloat());
  Set(print, "NAL_STR", accounts.FieldByName("NAL_STR").AsFloat());
  print.FieldByName("DATE_POST").SetAsDate(accounts.FieldByName("DATE_POST").AsDate());
  print.FieldByName("DATE_UVOL").SetAsDate(accounts.FieldByName("DATE_UVOL").AsDate());
  print.FieldByName("CNT_ST").SetAsInteger(servicePeriods);
  print.Post();
}

// --- preferential service --------------------------------------------------------------

bool PreferentialPeriodInQuarter(dbf::Table& service, tx::Date start, tx::Date end) {
  if (ShortCode(service, "OS_USL") && ShortCode(service, "OSN_VSL")) return false;
  const tx::Date from = service.FieldByName("DATA_N").AsDate();
  const tx::Date to = service.FieldByName("DATA_E").AsDate();
  // The quarter's periods are those that begin or end in it.
  auto within = [&](tx::Date d) { return !d.IsEmpty() && start <= d && d <= end; };
  return within(from) || within(to);
}

int AppendPreferentialRows(dbf::Table& accounts, dbf::Table& service, tx::Date start, tx::Date end,
                           const std::string& department, dbf::Table& print) {
  int added = 0;
  if (!service.Active()) return 0;
  for (service.First(); !service.Eof(); service.Next()) {
    if (!PreferentialPeriodInQuarter(service, start, end)) continue;
    print.Append();
    Set(print, "WORK", Text(service, "OS_USL"));
    Set(print, "VSLG", Text(service, "OSN_VSL"));
    Set(print, "POZ_SPS", Text(service, "POZ_SPS"));
    Set(print, "FAM", Upper(accounts, "FAM"));
    Set(print, "IMA", Upper(accounts, "IMA"));
    Set(print, "OTCH", Upper(accounts, "OTCH"));
    Set(print, "DOLG", Upper(accounts, "DOLG"));
    Set(print, "STR_NOM", Snils(accounts));
    print.FieldByName("POZ").SetAsInteger(accounts.FieldByName("POZ").AsInteger());
    print.FieldByName("DATA_E").SetAsDate(service.FieldByName("DATA_E").AsDate());
    print.FieldByName("DATA_N").SetAsDate(service.FieldByName("DATA_N").AsDate());
    Set(print, "OTDEL", department);
    print.Post();
    ++added;
  }
  return added;
}

// --- personal data lists ---------------------------------------------------------------

namespace {

// The registration address split as the personnel card shows it.
records::AddressParts RegistrationParts(dbf::Table& accounts) {
  return records::SplitAddress(Text(accounts, "ADR_REG")).parts;
}

enum AddressPart { kCountry, kRegion, kDistrict, kTown, kSettlement, kStreet, kHouse, kBlock, kFlat };

// Columns A to E of the personal lists: insurance number, name and birth date.
void SetPersonColumns(dbf::Table& accounts, dbf::Table& print) {
  Set(print, "A", Upper(accounts, "STR_NOM"));
  Set(print, "B", Upper(accounts, "FAM"));
  Set(print, "C", Upper(accounts, "IMA"));
  Set(print, "D", Upper(accounts, "OTCH"));
  Set(print, "E", accounts.FieldByName("DAT_BORN").AsDate().ToDmy('/'));
}

}  // namespace

void AppendRetireeRow(dbf::Table& accounts, dbf::Table& print) {
  const records::AddressParts parts = RegistrationParts(accounts);
  print.Append();
  SetPersonColumns(accounts, print);
  Set(print, "G", Text(accounts, "ADR_REG"));
  Set(print, "I", SexLetter(accounts));
  Set(print, "F", std::string("По старости"));
  Set(print, "H", parts[kDistrict]);
  print.Post();
}

std::string RetireeExportLine(dbf::Table& accounts, const CardIdentity& card) {
  const records::AddressParts p = RegistrationParts(accounts);
  const std::string& town = tx::CharCount(tx::Trim(p[kTown])) < 2 ? p[kSettlement] : p[kTown];
  return tx::Format("%s;%s;%s;%s;%s;%s;%i,%s,%s,%s,%s,%s,%s;;%s;%s-%s-%s;%s;0",
                    Trimmed(accounts, "STR_NOM"), Trimmed(accounts, "FAM"), Trimmed(accounts, "IMA"),
                    Trimmed(accounts, "OTCH"), accounts.FieldByName("DAT_BORN").AsDate().ToDmy('.'),
                    SexLetter(accounts), static_cast<long long>(accounts.FieldByName("IND_REG").AsInteger()),
                    p[kRegion], town, p[kStreet], p[kHouse], p[kBlock], p[kFlat], p[kDistrict],
                    card.region, card.raion, card.nomer, card.name);
}

std::string RetireeExportFileName(const CardIdentity& card) {
  std::string name = card.raion + card.nomer;
  return os::IsPlainName(name) ? name : std::string();
}

void AppendMissingInfoRow(dbf::Table& accounts, dbf::Table* service, const CardIdentity& card,
                          const std::string& shortName, int reportYear, dbf::Table& print) {
  tx::Date first, last;
  if (service && service->Active()) {
    service->First();
    if (!service->Eof()) {
      first = service->FieldByName("DATA_N").AsDate();
      last = service->FieldByName("DATA_E").AsDate();
    }
  }
  print.Append();
  SetPersonColumns(accounts, print);
  Set(print, "G", records::FormatExportAddress(accounts, 2));
  Set(print, "H", first.ToDmy('.'));
  Set(print, "I", last.ToDmy('.'));
  Set(print, "NM_RBD", shortName);
  Set(print, "KOD_RBD", card.RegNumber());
  print.FieldByName("YEAR").SetAsInteger(reportYear);
  print.Post();
}

}  // namespace reportout
