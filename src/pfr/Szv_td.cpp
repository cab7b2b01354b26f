#include "pfr/Szv_td.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/statutory_check.h"
#include "core/tables.h"
#include "core/utils.h"
#include "pfr/CommandSupport.h"
#include "pfr/MonthSelection.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/os/guid.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormTrKng.h"
#include "records/Otdel.h"
#include "reportout/FormSpkMonth1.h"
#include "reportout/PrintTable.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"

namespace pfr {

namespace {

namespace fs = std::filesystem;

void Line(std::ostream& out, const std::string& text) { WriteEdpfrLine(out, text); }

// A part, point or sub-point of a normative act: its whole number when it is one, else the
// text as typed (sub-points are letters as often as numbers).
std::string ActPart(const std::string& text) {
  const std::string t = tx::Trim(text);
  if (auto n = tx::ParseInt(t)) return std::to_string(*n);
  return t;
}

}  // namespace

LabourCodePoint LabourCodePointOf(const std::string& typed) {
  std::string t = tx::Trim(typed);
  for (const char* prefix : {"п.", "п "})
    if (t.rfind(prefix, 0) == 0) t = tx::Trim(t.substr(std::string(prefix).size()));
  std::size_t end = 0;
  while (end < t.size() && ((t[end] >= '0' && t[end] <= '9') ||
                            (t[end] == '.' && end > 0 && end + 1 < t.size() && t[end + 1] >= '0' && t[end + 1] <= '9')))
    ++end;
  LabourCodePoint p;
  if (end == 0 || t.substr(0, end).find_first_not_of("0.") == std::string::npos) return p;
  p.point = t.substr(0, end);
  // The letter after the number, however it was set off: "6а", "6 а", "6 \"а\"", "6а)".
  std::string rest;
  for (char c : t.substr(end))
    if (c != ' ' && c != '"' && c != ')' && c != '(' && c != '.') rest += c;
  if (tx::CharCount(rest) == 1) p.subPoint = rest;
  return p;
}

namespace {

void Application(std::ostream& out, const char* element, const char* status, const LabourBookApplication& a) {
  Line(out, tx::Format("<%s>", element));
  Line(out, "<Дата>" + tx::Date(static_cast<int>(a.date)).ToIso() + "</Дата>");
  Line(out, tx::Format("<%s>%i</%s>", status, a.withdrawn ? 2 : 1, status));
  Line(out, tx::Format("</%s>", element));
}

void SetText(dbf::Table& t, const char* name, const std::string& v) {
  if (dbf::Field* f = t.FindField(name)) f->SetAsString(v);
}
void SetDate(dbf::Table& t, const char* name, tx::Date v) {
  if (dbf::Field* f = t.FindField(name)) f->SetAsDate(v);
}

}  // namespace

std::vector<const LabourEvent*> ChooseLabourEvents(const LabourBook& book, int mode, int month, int year) {
  std::vector<const LabourEvent*> out;
  if (mode == 1) {
    for (const LabourEvent& e : book.events)
      if (e.pr) out.push_back(&e);
    return out;
  }
  for (std::size_t i = 0; i < book.events.size(); ++i) {
    const LabourEvent& e = book.events[i];
    const tx::Date d = e.Date();
    if (d.IsEmpty() || d.Year() != year || d.Month() != month) continue;
    if (out.empty() && e.vid != 1 && i > 0) out.push_back(&book.events[i - 1]);
    out.push_back(&e);
  }
  return out;
}

std::string LabourEventBasisText(const LabourEvent& e) {
  if (tx::CharCount(tx::Trim(e.sDoc)) >= 2)
    return tx::Format("%s %s %s %s %s", tx::Trim(e.dokum), e.stUvol, e.chUvol, e.pnUvol, e.pdUvol);
  std::string text = tx::Trim(e.stat);
  if (!tx::Trim(e.punkt).empty()) text = tx::Format("%s %s", tx::Trim(e.stat), tx::Trim(e.punkt));
  return text;
}

bool WritePersonLabourEvents(std::ostream& out, const LabourEventPerson& p, const LabourBook& book,
                             const LabourEventSettings& s, dbf::Table* print, int& documentCounter) {
  const std::vector<const LabourEvent*> chosen = ChooseLabourEvents(book, s.mode, s.month, s.year);
  if (chosen.empty()) return false;
  ++documentCounter;
  Line(out, "<ЗЛ>");
  WriteNameBlock(out, "УТ2:ФИО", p.fam, p.ima, p.otch);
  Line(out, "<ДатаРождения>" + p.born.ToIso() + "</ДатаРождения>");
  Line(out, EdpfrElement("УТ2:СНИЛС", p.snils));
  if (book.paper.present || book.electronic.present) {
    Line(out, "<Заявления>");
    if (book.paper.present)
      Application(out, "ЗаявлениеОПродолжении", "СтатусЗаявленияОПродолжении", book.paper);
    if (book.electronic.present)
      Application(out, "ЗаявлениеОПредоставлении", "СтатусЗаявленияОПредоставлении", book.electronic);
    Line(out, "</Заявления>");
  }
  Line(out, "<ТрудоваяДеятельность>");
  for (const LabourEvent* ep : chosen) {
    const LabourEvent& e = *ep;
    const std::string department = tx::Trim(e.podr).empty() || !s.departmentName
                                       ? std::string()
                                       : tx::Trim(s.departmentName(tx::Trim(e.podr)));
    Line(out, "<Мероприятие>");
    Line(out, "<UUID>" + (s.newUuid ? s.newUuid() : os::NewGuid()) + "</UUID>");
    Line(out, "<Дата>" + e.Date().ToIso() + "</Дата>");
    Line(out, tx::Format("<Вид>%i</Вид>", e.vid));
    if (!tx::Trim(e.sever).empty()) Line(out, EdpfrElement("РаботаКС", e.sever));
    if (!tx::Trim(e.sved).empty()) Line(out, EdpfrElement("Сведения", e.sved));
    if (!tx::Trim(e.dolg).empty()) Line(out, EdpfrElement("Должность", e.dolg));
    if (e.prSov) Line(out, "<ЯвляетсяСовместителем>1</ЯвляетсяСовместителем>");
    // The format takes no empty subdivision: an unknown department number writes none.
    if (!department.empty()) Line(out, EdpfrElement("СтруктурноеПодразделение", department));
    if (!tx::Trim(e.vidWork).empty()) Line(out, EdpfrElement("ВидПР", e.vidWork));
    if (!tx::Trim(e.kdFnk).empty()) Line(out, EdpfrElement("КодВФ", e.kdFnk));
    if (!tx::Trim(e.okz).empty()) Line(out, EdpfrElement("КодВФпоОКЗ", e.okz));
    if (e.vid == 5) {
      // The basis of a dismissal in the form's own elements: the kind of act, the act and
      // its article, then part, point and sub-point where given.
      if (!tx::Trim(e.dokUv).empty()) {
        Line(out, "<ОснованиеУвольнения>");
        Line(out, "<ТипОснованияУвольнения>ИНОЕ</ТипОснованияУвольнения>");
        Line(out, EdpfrElement("НормативныйДокумент", e.dokUv));
        Line(out, EdpfrElement("Статья", tx::Trim(e.stUvol)));
        if (!tx::Trim(e.chUvol).empty()) Line(out, EdpfrElement("Часть", ActPart(e.chUvol)));
        if (!tx::Trim(e.pnUvol).empty()) Line(out, EdpfrElement("Пункт", ActPart(e.pnUvol)));
        if (!tx::Trim(e.pdUvol).empty()) Line(out, EdpfrElement("Подпункт", ActPart(e.pdUvol)));
        Line(out, "</ОснованиеУвольнения>");
      } else if (!tx::Trim(e.stat).empty()) {
        Line(out, "<ОснованиеУвольнения>");
        Line(out, "<ТипОснованияУвольнения>ТК РФ</ТипОснованияУвольнения>");
        Line(out, "<НормативныйДокумент>Трудовой кодекс Российской Федерации</НормативныйДокумент>");
        Line(out, EdpfrElement("Статья", tx::Trim(e.stat)));
        if (const LabourCodePoint p = LabourCodePointOf(e.punkt); !p.point.empty()) {
          Line(out, EdpfrElement("Пункт", p.point));
          if (!p.subPoint.empty()) Line(out, EdpfrElement("Подпункт", p.subPoint));
        }
        Line(out, "</ОснованиеУвольнения>");
      }
      if (!tx::Trim(e.uvol).empty()) Line(out, EdpfrElement("Причина", e.uvol));
    }
    if (!tx::Trim(e.dokum).empty()) {
      Line(out, "<Основание>");
      Line(out, EdpfrElement("Наименование", tx::Trim(e.dokum)));
      Line(out, "<Дата>" + e.DocumentDate().ToIso() + "</Дата>");
      Line(out, EdpfrElement("Номер", tx::Trim(e.nDoc)));
      if (!tx::Trim(e.sDoc).empty()) Line(out, EdpfrElement("Серия", tx::Trim(e.sDoc)));
      Line(out, "</Основание>");
    }
    Line(out, "</Мероприятие>");

    if (print)
      AppendLabourEventPrintRow(*print, p, book, e, s, documentCounter, department,
                                e.prSov ? e.dolg + "(СОВМЕСТИТЕЛЬ)" : e.dolg);
  }
  Line(out, "</ТрудоваяДеятельность>");
  Line(out, "</ЗЛ>");
  return true;
}

void AppendLabourEventPrintRow(dbf::Table& t, const LabourEventPerson& p, const LabourBook& book,
                               const LabourEvent& e, const LabourEventSettings& s, int documentCounter,
                               const std::string& department, const std::string& post) {
  auto application = [](const LabourBookApplication& a) {
    return a.present ? tx::Date(static_cast<int>(a.date)) : tx::Date();
  };
  t.Append();
  SetText(t, "TN", p.tn);
  SetText(t, "FAM", tx::Upper(p.fam));
  SetText(t, "IMA", tx::Upper(p.ima));
  SetText(t, "OTCH", tx::Upper(p.otch));
  if (dbf::Field* f = t.FindField("POZ")) f->SetAsInteger(documentCounter - 1);
  SetText(t, "SNILS", p.snils);
  SetText(t, "INN", p.inn);
  SetText(t, "NM_RBD", s.shortName);
  SetText(t, "MONTH", tx::Format("%2.2i", s.month));
  SetDate(t, "DN", e.Date());
  if (dbf::Field* f = t.FindField("VID")) f->SetAsInteger(e.vid);
  SetText(t, "DOLG", post);
  SetText(t, "PODR", department);
  SetText(t, "VID_WORK", e.vidWork);
  SetText(t, "KD_FNK", e.kdFnk);
  SetText(t, "OKZ", e.okz);
  SetText(t, "DOKUM", e.dokum);
  SetDate(t, "DATA_D", e.DocumentDate());
  SetText(t, "N_DOC", e.nDoc);
  SetText(t, "SEVER", e.sever);
  SetText(t, "UVOL", e.uvol + LabourEventBasisText(e));
  SetDate(t, "DAT_BORN", p.born);
  SetDate(t, "DAT1", application(book.paper));
  if (dbf::Field* f = t.FindField("PT_OT1")) f->SetAsBoolean(book.paper.present && book.paper.withdrawn);
  SetDate(t, "DAT2", application(book.electronic));
  if (dbf::Field* f = t.FindField("PT_OT2")) f->SetAsBoolean(book.electronic.present && book.electronic.withdrawn);
  t.Post();
}

SharedLabourBooks::SharedLabourBooks(dbf::Table& accounts) {
  for (accounts.First(); !accounts.Eof(); accounts.Next()) {
    const std::string key = PersonKey(accounts.FieldByName("TN").AsString());
    if (key.empty()) continue;
    std::string name = tx::Trim(accounts.FieldByName("FAM").AsString());
    if (const std::string ima = tx::Trim(accounts.FieldByName("IMA").AsString()); !ima.empty()) name += " " + ima;
    accounts_[key].emplace_back(accounts.FieldByName("IDENT").AsFloat(), name);
  }
}

std::optional<core::DataProblem> SharedLabourBooks::Problem(std::string_view tn, std::string_view surname,
                                                            double ident) const {
  const auto it = accounts_.find(PersonKey(tn));
  if (it == accounts_.end() || it->second.size() < 2) return std::nullopt;
  std::vector<std::string> others;
  for (const auto& [otherIdent, name] : it->second)
    if (otherIdent != ident) others.push_back(name);
  if (others.empty()) return std::nullopt;
  std::string list;
  for (const std::string& name : others) list += (list.empty() ? "" : ", ") + name;
  return core::PersonProblem(tn, surname, ident, "Табельный номер",
                             "такой же у другого лицевого счета (" + list + "): трудовая книжка одна на два счета");
}

int ClearLabourEventMarks(const fs::path& file, bool* unreadable) {
  LabourBook book = ReadLabourBook(file);
  if (unreadable) *unreadable = !book.readable;
  if (!book.readable) return 0;  // never write an empty book over a file we cannot read
  int cleared = 0;
  for (LabourEvent& e : book.events)
    if (e.pr) {
      e.pr = false;
      ++cleared;
    }
  // A walk over the selected accounts that fails at a later book puts this one back too.
  dbf::NoteFileOfCommand(file);
  WriteLabourBook(file, book);
  return cleared;
}

LabourEventSettings LabourEventSettingsOfDialog(core::AccountList& main) {
  LabourEventSettings settings;
  settings.month = std::clamp(FormSpkMonth1->ComboBox1->ItemIndex() + 1, 1, 12);
  settings.mode = FormSpkMonth1->RadioGroup1->ItemIndex() == 1 ? 1 : 0;
  settings.year = core::State().ReportYear;
  settings.shortName = main.ShortName;
  settings.departmentName = [](const std::string& number) { return FindDepartmentName(number); };
  settings.newUuid = [] { return os::NewGuid(); };
  return settings;
}

void WriteLabourEventReport(core::AccountList& main, int printKind) {
  if (main.SelectedCount == 0) {
    Say("Не выделен ни один Лицевой счет!", "Ошибка");
    return;
  }
  if (!FormSpkMonth1) return;
  const core::StatutoryFormatId formatId = printKind == 1 ? core::StatutoryFormatId::StdR : core::StatutoryFormatId::SzvTd;
  if (std::string no = core::FormatNotWrittenFor(formatId, core::State().ReportYear); !no.empty()) {
    Say(no, "Ошибка");
    return;
  }
  // A run refused for lack of events (or on "Нет") leaves no empty separate folder.
  os::OutputFolderScope folders;
  FormSpkMonth1->ComboBox1->SetItemIndex(DefaultSelectionMonth(tx::Date::Today()) - 1);
  if (FormSpkMonth1->ShowModal() == vcl::mrCancel) return;

  const core::ProgramState& st = core::State();
  const LabourEventSettings settings = LabourEventSettingsOfDialog(main);
  const tx::Date documentDate = FormSpkMonth1->DateEdit1->Date();
  EnterpriseCard card;
  if (!ReadCheckedCard(card, "СЗВ-ТД")) return;

  dbf::Table& accounts = *main.AdsSpsLs;
  DocumentCounter = 0;
  std::optional<AccountTableHold> hold(std::in_place, accounts);
  std::optional<vcl::Splash> splash(std::in_place, kSplashText);

  const std::optional<EdpfrOutput> output =
      PrepareEdpfrOutput(main, FormSpkMonth1->DirectoryEdit1->Text(), FormSpkMonth1->CheckBox1->Checked(),
                         EdpfrForm::SzvTd, EdpfrForm::SzvTd, settings.month, st.ReportYear, card, documentDate);
  if (!output) return;
  const auto& [guid, fileName, file] = *output;
  if (!OpenOutputFile(main.OutputFile, file)) return;
  OutputFileHold fileHold(main.OutputFile, file);
  std::ostream& out = main.OutputFile;

  dbf::Table& print = *main.IndsTable;
  std::string unreadable;  // book files whose events cannot go into the report
  bool noEvents = false;
  // A person the Fund refuses is listed before the file is made; with "Да" the file is
  // written again without them. A file the schema rejects as a whole is not made.
  std::set<double> skipped;
  const core::StatutoryFormat& format = core::StatutoryFormatOf(formatId, st.ReportYear);
  const bool made = core::WriteStatutoryFileOfPersons(
      main.OutputFile, &format, skipped, [&](const std::set<double>& skip, core::PersonMarks& marks) {
        DocumentCounter = 0;
        unreadable.clear();
        WriteEdpfrHead(out, EdpfrForm::SzvTd, format, NamespaceBase());
        Line(out, "<СЗВ-ТД>");
        WriteEmployerBlock(out, EmployerVariant::T, card);
        if (tx::CharCount(tx::Trim(main.ReorgInn)) > 9) {
          Line(out, "<РаботодательЗаКоторого>");
          Line(out, EdpfrElement("УТ2:РегНомер", tx::Trim(main.ReorgRegNumber)));
          Line(out, EdpfrElement("НаименованиеОрганизации", tx::Upper(tx::Trim(main.ReorgName))));
          Line(out, EdpfrElement("УТ2:ИНН", tx::Trim(main.ReorgInn)));
          if (tx::CharCount(tx::Trim(main.ReorgKpp)) == 9)
            Line(out, EdpfrElement("УТ2:КПП", tx::Trim(main.ReorgKpp)));
          Line(out, "</РаботодательЗаКоторого>");
        }

        if (!hold) hold.emplace(accounts);
        accounts.SetIndexName("tag_fam");
        OpenEmptyPrintTable(print, "trd2020.DBF");
        const SharedLabourBooks shared(accounts);
        core::SelectedWalkCount count(accounts);
        for (accounts.First(); !accounts.Eof(); accounts.Next()) {
          if (!accounts.FieldByName("PRIZ").AsBoolean()) continue;
          count.Step();
          const double ident = accounts.FieldByName("IDENT").AsFloat();
          if (skip.count(ident)) continue;
          const auto path = LabourBookPath(st.ProgramDir, accounts.FieldByName("TN").AsString());
          if (!path) continue;
          LabourBook book = ReadLabourBook(*path);
          if (!book.readable) unreadable += (unreadable.empty() ? "" : ", ") + path->filename().string();
          const LabourEventPerson person = CurrentPersonFields(main);
          marks.Begin(out, person.tn, person.fam, ident);
          const bool written = WritePersonLabourEvents(out, person, book, settings, &print, DocumentCounter);
          if (auto wrong = core::SnilsProblem(person.tn, person.fam, ident, person.snils); written && wrong)
            marks.Note(*wrong);
          if (auto one = shared.Problem(person.tn, person.fam, ident); written && one) marks.Note(*one);
          marks.End(out);
        }
        hold.reset();
        // The format asks for at least one person: a file without events is not made.
        if (DocumentCounter == 0) {
          noEvents = true;
          main.OutputFile.discard();
          return;
        }
        Line(out, "<ДатаЗаполнения>" + documentDate.ToIso() + "</ДатаЗаполнения>");
        WriteHeadBlock(out, HeadVariant::T, card);
        Line(out, "</СЗВ-ТД>");
        WriteServiceInfo(out, guid, documentDate, ServiceInfoVariant::Af5Signed, ClockNow(), st.Version);
        Line(out, "</ЭДПФР>");
      });
  hold.reset();
  if (!unreadable.empty()) {
    splash.reset();
    Say("Файлы трудовых книжек повреждены или не распознаны, их мероприятия не вошли в отчет: " + unreadable,
        "Предупреждение");
  }
  if (!made) {
    splash.reset();
    reportout::ClosePrintTable(print);
    if (noEvents) Say("У выделенных ЛС нет мероприятий трудовой книжки для отчета!", "Предупреждение");
    return;
  }
  splash.reset();

  // The print and the archive, then the file under its name; a fault on the way leaves no
  // file, said once.
  bool prepared = false;
  FileRunEnd end{.archiveKind = "trd", .fileName = fileName, .archivedOnlyWith = {format.printTemplate}};
  FinishFileRun(
      main, fileHold, file, print, end,
      [&](const std::optional<fs::path>& archive) {
        if (archive) prepared = PrepareKeptPrint(main, format.printTemplate, *archive);
      },
      [&] {
        if (prepared) main.frReport1.ShowPreview();
      });
}

void ClearLabourEventMarksOfSelected(core::AccountList& main) {
  if (vcl::MessageBox("Вы действительно хотите снять выделение с записей Трудовых книжек?", "Подтверждение",
                      vcl::MB_OKCANCEL | vcl::MB_ICONQUESTION) != vcl::IDOK)
    return;
  const fs::path programDir = core::State().ProgramDir;
  std::string unreadable;  // books left as they are, their marks with them
  main.ForEachSelectedAccount(
      nullptr,
      [&]() -> int {
        if (auto path = LabourBookPath(programDir, main.AdsSpsLs->FieldByName("TN").AsString())) {
          bool damaged = false;
          ClearLabourEventMarks(*path, &damaged);
          if (damaged) unreadable += (unreadable.empty() ? "" : ", ") + path->filename().string();
        }
        return 1;
      },
      0, 0);
  if (!unreadable.empty())
    Say("Файлы трудовых книжек повреждены или не распознаны, выделение с их записей не снято: " + unreadable,
        "Предупреждение");
}

void ShowLabourBookWindow() {
  if (FormTrKng) FormTrKng->ShowModal();
}

}  // namespace pfr
