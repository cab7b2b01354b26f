#include "pfr/Szv_korr.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/statutory_check.h"
#include "core/tables.h"
#include "ledgers/FormKorrSum.h"
#include "ledgers/PrchSum.h"
#include "pfr/CommandSupport.h"
#include "pfr/FormProvStag.h"
#include "pfr/Szv_stag.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormOdv.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "reportout/FormKorPer.h"
#include "reportout/FormSpkKorr.h"
#include "reportout/PrintTable.h"
#include "reportout/Printing.h"

namespace pfr {

namespace {

namespace fs = std::filesystem;

void Line(std::ostream& out, const std::string& text) { WriteEdpfrLine(out, text); }
void Text(std::ostream& out, const std::string& text) { WriteEdpfrText(out, text); }

std::string Amount(double v) { return tx::Trim(tx::Format("%17.2f", v)); }

std::string AmountElement(const char* name, double v) { return EdpfrElement(name, Amount(v)); }

double NumberAt(dbf::Table& t, std::int64_t pos, const char* name) {
  dbf::Field* f = t.FindField(name);
  if (!f) return 0;
  const dbf::Value v = t.ViewCellValue(pos, f->Index());
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return 0;
}

std::string TextAt(dbf::Table& t, std::int64_t pos, const char* name) {
  dbf::Field* f = t.FindField(name);
  return f ? tx::Trim(t.ViewCellText(pos, f->Index())) : std::string();
}

int MonthAt(dbf::Table& t, std::int64_t pos) {
  const double m = NumberAt(t, pos, "MONTH");
  return static_cast<int>(m + (m < 0 ? -0.5 : 0.5));
}

void SetNumber(dbf::Table* t, const char* name, double v) {
  if (!t) return;
  if (dbf::Field* f = t->FindField(name)) f->SetAsFloat(v);
}

void SetText(dbf::Table* t, const char* name, const std::string& v) {
  if (!t) return;
  if (dbf::Field* f = t->FindField(name)) f->SetAsString(v);
}

void AppendRow(dbf::Table* t, int poz) {
  if (!t) return;
  if (t->State() != dbf::TableState::Browse) t->Post();
  t->Append();
  if (dbf::Field* f = t->FindField("POZ")) f->SetAsInteger(poz);
}

void PostRow(dbf::Table* t) {
  if (t && t->State() != dbf::TableState::Browse) t->Post();
}

}  // namespace

std::string KorrMonthName(int month) {
  static const std::array<const char*, 12> names = {"Янв", "Фев", "Мрт", "Апр", "Май", "Июн",
                                                     "Июл", "Авг", "Сен", "Окт", "Нбр", "Дек"};
  return month >= 1 && month <= 12 ? names[month - 1] : "";
}

int KorrTypeCode(int formType) {
  switch (formType) {
    case 4: return 1;
    case 5: return 2;
    default: return 0;
  }
}

void WriteCorrectionPersonBlock(std::ostream& out, const KorrPerson& person, const KorrSettings& s,
                                dbf::Table& corrections, dbf::Table& tariffCorrections,
                                const std::vector<ServiceRow>& rows, const KorrPrintTables& print,
                                int& documentCounter) {
  const int typeCode = KorrTypeCode(s.formType);
  WriteCorrectionHead(out, s.card, s.filingYear, typeCode, s.periodCode, s.dataYear);
  if (tx::Trim(s.oldInn).empty())
    WriteCorrectedInsurer(out, CardRegNumber(s.card), tx::Trim(s.card.Inn), tx::Trim(s.card.Kpp));
  else
    WriteCorrectedInsurer(out, tx::Trim(s.oldRegNumber), tx::Trim(s.oldInn), tx::Trim(s.oldKpp));
  Line(out, "</КорректируемыйПериод>");

  Line(out, "<ЗЛ>");
  ++documentCounter;
  const int poz = documentCounter;
  WriteNameBlock(out, "ФИО", person.fam, person.ima, person.otch);
  Line(out, EdpfrElement("СНИЛС", person.snils));
  Line(out, "</ЗЛ>");
  if (s.dataYear < 2017) {
    Line(out, "<ДанныеЗЛ>");
    Line(out, EdpfrElement("Категория", tx::Trim(person.katPay)));
    Line(out, "</ДанныеЗЛ>");
  }

  if (dbf::Table* p = print.persons) {
    p->Append();
    SetText(p, "FAM", tx::Upper(person.fam));
    SetText(p, "IMA", tx::Upper(person.ima));
    SetText(p, "OTCH", tx::Upper(person.otch));
    SetNumber(p, "POZ", poz);
    SetText(p, "STR_NOM", person.snils);
    SetText(p, "NM_RBD", s.shortName);
    SetText(p, "KAT_P", person.katPay);
    SetText(p, "NUM_DOC", person.nomDoc);
    SetText(p, "VID_PAY", person.typePay);
    if (dbf::Field* f = p->FindField("DATE_DOC1")) f->SetAsDate(person.dataDoc);
    SetText(p, "DOP_TAR", person.dopTar);
    SetNumber(p, "YEAR_KOR", s.dataYear);
    SetNumber(p, "PER_KOR", s.periodCode);
    SetNumber(p, "YEAR", s.filingYear);
    SetText(p, "KOD_RBD", s.card.Region + "-" + s.card.Raion + "-" + s.card.Nomer);
    SetNumber(p, "TP_FORM", s.formType);
    p->Post();
  }

  // A cancelling form withdraws what was reported: it carries no amounts and no service.
  if (typeCode == 1) {
    Line(out, "</СЗВ-КОРР>");
    return;
  }
  auto inPeriod = [&](int month) { return month >= s.firstMonth && month < s.firstMonth + s.monthCount; };
  const bool payments = s.dataYear < 2002 || s.dataYear > 2009;

  const std::int64_t sumRows = corrections.Active() ? corrections.ViewCount() : 0;
  for (std::int64_t pos = 0; pos < sumRows; ++pos) {
    const int month = MonthAt(corrections, pos);
    if (!inPeriod(month)) continue;
    double v[8];
    for (int k = 1; k <= 7; ++k) v[k] = NumberAt(corrections, pos, tx::Format("SUMMA%i", k).c_str());
    const std::string name = KorrMonthName(month);
    AppendRow(print.sums, poz);
    SetText(print.sums, "KAT", name);
    Line(out, "<Суммы>");
    Line(out, EdpfrElement("Месяц", name));
    // From 2002 to 2009 the format has no payments; an empty Выплаты is not allowed.
    if (payments) {
      Line(out, "<Выплаты>");
      Text(out, AmountElement("СуммаВыплат", v[1]));
      SetNumber(print.sums, "NS_BS", v[1]);
      Line(out, "<НеПревышающие>");
      Text(out, AmountElement("Всего", v[2]));
      Text(out, AmountElement("ПоГПД", v[3]));
      SetNumber(print.sums, "SUM", v[2]);
      SetNumber(print.sums, "SUMP", v[3]);
      Line(out, "</НеПревышающие>");
      if (v[4] > 0) {
        Line(out, "<Превышающие>");
        Text(out, AmountElement("Всего", v[4]));
        Text(out, AmountElement("ПоГПД", v[5]));
        SetNumber(print.sums, "NN", v[4]);
        SetNumber(print.sums, "NS1", v[5]);
        Line(out, "</Превышающие>");
      }
      Line(out, "</Выплаты>");
    }
    if (v[6] != 0 || v[7] != 0) {
      Line(out, "<ДоначисленоСВ>");
      if (s.dataYear >= 2014) {
        Text(out, AmountElement("СВпоТарифу", v[6]));
        SetNumber(print.sums, "SUM2", v[6]);
      } else if (s.dataYear >= 2002) {
        Text(out, AmountElement("Страховая", v[6]));
        Text(out, AmountElement("Накопительная", v[7]));
        SetNumber(print.sums, "NN1", v[6]);
        SetNumber(print.sums, "NS2", v[7]);
      } else {
        Text(out, AmountElement("СВстрахователя", v[6]));
        Text(out, AmountElement("СВизЗаработка", v[7]));
        SetNumber(print.sums, "SUM1", v[6]);
        SetNumber(print.sums, "SUMP1", v[7]);
      }
      Line(out, "</ДоначисленоСВ>");
    }
    Line(out, "</Суммы>");
  }
  PostRow(print.sums);

  const std::int64_t tariffRows = tariffCorrections.Active() ? tariffCorrections.ViewCount() : 0;
  for (std::int64_t pos = 0; pos < tariffRows; ++pos) {
    const int month = MonthAt(tariffCorrections, pos);
    if (!inPeriod(month)) continue;
    const std::string name = KorrMonthName(month);
    const std::string typ = TextAt(tariffCorrections, pos, "TYP");
    const double p1 = NumberAt(tariffCorrections, pos, "SUMMA1"), p2 = NumberAt(tariffCorrections, pos, "SUMMA2");
    AppendRow(print.tariffSums, poz);
    SetText(print.tariffSums, "MNTH", name);
    SetText(print.tariffSums, "KAT", typ);
    SetNumber(print.tariffSums, "DP1", p1);
    SetNumber(print.tariffSums, "DP2", p2);
    Line(out, "<ВыплатыДТ>");
    Line(out, EdpfrElement("Месяц", name));
    Line(out, EdpfrElement("КодСОУТ", typ));
    Text(out, AmountElement("ИС5:ДопТарифП1", p1));
    Text(out, AmountElement("ИС5:ДопТарифП2_18", p2));
    Line(out, "</ВыплатыДТ>");
  }
  PostRow(print.tariffSums);

  for (const ServiceRow& r : rows) {
    const tx::Date end = ServicePeriodEnd(r.end, s.dataYear);
    const bool overlaps = (r.start >= s.periodStart && r.start <= s.periodEnd) ||
                          (end >= s.periodStart && end <= s.periodEnd) ||
                          (r.start <= s.periodStart && end >= s.periodEnd);
    if (!overlaps) continue;
    const tx::Date from = r.start >= s.periodStart ? r.start : s.periodStart;
    const tx::Date to = end <= s.periodEnd ? end : s.periodEnd;
    Line(out, "<СтажевыйПериод>");
    Line(out, "<ИС5:Период>");
    AppendRow(print.service, poz);
    Line(out, "<УТ2:С>" + from.ToIso() + "</УТ2:С>");
    SetText(print.service, "DATE_N", from.ToDmy('.'));
    Line(out, "<УТ2:По>" + to.ToIso() + "</УТ2:По>");
    SetText(print.service, "DATE_E", to.ToDmy('.'));
    Line(out, "</ИС5:Период>");
    ServicePeriodGroup g;
    g.conditions = r.conditions;
    WriteCorrectionPreferentialService(out, g, print.service);
    if (r.itemCount > 0)
      for (const ServiceConditions& item : r.items) {
        g.specialKind = 2;
        g.conditions = item;
        WriteCorrectionPreferentialService(out, g, print.service);
      }
    Line(out, "</СтажевыйПериод>");
  }
  PostRow(print.service);
  Line(out, "</СЗВ-КОРР>");
}

DebtBlocks SumDebtTables(dbf::Table* dolg, dbf::Table* uplat, const double accrued[3]) {
  DebtBlocks d;
  static const char* const fields[3] = {"SUM_STR", "SUM_NAK", "SUM_DOP"};
  for (int k = 0; k < 3; ++k) d.accrued[k] = accrued[k];
  auto sum = [&](dbf::Table* t, double* into) {
    if (!t || !t->Active()) return;
    const std::int64_t n = t->ViewCount();
    for (std::int64_t pos = 0; pos < n; ++pos)
      for (int k = 0; k < 3; ++k) into[k] += NumberAt(*t, pos, fields[k]);
  };
  sum(dolg, d.start);
  sum(uplat, d.paid);
  return d;
}

void WriteDebtBlocks(std::ostream& out, const DebtBlocks& d) {
  static const char* const parts[3] = {"Страховая", "Накопительная", "ТарифСВ"};
  for (int k = 0; k < 3; ++k) {
    Line(out, tx::Format("<%s>", parts[k]));
    Line(out, AmountElement("ИС5:ЗадолженностьНаНачало", d.start[k]));
    Line(out, AmountElement("ИС5:Начислено", d.accrued[k]));
    Line(out, AmountElement("ИС5:Уплачено", d.paid[k]));
    Line(out, AmountElement("ИС5:ЗадолженностьНаКонец", d.accrued[k] + d.start[k] - d.paid[k]));
    Line(out, tx::Format("</%s>", parts[k]));
  }
}

namespace {

// The debt blocks of an "Особая" form for a year before 2017: the paid-sums window shows the
// debts and payments of the year folder and takes the amounts accrued in the period.
DebtBlocks CollectDebtBlocks(core::AccountList& main) {
  main.PaidSumsMode = 2;
  double accrued[3] = {0, 0, 0};
  {
    auto form = vcl::MakeForm<TPrchSum>();
    form->ShowModal();
    accrued[0] = form->StrEdit->Value();
    accrued[1] = form->NakEdit->Value();
    accrued[2] = form->DobEdit->Value();
  }
  for (dbf::Table* t : {main.ConvTable3, main.ConvTable2})
    if (t->Active() && t->State() != dbf::TableState::Browse) t->Post();
  return SumDebtTables(main.ConvTable3, main.ConvTable2, accrued);
}

KorrPerson CurrentKorrPerson(core::AccountList& main) {
  dbf::Table& a = *main.AdsSpsLs;
  KorrPerson p;
  static_cast<PersonFields&>(p) = CurrentPersonFields(main);
  p.katPay = a.FieldByName("KAT_PAY").AsString();
  p.nomDoc = a.FieldByName("NOM_DOC").AsString();
  p.typePay = a.FieldByName("TYPE_PAY").AsString();
  p.dopTar = a.FieldByName("DOP_TAR").AsString();
  p.dataDoc = a.FieldByName("DATA_DOC").AsDate();
  return p;
}

void Print(core::AccountList& main, const char* templateName) {
  if (!TemplateAvailable(templateName)) return;
  InstallReportHandlers(main);
  if (main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, templateName))) main.frReport1.ShowPreview();
}

}  // namespace

