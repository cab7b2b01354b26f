#include "efs1/LabourReport.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "pfr/CommandSupport.h"
#include "pfr/MonthSelection.h"
#include "pfr/Szv_td.h"
#include "platform/os/files.h"
#include "platform/os/guid.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormTrKng.h"
#include "reportout/FormSpkMonth1.h"
#include "reportout/PrintTable.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"

namespace efs1 {

namespace {

namespace fs = std::filesystem;

void Line(std::ostream& out, const std::string& text) { WriteEfsLine(out, text); }

bool Blank(std::string_view s) { return tx::TrimView(s).empty(); }

// A part, point or sub-point of an act: its whole number when it is one, else the text.
std::string ActPart(std::string_view text) {
  const std::string t = tx::Trim(text);
  if (auto n = tx::ParseInt(t)) return std::to_string(*n);
  return t;
}

// Codes of the Fund's list of dismissal reasons that rest on the Labour Code.
const std::set<std::string>& LabourCodeReasons() {
  static const std::set<std::string> codes = {
      "ч1с71тк",      "п1ч1с77тк",    "п2ч1с77тк",     "п3ч1с77тк",     "п5ч1с77тк",     "п6ч1с77тк",
      "п7ч1с77тк",    "п8ч1с77тк",    "п9ч1с77тк",     "п11ч1с77тк",    "ч2с79тк",       "ч3с79тк",
      "ч4с79тк",      "п1ч1с81тк",    "п2ч1с81тк",     "п3ч1с81тк",     "п4ч1с81тк",     "п5ч1с81тк",
      "ппап6ч1с81тк", "ппбп6ч1с81тк", "ппвп6ч1с81тк",  "ппгп6ч1с81тк",  "ппдп6ч1с81тк",  "п7ч1с81тк",
      "п7.1ч1с81тк",  "п8ч1с81тк",    "п9ч1с81тк",     "п10ч1с81тк",    "п11ч1с81тк",    "п13ч1с81тк",
      "п13.1ч1с81тк", "ч4с81тк",      "п1ч1с83тк",     "п2ч1с83тк",     "п3ч1с83тк",     "п4ч1с83тк",
      "п5ч1с83тк",    "п6ч1с83тк",    "п7ч1с83тк",     "п8ч1с83тк",     "п9ч1с83тк",     "п10ч1с83тк",
      "п11ч1с83тк",   "п13ч1с83тк",   "п1ч1с278тк",    "п2ч1с278тк",    "п1ч2с278тк",    "п2ч2с278тк",
      "с288тк",       "с307тк",       "с312тк",        "ч1с312.8тк",    "ч2с312.8тк",    "п1ч1с327.6тк",
      "п2ч1с327.6тк", "п3ч1с327.6тк", "п4ч1с327.6тк",  "п5ч1с327.6тк",  "п6ч1с327.6тк",  "п7ч1с327.6тк",
      "п8ч1с327.6тк", "п9ч1с327.6тк", "п10ч1с327.6тк", "п11ч1с327.6тк", "п1с336тк",      "п2с336тк",
      "п3с336тк",     "с336.3тк",     "ч1с341тк",      "п1ч2с341тк",    "п2ч2с341тк",    "п3ч2с341тк",
      "п4ч2с341тк",   "п5ч2с341тк",   "п6ч2с341тк",    "п7ч2с341тк",    "с347тк",        "п1с348.11тк",
      "п2с348.11тк",  "с348.11-1тк",  "ч11с350тк",     "с351.4тк"};
  return codes;
}

// "ст. 77" -> "77", "п.6а" -> "6а": the number as the codes write it, lower case, without
// the word before it and without blanks.
std::string CodeNumber(std::string_view text) {
  std::string t = tx::Lower(tx::Trim(text));
  for (const char* word : {"статья", "пункт", "ст.", "ст", "п.", "п"})
    if (tx::StartsWith(t, word)) {
      t = t.substr(std::string_view(word).size());
      break;
    }
  std::string out;
  for (char c : t)
    if (c != ' ') out += c;
  return out;
}

// The basis of a dismissal: the code of the Fund's list (for a Labour-Code ground derived
// from its article and point, "иное" for another act), then what the book holds of the act.
void WriteDismissalBasis(std::ostream& out, const pfr::LabourEvent& e) {
  if (!Blank(e.dokUv)) {
    Line(out, "<ЕФС:ОснованиеУвольнения>");
    Line(out, "<ЕФС:КодПричиныУвольнения>иное</ЕФС:КодПричиныУвольнения>");
    Line(out, EfsElement("ЕФС:НормативныйДокумент", e.dokUv));
    if (!Blank(e.stUvol)) Line(out, EfsElement("ЕФС:Статья", tx::Trim(e.stUvol)));
    if (!Blank(e.chUvol)) Line(out, EfsElement("ЕФС:Часть", ActPart(e.chUvol)));
    if (!Blank(e.pnUvol)) Line(out, EfsElement("ЕФС:Пункт", ActPart(e.pnUvol)));
    if (!Blank(e.pdUvol)) Line(out, EfsElement("ЕФС:Подпункт", ActPart(e.pdUvol)));
    Line(out, "</ЕФС:ОснованиеУвольнения>");
  } else if (!Blank(e.stat)) {
    Line(out, "<ЕФС:ОснованиеУвольнения>");
    Line(out, EfsElement("ЕФС:КодПричиныУвольнения", DismissalReasonCode(e.stat, e.punkt)));
    Line(out, EfsElement("ЕФС:Статья", tx::Trim(e.stat)));
    if (const pfr::LabourCodePoint p = pfr::LabourCodePointOf(e.punkt); !p.point.empty()) {
      Line(out, EfsElement("ЕФС:Пункт", p.point));
      if (!p.subPoint.empty()) Line(out, EfsElement("ЕФС:Подпункт", p.subPoint));
    }
    Line(out, "</ЕФС:ОснованиеУвольнения>");
  }
  // The schema takes no empty reason.
  if (!Blank(e.uvol)) Line(out, EfsElement("ЕФС:Причина", e.uvol));
}

void WriteApplication(std::ostream& out, const char* element, const char* what, const pfr::LabourBookApplication& a,
                      std::vector<std::string>* emptyDates) {
  Line(out, tx::Format("<%s>", element));
  Line(out, "<Дата>" + EfsDate(tx::Date(static_cast<int>(a.date)), what, emptyDates) + "</Дата>");
  // The status is a flag of the format: 1 made, 0 withdrawn.
  Line(out, tx::Format("<СтатусЗаявления>%i</СтатусЗаявления>", a.withdrawn ? 0 : 1));
  Line(out, tx::Format("</%s>", element));
}

}  // namespace

pfr::LabourBook LabourBookOfWindow(TFormTrKng& w) {
  pfr::LabourBook book;
  auto application = [](const records::LabourBookApplication& a) {
    pfr::LabourBookApplication out;
    out.date = a.Date.Serial();
    out.present = a.Present != 0;
    out.withdrawn = a.Withdrawn != 0;
    return out;
  };
  book.paper = application(w.PaperBookApplication);
  book.electronic = application(w.ElectronicRecordApplication);
  dbf::Table& t = *w.TrdKng;
  if (!t.Active()) return book;
  const std::int64_t n = t.ViewCount();
  auto field = [&](const char* name) { return t.FindField(name); };
  auto text = [&](std::int64_t pos, const char* name) {
    dbf::Field* f = field(name);
    return f ? tx::TrimRight(t.ViewCellText(pos, f->Index())) : std::string();
  };
  auto value = [&](std::int64_t pos, const char* name) {
    dbf::Field* f = field(name);
    return f ? t.ViewCellValue(pos, f->Index()) : dbf::Value{};
  };
  auto number = [&](std::int64_t pos, const char* name) {
    dbf::Value v = value(pos, name);
    return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
  };
  auto logical = [&](std::int64_t pos, const char* name) {
    dbf::Value v = value(pos, name);
    return std::holds_alternative<bool>(v) && std::get<bool>(v);
  };
  auto day = [&](std::int64_t pos, const char* name) {
    dbf::Value v = value(pos, name);
    return std::holds_alternative<tx::Date>(v) ? std::get<tx::Date>(v).Serial() : 0;
  };
  for (std::int64_t pos = 0; pos < n; ++pos) {
    pfr::LabourEvent e;
    e.vid = static_cast<int>(number(pos, "VID"));
    e.prSov = logical(pos, "PR_SOV");
    e.sved = text(pos, "SVED");
    e.dolg = text(pos, "DOLG");
    e.podr = text(pos, "PODR");
    e.uvol = text(pos, "UVOL");
    e.dn = day(pos, "DN");
    e.dk = day(pos, "DK");
    e.dokum = text(pos, "DOKUM");
    e.dataD = day(pos, "DATA_D");
    e.nDoc = text(pos, "N_DOC");
    e.sDoc = text(pos, "S_DOC");
    e.dokUv = text(pos, "DOK_UV");
    e.stUvol = text(pos, "ST_UVOL");
    e.pnUvol = text(pos, "PN_UVOL");
    e.pdUvol = text(pos, "PD_UVOL");
    e.chUvol = text(pos, "CH_UVOL");
    e.stat = text(pos, "STAT");
    e.punkt = text(pos, "PUNKT");
    e.vidWork = text(pos, "VID_WORK");
    e.kdFnk = text(pos, "KD_FNK");
    e.pr = logical(pos, "PR");
    e.otm = logical(pos, "OTM");
    e.sever = text(pos, "SEVER");
    e.okz = text(pos, "OKZ");
    e.dlit = static_cast<int>(number(pos, "DLIT"));
    book.events.push_back(std::move(e));
  }
  book.eventCount = static_cast<int>(book.events.size());
  // The window keeps the events in date order; a stable sort keeps that, and of one date puts
  // a hiring first and a dismissal last, whatever order they were typed in.
  std::stable_sort(book.events.begin(), book.events.end(), pfr::LabourEvent::Before);
  return book;
}

std::string PartTimeMark(const pfr::LabourEvent& e) {
  const int mark = e.prSov ? 1 : 0;
  return e.dlit >= 1 ? tx::Format("%i.%i", mark, e.dlit) : tx::Format("%i", mark);
}

std::string DismissalReasonCode(std::string_view article, std::string_view point) {
  const std::string a = CodeNumber(article);
  const std::string p = CodeNumber(point);
  if (a.empty()) return "иное";
  std::vector<std::string> candidates;
  if (p.empty()) {
    candidates = {"ч1с" + a + "тк", "с" + a + "тк"};
  } else {
    // A point with a letter ("6а") is a sub-point of the numbered point.
    std::size_t digits = 0;
    while (digits < p.size() && ((p[digits] >= '0' && p[digits] <= '9') || p[digits] == '.')) ++digits;
    if (digits > 0 && digits < p.size()) candidates.push_back("пп" + p.substr(digits) + "п" + p.substr(0, digits) + "ч1с" + a + "тк");
    candidates.push_back("п" + p + "ч1с" + a + "тк");
    candidates.push_back("п" + p + "с" + a + "тк");
    candidates.push_back("п" + p + "ч2с" + a + "тк");
  }
  for (const std::string& c : candidates)
    if (LabourCodeReasons().count(c)) return c;
  return "иное";
}

bool WriteEfsLabourPerson(std::ostream& out, const EfsPerson& p, const pfr::LabourBook& book,
                          const LabourSettings& s, dbf::Table* print, int& documentCounter,
                          std::vector<std::string>* emptyDates) {
  const std::vector<const pfr::LabourEvent*> chosen = pfr::ChooseLabourEvents(book, s.mode, s.month, s.year);
  if (chosen.empty()) return false;
  ++documentCounter;
  WriteEfsPersonHeader(out, p, emptyDates);
  Line(out, "<СЗВ-ТД>");
  if (book.paper.present || book.electronic.present) {
    Line(out, "<Заявления>");
    if (book.paper.present)
      WriteApplication(out, "ЗаявлениеОПродолжении", "Дата заявления о продолжении ведения трудовой книжки",
                       book.paper, emptyDates);
    if (book.electronic.present)
      WriteApplication(out, "ЗаявлениеОПредоставлении",
                       "Дата заявления о предоставлении сведений о трудовой деятельности", book.electronic, emptyDates);
    Line(out, "</Заявления>");
  }
  Line(out, "<ТД>");
  for (const pfr::LabourEvent* ep : chosen) {
    const pfr::LabourEvent& e = *ep;
    const bool civil = e.vid >= 9;  // contracts of civil law have no post and no subdivision
    const std::string department =
        Blank(e.podr) || !s.departmentName ? std::string() : tx::Trim(s.departmentName(tx::Trim(e.podr)));
    Line(out, "<Мероприятие>");
    Line(out, EfsElement("ЕФС:UUID", s.newUuid ? s.newUuid() : os::NewGuid()));
    Line(out, "<ЕФС:Дата>" + EfsDate(e.Date(), "Дата мероприятия", emptyDates) + "</ЕФС:Дата>");
    Line(out, tx::Format("<ЕФС:Вид>%i</ЕФС:Вид>", e.vid));
    if (!Blank(e.sever)) Line(out, EfsElement("ЕФС:РаботаКС", e.sever));
    if (!Blank(e.sved)) Line(out, EfsElement("ЕФС:Сведения", e.sved));
    if (!Blank(e.dolg) && !civil) Line(out, EfsElement("ЕФС:Должность", e.dolg));
    Line(out, EfsElement("ЕФС:ЯвляетсяСовместителем", PartTimeMark(e)));
    // The schema's order: the kind of work before the subdivision.
    if (!Blank(e.vidWork)) Line(out, EfsElement("ЕФС:ВидПР", e.vidWork));
    if (!department.empty() && !civil) Line(out, EfsElement("ЕФС:СтруктурноеПодразделение", department));
    if (!Blank(e.kdFnk)) Line(out, EfsElement("ЕФС:КодВФ", e.kdFnk));
    if (!Blank(e.okz)) Line(out, EfsElement("ЕФС:КодВФпоОКЗ", e.okz));
    if (e.vid == 5) WriteDismissalBasis(out, e);
    if (!Blank(e.dokum)) {
      Line(out, "<ЕФС:Основание>");
      Line(out, EfsElement("ЕФС:Наименование", tx::Trim(e.dokum)));
      Line(out, "<ЕФС:Дата>" + EfsDate(e.DocumentDate(), "Дата документа-основания мероприятия", emptyDates) +
                    "</ЕФС:Дата>");
      if (!Blank(e.sDoc)) Line(out, EfsElement("ЕФС:Серия", tx::Trim(e.sDoc)));
      Line(out, EfsElement("ЕФС:Номер", tx::Trim(e.nDoc)));
      Line(out, "</ЕФС:Основание>");
    }
    Line(out, "</Мероприятие>");
    if (print)
      pfr::AppendLabourEventPrintRow(*print, p, book, e, s,
                                     documentCounter, department, tx::TrimRight(e.dolg) + "," + PartTimeMark(e));
  }
  Line(out, "</ТД>");
  Line(out, "</СЗВ-ТД>");
  Line(out, "</ЗЛ>");
  return true;
}

std::string NoLabourEventsText(const LabourSettings& s) {
  static const char* const kMonths[12] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                          "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
  const std::string where =
      "Мероприятия берутся из трудовых книжек ЛС (Лицевой счет/Трудовая книжка, прием из зарплаты); "
      "дата приема или увольнения в кадровых данных ЛС мероприятием не является.";
  if (s.mode == 1)
    return "У выделенных ЛС нет отмеченных кадровых мероприятий: файл ЕФС-1 подраздел 1.1 не сформирован!\n" + where +
           " Мероприятия для отчета отмечаются командой \"Выбрать\" окна Трудовая книжка.";
  const int m = s.month >= 1 && s.month <= 12 ? s.month : 1;
  return tx::Format("За %s %i года у выделенных ЛС нет кадровых мероприятий: сведений ЕФС-1 подраздел 1.1 за этот "
                    "месяц нет, файл не сформирован!\n",
                    kMonths[m - 1], s.year) +
         where;
}

void WriteEfsLabourReport(core::AccountList& main) {
  if (main.SelectedCount == 0) {
    pfr::Say(kNoSelection, "Ошибка");
    return;
  }
  if (!FormSpkMonth1 || !FormTrKng) return;
  if (!EfsFiledFor(EfsSection::Labour, core::State().ReportYear)) return;
  os::OutputFolderScope folders;
  FormSpkMonth1->ComboBox1->SetItemIndex(pfr::DefaultSelectionMonth(tx::Date::Today()) - 1);
  if (FormSpkMonth1->ShowModal() != vcl::mrOk) return;

  const core::ProgramState& st = core::State();
  const LabourSettings settings = pfr::LabourEventSettingsOfDialog(main);
  const tx::Date documentDate = FormSpkMonth1->DateEdit1->Date();
  const EfsEmployer employer = ReadEfsEmployer(main);
  const core::StatutoryFormat& format = EfsFormat(EfsSection::Labour, st.ReportYear);

  dbf::Table& accounts = *main.AdsSpsLs;
  DocumentCounter = 0;
  std::optional<pfr::AccountTableHold> hold(std::in_place, accounts);
  // The card before writing. The persons are not asked about here: most selected accounts
  // have no event of the month and are not written; the check of the written file names
  // those that are.
  if (!EfsDataAccepted(employer, {}, "ЕФС-1")) return;
  std::optional<vcl::Splash> splash(std::in_place, kSplashText);

  const std::optional<EfsFile> file = OpenEfsFile(main, EfsSection::Labour, FormSpkMonth1->DirectoryEdit1->Text(),
                                                  FormSpkMonth1->CheckBox1->Checked(), settings.month, documentDate,
                                                  employer);
  if (!file) return;
  pfr::OutputFileHold fileHold(main.OutputFile, file->path);
  std::ostream& out = main.OutputFile;
  dbf::Table& print = *main.IndsTable;
  std::string unreadable;  // book files whose events cannot go into the report
  // The persons the Fund refuses among those written (an insurance number missing, mistyped)
  // are listed; with "Да" the file is written again without them. A file the schema rejects
  // as a whole is not made: nothing printed or archived.
  std::set<double> skipped;
  bool noEvents = false;
  std::vector<std::string> emptyDates;
  // The INNs the file leaves out of the persons written, told once it is made.
  std::vector<core::DataProblem> innLeftOut;
  const bool made = WriteEfsFileOfPersons(main, *file, skipped, [&](const std::set<double>& skip, core::PersonMarks& marks) {
    DocumentCounter = 0;
    noEvents = false;
    unreadable.clear();
    innLeftOut.clear();
    WriteEfsHead(out, EfsSection::Labour, format, employer, true, pfr::NamespaceBase());
    if (!hold) hold.emplace(accounts);
    accounts.SetIndexName("tag_fam");
    pfr::OpenEmptyPrintTable(print, "trd2020.DBF");
    const pfr::SharedLabourBooks shared(accounts);
    core::SelectedWalkCount count(accounts);
    for (accounts.First(); !accounts.Eof(); accounts.Next()) {
      if (!accounts.FieldByName("PRIZ").AsBoolean()) continue;
      count.Step();
      if (skip.count(accounts.FieldByName("IDENT").AsFloat())) continue;
      FormTrKng->LoadLabourBook();
      if (FormTrKng->BookProtected())
        unreadable += (unreadable.empty() ? "" : ", ") + FormTrKng->BookPath().filename().string();
      const EfsPerson person = CurrentEfsPerson(main);
      marks.Begin(out, person.tn, person.fam, person.ident);
      const bool written = WriteEfsLabourPerson(out, person, LabourBookOfWindow(*FormTrKng), settings, &print,
                                                DocumentCounter, &emptyDates);
      if (auto wrong = core::SnilsProblem(person.tn, person.fam, person.ident, person.snils); written && wrong)
        marks.Note(*wrong);
      if (auto one = shared.Problem(person.tn, person.fam, person.ident); written && one) marks.Note(*one);
      if (auto inn = core::InnNotice(person.tn, person.fam, person.ident, person.inn); written && inn)
        innLeftOut.push_back(std::move(*inn));
      NoteEmptyDates(marks, person, emptyDates);
      marks.End(out);
    }
    if (print.State() != dbf::TableState::Browse) print.Post();
    hold.reset();
    // A month without events has nothing to report: no file (an empty СЗВ would be a
    // report of no one) and no print.
    if (DocumentCounter == 0) {
      noEvents = true;
      main.OutputFile.discard();
      return;
    }
    WriteEfsTail(out, *file, employer, true, pfr::ClockNow(), st.Version);
  });
  if (!unreadable.empty()) {
    splash.reset();
    pfr::Say("Файлы трудовых книжек повреждены или не распознаны, их мероприятия не вошли в отчет: " + unreadable,
             "Предупреждение");
  }
  if (!made) {
    splash.reset();
    reportout::ClosePrintTable(print);
    if (noEvents) pfr::Say(NoLabourEventsText(settings), "Предупреждение");
    return;
  }
  splash.reset();
  core::TellDataLeftOut(innLeftOut, "ЕФС-1");

  // The file is complete; what follows prints it and keeps it in the archive. A fault there
  // leaves no file, said once; the file takes its name last.
  bool prepared = false;
  pfr::FileRunEnd end{.archiveKind = "trd", .fileName = file->fileName};
  pfr::FinishFileRun(
      main, fileHold, file->path, print, end,
      [&](const std::optional<fs::path>& archive) {
        if (archive) prepared = pfr::PrepareKeptPrint(main, format.printTemplate, *archive);
      },
      [&] {
        if (prepared) main.frReport1.ShowPreview();
      });
}

}  // namespace efs1
