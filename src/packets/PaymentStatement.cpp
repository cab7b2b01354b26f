#include "packets/PaymentStatement.h"

#include "core/enterprise_card.h"
#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/PrchSum.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PersonBlocks.h"
#include "packets/TotalsPass.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Contribution.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace packets {

namespace {

void X(std::ostream& out, std::string_view line) { WriteXmlLine(out, line); }
void Element(std::ostream& out, const std::string& name, const std::string& value) {
  X(out, "<" + name + ">" + value + "</" + name + ">");
}

const char* const kRowTags[3] = {"ЗНЧЛ", "УПЛЧ", "ЗКНЦ"};
const char* const kGroupElements[3] = {"ЗадолженностьНаНачало", "УплатаЗаПериод", "ЗадолженностьНаКонец"};

}  // namespace

std::string TariffSign() {
  dbf::Table* card = core::EnterpriseCard();
  const bool regressive =
      card && card->Active() && !card->IsEmpty() && card->FieldByName("PR_TAR").AsBoolean();
  return regressive ? "Р" : "М";
}

int AddAccountToPaymentStatement(core::AccountList& main, PaymentStatementTally& tally) {
  dbf::Table& a = *main.AdsSpsLs;
  tally.packs.insert(a.FieldByName("PCHK").AsInteger());
  tally.category = a.FieldByName("KAT_PAY").AsString();
  tx::Date s, e;
  int first = 1, count = 12;
  main.GetPeriodBounds(s, e, first, count);
  double base = 0;
  for (int m = 1; m <= first + count - 1 && m <= 12; ++m)
    base += a.FieldByName(tx::Format("SUMMA%i", m)).AsFloat() - a.FieldByName(tx::Format("SUM_B%i", m)).AsFloat();
  int group = 0;
  const std::string category = tally.category;
  tally.insurance += CalcContributionByCategory(&main, base, 1, group, category);
  tally.funded += CalcContributionByCategory(&main, base, 2, group, category);
  ++tally.persons;
  return 1;
}

std::string PaymentStatementKind(tx::Date statementDate, int year) {
  return statementDate.Serial() < tx::Date::YmdOrEmpty(year, 12, 31).Serial() ? "МЕЖРАСЧЕТНАЯ" : "ПОЛНАЯ";
}

void WritePeriodSum(std::ostream& out, const std::string& insurance, const std::string& funded, const std::string&,
                    int year, bool detailed) {
  X(out, "<СуммаЗаПериод>");
  X(out, detailed ? "<ТипСтроки>ДЕТАЛЬНАЯ</ТипСтроки>" : "<ТипСтроки>ИТОГО</ТипСтроки>");
  if (year != 0) Element(out, "РасчетныйПериод", std::to_string(year));
  X(out, "<СтраховыеВзносы>");
  Element(out, "Страховые", insurance);
  Element(out, "Накопительные", funded);
  X(out, "</СтраховыеВзносы>");
  X(out, "</СуммаЗаПериод>");
}

void WritePaymentStatementText(std::ostream& out, const PaymentStatement& s, dbf::Table& rows) {
  auto amount = [&](double x) { return FormatAmount(x, s.year); };
  std::string head = tx::Format("\"ВУПЛ\",1,%i,%s,%i,%i,%s,\"\",%s,%s,%s,%s", s.year,
                                Quoted(s.statementDate.ToDmy('/')), s.packs, s.persons, Quoted(s.category),
                                Quoted(s.tariffSign), amount(s.accruedInsurance), amount(s.accruedFunded),
                                amount(s.accruedAdditional));
  for (const auto& g : s.groupSums) head += "," + amount(g[0]) + "," + amount(g[1]) + "," + amount(g[2]);
  head += tx::Format(",%s,%i,%i,%i", Quoted(s.fillDate.ToDmy('/')), s.groupRows[0], s.groupRows[1], s.groupRows[2]);
  WriteDosLine(out, head);
  for (int g = 1; g <= 3; ++g)
    for (rows.First(); !rows.Eof(); rows.Next()) {
      if (rows.FieldByName("PRIZ").AsInteger() != g) continue;
      WriteDosLine(out, tx::Format("\"%s\",%i,%s,%s,%s", kRowTags[g - 1], rows.FieldByName("YEAR").AsInteger(),
                                   amount(rows.FieldByName("SUM_STR").AsFloat()),
                                   amount(rows.FieldByName("SUM_NAK").AsFloat()),
                                   amount(rows.FieldByName("SUM_DOP").AsFloat())));
    }
}

void WritePaymentStatementXml(std::ostream& out, const PaymentStatement& s, dbf::Table& rows,
                              const std::string& documentName) {
  auto amount = [&](double x) { return FormatAmount(x, s.year); };
  auto group = [&](int g) {
    if (s.groupRows[g - 1] == 0) return;
    const std::string element = kGroupElements[g - 1];
    X(out, "<" + element + ">");
    Element(out, "Количество", std::to_string(s.groupRows[g - 1] + 1));
    for (rows.First(); !rows.Eof(); rows.Next()) {
      if (rows.FieldByName("PRIZ").AsInteger() != g) continue;
      WritePeriodSum(out, amount(rows.FieldByName("SUM_STR").AsFloat()), amount(rows.FieldByName("SUM_NAK").AsFloat()),
                     amount(rows.FieldByName("SUM_DOP").AsFloat()), rows.FieldByName("YEAR").AsInteger(), true);
    }
    const auto& sums = s.groupSums[g - 1];
    WritePeriodSum(out, amount(sums[0]), amount(sums[1]), amount(sums[2]), 0, false);
    X(out, "</" + element + ">");
  };
  X(out, "<" + documentName + ">");
  X(out, "<НомерВпачке>2</НомерВпачке>");
  X(out, "<Страхователь>");
  WriteInsurerBlock(out, ReadInsurerCard(), s.year);
  X(out, "</Страхователь>");
  Element(out, "РасчетныйПериод", std::to_string(s.year));
  Element(out, "ДатаВедомости", s.statementDate.ToDmy('.'));
  Element(out, "ТипАДВ-11", PaymentStatementKind(s.statementDate, s.year));
  Element(out, "ЧислоПачек", std::to_string(s.packs));
  Element(out, "ЧислоЗастрахованныхЛиц", std::to_string(s.persons));
  X(out, "<Тариф>");
  Element(out, "КодКатегории", Xml(tx::Trim(s.category)));
  Element(out, "НазваниеКатегории", Xml(s.categoryName));
  X(out, "</Тариф>");
  group(1);
  Element(out, "ПризнакТарифа", Xml(s.tariffSign));
  X(out, "<НачисленияЗаПериод>");
  Element(out, "Страховые", amount(s.accruedInsurance));
  Element(out, "Накопительные", amount(s.accruedFunded));
  X(out, "</НачисленияЗаПериод>");
  group(2);
  group(3);
  WriteFillDate(out, s.fillDate);
  X(out, "</" + documentName + ">");
}

}  // namespace packets
