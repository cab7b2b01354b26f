#include "efs1/ServiceReport.h"

#include <algorithm>
#include <optional>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "ledgers/LedgerTables.h"
#include "pfr/CommandSupport.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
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

namespace efs1 {

namespace {

namespace fs = std::filesystem;

void Line(std::ostream& out, const std::string& text) { WriteEfsLine(out, text); }

std::string Staff(double v) { return tx::Trim(tx::Format("%-12.2f", v)); }

bool IsCorrection(int type) { return type == kTypeCorrecting || type == kTypeCancelling; }

// Prepares `templateName` over the print table, keeps it as `frp` (when given) and shows it.
// A print form that cannot be saved throws.
void PrintAndKeep(core::AccountList& main, const std::string& templateName, const std::optional<fs::path>& frp) {
  if (!pfr::TemplateAvailable(templateName)) return;
  InstallReportHandlers(main);
  if (!main.frReport1.LoadAndPrepare(os::Join(core::State().ReportDir, templateName))) return;
  if (frp) main.frReport1.SavePrepared(*frp);
  main.frReport1.ShowPreview();
}

bool AnyGroundCode(const std::vector<pfr::PreferentialGround>& grounds) {
  for (const auto& g : grounds)
    if (!g.codes.empty()) return true;
  return false;
}

}  // namespace

int GroundsFormType(int reportType) {
  if (reportType == kTypeCorrecting) return 2;
  if (reportType == kTypeCancelling) return 3;
  return 1;
}

void WriteGroundsBlock(std::ostream& out, const std::vector<pfr::PreferentialGround>& grounds, int reportType,
                       int reportYear, int correctionYear) {
  if (grounds.empty()) return;
  const bool correction = IsCorrection(reportType);
  Line(out, "<ДНП>");
  Line(out, tx::Format("<ОтчетныйПериод>%i</ОтчетныйПериод>", correction ? correctionYear : reportYear));
  Line(out, tx::Format("<Тип>%i</Тип>", GroundsFormType(reportType)));
  if (correction) Line(out, tx::Format("<КоррОтмПериод>%i</КоррОтмПериод>", reportYear));
  double staff = 0;
  int actual = 0;
  for (const pfr::PreferentialGround& g : grounds) {
    Line(out, "<ОснованиеДНП>");
    Line(out, EfsElement("ЕФС:Подразделение", g.podr));
    Line(out, EfsElement("ЕФС:Профессия", g.prof));
    Line(out, EfsElement("ЕФС:КоличествоШтат", Staff(g.shtat)));
    Line(out, tx::Format("<ЕФС:КоличествоФакт>%i</ЕФС:КоличествоФакт>", g.fact));
    Line(out, EfsElement("ЕФС:Описание", g.name));
    Line(out, EfsElement("ЕФС:Документы", g.doc));
    for (const pfr::GroundCode& c : g.codes) {
      // The schema's order: the ground code, the assessment code, then the list position;
      // a code row without either code says nothing.
      if (c.kod.empty() && c.assessmentCode.empty()) continue;
      Line(out, "<ЕФС:ОУТ>");
      if (!c.kod.empty()) Line(out, EfsElement("ЕФС:КодОснованиеВЛ", c.kod));
      if (!c.assessmentCode.empty()) Line(out, EfsElement("ЕФС:КодОУТ", c.assessmentCode));
      if (!c.listPosition.empty()) Line(out, EfsElement("ЕФС:ПозицияСписка", c.listPosition));
      Line(out, "</ЕФС:ОУТ>");
    }
    Line(out, "</ОснованиеДНП>");
    staff += g.shtat;
    actual += g.fact;
  }
  Line(out, EfsElement("ЕФС:ВсегоШтат", Staff(staff)));
  Line(out, tx::Format("<ЕФС:ВсегоФакт>%i</ЕФС:ВсегоФакт>", actual));
  Line(out, "</ДНП>");
}

void WriteEfsServiceReport(core::AccountList& main) {
  if (main.SelectedCount == 0) {
    pfr::Say(kNoSelection, "Ошибка");
    return;
  }
  const core::ProgramState& st = core::State();
  const int year = st.ReportYear;
  if (!EfsFiledFor(EfsSection::Service, year)) return;
  os::OutputFolderScope folders;
  if (!FormSpkStag || FormSpkStag->ShowModal() != vcl::mrOk) return;
  const int type = std::clamp(FormSpkStag->ComboBox1->ItemIndex(), 0, 4);
  if (IsCorrection(type)) {
    if (!FormKorPer) return;
    FormKorPer->YearOnlyMode = 1;
    const int result = FormKorPer->ShowModal();
    FormKorPer->YearOnlyMode = 0;
    if (result != vcl::mrOk) return;
    if (tx::ParseIntOr(tx::Trim(FormKorPer->ComboBox1->Text()), 0) < year) {
      pfr::Say("Указан неверный отчетный период!Год должен быть больше или равен периоду за который подается отчет!",
               "Ошибка");
      return;
    }
  }
  const int correctionYear = FormKorPer ? tx::ParseIntOr(tx::Trim(FormKorPer->ComboBox1->Text()), 0) : 0;
  const tx::Date documentDate = FormSpkStag->DateEdit1->Date();
  const EfsEmployer employer = ReadEfsEmployer(main);
  // The check of the service and its print take long: what refuses the file whatever the
  // persons is named first.
  if (!EfsFileCanBeMade(employer, FormSpkStag->DirectoryEdit1->Text(), "ЕФС-1")) return;

  EfsServiceSettings settings;
  settings.type = type;
  settings.correctionYear = correctionYear;
  settings.reportYear = year;
  settings.regNumber = employer.region + "-" + employer.raion + "-" + employer.nomer;
  settings.shortName = main.ShortName;

  dbf::Table& accounts = *main.AdsSpsLs;
  dbf::Table& print = *main.IndsTable;
  DocumentCounter = 0;
  std::optional<vcl::Splash> splash(std::in_place, kSplashText);
  std::optional<pfr::AccountTableHold> hold(std::in_place, accounts);
  pfr::OpenEmptyPrintTable(print, "stg_err.DBF");
  // Who the check leaves out is said with the reason, not dropped without a word.
  std::vector<std::string> leftOut;
  const int kept =
      pfr::CheckSelectedServiceAccounts(main, ledgers::LedgersOfYear(year), year, print, settings.totals, &leftOut);
  hold.reset();
  main.ShowAccountCount();
  pfr::TellLeftOut(leftOut, "ЕФС-1 (подраздел 1.2)");
  if (kept == 0) {
    pfr::Say("Отсутствуют выделенные ЛС!", "Подтверждение");
    return;
  }
  if (print.State() != dbf::TableState::Browse) print.Post();
  if (!print.IsEmpty()) {
    try {
      PrintAndKeep(main, "stg_err.frf", std::nullopt);
    } catch (const std::exception& e) {
      pfr::Say(e.what(), "Ошибка");
    }
  }
  if (settings.totals.tariff > 0 && (!FormOdv || FormOdv->ShowModal() != vcl::mrOk)) return;
  // The grounds as the dialog keeps them in the year folder, also when it was not shown.
  const std::vector<pfr::PreferentialGround> grounds = pfr::ReadPreferentialGrounds(st.YearDir);
  // What the schema cannot take, named before writing: the grounds, the card, the persons
  // (left out when the user agrees).
  std::set<double> skipped;
  {
    bool all = false;
    std::vector<core::DataProblem> problems, notices;
    {
      pfr::AccountTableHold keep(accounts);
      problems = EfsPersonProblems(main, all, &notices);
    }
    for (core::DataProblem& g : pfr::GroundProblems(grounds, true)) problems.push_back(std::move(g));
    if (!EfsDataAccepted(employer, std::move(problems), "ЕФС-1", all, &skipped, std::move(notices))) return;
  }

  const std::optional<EfsFile> file = OpenEfsFile(main, EfsSection::Service, FormSpkStag->DirectoryEdit1->Text(),
                                                  FormSpkStag->CheckBox1->Checked(), 1, documentDate, employer);
  if (!file) return;
  const core::StatutoryFormat& format = EfsFormat(EfsSection::Service, year);
  pfr::OutputFileHold fileHold(main.OutputFile, file->path);
  std::ostream& out = main.OutputFile;
  dbf::Table* items = LgotStg ? LgotStg->LgotTable : nullptr;
  static dbf::Table none("none");
  std::set<std::string> warned;  // a second writing says nothing twice
  std::vector<std::string> emptyDates;
  auto warn = [&](const std::string& text) {
    if (warned.insert(text).second) pfr::Say(text, "Сообщение");
  };
  // A person the Fund still refuses is listed; with "Да" the file is written again without
  // them. A file the schema rejects as a whole is not made: nothing printed or archived.
  const bool made = WriteEfsFileOfPersons(main, *file, skipped, [&](const std::set<double>& skip, core::PersonMarks& marks) {
    DocumentCounter = 0;
    WriteEfsHead(out, EfsSection::Service, format, employer, true, pfr::NamespaceBase());
    hold.emplace(accounts);
    accounts.SetIndexName("tag_fam");
    pfr::OpenEmptyPrintTable(print, "stg2017.DBF");
    {
      dbf::AppendBatch printRows(print);
      core::SelectedWalkCount count(accounts);
      for (accounts.First(); !accounts.Eof(); accounts.Next()) {
        if (!accounts.FieldByName("PRIZ").AsBoolean()) continue;
        count.Step();
        const EfsPerson person = CurrentEfsPerson(main);
        if (skip.count(person.ident)) continue;
        dbf::Table& periods = FrmStg ? *FrmStg->AdsStag : none;
        marks.Begin(out, person.tn, person.fam, person.ident);
        WriteEfsServicePerson(out, person, ReadEfsServiceRows(periods, items, person.ident), settings, &print,
                              DocumentCounter, warn, &emptyDates);
        marks.End(out);
        NoteEmptyDates(marks, person, emptyDates);
      }
      if (print.State() != dbf::TableState::Browse) print.Post();
      printRows.Finish();
    }
    WriteGroundsBlock(out, grounds, type, year, correctionYear);
    hold.reset();
    WriteEfsTail(out, *file, employer, true, pfr::ClockNow(), st.Version);
  });
  if (!made) {
    reportout::ClosePrintTable(print);
    return;
  }
  splash.reset();

  // The file is complete; what follows prints it and keeps it in the archive. A fault there
  // (a full disk) leaves no file, said once; the file takes its name last. The list of
  // accounts is kept with the ОДВ-1 print, which only preferential grounds have.
  const bool grounded = AnyGroundCode(grounds);
  // The heading as the file gives it (a correction reports in the year it is filed and
  // names the corrected one); a cancelling file prints no rows to read it from.
  FileHeading = {.FormType = type,
                 .ReportYear = IsCorrection(type) ? correctionYear : year,
                 .CorrectedYear = IsCorrection(type) ? year : 0,
                 .ShortName = main.ShortName,
                 .Accrued = settings.totals.accrued > 0,
                 .Tariff = settings.totals.tariff > 0};
  pfr::FileRunEnd end{
      .archiveKind = "stag", .fileName = file->fileName, .leftOut = grounded ? &skipped : nullptr, .emptyPrint = false};
  pfr::FinishFileRun(main, fileHold, file->path, print, end, [&](const std::optional<fs::path>& archive) {
    auto kept = [&](const char* name) { return archive ? std::optional<fs::path>(*archive / name) : std::nullopt; };
    PrintAndKeep(main, format.printTemplate, kept("1.frp"));
    core::ZapTable(print);
    pfr::OpenEmptyPrintTable(print, "odv.DBF");
    pfr::FillGroundsPrintRows(print, grounds, settings.regNumber, main.ShortName, type, 0, correctionYear);
    if (grounded) PrintAndKeep(main, format.secondTemplate, kept("2.frp"));
  });
}

}  // namespace efs1
