#include "pfr/Szv_stag.h"

#include <algorithm>
#include <fstream>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/statutory_check.h"
#include "core/tables.h"
#include "ledgers/LedgerTables.h"
#include "pfr/CommandSupport.h"
#include "pfr/FormProvStag.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormOdv.h"
#include "records/FrmStg.h"
#include "records/LgotStg.h"
#include "reportout/FormIns.h"
#include "reportout/FormKorPer.h"
#include "reportout/FormSpkStag.h"
#include "reportout/PrintTable.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"

namespace pfr {

namespace {

namespace fs = std::filesystem;

void Line(std::ostream& out, const std::string& text) { WriteEdpfrLine(out, text); }

// Leading decimal whole number of a field ("12abc" gives 12, a text without digits 0).
int LeadingInt(std::string_view s) {
  s = tx::TrimView(s);
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 1000000000; ++i) v = v * 10 + (s[i] - '0');
  return static_cast<int>(negative ? -v : v);
}

std::vector<std::vector<std::string>> ReadAmbLines(const fs::path& folder, const char* name, std::size_t fields) {
  std::vector<std::vector<std::string>> out;
  const fs::path file = os::ResolveName(folder, name);
  if (!os::FileExists(file)) return out;
  const std::string text = tx::FromCp1251(os::ReadFile(file));
  for (std::string line : tx::Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (tx::Trim(line).empty()) continue;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The last field is the rest of the line.
    while (parts.size() + 1 < fields) {
      std::size_t semi = line.find(';', start);
      if (semi == std::string::npos) break;
      parts.push_back(line.substr(start, semi - start));
      start = semi + 1;
    }
    parts.push_back(line.substr(std::min(start, line.size())));
    parts.resize(fields);
    out.push_back(std::move(parts));
  }
  return out;
}

std::string Shtat(double v) { return tx::Trim(tx::Format("%-12.2f", v)); }

}  // namespace

std::vector<PreferentialGround> ReadPreferentialGrounds(const fs::path& yearDir) {
  std::vector<PreferentialGround> grounds;
  for (const auto& f : ReadAmbLines(yearDir, "sps_odv.amb", 7)) {
    PreferentialGround g;
    g.poz = LeadingInt(f[0]);
    g.podr = tx::Trim(f[1]);
    g.prof = tx::Trim(f[2]);
    g.shtat = tx::ParseDouble(tx::Trim(f[3])).value_or(0.0);
    g.fact = LeadingInt(f[4]);
    g.name = tx::Trim(f[5]);
    g.doc = tx::Trim(f[6]);
    grounds.push_back(std::move(g));
  }
  for (const auto& f : ReadAmbLines(yearDir, "sps_odv1.amb", 4)) {
    const int poz = LeadingInt(f[0]);
    for (PreferentialGround& g : grounds)
      if (g.poz == poz) {
        g.codes.push_back(GroundCode{tx::Trim(f[1]), tx::Trim(f[2]), tx::Trim(f[3])});
        break;
      }
  }
  return grounds;
}

void AddAccountContributions(const ledgers::YearLedgers& l, double ident, ContributionTotals& totals) {
  if (l.contributions && ledgers::LocateLedgerRow(*l.contributions, ident))
    for (int m = 1; m <= 12; ++m) totals.accrued += l.contributions->FieldByName(ledgers::MonthColumn("NLS", m)).AsFloat();
  if (l.tariffContributions && ledgers::LocateLedgerRow(*l.tariffContributions, ident)) {
    dbf::Table& t = *l.tariffContributions;
    for (int m = 1; m <= 12; ++m) {
      totals.tariff += t.FieldByName(ledgers::MonthColumn("NSS", m)).AsFloat();
      totals.tariff += t.FieldByName(ledgers::MonthColumn("NNS", m)).AsFloat();
      for (const std::string& column : ledgers::TariffColumnsOfMonth(m)) totals.tariff += t.FieldByName(column).AsFloat();
    }
  }
}