void CreateSzvKorrReport(core::AccountList& main) {
  if (main.SelectedCount == 0) {
    Say("Не выделен ни один Лицевой счет!", "Ошибка");
    return;
  }
  if (!FormSpkKorr || !FormKorPer) return;
  // The year corrected is the open one: from 2023 ЕФС-1 corrects it.
  if (std::string no = core::FormatNotWrittenFor(core::StatutoryFormatId::SzvKorr, core::State().ReportYear);
      !no.empty()) {
    Say(no, "Ошибка");
    return;
  }
  os::OutputFolderScope folders;
  if (FormSpkKorr->ShowModal() == vcl::mrCancel) return;
  FormKorPer->YearOnlyMode = 1;
  const int answer = FormKorPer->ShowModal();
  FormKorPer->YearOnlyMode = 0;
  if (answer == vcl::mrCancel) return;

  const core::ProgramState& st = core::State();
  KorrSettings s;
  s.dataYear = st.ReportYear;
  s.filingYear = tx::ParseIntOr(FormKorPer->ComboBox1->Text(), 0);
  if (s.filingYear < s.dataYear) {
    Say("Указан неверный отчетный период!Год должен быть больше или равен периоду за который подается отчет!",
        "Ошибка");
    return;
  }
  s.formType = std::clamp(FormSpkKorr->ComboBox2->ItemIndex(), 0, 5);
  s.firstMonth = FormSpkKorr->KorrFirstMonth;
  s.monthCount = FormSpkKorr->KorrMonthCount;
  s.periodCode = FormSpkKorr->KorrPeriodCode;
  s.periodStart = FormSpkKorr->KorrPeriodStart;
  s.periodEnd = FormSpkKorr->KorrPeriodEnd;
  s.shortName = main.ShortName;
  s.oldInn = main.OldInn;
  s.oldKpp = main.OldKpp;
  s.oldRegNumber = main.OldRegNumber;
  if (!ReadCheckedCard(s.card)) return;
  const tx::Date documentDate = FormSpkKorr->DateEdit1->Date();

  DocumentCounter = 0;
  std::optional<vcl::Splash> splash(std::in_place, kSplashText);
  const std::optional<EdpfrOutput> output =
      PrepareEdpfrOutput(main, FormSpkKorr->DirectoryEdit1->Text(), FormSpkKorr->CheckBox1->Checked(),
                         EdpfrForm::SzvKorr, EdpfrForm::SzvKorr, 1, s.dataYear, s.card, documentDate);
  if (!output) return;
  const auto& [guid, fileName, file] = *output;
  std::optional<DebtBlocks> debts;
  if (s.dataYear < 2017 && s.formType == 5) debts = CollectDebtBlocks(main);
  if (!OpenOutputFile(main.OutputFile, file)) return;
  OutputFileHold fileHold(main.OutputFile, file);
  std::ostream& out = main.OutputFile;

  dbf::Table& print = *main.IndsTable;
  dbf::Table& accounts = *main.AdsSpsLs;
  std::optional<AccountTableHold> hold;
  dbf::Table* items = LgotStg ? LgotStg->LgotTable : nullptr;
  // A person the Fund refuses is listed before the file is made; with "Да" the file is
  // written again without them. A file the schema rejects as a whole is not made.
  std::set<double> skipped;
  const core::StatutoryFormat& format = core::StatutoryFormatOf(core::StatutoryFormatId::SzvKorr, s.dataYear);
  const bool made = core::WriteStatutoryFileOfPersons(
      main.OutputFile, &format, skipped, [&](const std::set<double>& skip, core::PersonMarks& marks) {
        DocumentCounter = 0;
        WriteEdpfrHead(out, EdpfrForm::SzvKorr, format, NamespaceBase());
        WriteServiceInfo(out, guid, documentDate, ServiceInfoVariant::Af5, ClockNow(), st.Version);
        WriteOdv1Block(out, s.card, s.filingYear, main.SelectedCount - static_cast<int>(skip.size()), {}, documentDate,
                       [&](std::ostream& o) {
                         if (debts) WriteDebtBlocks(o, *debts);
                       });

        OpenEmptyPrintTable(print, "szv_korr.DBF");
        hold.emplace(accounts);
        accounts.SetIndexName("tag_fam");
        for (dbf::Table* t : {main.SumVznData, main.DopVznData, main.StgReport}) core::EmptyMemoryTable(*t);
        const KorrPrintTables tables{&print, main.SumVznData, main.DopVznData, main.StgReport};
        core::SelectedWalkCount count(accounts);
        for (accounts.First(); !accounts.Eof(); accounts.Next()) {
          if (!accounts.FieldByName("PRIZ").AsBoolean()) continue;
          count.Step();
          const double ident = accounts.FieldByName("IDENT").AsFloat();
          if (skip.count(ident)) continue;
          ledgers::FilterEarningsCorrections();
          std::vector<ServiceRow> rows;
          if (FrmStg) rows = ReadServiceRows(*FrmStg->AdsStag, items, ident);
          const KorrPerson person = CurrentKorrPerson(main);
          marks.Begin(out, accounts.FieldByName("TN").AsString(), accounts.FieldByName("FAM").AsString(), ident);
          WriteCorrectionPersonBlock(out, person, s, *main.KorrTable2017, *main.KorrDopTable, rows, tables,
                                     DocumentCounter);
          if (auto wrong = core::SnilsProblem(accounts.FieldByName("TN").AsString(),
                                              accounts.FieldByName("FAM").AsString(), ident, person.snils))
            marks.Note(*wrong);
          marks.End(out);
        }
        hold.reset();
        Line(out, "</ЭДПФР>");
      });
  if (!made) {
    reportout::ClosePrintTable(print);
    return;
  }
  splash.reset();

  // Printed, then put under its name; a print that cannot be made (a full disk) leaves no
  // file, said once. The run keeps no archive.
  FinishFileRun(main, fileHold, file, print, FileRunEnd{.emptyPrint = false}, [&](const std::optional<fs::path>&) {
    Print(main, format.printTemplate);
    core::ZapTable(print);
    OpenEmptyPrintTable(print, "odv.DBF");
    FillOdvPrintTable(print, {}, s.card, main.ShortName, s.formType);
    Print(main, format.secondTemplate);
  });
}

void ShowPreferentialGrounds() {
  if (FormOdv) FormOdv->ShowModal();
}

void ShowCorrectionsEditor(core::AccountList& main) {
  dbf::Table& a = *main.AdsSpsLs;
  if (!a.Active() || a.IsEmpty()) {
    Say("Нет ни одного ЛС!", "Подтверждение");
    return;
  }
  ledgers::FilterEarningsCorrections();
  if (FormKorrSum) FormKorrSum->ShowModal();
}

}  // namespace pfr
