#include "pfr/Szvm.h"

#include "pfr/CommandSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/account_list.h"
#include "core/layouts.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/statutory_check.h"
#include "core/tables.h"
#include "core/utils.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormIns.h"
#include "reportout/FormSpkMonth.h"
#include "reportout/PrintTable.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"

namespace pfr {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSplash = kSplashText;
constexpr const char* kPrintTable = "szv_m.DBF";

}  // namespace

int SzvmFormTypeCode(int typeIndex) { return typeIndex >= 0 && typeIndex <= 2 ? typeIndex + 1 : 1; }

std::string SzvmPrintFormType(int typeIndex) {
  switch (SzvmFormTypeCode(typeIndex)) {
    case 2: return "ДОП";
    case 3: return "ОТМН";
    default: return "ИСХД";
  }
}

int WriteSzvmDocument(std::ostream& out, dbf::Table& accounts, dbf::Table* print,
                      const SzvmRequest& r, const EnterpriseCard& card, std::string_view guid,
                      const LocalClock& clock, std::string_view namespaceBase,
                      std::string_view version, int& counter, core::PersonMarks* marks,
                      const std::set<double>& skip) {
  WriteEdpfrHead(out, EdpfrForm::Szvm, core::StatutoryFormatOf(core::StatutoryFormatId::Szvm, r.year),
                 namespaceBase);
  WriteEdpfrLine(out, "<СЗВ-М>");
  WriteEdpfrLine(out, tx::Format("<ТипФормы>%i</ТипФормы>", SzvmFormTypeCode(r.typeIndex)));
  WriteEmployerBlock(out, EmployerVariant::M, card);
  WriteEdpfrLine(out, "<ОтчетныйПериод>");
  WriteEdpfrLine(out, tx::Format("<Месяц>%i</Месяц>", r.month));
  WriteEdpfrLine(out, tx::Format("<КалендарныйГод>%i</КалендарныйГод>", r.year));
  WriteEdpfrLine(out, "</ОтчетныйПериод>");

  dbf::Field& priz = accounts.FieldByName("PRIZ");
  dbf::Field& fam = accounts.FieldByName("FAM");
  dbf::Field& ima = accounts.FieldByName("IMA");
  dbf::Field& otch = accounts.FieldByName("OTCH");
  dbf::Field& strNom = accounts.FieldByName("STR_NOM");
  dbf::Field& inn = accounts.FieldByName("INN");
  dbf::Field& ident = accounts.FieldByName("IDENT");
  const std::string month = tx::Format("%2.2i", r.month);
  const std::string printType = SzvmPrintFormType(r.typeIndex);

  int written = 0;
  core::SelectedWalkCount count(accounts);
  for (accounts.First(); !accounts.Eof(); accounts.Next()) {
    if (!priz.AsBoolean()) continue;
    count.Step();
    const double id = ident.AsFloat();
    if (!skip.empty() && skip.count(id)) continue;
    if (written == 0) WriteEdpfrLine(out, "<СписокЗЛ>");
    const std::string f = tx::Trim(fam.AsString()), i = tx::Trim(ima.AsString()),
                      o = tx::Trim(otch.AsString());
    const std::string snils = NormalizeSnils(strNom.AsRawString());
    const std::string innText = tx::Trim(inn.AsString());
    const int number = counter++;
    if (marks) {
      marks->Begin(out, accounts.FieldByName("TN").AsString(), f, id);
      if (auto wrong = core::SnilsProblem(accounts.FieldByName("TN").AsString(), f, id, snils)) marks->Note(*wrong);
    }
    WriteEdpfrLine(out, tx::Format("<ЗЛ НомерПП=\"%i\">", number));
    WriteEdpfrLine(out, "<ФИО>");
    WriteEdpfrLine(out, "<УТ:Фамилия>" + XmlText(f) + "</УТ:Фамилия>");
    WriteEdpfrLine(out, "<УТ:Имя>" + XmlText(i) + "</УТ:Имя>");
    WriteEdpfrLine(out, "<УТ:Отчество>" + XmlText(o) + "</УТ:Отчество>");
    WriteEdpfrLine(out, "</ФИО>");
    WriteEdpfrLine(out, "<СНИЛС>" + XmlText(snils) + "</СНИЛС>");
    if (tx::CharCount(innText) == 12) WriteEdpfrLine(out, "<ИНН>" + XmlText(innText) + "</ИНН>");
    WriteEdpfrLine(out, "</ЗЛ>");
    if (marks) marks->End(out);
    ++written;

    if (print) {
      print->Append();
      print->FieldByName("FAM").SetAsString(tx::Upper(f));
      print->FieldByName("IMA").SetAsString(tx::Upper(i));
      print->FieldByName("OTCH").SetAsString(tx::Upper(o));
      print->FieldByName("POZ").SetAsInteger(number);
      print->FieldByName("SNILS").SetAsString(snils);
      print->FieldByName("INN").SetAsString(inn.AsString());
      print->FieldByName("NM_RBD").SetAsString(r.shortName);
      print->FieldByName("MONTH").SetAsString(month);
      print->FieldByName("TP_FORM").SetAsString(printType);
      print->Post();
    }
  }
  if (written > 0) WriteEdpfrLine(out, "</СписокЗЛ>");

  WriteEdpfrLine(out, "<ДатаЗаполнения>" + r.documentDate.ToIso() + "</ДатаЗаполнения>");
  WriteEdpfrLine(out, "</СЗВ-М>");
  WriteServiceInfo(out, guid, r.documentDate, ServiceInfoVariant::Szvm, clock, version);
  WriteEdpfrLine(out, "</ЭДПФР>");
  return written;
}