std::vector<core::DataProblem> GroundProblems(const std::vector<PreferentialGround>& grounds, bool efs) {
  std::vector<core::DataProblem> out;
  int n = 0;
  for (const PreferentialGround& g : grounds) {
    ++n;
    const std::string head = tx::Format("Основание ДНП %i", n) +
                             (tx::Trim(g.podr).empty() ? std::string() : " (" + tx::Trim(g.podr) + ")") + ": ";
    auto need = [&](const std::string& value, const char* field) {
      if (tx::Trim(value).empty()) out.push_back(core::CardProblem(head + field, "не заполнено"));
    };
    need(g.podr, "Подразделение");
    need(g.prof, "Профессия (должность)");
    if (g.shtat <= 0) out.push_back(core::CardProblem(head + "Количество по штату", "должно быть больше нуля"));
    if (g.fact <= 0) out.push_back(core::CardProblem(head + "Количество фактически", "должно быть больше нуля"));
    need(g.name, "Описание");
    need(g.doc, "Документы");
    // Each ground needs a code of its conditions; ЕФС-1 also takes the assessment code alone.
    bool anyCode = false, emptyCode = false;
    for (const GroundCode& c : g.codes) {
      const bool coded = !tx::Trim(c.kod).empty() || (efs && !tx::Trim(c.assessmentCode).empty());
      anyCode = anyCode || coded;
      emptyCode = emptyCode || !coded;
    }
    if (!anyCode)
      out.push_back(core::CardProblem(head + "Код условий", "не указан"));
    else if (emptyCode && !efs)
      out.push_back(core::CardProblem(head + "Код условий", "есть строка без кода"));
  }
  return out;
}

void WriteOdv1Block(std::ostream& out, const EnterpriseCard& card, int periodYear, int personCount,
                    const std::vector<PreferentialGround>& grounds, tx::Date documentDate,
                    const std::function<void(std::ostream&)>& beforeGrounds) {
  Line(out, "<ОДВ-1>");
  Line(out, "<Тип>0</Тип>");
  WriteEmployerBlock(out, EmployerVariant::S, card);
  WriteReportingPeriod(out, 0, periodYear);
  Line(out, tx::Format("<КоличествоЗЛ>%i</КоличествоЗЛ>", personCount));
  if (beforeGrounds) beforeGrounds(out);
  if (!grounds.empty()) {
    double shtat = 0;
    int fact = 0;
    Line(out, "<ОснованияДНП>");
    for (const PreferentialGround& g : grounds) {
      Line(out, "<Основание>");
      Line(out, EdpfrElement("ИС5:Подразделение", g.podr));
      Line(out, EdpfrElement("ИС5:ПрофессияДолжность", g.prof));
      Line(out, EdpfrElement("ИС5:КоличествоШтат", Shtat(g.shtat)));
      Line(out, tx::Format("<ИС5:КоличествоФакт>%i</ИС5:КоличествоФакт>", g.fact));
      Line(out, EdpfrElement("ИС5:Описание", g.name));
      Line(out, EdpfrElement("ИС5:Документы", g.doc));
      for (const GroundCode& c : g.codes) {
        Line(out, "<ОУТ>");
        Line(out, EdpfrElement("Код", c.kod));
        if (!c.listPosition.empty()) Line(out, EdpfrElement("ПозицияСписка", c.listPosition));
        Line(out, "</ОУТ>");
      }
      Line(out, "</Основание>");
      shtat += g.shtat;
      fact += g.fact;
    }
    Line(out, EdpfrElement("ИС5:ВсегоШтат", Shtat(shtat)));
    Line(out, tx::Format("<ИС5:ВсегоФакт>%i</ИС5:ВсегоФакт>", fact));
    Line(out, "</ОснованияДНП>");
  }
  WriteHeadBlock(out, HeadVariant::S, card);
  Line(out, "<ДатаЗаполнения>" + documentDate.ToIso() + "</ДатаЗаполнения>");
  Line(out, "</ОДВ-1>");
}

