#include "efs1/BudgetReport.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "core/utils.h"
#include "ledgers/BudgetRecords.h"
#include "ledgers/FormSpsBudg.h"
#include "pfr/CommandSupport.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "reportout/FormIns.h"
#include "reportout/FormSpkMonth.h"
#include "reportout/PrintTable.h"
#include "reportout/Printing.h"
#include "reportout/ReportArchive.h"

namespace efs1 {

namespace {

namespace fs = std::filesystem;

void Line(std::ostream& out, const std::string& text) { WriteEfsLine(out, text); }


// Field readers that take a missing field (an older layout) as empty.
std::string Text(dbf::Table& t, const char* name) {
  dbf::Field* f = t.FindField(name);
  return f ? tx::Trim(f->AsString()) : std::string();
}
double Number(dbf::Table& t, const char* name) {
  dbf::Field* f = t.FindField(name);
  return f ? f->AsFloat() : 0.0;
}
int Whole(dbf::Table& t, const char* name) {
  dbf::Field* f = t.FindField(name);
  return f ? f->AsInteger() : 0;
}
tx::Date DateOf(dbf::Table& t, const char* name) {
  dbf::Field* f = t.FindField(name);
  return f ? f->AsDate() : tx::Date();
}

// Fields of a record copied as stored into its print rows.
constexpr const char* kCopiedFields[] = {"POZ",  "PODRAZD", "OTDEL",  "DOLG",   "KAT_P",  "ZVAN",   "DOG",
                                         "DOG_D", "KVAL",   "KVALU",  "KVALK",  "VRED",   "STVK",   "TRUD",
                                         "BASE", "CHAS",    "CHAS_R", "YEAR",   "MONTH",  "DATA_N", "DATA_F",
                                         "ZVAN_N", "ZVAN_P", "SPEC_U", "SPEC_N"};

void AppendBudgetPrintRow(dbf::Table& print, const EfsPerson& p, int personNumber, dbf::Table& record,
                          int reportYear) {
  print.Append();
  if (dbf::Field* f = print.FindField("NOM_ZL")) f->SetAsInteger(personNumber);
  auto text = [&](const char* name, const std::string& v) {
    if (dbf::Field* f = print.FindField(name)) f->SetAsString(v);
  };
  text("FAM", tx::Upper(p.fam));
  text("IMA", tx::Upper(p.ima));
  text("OTCH", tx::Upper(p.otch));
  text("TN", p.tn);
  text("SNILS", p.snils);
  text("INN", core::WrittenInn(p.inn));
  if (dbf::Field* f = print.FindField("DATA_BORN")) f->SetAsDate(p.born);
  std::vector<const char*> names(std::begin(kCopiedFields), std::end(kCopiedFields));
  if (reportYear >= 2024) names.push_back("N_STG");
  for (const char* name : names) {
    dbf::Field* to = print.FindField(name);
    dbf::Field* from = record.FindField(name);
    if (!to || !from) continue;
    if (to->Type() == dbf::FieldType::Character)
      to->SetAsString(tx::Trim(from->AsString()));
    else
      to->SetValue(from->AsValue());
  }
}

struct BudgetLine {
  std::string kod;
  double summa = 0;
};

// The rows `lines` shows, in its order.
std::vector<BudgetLine> ReadLines(dbf::Table& lines) {
  std::vector<BudgetLine> out;
  for (lines.First(); !lines.Eof(); lines.Next())
    out.push_back({tx::Trim(lines.FieldByName("KOD").AsString()), lines.FieldByName("SUMMA").AsFloat()});
  return out;
}

void WriteRecord(std::ostream& out, const EfsPerson& p, int personNumber, const BudgetTables& tables,
                 const BudgetSettings& s, dbf::Table* print, std::vector<std::string>* emptyDates) {
  dbf::Table& r = *tables.records;
  const int poz = Whole(r, "POZ");
  Line(out, "<УЗиЗП>");
  Line(out, "<Период>");
  Line(out, "<УТ2:С>" + EfsDate(DateOf(r, "DATA_N"), "Дата начала периода условий занятости", emptyDates) +
                "</УТ2:С>");
  Line(out, "<УТ2:По>" + EfsDate(DateOf(r, "DATA_F"), "Дата окончания периода условий занятости", emptyDates) +
                "</УТ2:По>");
  Line(out, "</Период>");
  Line(out, "<СтруктурноеПодразделение>");
  Line(out, EfsElement("Наименование", Text(r, "OTDEL")));
  Line(out, "</СтруктурноеПодразделение>");
  Line(out, EfsElement("ЕФС:КодДолжности", Text(r, "DOLG")));
  Line(out, EfsElement("ЕФС:КодККП", Text(r, "KAT_P")));
  Line(out, "<Звание>");
  const int degree = Whole(r, "ZVAN");
  if (degree == 0) {
    Line(out, "<НетЗваний>0</НетЗваний>");
  } else {
    Line(out, degree == 1 ? "<УченаяСтепень>КН</УченаяСтепень>" : "<УченаяСтепень>ДН</УченаяСтепень>");
    if (const std::string v = Text(r, "ZVAN_N"); !v.empty()) Line(out, EfsElement("ЕФС:КодУчЗвание", v));
    if (const std::string v = Text(r, "ZVAN_P"); !v.empty()) Line(out, EfsElement("ЕФС:ПчЗвание", v));
  }
  Line(out, "</Звание>");
  const std::string condition = Text(r, "SPEC_U");
  Line(out, "<СоУЗ>");
  Line(out, EfsElement("Код", condition.empty() ? "0" : condition));
  Line(out, tx::Format("<Значение>%i</Значение>", Whole(r, "SPEC_N")));
  Line(out, "</СоУЗ>");
  Line(out, "<Договор>");
  Line(out, tx::Format("<Вид>%i</Вид>", Whole(r, "DOG") + 1));
  Line(out, tx::Format("<Срок>%i</Срок>", Whole(r, "DOG_D") + 1));
  Line(out, "</Договор>");
  Line(out, "<Квалификация>");
  Line(out, EfsElement("ЕФС:КодКУ", Text(r, "KVAL")));
  Line(out, tx::Format("<Уровень>%i</Уровень>", Whole(r, "KVALU")));
  Line(out, EfsElement("Вредность", ledgers::HarmClassText(Number(r, "VRED"))));
  Line(out, tx::Format("<Аттестация>%i</Аттестация>", AssessmentOfCategory(Whole(r, "KVALK"))));
  Line(out, EfsElement("ШтатЕд", StaffUnitsText(Number(r, "STVK"))));
  const int pay = Whole(r, "TRUD");
  Line(out, tx::Format("<СистемаОплаты>%i</СистемаОплаты>", pay + 1));
  Line(out, EfsElement("РазмерФЧ", MoneyText(Number(r, "BASE"))));
  Line(out, EfsElement("РабВремяНорма", HoursText(Number(r, "CHAS"))));
  Line(out, EfsElement("РабВремяФакт", HoursText(Number(r, "CHAS_R"))));

  std::vector<BudgetLine> hours, sums;
  if (tables.hours && tables.hours->Active()) {
    ledgers::FilterBudgetRows(*tables.hours, p.ident, s.month, poz);
    hours = ReadLines(*tables.hours);
  }
  if (tables.sums && tables.sums->Active()) {
    ledgers::FilterBudgetRows(*tables.sums, p.ident, s.month, poz);
    sums = ReadLines(*tables.sums);
  }
  for (const BudgetLine& h : hours) {
    Line(out, "<КолСпецЧасовРаб>");
    Line(out, EfsElement("КодСпецЧ", h.kod));
    Line(out, EfsElement("КоличСпецЧ", HoursText(h.summa)));
    Line(out, "</КолСпецЧасовРаб>");
  }
  if (hours.empty()) {
    Line(out, "<КолСпецЧасовРаб>");
    Line(out, "<КодСпецЧ>0</КодСпецЧ>");
    Line(out, "<КоличСпецЧ>0</КоличСпецЧ>");
    Line(out, "</КолСпецЧасовРаб>");
  }
  double total = 0;
  for (const BudgetLine& m : sums) {
    Line(out, "<СведОЗаработПлате>");
    Line(out, EfsElement("ЕФС:КодВыплаты", m.kod));
    Line(out, EfsElement("Сумма", MoneyText(m.summa)));
    Line(out, "</СведОЗаработПлате>");
    total += m.summa;
  }
  if (sums.empty()) {
    Line(out, "<СведОЗаработПлате>");
    Line(out, pay == 0   ? "<ЕФС:КодВыплаты>ОВ-01</ЕФС:КодВыплаты>"
              : pay == 2 ? "<ЕФС:КодВыплаты>ОВ-03</ЕФС:КодВыплаты>"
                         : "<ЕФС:КодВыплаты>ОВ-04</ЕФС:КодВыплаты>");
    Line(out, "<Сумма>0.00</Сумма>");
    Line(out, "</СведОЗаработПлате>");
  }
  Line(out, EfsElement("Итого", MoneyText(total)));
  Line(out, "</Квалификация>");
  // The mark came with the form of 2024; the files of 2023 have none.
  if (s.reportYear > 2023)
    Line(out, tx::Format("<РабНеВклРасчЧисл>%i</РабНеВклРасчЧисл>", Whole(r, "N_STG") == 1 ? 1 : 0));
  Line(out, "</УЗиЗП>");

  if (!print) return;
  // The payments and the special hours side by side, the shorter list leaving its columns
  // empty in the lower rows.
  const std::size_t rows = std::max<std::size_t>({sums.size(), hours.size(), 1});
  for (std::size_t i = 0; i < rows; ++i) {
    AppendBudgetPrintRow(*print, p, personNumber, r, s.reportYear);
    if (i < sums.size()) {
      print->FieldByName("KOD1").SetAsString(sums[i].kod);
      print->FieldByName("SUM1").SetAsFloat(sums[i].summa);
    }
    if (i < hours.size()) {
      print->FieldByName("KOD2").SetAsString(hours[i].kod);
      print->FieldByName("SUM2").SetAsFloat(hours[i].summa);
    }
    print->Post();
  }
}

}  // namespace

std::string StaffUnitsText(double v) { return tx::Trim(tx::Format("%5.3f", v)); }
std::string MoneyText(double v) { return tx::Trim(tx::Format("%15.2f", v)); }
std::string HoursText(double v) { return tx::Trim(tx::Format("%f", v)); }

int AssessmentOfCategory(int kvalk) {
  if (kvalk == 1) return 2;
  if (kvalk == 2) return 1;
  return kvalk;
}

void WriteEfsBudgetPerson(std::ostream& out, const EfsPerson& p, const BudgetTables& tables, const BudgetSettings& s,
                          dbf::Table* print, int& documentCounter, std::vector<std::string>* emptyDates) {
  WriteEfsPersonHeader(out, p, emptyDates);
  ++documentCounter;
  Line(out, "<СЗПГос>");
  Line(out, "<ОтчетныйПериод>");
  Line(out, tx::Format("<Месяц>%2.2i</Месяц>", s.month));
  Line(out, tx::Format("<Год>%i</Год>", s.reportYear));
  Line(out, "</ОтчетныйПериод>");
  Line(out, tx::Format("<Тип>%i</Тип>", s.formType));
  Line(out, "<Организация>");
  Line(out, EfsElement("ЕФС:КодКТО", tx::Trim(s.orgType)));
  Line(out, "</Организация>");
  if (tables.records && tables.records->Active()) {
    dbf::Table& r = *tables.records;
    r.SetFilter(core::IdentFilter(p.ident));
    r.SetFiltered(true);
    // Collected first: writing a record filters the other two tables, never this one.
    std::vector<dbf::Bookmark> month;
    for (r.First(); !r.Eof(); r.Next())
      if (Whole(r, "MONTH") == s.month) month.push_back(r.GetBookmark());
    for (const dbf::Bookmark& b : month) {
      r.GotoBookmark(b);
      WriteRecord(out, p, documentCounter, tables, s, print, emptyDates);
    }
  }
  Line(out, "</СЗПГос>");
  Line(out, "</ЗЛ>");
}

std::string BudgetTemplate(int reportYear) { return EfsFormat(EfsSection::Budget, reportYear).printTemplate; }

void WriteEfsBudgetReport(core::AccountList& main) {
  if (!FormSpkMonth) return;
  if (!EfsFiledFor(EfsSection::Budget, core::State().ReportYear)) return;
  os::OutputFolderScope folders;
  FormSpkMonth->MonthDialogMode = 1;
  if (FormSpkMonth->ShowModal() != vcl::mrOk) return;
  const core::ProgramState& st = core::State();
  BudgetSettings settings;
  settings.month = std::clamp(FormSpkMonth->ComboBox1->ItemIndex() + 1, 1, 12);
  settings.formType = std::clamp(FormSpkMonth->ComboBox2->ItemIndex() + 1, 1, 3);
  settings.reportYear = st.ReportYear;
  settings.orgType = main.BudgetOrgType;
  const tx::Date documentDate = FormSpkMonth->DateEdit1->Date();
  const EfsEmployer employer = ReadEfsEmployer(main);

  dbf::Table& accounts = *main.AdsSpsLs;
  // One more than the persons written: the print form counts the persons as count - 1.
  DocumentCounter = 1;
  std::optional<pfr::AccountTableHold> hold(std::in_place, accounts);
  // What the schema cannot take, named before writing: the type of the organisation (one of
  // the Fund's list, never empty), the card, the persons (left out when the user agrees).
  std::set<double> skipped;
  {
    bool all = false;
    std::vector<core::DataProblem> notices;
    std::vector<core::DataProblem> problems = EfsPersonProblems(main, all, &notices);
    if (tx::Trim(settings.orgType).empty())
      problems.push_back(core::CardProblem("Код типа организации (КТО)", "не заполнено"));
    if (!EfsDataAccepted(employer, std::move(problems), "ЕФС-1", all, &skipped, std::move(notices))) return;
  }
  std::optional<vcl::Splash> splash(std::in_place, kSplashText);
  bool anyMarked = false;
  for (accounts.First(); !accounts.Eof() && !anyMarked; accounts.Next())
    anyMarked = accounts.FieldByName("PRIZ").AsBoolean();
  const std::string templateName = BudgetTemplate(st.ReportYear);

  const std::optional<EfsFile> file = OpenEfsFile(main, EfsSection::Budget, FormSpkMonth->DirectoryEdit1->Text(),
                                                  FormSpkMonth->CheckBox1->Checked(), settings.month, documentDate,
                                                  employer);
  if (!file) return;
  pfr::OutputFileHold fileHold(main.OutputFile, file->path);
  std::ostream& out = main.OutputFile;
  dbf::Table& print = *main.IndsTable;
  BudgetTables tables;
  if (FormSpsBudg) tables = {FormSpsBudg->Budg, FormSpsBudg->SumBud, FormSpsBudg->ChsBud};
  // A person the Fund still refuses is listed; with "Да" the file is written again without
  // them. A file the schema rejects as a whole is not made: nothing printed or archived.
  std::vector<std::string> emptyDates;
  const bool made = WriteEfsFileOfPersons(main, *file, skipped, [&](const std::set<double>& skip, core::PersonMarks& marks) {
    DocumentCounter = 1;
    // Emptied first as well, so that rows of an interrupted run are never printed.
    pfr::OpenEmptyPrintTable(print, "efs13.DBF");
    WriteEfsHead(out, EfsSection::Budget, EfsFormat(EfsSection::Budget, st.ReportYear), employer, anyMarked,
                 pfr::NamespaceBase());
    if (!hold) hold.emplace(accounts);
    accounts.SetIndexName("tag_fam");
    {
      dbf::AppendBatch printRows(print);
      core::SelectedWalkCount count(accounts);
      for (accounts.First(); !accounts.Eof(); accounts.Next()) {
        if (!accounts.FieldByName("PRIZ").AsBoolean()) continue;
        count.Step();
        const EfsPerson person = CurrentEfsPerson(main);
        if (skip.count(person.ident)) continue;
        marks.Begin(out, person.tn, person.fam, person.ident);
        WriteEfsBudgetPerson(out, person, tables, settings, &print, DocumentCounter, &emptyDates);
        marks.End(out);
        NoteEmptyDates(marks, person, emptyDates);
      }
      if (print.State() != dbf::TableState::Browse) print.Post();
      printRows.Finish();
    }
    hold.reset();
    WriteEfsTail(out, *file, employer, anyMarked, pfr::ClockNow(), st.Version);
  });
  splash.reset();
  if (!made) {
    reportout::ClosePrintTable(print);
    return;
  }

  // The file is complete; what follows prints it and keeps it in the archive. A fault there
  // leaves no file, said once; the file takes its name last.
  bool prepared = false;
  pfr::FileRunEnd end{
      .archiveKind = "efs13", .month = settings.month, .fileName = file->fileName, .leftOut = &skipped,
      .showCount = false};
  pfr::FinishFileRun(
      main, fileHold, file->path, print, end,
      [&](const std::optional<fs::path>& archive) {
        if (archive) prepared = pfr::PrepareKeptPrint(main, templateName, *archive);
      },
      [&] {
        if (prepared) main.frReport1.ShowPreview();
      });
}

std::set<long long> AccountsWithBudgetMonth(dbf::Table& records, int month) {
  std::set<long long> out;
  if (!records.Active()) return out;
  const std::string filter = records.Filter();
  const bool filtered = records.Filtered();
  records.SetFilter(tx::Format("month==%i", month));
  records.SetFiltered(true);
  dbf::Field* ident = records.FindField("IDENT");
  const std::int64_t n = records.ViewCount();
  for (std::int64_t pos = 0; ident && pos < n; ++pos) {
    const dbf::Value v = records.ViewCellValue(pos, ident->Index());
    if (const auto* d = std::get_if<double>(&v)) out.insert(std::llround(*d * 100));
  }
  records.SetFilter(filter);
  records.SetFiltered(filtered);
  return out;
}

void SelectBudgetAccounts(core::AccountList& main) {
  if (!FormSpkMonth) return;
  FormSpkMonth->MonthDialogMode = 1;
  if (FormSpkMonth->ShowModal() != vcl::mrOk) return;
  const int month = std::clamp(FormSpkMonth->ComboBox1->ItemIndex() + 1, 1, 12);
  static dbf::Table none("none");
  const std::set<long long> withRecords =
      AccountsWithBudgetMonth(FormSpsBudg ? *FormSpsBudg->Budg : none, month);
  dbf::Table& a = *main.AdsSpsLs;
  main.SelectedCount = 0;
  {
    pfr::AccountTableHold hold(a);
    vcl::Splash splash(kSplashText);
    for (a.First(); !a.Eof(); a.Next()) {
      const bool mark = withRecords.count(std::llround(a.FieldByName("IDENT").AsFloat() * 100)) > 0;
      if (a.FieldByName("PRIZ").AsBoolean() != mark) {
        a.Edit();
        a.FieldByName("PRIZ").SetAsBoolean(mark);
        a.Post();
      }
      if (mark) ++main.SelectedCount;
    }
  }
  main.ShowAccountCount();
}

}  // namespace efs1
