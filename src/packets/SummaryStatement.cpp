#include "packets/SummaryStatement.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/PrchSum.h"
#include "packets/HeaderTexts.h"
#include "packets/IndividualInfo.h"
#include "packets/PackDescription.h"
#include "packets/PacketFile.h"
#include "packets/PacketLines.h"
#include "packets/PaymentStatement.h"
#include "packets/PersonBlocks.h"
#include "platform/report/table_dataset.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Contribution.h"
#include "records/FrmStg.h"
#include "reportout/CommandSupport.h"
#include "reportout/PerOtch.h"
#include "reportout/Printing.h"

namespace packets {

namespace {

void X(std::ostream& out, std::string_view line) { WriteXmlLine(out, line); }
void Element(std::ostream& out, const std::string& name, const std::string& value) {
  X(out, "<" + name + ">" + value + "</" + name + ">");
}

std::string M(const char* stem, int m) { return tx::Format("%s%i", stem, m); }

void Add(dbf::Table& t, const std::string& field, double x) {
  dbf::Field& f = t.FieldByName(field);
  f.SetAsFloat(f.AsFloat() + x);
}

void StartRow(dbf::Table& sheet, const std::string& category, const std::string& money) {
  sheet.Append();
  sheet.FieldByName("CN_PCH").SetAsInteger(0);
  sheet.FieldByName("CN_DOCS").SetAsInteger(0);
  sheet.FieldByName("TYPE").SetAsString(category);
  sheet.FieldByName("MONEY").SetAsString(money);
  sheet.Post();
}

std::string MoneyOf(dbf::Table& a) {
  const std::string money = tx::Trim(a.FieldByName("MONEY").AsString());
  return money.empty() ? "РУБ" : money;
}

std::string Figure13(double x) { return tx::Trim(tx::Format("%13.2f", x)); }

}  // namespace

int AddAccountToSummaryStatement(core::AccountList& main, dbf::Table& sheet, SummaryWalk& walk) {
  dbf::Table& a = *main.AdsSpsLs;
  const int year = core::State().ReportYear;
  const bool selected = a.FieldByName("PRIZ").AsBoolean();
  const std::string category = tx::Trim(a.FieldByName("KAT_PAY").AsString());
  sheet.Last();
  if (selected && category != walk.category) {
    walk.category = category;
    sheet.Edit();
    sheet.FieldByName("CN_PCH").SetAsInteger(static_cast<int>(walk.packs.size()));
    sheet.Post();
    StartRow(sheet, category, MoneyOf(a));
    walk.packs.clear();
  }
  walk.packs.insert(a.FieldByName("PCHK").AsInteger());

  tx::Date s, e;
  int first = 1, count = 12;
  main.GetPeriodBounds(s, e, first, count);
  const int last = std::min(12, first + count - 1);
  // The months a service period of the account covers (by date, the year included: a
  // period begun in an earlier year covers January as well).
  bool covered[13] = {};
  if (FrmStg && FrmStg->AdsStag->Active()) {
    dbf::Table& stag = *FrmStg->AdsStag;
    for (stag.First(); !stag.Eof(); stag.Next())
      for (int m = 1; m <= last; ++m)
        if (PeriodCoversMonth(stag.FieldByName("DATA_N").AsDate(), stag.FieldByName("DATA_E").AsDate(), year, m))
          covered[m] = true;
  }

  sheet.Edit();
  if (selected) sheet.FieldByName("CN_DOCS").SetAsInteger(sheet.FieldByName("CN_DOCS").AsInteger() + 1);
  double base = 0;
  int group = 0;
  for (int m = 1; m <= last; ++m) {
    const double earnings = a.FieldByName(M("SUMMA", m)).AsFloat();
    const double sick = a.FieldByName(M("SUM_B", m)).AsFloat();
    base += earnings - sick;
    if (selected) {
      Add(sheet, M("DOX_N", m), earnings);
      Add(sheet, M("BOL_N", m), sick);
    }
    Add(sheet, M("NAL_N", m), CalcContributionByCategory(&main, base, 1, group, category));
    if (earnings != 0 || sick != 0 || covered[m]) Add(sheet, M("CN_N", m), 1);
  }
  if (category == "НРЕД" || category == "ИПЕД") Add(sheet, M("NAL_N", last), a.FieldByName("SUM1").AsFloat());
  sheet.Post();
  return 1;
}

std::vector<int> GatherSummaryTotals(dbf::Table& sheet, int lastMonth, const std::string& tariffSign) {
  double accrued[13] = {};
  int headcount[13] = {};
  for (sheet.First(); !sheet.Eof(); sheet.Next()) {
    sheet.Edit();
    double earnings = 0, sick = 0;
    for (int m = 1; m <= lastMonth; ++m) {
      accrued[m] += sheet.FieldByName(M("NAL_N", m)).AsFloat();
      headcount[m] += sheet.FieldByName(M("CN_N", m)).AsInteger();
      sheet.FieldByName(M("NAL_N", m)).SetAsFloat(0);
      sheet.FieldByName(M("CN_N", m)).SetAsInteger(0);
      earnings += sheet.FieldByName(M("DOX_N", m)).AsFloat();
      sick += sheet.FieldByName(M("BOL_N", m)).AsFloat();
    }
    sheet.FieldByName("SUM_OB").SetAsFloat(earnings);
    sheet.FieldByName("SUM_B").SetAsFloat(sick);
    sheet.Post();
  }
  std::vector<int> staffed;
  sheet.First();
  sheet.Edit();
  for (int m = 1; m <= lastMonth; ++m) {
    sheet.FieldByName(M("NAL_N", m)).SetAsFloat(accrued[m]);
    sheet.FieldByName(M("PRCH_N", m)).SetAsFloat(accrued[m]);
    sheet.FieldByName(M("CN_N", m)).SetAsInteger(headcount[m]);
    if (headcount[m] != 0) staffed.push_back(m);
  }
  sheet.FieldByName("TAR").SetAsString(tariffSign);
  sheet.Post();
  return staffed;
}

void WriteSummaryDocuments(std::ostream& out, bool xml, dbf::Table& sheet, const std::vector<int>& months, int year,
                           tx::Date statementDate, double debt, std::string tariffSign,
                           const std::string& documentName) {
  auto amount = [&](double x) { return FormatAmount(x, year); };
  const InsurerCard card = ReadInsurerCard();
  int record = 0;
  for (sheet.First(); !sheet.Eof(); sheet.Next()) {
    ++record;
    const std::string type = tx::Trim(sheet.FieldByName("TYPE").AsString());
    const int packs = sheet.FieldByName("CN_PCH").AsInteger();
    const int docs = sheet.FieldByName("CN_DOCS").AsInteger();
    if (xml) {
      X(out, "<" + documentName + ">");
      Element(out, "НомерВпачке", std::to_string(record + 1));
      X(out, "<Страхователь>");
      WriteInsurerBlock(out, card, year);
      X(out, "</Страхователь>");
      WriteReportPeriod(out, 0);
      WriteFillDate(out, statementDate);
      Element(out, "ЧислоПачек", std::to_string(packs));
      Element(out, "ЧислоЗастрахованныхЛиц", std::to_string(docs));
      Element(out, "ЗадолженностьПоВзносам", amount(debt));
      Element(out, "КодКатегории", Xml(type));
      X(out, "<ВесьЗаработокДоходПоКатегорииЗЛ>");
      Element(out, "Количество", std::to_string(months.size()));
    } else {
      WriteDosLine(out, tx::Format("\"СВОД\",%i,%i,%i,%s,%s,%i,%i,%s,%s,%s,%s,%s,%s,%i", record, packs, docs,
                                   Figure13(debt), Quoted(type), PeriodCode, year,
                                   Quoted(tx::Trim(sheet.FieldByName("MONEY").AsString())),
                                   Figure13(sheet.FieldByName("SUM_OB").AsFloat()),
                                   Figure13(sheet.FieldByName("SUM_B").AsFloat()),
                                   Figure13(sheet.FieldByName("SUM28").AsFloat()),
                                   Figure13(sheet.FieldByName("PRCH28").AsFloat()), Quoted(statementDate.ToDmy('/')),
                                   static_cast<int>(months.size())));
    }
    double earnings = 0, sick = 0, accrued = 0, paid = 0;
    for (int m : months) {
      const double dox = sheet.FieldByName(M("DOX_N", m)).AsFloat();
      const double bol = sheet.FieldByName(M("BOL_N", m)).AsFloat();
      const double nal = sheet.FieldByName(M("NAL_N", m)).AsFloat();
      const double prch = sheet.FieldByName(M("PRCH_N", m)).AsFloat();
      const int cn = sheet.FieldByName(M("CN_N", m)).AsInteger();
      earnings += dox, sick += bol, accrued += nal, paid += prch;
      if (xml) {
        X(out, "<ЗаработокДоходПоКатегорииЗЛ>");
        X(out, "<ТипСтроки>МЕСЯЦ</ТипСтроки>");
        Element(out, "Месяц", std::to_string(m));
        Element(out, "ПоКатегорииЗаработок", amount(dox));
        Element(out, "ПоКатегорииПоБольничным", amount(bol));
        Element(out, "СредняяЧисленностьРаботников", std::to_string(cn));
        Element(out, "ПризнакТарифа", Xml(tariffSign));
        Element(out, "НачисленоВзносов", amount(nal));
        Element(out, "ПеречисленоВзносов", amount(prch));
        X(out, "</ЗаработокДоходПоКатегорииЗЛ>");
      } else {
        WriteDosLine(out, tx::Format("\"ОБЩС\",%i,%i,%s,%s,%s,%s,%s", m, cn, amount(dox), amount(bol),
                                     Quoted(tariffSign), amount(nal), amount(prch)));
      }
    }
    if (xml) {
      X(out, "<ЗаработокДоходПоКатегорииЗЛ>");
      X(out, "<ТипСтроки>ИТОГО</ТипСтроки>");
      Element(out, "ПоКатегорииЗаработок", amount(earnings));
      Element(out, "ПоКатегорииПоБольничным", amount(sick));
      Element(out, "НачисленоВзносов", amount(accrued));
      Element(out, "ПеречисленоВзносов", amount(paid));
      X(out, "</ЗаработокДоходПоКатегорииЗЛ>");
      X(out, "</ВесьЗаработокДоходПоКатегорииЗЛ>");
      X(out, "</" + documentName + ">");
    }
    // Only the first document carries the enterprise's debt and tariff sign.
    debt = 0;
    tariffSign.clear();
  }
}

}  // namespace packets