void FillGroundsPrintRows(dbf::Table& odv, const std::vector<PreferentialGround>& grounds,
                          const std::string& regNumber, const std::string& shortName, int formType, int pozShift,
                          std::optional<int> correctionYear) {
  auto row = [&](const PreferentialGround* g, const GroundCode* c) {
    odv.Append();
    odv.FieldByName("POZ").SetAsInteger(g ? g->poz + pozShift : 0);
    if (g) {
      odv.FieldByName("PODR").SetAsString(g->podr);
      odv.FieldByName("PROF").SetAsString(g->prof);
      odv.FieldByName("FACT").SetAsInteger(g->fact);
      odv.FieldByName("SHTAT").SetAsFloat(g->shtat);
      odv.FieldByName("NAME").SetAsString(g->name);
      odv.FieldByName("DOC").SetAsString(g->doc);
      if (correctionYear) odv.FieldByName("YEAR_KORR").SetAsInteger(*correctionYear);
    }
    if (c) {
      odv.FieldByName("KOD").SetAsString(c->kod);
      odv.FieldByName("POZ_SPS").SetAsString(c->listPosition);
    }
    odv.FieldByName("KOD_RBD").SetAsString(regNumber);
    odv.FieldByName("NM_RBD").SetAsString(shortName);
    odv.FieldByName("TP_FORM").SetAsInteger(formType);
    odv.Post();
  };
  if (grounds.empty()) row(nullptr, nullptr);
  for (const PreferentialGround& g : grounds) {
    if (g.codes.empty()) row(&g, nullptr);
    for (const GroundCode& c : g.codes) row(&g, &c);
  }
}

void FillOdvPrintTable(dbf::Table& odv, const std::vector<PreferentialGround>& grounds, const EnterpriseCard& card,
                       const std::string& shortName, int formType) {
  FillGroundsPrintRows(odv, grounds, card.Region + "-" + card.Raion + "-" + card.Nomer, shortName, formType, 1,
                       std::nullopt);
}

const core::StatutoryFormat& SzvStagFormat(int formType, int reportYear) {
  return core::StatutoryFormatOf(
      IsCorrectingType(formType) ? core::StatutoryFormatId::SzvStagKorr : core::StatutoryFormatId::SzvStag, reportYear);
}

int SzvStagTypeOfShownList(int shownIndex) {
  switch (shownIndex) {
    case 1: return 2;  // Назначение пенсии
    case 2: return 3;  // Корректирующая
    case 3: return 4;  // Отменяющая
    case 4: return -1;
    default: return 0;
  }
}

namespace {

constexpr const char* kNoSelection = "Не выделен ни один Лицевой счет!";
constexpr const char* kWrongYear =
    "Указан неверный отчетный период!Год должен быть больше или равен периоду за который подается отчет!";

// Drops the current account from the selection.
void Unselect(core::AccountList& main) {
  dbf::Table& a = *main.AdsSpsLs;
  if (a.State() == dbf::TableState::Browse) a.Edit();
  a.FieldByName("PRIZ").SetAsBoolean(false);
  a.Post();
  --main.SelectedCount;
}

void AppendFinding(dbf::Table& err, dbf::Table& a, const std::string& str1, const std::string& str2, bool kept) {
  err.Append();
  err.FieldByName("TN").SetAsString(tx::Upper(a.FieldByName("TN").AsRawString()));
  err.FieldByName("FAM").SetAsString(tx::Upper(a.FieldByName("FAM").AsString()));
  err.FieldByName("IMA").SetAsString(tx::Upper(a.FieldByName("IMA").AsString()));
  err.FieldByName("OTCH").SetAsString(tx::Upper(a.FieldByName("OTCH").AsString()));
  err.FieldByName("STR1").SetAsString(str1);
  err.FieldByName("STR2").SetAsString(str2);
  err.FieldByName("PRZ").SetAsBoolean(kept);
  err.Post();
}

}  // namespace

