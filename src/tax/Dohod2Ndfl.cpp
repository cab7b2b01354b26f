#include "tax/Dohod2Ndfl.h"

#include <algorithm>

#include "core/account_list.h"
#include "core/file_names.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/statutory_formats.h"
#include "core/utils.h"
#include "platform/os/guid.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/PersonalData.h"
#include "reportout/Card.h"
#include "reportout/PerOtch.h"
#include "tax/FormNal.h"
#include "tax/IncomeNetting.h"
#include "tax/NdflPrintRows.h"
#include "tax/Print.h"
#include "tax/TaxDataChecks.h"
#include "tax/TaxFiles.h"

namespace tax {

namespace {

void Line(std::ostream& out, const char* element, const std::string& value) {
  WriteTaxLine(out, tx::Format("<%s>%s</%s>\n", element, Xml(value), element));
}

tx::Date DialogDate() { return PerOtch ? PerOtch->DateEdit1->Date() : tx::Date::Today(); }

}  // namespace

void WriteCertificateHead(core::AccountList& main, std::ostream& out) {
  dbf::Table& acc = *main.AdsSpsLs;
  auto a = [&](const char* name) -> dbf::Field& { return acc.FieldByName(name); };
  ++DocumentCounter;
  WriteTaxLine(out, "<Справка>\n");
  WriteTaxLine(out, "<ОбщСвИЧ>\n");
  Line(out, "ГодДох", std::to_string(core::State().ReportYear));
  Line(out, "НомСпр", tx::Format("%8.8i", DocumentCounter));
  Line(out, "ДатаСпр", DialogDate().ToDmy('.'));
  Line(out, "ИФНСНА", reportout::CardField("N_NAL"));
  WriteTaxLine(out, "</ОбщСвИЧ>\n");

  WriteTaxLine(out, "<ИстДох>\n");
  const bool entrepreneur = tx::CharCount(Card("INN")) == 12;
  if (entrepreneur) {
    WriteTaxLine(out, "<СвНАФЛ>\n");
    Line(out, "ИННФЛ", Card("INN"));
    WriteTaxLine(out, "<ФИОФЛ>\n");
    Line(out, "Фамилия", Card("FAMF"));
    Line(out, "Имя", Card("IMAF"));
    Line(out, "Отчество", Card("OTCHF"));
    WriteTaxLine(out, "</ФИОФЛ>\n");
  } else {
    WriteTaxLine(out, "<СвНАЮЛ>\n");
    Line(out, "ИННЮЛ", Card("INN"));
    Line(out, "КПП", Card("KPP"));
    Line(out, "НаимОрг", Card("NAME"));
  }
  const std::string own = a("OKATO").AsRawString();
  Line(out, "ОКАТО", tx::CharCount(tx::Trim(own)) >= 11 ? own : reportout::CardField("OKATO"));
  if (tx::CharCount(Card("TEL")) > 3) Line(out, "Телефон", Card("TEL"));
  WriteTaxLine(out, entrepreneur ? "</СвНАФЛ>\n" : "</СвНАЮЛ>\n");
  WriteTaxLine(out, "</ИстДох>\n");

  WriteTaxLine(out, "<ПолучДох>\n");
  const std::string inn = tx::Trim(a("INN").AsString());
  if (tx::CharCount(inn) == 12) Line(out, "ИННФЛ", inn);
  WriteTaxLine(out, "<ФИО>\n");
  Line(out, "Фамилия", tx::Trim(a("FAM").AsString()));
  Line(out, "Имя", tx::Trim(a("IMA").AsString()));
  Line(out, "Отчество", tx::Trim(a("OTCH").AsString()));
  WriteTaxLine(out, "</ФИО>\n");
  const bool resident = a("REZ").AsBoolean();
  Line(out, "Статус", resident ? "1" : "2");
  Line(out, "ДатаРожд", a("DAT_BORN").AsDate().ToDmy('.'));
  Line(out, "Гражданство", tx::Format("%3.3i", a("GRAGD").AsInteger()));
  WriteTaxLine(out, "<УдЛичн>\n");
  Line(out, "КодУдЛичн", tx::Trim(a("TYPE_DOC").AsString()));
  Line(out, "СерНомДок", DocumentSeriesNumber(a("SERIA").AsString(), a("NOMER").AsString()));
  WriteTaxLine(out, "</УдЛичн>\n");

  WriteTaxLine(out, "<АдрМЖРФ>\n");
  if (a("IND_REG").AsInteger() > 0) Line(out, "Индекс", std::to_string(a("IND_REG").AsInteger()));
  Line(out, "КодРегион", a("KD_REG").AsRawString());
  const records::AddressSplit address = records::SplitAddress(a("ADR_REG").AsString());
  const std::pair<const char*, int> parts[] = {{"Район", 2}, {"Город", 3}, {"НасПункт", 4}, {"Улица", 5},
                                               {"Дом", 6},   {"Корпус", 7}, {"Кварт", 8}};
  for (const auto& [element, index] : parts) {
    const std::string v = tx::Trim(address.parts[index]);
    if (!v.empty()) Line(out, element, v);
  }
  WriteTaxLine(out, "</АдрМЖРФ>\n");

  const std::string foreign = tx::Trim(a("ADR_IN").AsString());
  if (tx::CharCount(foreign) >= 11 && !resident) {
    WriteTaxLine(out, "<АдрИно>\n");
    Line(out, "КодСтр", tx::Format("%3.3i", a("GRAGD").AsInteger()));
    Line(out, "АдрТекст", foreign);
    WriteTaxLine(out, "</АдрИно>\n");
  }
  WriteTaxLine(out, "</ПолучДох>\n");
}

int WriteDohod2NdflCertificates(core::AccountList& main, std::ostream& out) {
  if (!FormNal) return 1;
  TFormNal& form = *FormNal;
  dbf::Table& acc = *main.AdsSpsLs;
  dbf::Table& print = *main.IndsTable;
  const int year = core::State().ReportYear;
  const bool resident = acc.FieldByName("REZ").AsBoolean();
  ComputeDeductionTotals(&form);
  // The file knows the groups of the account's fields only.
  for (int group = 0; group < kRateGroups; ++group) {
    const core::RateGroup& g = *core::RateGroupOf(group, year);
    if (!g.InAccountFields()) continue;
    if (group != core::kGroupMain) {
      form.StdDeductionTotal = 0;
      form.PropertyDeductionTotal = 0;
    }
    ComputeIncomeTotalsForRate(&form, group);
    if (form.GroupRecordCount == 0) continue;
    const std::string n = std::to_string(g.fieldNumber);
    auto field = [&](const char* stem) { return acc.FieldByName(stem + n).AsFloat(); };
    const int rate = g.Rate(resident);

    WriteCertificateHead(main, out);
    WriteTaxLine(out, "<СвДохСтав>\n");
    WriteTaxLine(out, tx::Format("<Ставка>%0.0f</Ставка>\n", static_cast<double>(rate)));
    // Reversals netted as in the later certificates: no month is written negative.
    for (const IncomeEntry& e : NettedIncomeEntries(*form.DoxTable)) {
      if (e.amount == 0) continue;
      WriteTaxLine(out, "<ДохВыч>\n");
      WriteTaxLine(out, tx::Format("<НомМес>%2.2i</НомМес>\n", e.month));
      Line(out, "КодДоход", e.code);
      WriteTaxLine(out, tx::Format("<СумДоход>%0.2f</СумДоход>\n", e.amount));
      if (e.allowance != 0) {
        Line(out, "КодВычет", e.allowanceCode);
        WriteTaxLine(out, tx::Format("<СумВычет>%0.2f</СумВычет>\n", e.allowance));
      }
      WriteTaxLine(out, "</ДохВыч>\n");
    }

    const double standardUsed = std::min(form.StdDeductionTotal, form.GroupTaxableTotal);
    if (group == core::kGroupMain && form.DeductionRecordCount > 0 && form.StdDeductionTotal != 0) {
      WriteTaxLine(out, "<СтандВыч>\n");
      for (const DeductionCodeTotal& d : DeductionCodeTotals(&form)) {
        const double sum = d.sum;
        const std::string& code = d.code;
        // Property and social deductions go into their own block, never here as well; a
        // code below 0 counts nothing.
        if (sum <= 0 || IsPropertyDeductionCode(code)) continue;
        WriteTaxLine(out, "<ПравоВыч>\n");
        Line(out, "КодВычет", code);
        WriteTaxLine(out, tx::Format("<СумВычет>%0.2f</СумВычет>\n", sum));
        WriteTaxLine(out, "</ПравоВыч>\n");
      }
      WriteTaxLine(out, tx::Format("<СумСтНалВыч>%0.2f</СумСтНалВыч>\n", standardUsed));
      WriteTaxLine(out, "</СтандВыч>\n");
    }
    if (group == core::kGroupMain && form.PropertyDeductionTotal != 0) {
      WriteTaxLine(out, "<ИмущВыч>\n");
      WriteTaxLine(out, "<ПравоВыч>\n");
      WriteTaxLine(out, "<КодВычет>311</КодВычет>\n");
      WriteTaxLine(out, tx::Format("<СумВычет>%0.2f</СумВычет>\n", form.PropertyDeductionTotal));
      WriteTaxLine(out, "</ПравоВыч>\n");
      Line(out, "НомерУвед", tx::Trim(acc.FieldByName("N_UV").AsString()));
      Line(out, "ДатаУвед", acc.FieldByName("DATA_UV").AsDate().ToDmy('.'));
      Line(out, "ИФНСУвед", tx::Trim(acc.FieldByName("N_NAL").AsString()));
      WriteTaxLine(out, tx::Format("<СумИмуВыч>%0.2f</СумИмуВыч>\n",
                                   std::min(form.PropertyDeductionTotal, form.GroupTaxableTotal - standardUsed)));
      WriteTaxLine(out, "</ИмущВыч>\n");
    }

    double base = form.GroupTaxableTotal - form.StdDeductionTotal - form.PropertyDeductionTotal;
    if (base <= 0) base = 0;
    WriteTaxLine(out, "<СГДНалПер>\n");
    WriteTaxLine(out, tx::Format("<СГДСумм>%0.2f</СГДСумм>\n", form.GroupIncomeTotal));
    AppendNdflPersonRow(main, group, "", "", "", "", "", "", 0);
    print.FieldByName("DOX").SetAsFloat(form.GroupIncomeTotal);
    print.FieldByName("OBDX").SetAsFloat(base);
    print.FieldByName("PROC").SetAsFloat(rate);
    print.FieldByName("NALOG").SetAsFloat(field("PD_NAL"));
    WriteTaxLine(out, tx::Format("<ОблСумм>%0.2f</ОблСумм>\n", base));
    WriteTaxLine(out, tx::Format("<НИОблСумм>%0.0f</НИОблСумм>\n", TaxOf(base, rate)));
    // The stored tax in whole roubles, half up as the computed tax (1300.50 is 1301).
    WriteTaxLine(out, tx::Format("<НУОблСумм>%0.0f</НУОблСумм>\n", RoundHalfUp(field("PD_NAL"))));
    const std::pair<const char*, const char*> optional[] = {
        {"ВозврСуммПЛ", "VZ_NAL"}, {"ЗачСуммПЛ", "ZCH_NAL"}, {"УдСуммПЛ", "OLDUNAL"},
        {"ДолгНП", "OLDDNAL"},     {"ДолгНА", "IZLNAL"},     {"ВзыскИФНС", "PEREDNAL"}};
    for (const auto& [element, stem] : optional) {
      const double v = RoundHalfUp(field(stem));
      if (v != 0) WriteTaxLine(out, tx::Format("<%s>%0.0f</%s>\n", element, v, element));
    }
    WriteTaxLine(out, "</СГДНалПер>\n");
    WriteTaxLine(out, "</СвДохСтав>\n");
    WriteTaxLine(out, "</Справка>\n");
  }
  return 1;
}

void WriteDohod2NdflFile(core::AccountList& main) {
  if (!PerOtch) return;
  if (PerOtch->ShowInMode(4) != vcl::mrOk) return;
  // A certificate whose tax does not add up is named before writing; "Да" writes the others.
  SkippedPersonsScope skip;
  std::bitset<kRateGroups> fieldGroups;
  for (int g = 0; g < kRateGroups; ++g) fieldGroups.set(g, core::RateGroupOf(g)->InAccountFields());
  if (!CheckTaxData(main, "2-НДФЛ", {}, false, IncomeCheck::None, nullptr, false, RequiredNames::None,
                    [&](dbf::Table& acc) { return CertificateTaxProblems(acc, fieldGroups); }))
    return;
  dbf::Table& acc = *main.AdsSpsLs;
  AccountListHold hold(acc);
  acc.SetIndexName("tag_fam");

  const std::string guid = os::NewGuid();
  if (!ResolveTaxOutputFolder(main, reportout::CardField("EXPORT"))) return;
  if (!core::CardValuesFitFileName(
          {{"Код налогового органа", Card("N_NAL")}, {"ИНН", Card("INN")}, {"КПП", Card("KPP")}}))
    return;
  const tx::Date date = DialogDate();
  const std::string id = tx::Format("ДОХОД_2НДФЛ_%s_%s%s_%s_%s", Card("N_NAL"), Card("INN"), Card("KPP"),
                                    date.ToDbf(), guid);
  const std::filesystem::path path = std::filesystem::path(main.OutputFilePath + id + ".XML");
  if (!OpenTaxOutputFile(main.OutputFile, path)) return;
  OutputFileHold fileHold(main.OutputFile, path);

  dbf::Table& print = *main.IndsTable;
  OpenPrintTable(print, "forma_3.DBF");
  DocumentCounter = static_cast<int>(PerOtch->CSpinEdit1->Value()) - 1;
  PrintCertificateNumber = DocumentCounter;
  std::ostream& out = main.OutputFile;
  WriteTaxLine(out, "<?xml version = \"1.0\" encoding = \"windows-1251\"?>\n");
  const core::StatutoryFormat& format = core::StatutoryFormatOf(core::StatutoryFormatId::Ndfl2, core::State().ReportYear);
  WriteTaxLine(out, tx::Format("<НДФЛ2 xmlns:xsi=\"%s\" ИдФайл=\"%s\" ВерсПрог=\"%s\" ВерсФорм=\"%s\">\n",
                               kXsiNamespace, Xml(id), Xml(core::State().Version), format.version));
  main.FileGuid = id + ".XML";
  try {
    main.ForEachSelectedAccount(
        nullptr, [&] { return IsSkippedPerson(acc) ? 1 : WriteDohod2NdflCertificates(main, out); }, 0, 1);
  } catch (...) {
    ClosePrintTable(print);
    throw;
  }
  WriteTaxLine(out, "</НДФЛ2>\n");
  // Printed, then put under its name; a fault on the way (a full disk) leaves no file, said
  // once.
  const bool finished = fileHold.Finish(
      [&] {
        if (HasPrintRows(print)) print.First();
        hold.Release();
        ShowTemplate(main, format.printTemplate);
      },
      [&] { ClosePrintTable(print); });
  if (finished) core::TellFilesMade({path});
}

}  // namespace tax