namespace packets {

// "Сводная ведомость по предприятию  (АДВ-10)".
void BuildAdv10Statement(core::AccountList& main) {
  using namespace packets;
  const auto& st = core::State();
  if (!PerOtch || PerOtch->ShowInMode(0) != vcl::mrOk) return;
  main.PackNumber = static_cast<int>(PerOtch->CSpinEdit1->Value());
  int lastMonth = static_cast<int>(PerOtch->CSpinEdit2->Value());
  if (st.ReportYear <= 2000) return;

  dbf::Table& sheet = *main.ConvTable2;
  sheet.Close();
  sheet.SetFiltered(false);
  sheet.SetFilter("");
  sheet.SetIndexName("");
  core::PointAt(sheet, st.ReportDir, "sv_pn.DBF");
  sheet.Open();
  core::ZapTable(sheet);

  main.SetReportPeriod(PerOtch->ListBox1->ItemIndex());
  dbf::Table& a = *main.AdsSpsLs;
  struct RestoreIndex {
    dbf::Table& a;
    std::string index;
    ~RestoreIndex() { a.SetIndexName(index); }
  } restore{a, a.IndexName()};
  a.SetIndexName("tag_pay");
  a.First();
  SummaryWalk walk;
  walk.category = tx::Trim(a.FieldByName("KAT_PAY").AsString());
  StartRow(sheet, walk.category, MoneyOf(a));
  main.PayFilterGroup = 3;
  main.ForEachSelectedAccount(nullptr, [&main, &sheet, &walk] { return AddAccountToSummaryStatement(main, sheet, walk); },
                         1, 0);
  sheet.Last();
  sheet.Edit();
  sheet.FieldByName("CN_PCH").SetAsInteger(static_cast<int>(walk.packs.size()));
  sheet.Post();

  const int rows = static_cast<int>(sheet.RecordCount());
  if (OpenPacketFile(main, kSummary, rows) == -1) return;
  const bool xml = PerOtch->XMLGroup->ItemIndex() == 1;
  const std::string tariff = TariffSign();
  PacketHeader.TariffSign = tariff;
  tx::Date s, e;
  int first = 1, count = 12;
  main.GetPeriodBounds(s, e, first, count);
  const int periodEnd = std::min(12, first + count - 1);
  if (lastMonth <= 0) lastMonth = periodEnd;
  lastMonth = std::min(lastMonth, 12);
  const std::vector<int> months = GatherSummaryTotals(sheet, lastMonth, tariff);

  main.PaidSumsMode = 0;
  sheet.First();
  {
    auto dialog = vcl::MakeForm<TPrchSum>();
    dialog->ShowModal();
  }
  sheet.First();
  sheet.Edit();
  sheet.FieldByName("PRCH28").SetAsFloat(sheet.FieldByName(tx::Format("PRCH_N%i", periodEnd)).AsFloat());
  sheet.FieldByName("SUM28").SetAsFloat(sheet.FieldByName(tx::Format("NAL_N%i", periodEnd)).AsFloat());
  sheet.Post();
  double debt = sheet.FieldByName("SUM28").AsFloat() - sheet.FieldByName("PRCH28").AsFloat();
  if (debt < 0) debt = 0;

  WriteSummaryDocuments(main.OutputFile, xml, sheet, months, st.ReportYear, PerOtch->DateEdit1->Date(), debt, tariff,
                        main.DocumentName);
  if (xml) {
    WriteXmlLine(main.OutputFile, "</ПачкаВходящихДокументов>");
    WriteXmlLine(main.OutputFile, "</ФайлПФР>");
  }
  report::BindTable(main.frReport1, "ConvTable2", sheet);
  PreviewReport("\\SV_PN.frf", sheet, 0, 0);
  reportout::CommitOutputFile(main.OutputFile);
  DocumentCounter = rows;
  FillPackDescription(main, kDescrSummary);
}

}  // namespace packets