namespace {

// The periods of every account by Ident (in hundredths), read in one pass over the service
// table: the rows the account's own filter (its Ident, the rows not deleted) would show, in
// the table's order.
std::unordered_map<long long, std::vector<ServiceSpan>> SpansByAccount(dbf::Table& service, int year) {
  std::unordered_map<long long, std::vector<ServiceSpan>> out;
  const int ident = service.FieldByName("IDENT").Index();
  const int start = service.FieldByName("DATA_N").Index();
  const int end = service.FieldByName("DATA_E").Index();
  const int code = service.FieldByName("STAG3").Index();
  auto date = [](const dbf::Value& v) {
    const auto* d = std::get_if<tx::Date>(&v);
    return d ? *d : tx::Date();
  };
  auto text = [](const dbf::Value& v) {
    const auto* t = std::get_if<std::string>(&v);
    return t ? *t : std::string();
  };
  const std::int64_t rows = service.PhysicalRecordCount();
  for (std::int64_t r = 1; r <= rows; ++r) {
    if (service.RowDeleted(r)) continue;
    const dbf::Value id = service.RowCellValue(r, ident);
    const auto* n = std::get_if<double>(&id);
    out[std::llround((n ? *n : 0.0) * 100)].push_back(
        {date(service.RowCellValue(r, start)), ServicePeriodEnd(date(service.RowCellValue(r, end)), year),
         IsIncomePeriodCode(text(service.RowCellValue(r, code)))});
  }
  return out;
}

}  // namespace

int CheckSelectedServiceAccounts(core::AccountList& main, const ledgers::YearLedgers& l, int year, dbf::Table& err,
                                 ContributionTotals& totals, std::vector<std::string>* leftOut) {
  dbf::Table& a = *main.AdsSpsLs;
  dbf::Table* service = FrmStg ? FrmStg->AdsStag : nullptr;
  // The account's periods come from one pass over the service table, not from the filter
  // the account table's scroll hook would set on it for every account; the hooks run again
  // once at the end. (The old service mode filters by employer too: it keeps the filter.)
  const bool byPass = service && service->Active() && main.OldServiceMode != 1;
  std::optional<core::AccountHooksHeld> quiet;
  std::unordered_map<long long, std::vector<ServiceSpan>> spansOf;
  if (byPass) {
    quiet.emplace(a);
    spansOf = SpansByAccount(*service, year);
  }
  // The selection changes during the pass; the accounts to visit are fixed first, in the
  // table's order.
  std::vector<dbf::Bookmark> selected;
  for (a.First(); !a.Eof(); a.Next())
    if (a.FieldByName("PRIZ").AsBoolean()) selected.push_back(a.GetBookmark());

  TFormProvStag* form = FormProvStag;
  ServiceCheckFlags local;
  ServiceCheckFlags& flags = form ? static_cast<ServiceCheckFlags&>(*form) : local;
  int kept = 0;
  static const std::vector<ServiceSpan> kNone;
  for (const dbf::Bookmark& b : selected) {
    if (!a.BookmarkValid(b)) continue;
    a.GotoBookmark(b);
    const double ident = a.FieldByName("IDENT").AsFloat();
    ClearServiceCheck(flags);
    std::vector<ServiceSpan> filtered;
    const std::vector<ServiceSpan>* spans = &kNone;
    if (byPass) {
      if (auto it = spansOf.find(std::llround(ident * 100)); it != spansOf.end()) spans = &it->second;
    } else if (service && service->Active()) {
      filtered = ServiceSpans(*service, year);
      spans = &filtered;
    }
    bool hasPeriods = !spans->empty();
    if (!hasPeriods) Unselect(main);
    double sum = 0;
    const bool row = l.main && l.main->Active() && ledgers::LocateLedgerRow(*l.main, ident);
    for (int m = 1; m <= 12; ++m) {
      const double t = row ? l.main->FieldByName(ledgers::MonthColumn("NS", m)).AsFloat() : 0.0;
      sum += t;
      CheckServiceMonth(flags, *spans, t, year, m);
    }
    if (!hasPeriods && sum != 0) {
      Say("ЛС ТН: " + tx::Trim(a.FieldByName("TN").AsString()) + " " + tx::Trim(a.FieldByName("FAM").AsString()) +
              " есть суммы но нет стажа для ПФ!ЛС не будет выбран!",
          "Сообщение");
      AppendFinding(err, a, "", "1,", false);
    }
    if (hasPeriods && (flags.IncomeWithoutServiceMonths > 0 || flags.ServiceWithoutIncomeMonths > 0)) {
      AppendFinding(err, a, ListServiceCheckMonths(flags, 1), ListServiceCheckMonths(flags, 2), true);
      if (form && !form->CheckBox1->Checked() && form->ShowModal() != vcl::mrOk) {
        Unselect(main);
        err.Edit();
        err.FieldByName("PRZ").SetAsBoolean(false);
        err.Post();
        hasPeriods = false;
      }
    }
    if (!hasPeriods) {
      if (leftOut) {
        const bool mismatch = !spans->empty();
        leftOut->push_back("ТН " + tx::Trim(a.FieldByName("TN").AsString()) + " " +
                           tx::Trim(a.FieldByName("FAM").AsString()) + " - " +
                           (mismatch ? "месяцы стажа и начислений не совпадают"
                                     : sum != 0 ? "нет периодов стажа, а суммы начислены" : "нет периодов стажа"));
      }
      continue;
    }
    ++kept;
    AddAccountContributions(l, ident, totals);
  }
  return kept;
}