void CreateSzvmReport(core::AccountList& main) {
  if (!FormSpkMonth) return;
  if (std::string no = core::FormatNotWrittenFor(core::StatutoryFormatId::Szvm, core::State().ReportYear);
      !no.empty()) {
    Say(no, "Ошибка");
    return;
  }
  // A report without persons is no report: said before anything is asked or written.
  if (main.SelectedCount == 0) {
    Say("Не выделено ни одного ЛС!", "Подтверждение");
    return;
  }
  os::OutputFolderScope folders;
  FormSpkMonth->MonthDialogMode = 0;
  if (FormSpkMonth->ShowModal() == vcl::mrCancel) return;

  const core::ProgramState& st = core::State();
  SzvmRequest request;
  request.month = std::clamp(FormSpkMonth->ComboBox1->ItemIndex() + 1, 1, 12);
  request.typeIndex = FormSpkMonth->ComboBox2->ItemIndex();
  request.year = st.ReportYear;
  request.documentDate = FormSpkMonth->DateEdit1->Date();
  request.shortName = main.ShortName;

  // The registration number goes into the file name: a wrong one stops the command before
  // anything is touched.
  EnterpriseCard card;
  if (!ReadCheckedCard(card)) return;

  dbf::Table& accounts = *main.AdsSpsLs;
  DocumentCounter = 1;
  // The document reads the accounts' own fields: the service tables need not follow them.
  std::optional<core::AccountHooksHeld> quiet(std::in_place, accounts);
  std::optional<AccountTableHold> hold(std::in_place, accounts);
  std::optional<vcl::Splash> splash(std::in_place, kSplash);
  accounts.First();

  const std::optional<EdpfrOutput> output =
      PrepareEdpfrOutput(main, FormSpkMonth->DirectoryEdit1->Text(), FormSpkMonth->CheckBox1->Checked(),
                         EdpfrForm::Szvm, EdpfrForm::Szvm, request.month, st.ReportYear, card, request.documentDate);
  if (!output) return;
  const auto& [guid, fileName, file] = *output;
  if (!OpenOutputFile(main.OutputFile, file)) return;
  OutputFileHold fileHold(main.OutputFile, file);

  // Rows an interrupted earlier run left in the print table must not be printed again.
  dbf::Table& print = *main.IndsTable;
  OpenEmptyPrintTable(print, kPrintTable);

  accounts.SetIndexName("tag_fam");
  // A person the Fund refuses is listed before the file is made: with "Да" the file is
  // written again without them; a file the schema rejects as a whole is not made. Either
  // way nothing is printed or archived unless the file is.
  std::set<double> skipped;
  const core::StatutoryFormat& format = core::StatutoryFormatOf(core::StatutoryFormatId::Szvm, st.ReportYear);
  const bool made = core::WriteStatutoryFileOfPersons(
      main.OutputFile, &format, skipped,
      [&](const std::set<double>& skip, core::PersonMarks& marks) {
        if (!print.IsEmpty()) core::ZapTable(print);
        DocumentCounter = 1;
        dbf::AppendBatch rows(print);
        WriteSzvmDocument(main.OutputFile, accounts, &print, request, card, guid, ClockNow(), NamespaceBase(),
                          st.Version, DocumentCounter, &marks, skip);
        rows.Finish();
      });
  splash.reset();
  hold.reset();
  quiet.reset();
  if (!made) {
    reportout::ClosePrintTable(print);
    return;
  }
  // The file is written and checked: it is printed and archived, then put under its name. A
  // fault on the way leaves no file (said once); the print table is emptied either way.
  bool prepared = false;
  FileRunEnd end{.archiveKind = "szvm", .month = request.month, .fileName = fileName, .leftOut = &skipped,
                 .showCount = false};
  FinishFileRun(
      main, fileHold, file, print, end,
      [&](const std::optional<fs::path>& archive) {
        if (!archive) return;
        InstallReportHandlers(main);
        prepared = main.frReport1.LoadAndPrepare(os::Join(st.ReportDir, format.printTemplate));
        if (prepared) main.frReport1.SavePrepared(*archive / "1.frp");
      },
      [&] {
        if (prepared) main.frReport1.ShowPreview();
      });
}

}  // namespace pfr