void TellLeftOut(const std::vector<std::string>& leftOut, std::string_view formName) {
  if (leftOut.empty()) return;
  std::string text = "В " + std::string(formName) + " не включены ЛС:";
  for (const std::string& line : leftOut) text += "\n" + line;
  Say(text, "Сообщение");
}

namespace {

// Prepares `templateName` over the print table, keeps it as `frp` and shows it.
void PrintAndKeep(core::AccountList& main, const std::string& templateName, const fs::path& frp) {
  InstallReportHandlers(main);
  if (!main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, templateName))) return;
  main.frReport1.SavePrepared(frp);
  main.frReport1.ShowPreview();
}

}  // namespace

void CreateSzvStagReport(core::AccountList& main) {
  if (main.SelectedCount == 0) {
    Say(kNoSelection, "Ошибка");
    return;
  }
  const core::ProgramState& st = core::State();
  const int year = st.ReportYear;
  // From 2023 the form is not filed (the years before 2017 have a message of their own).
  if (std::string no = core::FormatNotWrittenFor(core::StatutoryFormatId::SzvStag, year); year > 2016 && !no.empty()) {
    Say(no, "Ошибка");
    return;
  }
  // The check pass reads the payments of the 2017 ledger.
  const ledgers::YearLedgers ledgerTables = ledgers::LedgersOfYear(year);
  if (year < 2017 || !ledgerTables.main || !ledgerTables.main->Active()) {
    Say("СЗВ-СТАЖ формируется по данным с 2017 года: нет таблицы сумм ПФ текущего года!", "Ошибка");
    return;
  }
  os::OutputFolderScope folders;
  if (!FormSpkStag || FormSpkStag->ShowModal() == vcl::mrCancel) return;
  // The type chosen in the list the dialog showed (from 2022 the other list).
  const int formType = FormSpkStag->ComboBox2->Visible()
                           ? std::clamp(FormSpkStag->ComboBox2->ItemIndex(), 0, 5)
                           : SzvStagTypeOfShownList(FormSpkStag->ComboBox1->ItemIndex());
  if (formType < 0) {
    Say("Тип сведений \"" + FormSpkStag->ComboBox1->Text() + "\" в форме СЗВ-СТАЖ не предусмотрен!", "Ошибка");
    return;
  }
  const bool correcting = IsCorrectingType(formType);
  if (correcting) {
    if (!FormKorPer) return;
    FormKorPer->YearOnlyMode = 1;
    const int result = FormKorPer->ShowModal();
    FormKorPer->YearOnlyMode = 0;
    if (result == vcl::mrCancel) return;
    if (tx::ParseIntOr(FormKorPer->ComboBox1->Text(), 0) < year) {
      Say(kWrongYear, "Ошибка");
      return;
    }
  }
  const int filingYear = FormKorPer ? tx::ParseIntOr(FormKorPer->ComboBox1->Text(), 0) : 0;
  const tx::Date documentDate = FormSpkStag->DateEdit1->Date();

  EnterpriseCard card;
  if (!ReadCheckedCard(card, correcting ? "СЗВ-КОРР" : "СЗВ-СТАЖ")) return;
  // The check of the service and its print take long: a folder that refuses the file is
  // named first.
  if (!OutputFolderThere(FormSpkStag->DirectoryEdit1->Text())) return;

  dbf::Table& accounts = *main.AdsSpsLs;
  dbf::Table& print = *main.IndsTable;
  DocumentCounter = 0;
  std::optional<AccountTableHold> hold(std::in_place, accounts);
  std::optional<vcl::Splash> splash(std::in_place, kSplashText);

  ServiceReportSettings settings;
  settings.formType = formType;
  settings.filingYear = filingYear;
  settings.reportYear = year;
  settings.card = card;
  settings.shortName = main.ShortName;

  OpenEmptyPrintTable(print, "stg_err.DBF");
  std::vector<std::string> leftOut;
  const int kept = CheckSelectedServiceAccounts(main, ledgerTables, year, print, settings.totals, &leftOut);
  hold.reset();
  main.ShowAccountCount();
  TellLeftOut(leftOut, correcting ? "СЗВ-КОРР" : "СЗВ-СТАЖ");
  if (kept == 0) {
    Say("Отсутствуют выделенные ЛС!", "Подтверждение");
    return;
  }
  if (!print.IsEmpty()) {
    InstallReportHandlers(main);
    if (main.frReport1.LoadAndPrepare(os::Join(st.ReportDir, "stg_err.frf"))) main.frReport1.ShowPreview();
  }
  if (settings.totals.tariff > 0 && (!FormOdv || FormOdv->ShowModal() != vcl::mrOk)) return;
  // The grounds as the dialog last saved them in the year folder.
  const std::vector<PreferentialGround> grounds = ReadPreferentialGrounds(st.YearDir);
  // Grounds the schema cannot take make the whole file refused: said before writing.
  if (core::AskAboutDataProblems(GroundProblems(grounds, false), correcting ? "СЗВ-КОРР" : "СЗВ-СТАЖ") ==
      core::ProblemAnswer::Stop)
    return;

  const EdpfrForm form = correcting ? EdpfrForm::SzvKorr : EdpfrForm::SzvStag;
  const std::optional<EdpfrOutput> output =
      PrepareEdpfrOutput(main, FormSpkStag->DirectoryEdit1->Text(), FormSpkStag->CheckBox1->Checked(),
                         EdpfrForm::SzvStag, form, 1, year, card, documentDate);
  if (!output) return;
  const auto& [guid, fileName, file] = *output;
  if (!OpenOutputFile(main.OutputFile, file)) return;
  OutputFileHold fileHold(main.OutputFile, file);
  std::ostream& out = main.OutputFile;

  // A person the Fund refuses is listed before the file is made; with "Да" the file is
  // written again without them (their number out of КоличествоЗЛ too). A file the schema
  // rejects as a whole is not made: nothing printed or archived.
  const core::StatutoryFormat& format = SzvStagFormat(formType, year);
  std::set<double> skipped;
  std::set<std::string> warned;  // a second writing says nothing twice
  const bool made = core::WriteStatutoryFileOfPersons(
      main.OutputFile, &format, skipped, [&](const std::set<double>& skip, core::PersonMarks& marks) {
        DocumentCounter = 0;
        WriteEdpfrHead(out, form, format, NamespaceBase());
        WriteServiceInfo(out, guid, documentDate, ServiceInfoVariant::Af5, ClockNow(), st.Version);
        WriteOdv1Block(out, card, correcting ? filingYear : year, kept - static_cast<int>(skip.size()), grounds,
                       documentDate);
        if (!correcting) {
          Line(out, "<СЗВ-СТАЖ>");
          WriteEmployerBlock(out, EmployerVariant::S, card);
          Line(out, tx::Format("<Тип>%i</Тип>", formType));
          WriteReportingPeriod(out, 0, year);
        }

        OpenEmptyPrintTable(print, "stg2017.DBF");
        hold.emplace(accounts);
        accounts.SetIndexName("tag_fam");
        dbf::Table* items = LgotStg ? LgotStg->LgotTable : nullptr;
        auto warn = [&](const std::string& text) {
          if (warned.insert(text).second) Say(text, "Сообщение");
        };
        dbf::AppendBatch printRows(print);
        core::SelectedWalkCount count(accounts);
        for (accounts.First(); !accounts.Eof(); accounts.Next()) {
          if (!accounts.FieldByName("PRIZ").AsBoolean()) continue;
          count.Step();
          const double ident = accounts.FieldByName("IDENT").AsFloat();
          if (skip.count(ident)) continue;
          static dbf::Table empty("empty");
          dbf::Table& periods = FrmStg ? *FrmStg->AdsStag : empty;
          const std::vector<ServiceRow> rows = ReadServiceRows(periods, items, ident);
          const ServicePerson person = CurrentPersonFields(main);
          marks.Begin(out, person.tn, person.fam, ident);
          const bool written = WritePersonServiceBlock(out, person, rows, settings, &print, DocumentCounter, warn);
          if (auto wrong = core::SnilsProblem(person.tn, person.fam, ident, person.snils); written && wrong)
            marks.Note(*wrong);
          marks.End(out);
        }
        printRows.Finish();
        hold.reset();

        if (formType == 2) {
          Line(out, "<СВ>");
          Line(out, tx::Format("<НачисленыНаОПС>%i</НачисленыНаОПС>", settings.totals.accrued > 0 ? 1 : 0));
          Line(out, tx::Format("<НачисленыПоДТ>%i</НачисленыПоДТ>", settings.totals.tariff > 0 ? 1 : 0));
          Line(out, "</СВ>");
        }
        if (!correcting) Line(out, "</СЗВ-СТАЖ>");
        Line(out, "</ЭДПФР>");
      });
  if (!made) {
    reportout::ClosePrintTable(print);
    return;
  }
  splash.reset();

  // The heading as the file gives it: a СЗВ-КОРР reports in the year it is filed and names
  // the corrected one; a cancelling one prints no rows to read it from.
  FileHeading = {.FormType = formType,
                 .ReportYear = correcting ? filingYear : year,
                 .CorrectedYear = correcting ? year : 0,
                 .ShortName = main.ShortName,
                 .Accrued = settings.totals.accrued > 0,
                 .Tariff = settings.totals.tariff > 0};
  // The file is complete: it is printed and archived, then put under its name. A fault on
  // the way leaves no file (said once).
  FileRunEnd end{.archiveKind = "stag",
                 .fileName = fileName,
                 .archivedOnlyWith = {format.printTemplate, format.secondTemplate},
                 .leftOut = &skipped,
                 .emptyPrint = false};
  FinishFileRun(main, fileHold, file, print, end, [&](const std::optional<fs::path>& archive) {
    if (archive) PrintAndKeep(main, format.printTemplate, *archive / "1.frp");
    core::ZapTable(print);
    OpenEmptyPrintTable(print, "odv.DBF");
    FillOdvPrintTable(print, grounds, card, main.ShortName, formType);
    if (archive) PrintAndKeep(main, format.secondTemplate, *archive / "2.frp");
  });
}

}  // namespace pfr
