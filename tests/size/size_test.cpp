// Every writing command on a year of a real employer's size: 1 000 accounts (the year as
// python3-dbf writes it in dBase III layout, texts left-justified) and 5 000 (the program's
// own tables), with the staff such an employer has (size_year.h). Card add, edit and delete,
// the payroll imports of each era, the merges, the carry-over, the year archive and every
// row of the formats table (core::StatutoryFormats(), each through its menu command).
//
// Each case runs the program on its own copy of the generated folder (made once per build)
// and checks what a user relies on: no box the case does not expect (a box that names
// persons names only persons the offices would refuse), the rows the command must leave,
// no row of a year table without its account, and every file named as made is there, holds
// every person it must and passes the schema of its format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/statutory_check.h"
#include "core/statutory_formats.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/scenario.h"
#include "scenarios/scenario_support.h"
#include "size/size_year.h"
#include "support/tempdir.h"
#include "support/xsd.h"

namespace {

namespace fs = std::filesystem;
using core::StatutoryFormatId;
using sizetest::StaffMember;
using Who = std::function<bool(const StaffMember&)>;

// A box the case expects: its caption and a regular expression found in the first 2 000
// characters of its text (anchor it with ^; a box naming thousands of persons is long).
// A box naming persons ("ТН 12 Иванов: ..." lines) may name only those `who` holds.
struct Box {
  std::string caption;
  std::string pattern;
  Who who;                // persons the box may name; empty: it names none
  bool required = true;   // the box must be shown (else it may be)
  bool exact = false;     // it names every person `who` holds, no one else
  int times = 0;          // shown exactly so many times (0: any)
};

struct CaseRun;

struct Case {
  std::string name;  // the test's name
  int year = 0;      // the year opened
  std::vector<int> years;  // the year folders the case needs (the opened one at least)
  std::string today;
  std::string lines;       // after the year is opened; ";;" between lines
  std::vector<Box> boxes;
  // A statutory file: its format, the element that opens each person's block in it, and who
  // must be in it (`must`) and may be (`may`).
  std::optional<StatutoryFormatId> format;
  std::string personElement;
  Who must, may;
  std::function<void(CaseRun&)> check;  // further checks after the command
  Who withoutSums;  // the persons the РСВ command says "Суммы по ТН ... отсутсвуют!" of
  // A fault another part of the program is to mend (the first words of the check's own
  // message, and who mends it): the case expects it, and fails once it is gone, so that the
  // mark is taken off.
  std::vector<std::pair<std::string, std::string>> knownFaults;
  std::string open;                 // the lines that open the year, when not the usual ones
};

// The run of one case: the program folder and what the checks found wrong.
struct CaseRun {
  const Case& c;
  int accounts;
  fs::path dir;
  std::vector<std::string> faults;
  std::vector<fs::path> made;  // the files the notices named

  void Fault(std::string what) { faults.push_back(std::move(what)); }
  fs::path Year(int year) const { return dir / std::to_string(year); }
};

// Scenario lines, ";;" between them (a single ";" belongs to a dialog's settings).
std::string ScenarioLines(const std::string& s) {
  std::string out;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = s.find(";;", from);
    const std::string line = tx::Trim(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (!line.empty()) out += line + "\n";
    if (at == std::string::npos) return out;
    from = at + 2;
  }
}

// --- what the tables hold ----------------------------------------------------------------

struct TableRows {
  std::vector<std::map<std::string, dbf::Value>> rows;
  bool hasIdent = false;
};

TableRows ReadLive(const fs::path& file, const std::vector<std::string>& fields) {
  TableRows out;
  dbf::Table t("size check");
  t.SetDatabaseName(file.parent_path());
  t.SetTableName(file.filename().string());
  t.Open();
  out.hasIdent = t.FindField("IDENT") != nullptr;
  for (t.First(); !t.Eof(); t.Next()) {
    std::map<std::string, dbf::Value> r;
    for (const std::string& f : fields)
      if (t.FindField(f)) r[f] = t.FieldByName(f).AsValue();
    out.rows.push_back(std::move(r));
  }
  return out;
}

double Num(const dbf::Value& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  return 0;
}
std::string Str(const dbf::Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

long Hundredths(double ident) { return std::lround(ident * 100); }

// The live accounts of a year: Ident in hundredths -> personnel number.
std::map<long, std::string> Accounts(const fs::path& year) {
  std::map<long, std::string> out;
  for (const auto& r : ReadLive(os::ResolveName(year, "sps_ls.dbf"), {"IDENT", "TN"}).rows)
    out[Hundredths(Num(r.at("IDENT")))] = tx::Trim(Str(r.at("TN")));
  return out;
}

// Every live row of every table of the year (and of its OLD folder) that carries an Ident
// belongs to a live account.
void CheckNoRowWithoutAccount(CaseRun& run, const fs::path& year) {
  const auto accounts = Accounts(year);
  std::vector<fs::path> folders{year};
  if (fs::exists(year / "OLD")) folders.push_back(year / "OLD");
  for (const fs::path& folder : folders)
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = tx::Lower(e.path().filename().string());
      if (!e.is_regular_file() || e.path().extension().string().size() != 4 || name == "sps_ls.dbf" ||
          tx::Lower(e.path().extension().string()) != ".dbf")
        continue;
      const TableRows t = ReadLive(e.path(), {"IDENT"});
      if (!t.hasIdent) continue;
      int orphans = 0;
      double first = 0;
      for (const auto& r : t.rows) {
        const double ident = Num(r.at("IDENT"));
        if (accounts.count(Hundredths(ident))) continue;
        if (orphans++ == 0) first = ident;
      }
      if (orphans)
        run.Fault(tx::Format("%s: %i rows without their account (the first Ident %.2f)",
                             e.path().filename().string(), orphans, first));
    }
}

// --- boxes and files ---------------------------------------------------------------------

// The personnel numbers a box names, from its "ТН <number> <surname>" lines.
std::vector<int> NamedPersons(const std::string& text) {
  static const std::regex line("(^|\\n|ЛС |У )ТН:? *([0-9]+)[ :]");
  std::vector<int> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[2].str()));
  return out;
}

void CheckBoxes(CaseRun& run) {
  const auto& boxes = vcl::App().Headless()->Boxes();
  std::vector<int> seen(run.c.boxes.size(), 0);
  std::vector<std::set<int>> named(run.c.boxes.size());  // by the boxes of each expectation
  for (const vcl::BoxRecord& b : boxes) {
    bool matched = false;
    for (std::size_t i = 0; i < run.c.boxes.size() && !matched; ++i) {
      const Box& e = run.c.boxes[i];
      if (e.caption != b.caption || !std::regex_search(b.text.substr(0, 2000), std::regex(e.pattern))) continue;
      matched = true;
      ++seen[i];
      for (int tn : NamedPersons(b.text)) {
        named[i].insert(tn);
        const StaffMember p = tn > run.accounts ? sizetest::NewcomerOf(tn, run.accounts, run.c.year)
                                                : sizetest::StaffOf(tn, run.c.year);
        if (tn < 1 || tn > run.accounts + 2 || !e.who || !e.who(p))
          run.Fault("the box names ТН " + std::to_string(tn) + " (" + p.fam + "), who is no such person: " +
                    b.text.substr(0, 300));
      }

    }
    if (!matched) run.Fault("a box the case does not expect: [" + b.caption + "] " + b.text.substr(0, 3000));
    // The files a notice names as made (up to an empty line, after which it may name the
    // persons the file holds nothing of).
    if (b.caption == "Сообщение" && (b.text.rfind("Сформирован файл:\n", 0) == 0 || b.text.rfind("Сформированы файлы:\n", 0) == 0))
      for (const std::string& line : tx::Split(b.text.substr(b.text.find('\n') + 1), '\n')) {
        if (tx::Trim(line).empty()) break;
        run.made.push_back(tx::Trim(line.substr(0, line.find(" (не проверен"))));
      }
  }
  for (std::size_t i = 0; i < run.c.boxes.size(); ++i) {
    const Box& e = run.c.boxes[i];
    if (e.required && !seen[i]) run.Fault("no box [" + e.caption + "] " + e.pattern);
    if (e.times && seen[i] != e.times)
      run.Fault(tx::Format("the box [%s] %s shown %i times, not %i", e.caption, e.pattern, seen[i], e.times));
    if (e.exact && seen[i]) {
      int missing = 0, first = 0;
      for (int a = 1; a <= run.accounts; ++a)
        if (e.who(sizetest::StaffOf(a, run.c.year)) && !named[i].count(a) && missing++ == 0) first = a;
      if (missing)
        run.Fault(tx::Format("the boxes [%s] %s leave %i persons unnamed (the first ТН %i)", e.caption, e.pattern,
                             missing, first));
    }
  }
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

void CheckFiles(CaseRun& run) {
  if (!run.c.format) return;
  const core::StatutoryFormat* f = core::FindStatutoryFormat(*run.c.format, run.c.year);
  if (f == nullptr) {
    run.Fault("no row of the formats table for the year");
    return;
  }
  int must = 0, may = 0;
  for (int a = 1; a <= run.accounts; ++a) {
    const StaffMember p = sizetest::StaffOf(a, run.c.year);
    if (run.c.must && run.c.must(p)) ++must;
    if (!run.c.may || run.c.may(p)) ++may;
  }
  int persons = 0, files = 0;
  for (const fs::path& file : run.made) {
    const std::string ext = tx::Lower(file.extension().string());
    if (ext != ".xml" && ext != ".tmp") continue;
    ++files;
    if (!fs::exists(file) || fs::file_size(file) == 0) {
      run.Fault("named as made but not there or empty: " + file.string());
      continue;
    }
    if (f->schema) {
      os::SchemaValidation v;
      const core::FileCheck check = core::ValidateStatutoryFile(f, file, v);
      if (check != core::FileCheck::Valid) {
        std::string first = v.errors.empty() ? "" : v.errors[0].message;
        run.Fault(tx::Format("%s does not pass %s (%i errors; the first: %s)", file.filename().string(), f->schema,
                             static_cast<int>(v.total), first));
      }
      // And the schema read by libxml2 alone, where the file is a whole document of its own
      // version's schema.
      if (f->element == nullptr && f->standIn == core::StandIn::None) {
        const auto peer = testsupport::ValidateAgainstSchema(file, f->schema);
        if (!peer.valid) run.Fault(file.filename().string() + " fails libxml2's check: " + peer.errors.substr(0, 2000));
      }
    }
    const std::string bytes = os::ReadFile(file);
    // A date nobody typed: an empty date written as day 0.
    for (const char* invented : {"1899-12-30", "30.12.1899"})
      if (bytes.find(invented) != std::string::npos) run.Fault(file.filename().string() + " holds the date " + invented);
    const std::string element = f->encoding == std::string("windows-1251") ? tx::ToCp1251(run.c.personElement)
                                                                            : run.c.personElement;
    if (!run.c.personElement.empty()) persons += Count(bytes, element);
  }
  if (files == 0) run.Fault("no file named as made");
  if (!run.c.personElement.empty() && (persons < must || persons > may))
    run.Fault(tx::Format("the files hold %i persons (%s), not from %i to %i", persons, run.c.personElement, must, may) +
              [&run] {
                std::string files;
                for (const fs::path& f : run.made) files += "\n  " + f.string();
                return files;
              }());
}

// --- the cases ---------------------------------------------------------------------------

const Who kHard = [](const StaffMember& p) { return p.Hard(); };
const Who kWithoutSnils = [](const StaffMember& p) { return p.WithoutSnils(); };
const Who kNoBirth = [](const StaffMember& p) { return p.noBirth; };
const Who kZero = [](const StaffMember& p) { return p.zero; };

Who Or(Who a, Who b) {
  return [a, b](const StaffMember& p) { return a(p) || b(p); };
}
Who And(Who a, Who b) {
  return [a, b](const StaffMember& p) { return a(p) && b(p); };
}
Who Not(Who a) {
  return [a](const StaffMember& p) { return !a(p); };
}

Box Notice(const std::string& file) { return {"Сообщение", "^Сформирован(ы)? файл(ы)?:\\n(.*\\n)*.*" + file, {}}; }
Box Persons(const std::string& caption, const std::string& pattern, Who who = kHard, bool required = true) {
  return {caption, pattern, std::move(who), required, false};
}
// A box that names exactly the persons of `who`.
Box Exactly(const std::string& caption, const std::string& pattern, Who who) {
  return {caption, pattern, std::move(who), true, true};
}

// A file of a statutory format made through its menu command.
Case FileCase(std::string name, StatutoryFormatId id, int year, std::string today, std::string lines,
              std::string element, Who must, std::vector<Box> boxes) {
  Case c;
  c.name = std::move(name);
  c.year = year;
  c.years = {year};
  c.today = std::move(today);
  c.lines = std::move(lines);
  c.format = id;
  c.personElement = std::move(element);
  c.must = std::move(must);
  c.boxes = std::move(boxes);
  return c;
}

// Lines a run expands: one expectation of the error box "Суммы по ТН ... отсутсвуют!" for
// every account without a single sum (the РСВ command says it of each, under "Ошибка").
constexpr const char* kEachAccountWithoutSums = "{each account without sums}";

const Who kClean = [](const StaffMember& p) { return !p.Hard() && !p.zero; };

// The question before a file is written (or rewritten) without the persons it names.
Box Question(Who who, int times = 1) {
  Box b = Exactly("Подтверждение", "^В данных есть ошибки, с ними файл ", std::move(who));
  b.times = times;
  return b;
}
// Answers to as many questions as may come (sizecheck drops the answers left).
constexpr const char* kYes = "reply Yes Yes Yes Yes Yes Yes Yes Yes;; ";

std::vector<Case> FileCases() {
  using enum StatutoryFormatId;
  std::vector<Case> out;
  const Who withPay = Not(kZero);
  // The persons a service file leaves out for want of service: those without a single sum.
  auto noService = [](const std::string& form) {
    return Exactly("Сообщение", "^В " + form + " не включены ЛС:\\n", kZero);
  };
  // The coefficient 1.4 of РКС: the Fund's formats of 2017-2022 take at most 1.00.
  const Who coefficient = [](const StaffMember& p) { return p.coefficient; };
  const Who oddName = [](const StaffMember& p) { return p.oddName; };

  // --- the Pension Fund -----------------------------------------------------------------
  const std::string month =
      "ComboBox1.ItemIndex = 2; ComboBox2.ItemIndex = 0; DirectoryEdit1.Text = ..; CheckBox1.Checked = True";
  out.push_back(FileCase("Szvm2019", Szvm, 2019, "2019-04-05",
                         "dialog FormSpkMonth ok " + month + ";; " + std::string(kYes) + "menu Spisok_ls Помесячный отчет (СЗВ-М)/Создать отчет",
                         "<ЗЛ ", kClean, {Question(kWithoutSnils), Notice("СЗВ-М[^\\n]*\\.XML")}));
  for (int year : {2017, 2019})
    out.push_back(FileCase("SzvStag" + std::to_string(year), SzvStag, year, std::to_string(year + 1) + "-02-10",
                           "dialog FormSpkStag ok ComboBox2.ItemIndex = 0; DirectoryEdit1.Text = ..; CheckBox1.Checked = "
                           "True;; " + std::string(kYes) + "menu Spisok_ls СЗВ-СТАЖ (ОДВ-1)/Создать отчет",
                           "<ФИО>", And(kClean, Not(coefficient)),
                           {Question(And(withPay, Or(kWithoutSnils, coefficient))), noService("СЗВ-СТАЖ"),
                            Notice("СЗВ-СТАЖ[^\\n]*\\.XML")}));
  out.push_back(FileCase("SzvStagKorr2019", SzvStagKorr, 2019, "2020-02-10",
                         "dialog FormSpkStag ok ComboBox2.ItemIndex = 3; DirectoryEdit1.Text = ..; CheckBox1.Checked = "
                         "True;; dialog FormKorPer ok ComboBox1.Text = 2019;; " + std::string(kYes) + "menu Spisok_ls СЗВ-СТАЖ (ОДВ-1)/Создать отчет",
                         "", {}, {Persons("Подтверждение", "^В данных есть ошибки", kHard, false), noService("СЗВ-КОРР"),
                                  Notice("СЗВ-КОРР[^\\n]*\\.XML")}));
  out.push_back(FileCase("SzvKorr2019", SzvKorr, 2019, "2022-02-10",
                         "dialog FormSpkKorr ok ComboBox1.ItemIndex = 0; ComboBox2.ItemIndex = 0; DirectoryEdit1.Text = ..; "
                         "CheckBox1.Checked = True;; dialog FormKorPer ok ComboBox1.Text = 2022;; " + std::string(kYes) + ""
                         "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/СЗВ-КОРР",
                         "", {}, {Question(kWithoutSnils), Notice("СЗВ-КОРР[^\\n]*\\.XML")}));
  const std::string labour = "ComboBox1.ItemIndex = 2; DirectoryEdit1.Text = ..; CheckBox1.Checked = True";
  const Who book = [](const StaffMember& p) { return p.labourBook; };
  out.push_back(FileCase("SzvTd2021", SzvTd, 2021, "2021-04-10",
                         "dialog FormSpkMonth1 ok RadioGroup1.ItemIndex = 0; " + labour +
                             ";; menu Spisok_ls Отчеты/Трудовые книжки/Трудовые книжки (СЗВ-ТД)",
                         "<УТ2:ФИО>", book, {Notice("СЗВ-ТД[^\\n]*\\.XML")}));
  out.push_back(FileCase("StdR2021", StdR, 2021, "2021-04-10",
                         "dialog FormSpkMonth1 ok RadioGroup1.ItemIndex = 1; " + labour + ";; menu Spisok_ls " +
                             core::FindStatutoryFormat(StdR, 2021)->menuPath,
                         "<УТ2:ФИО>", book, {Notice("СЗВ-ТД[^\\n]*\\.XML")}));

  // --- ЕФС-1 ------------------------------------------------------------------------------
  out.push_back(FileCase("StdR2024", StdR, 2024, "2024-04-10",
                         "dialog FormSpkMonth1 ok RadioGroup1.ItemIndex = 1; DateEdit1.Date = 05.04.2024; " + labour +
                             ";; menu Spisok_ls " + core::FindStatutoryFormat(StdR, 2024)->menuPath,
                         "<УТ2:ФИО>", book, {Notice("\\.XML")}));
  out.push_back(FileCase("Efs11_2024", Efs11, 2024, "2024-04-10",
                         "dialog FormSpkMonth1 ok RadioGroup1.ItemIndex = 0; DateEdit1.Date = 05.04.2024; " + labour +
                             ";; menu Spisok_ls ЕФС-1 /1.1 (Трудовые книжки СЗВ-ТД)/Создать отчет",
                         "<УТ2:ФИО>", book, {Notice("ЕФС-1[^\\n]*\\.XML")}));
  out.push_back(FileCase("Efs12_2024", Efs12, 2024, "2025-02-10",
                         "dialog FormSpkStag ok ComboBox1.ItemIndex = 0; DateEdit1.Date = 10.02.2025; DirectoryEdit1.Text = "
                         "..; CheckBox1.Checked = True;; " + std::string(kYes) + "menu Spisok_ls 1.2 Стаж/Создать отчет",
                         "<УТ2:ФИО>", kClean,
                         {Question(And(withPay, Or(kWithoutSnils, kNoBirth))), noService("ЕФС-1 \\(подраздел 1\\.2\\)"),
                          Notice("ЕФС-1[^\\n]*\\.XML")}));
  const Who budget = [](const StaffMember& p) { return p.budget; };
  for (int year : {2023, 2024})
    out.push_back(FileCase("Efs13_" + std::to_string(year), Efs13, year, std::to_string(year + 1) + "-03-01",
                           "dialog FormSpkMonth ok ComboBox1.ItemIndex = 2;; menu Spisok_ls Навигация/Выборка ЛС/Для ЕФС "
                           "1.3 (бюджет);; dialog FormSpkMonth ok ComboBox1.ItemIndex = 2; ComboBox2.ItemIndex = 0; "
                           "DateEdit1.Date = 05.04." + std::to_string(year + 1) +
                               "; DirectoryEdit1.Text = ..; CheckBox1.Checked = True;; " + std::string(kYes) + "menu Spisok_ls 1.3 "
                               "(Бюджет)/Создать отчет",
                           "<УТ2:ФИО>", And(budget, Not(kWithoutSnils)),
                           {Question(And(budget, kWithoutSnils)), Notice("ЕФС-1[^\\n]*\\.XML")}));
  out.push_back(FileCase("Efs3_2024", Efs3, 2024, "2025-02-03",
                         "dialog FormpPlPor ok;; dialog PerOtchDataPchk ok CSpinEdit1.Value = 4; DateEdit1.Date = 03.02.2025;; "
                         "menu Spisok_ls Подраздел 3 (дсв-3 Добровольное страхование )",
                         "", {}, {Notice("ЕФС-1[^\\n]*\\.XML")}));

  // --- the tax office --------------------------------------------------------------------
  out.push_back(FileCase("Ndfl2_2009", Ndfl2, 2009, "2010-01-20",
                         "dialog PerOtch ok CSpinEdit1.Value = 1;; menu Spisok_ls Отчеты/НДФЛ/Сброс в файл/Подготовка файла",
                         "", {}, {Notice("\\.XML")}));
  // The income-tax certificates, one file per territory code: a certificate for every
  // selected account with income; the accounts without any are named once the file is
  // written (the office refuses a certificate without income), and so, where a schema is
  // published, is an empty birth date; the 2-НДФЛ files of the years without one name it
  // before they are written.
  auto certificates = [&out](const char* name, StatutoryFormatId id, int year, const std::string& dialog,
                             const std::string& menu, const std::string& file, const std::string& element, Who must) {
    const bool births = core::FindStatutoryFormat(id, year)->schema != nullptr || (id == Ndfl2 && year < 2015);
    std::vector<Box> boxes{Notice(file), Question(births ? Or(kNoBirth, kZero) : kZero, 0)};
    out.push_back(FileCase(name + std::to_string(year), id, year, std::to_string(year + 1) + "-01-20",
                           "dialog PeriodOtchNdfl ok " + dialog + ";; " + kYes + "menu Spisok_ls " + menu, element,
                           std::move(must), boxes));
  };
  for (int year : {2010, 2012, 2014, 2016, 2017, 2019})
    certificates("Ndfl2_", Ndfl2, year, "CSpinEdit1.Value = 5; DirectoryEdit1.Text = ..; CheckBox2.Checked = True",
                 "Отчеты/НДФЛ/Сброс в файл/Подготовка файла", "NO_NDFL2[^\\n]*\\.XML", "", {});
  for (int year : {2016, 2019, 2021, 2024})
    certificates("Ndfl6_", Ndfl6Appendix, year, "CSpinEdit1.Value = 1; CheckBox3.Checked = True",
                 "Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6", "exp_ndfl/[^\\n]*\\.tmp", "<СправДох ",
                 And(kClean, Not(kNoBirth)));
  for (int year : {2019, 2021, 2024, 2025}) {
    // The names are held to their pattern from 2023.
    const Who named = year >= 2023 ? Or(kWithoutSnils, oddName) : kWithoutSnils;
    Case& c = out.emplace_back(FileCase("Rsv3_" + std::to_string(year), RsvSection3, year, std::to_string(year) + "-04-10",
                           "dialog FormSpkRsv ok RadioGroup1.ItemIndex = 0;; dialog FormSpkStr ok RxSpinEdit1.Value = 5;; "
                           "" + std::string(kYes) + "menu Spisok_ls Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС);; " +
                               std::string(kEachAccountWithoutSums),
                           "<ПерсСвСтрахЛиц", And(kClean, Not(oddName)),
                           // Asked before writing (insurance numbers, names) and after (the birth date).
                           {Persons("Подтверждение", "^В данных есть ошибки, с ними файл ", Or(named, kNoBirth)),
                            Persons("Ошибка", "^Суммы по ТН +[0-9]+ +отсутсвуют!$", {}),
                            Notice("exp_rsv/01-" + std::to_string(year) + "\\.tmp"),
                            {"Сообщение", "^Архив данных года сохранен:\\n", {}}}));
    // Those without sums the question has not left out already.
    c.withoutSums = And(kZero, Not(named));
  }
  out.push_back(FileCase("Psv2024", Psv, 2024, "2024-04-10",
                         "dialog FormSpkMonth ok ComboBox1.ItemIndex = 2; DateEdit1.Text = 05.04.2024; DirectoryEdit1.Text = ..; "
                         "CheckBox1.Checked = True;; " + std::string(kYes) + "menu Spisok_ls Персонифицированные сведения о физических лицах "
                         "(ПСВ)/Создать отчет",
                         "<ПерсСвФЛ", And(kClean, Not(oddName)),
                         {Persons("Подтверждение", "^В данных есть ошибки, с ними файл ", Or(kWithoutSnils, oddName)),
                          Notice("NO_PERSSVFL[^\\n]*\\.XML")}));
  out.push_back(FileCase("Profit2024", ProfitAppendix, 2024, "2025-03-20",
                         "dialog PeriodOtchNdfl ok DirectoryEdit1.Text = ..; CSpinEdit1.Value = 5; DateEdit1.Text = 20.03.2025; "
                         "CheckBox2.Checked = False;; menu Spisok_ls Отчеты/НДФЛ/Сброс в декларацию о прибыли  (Приложение 2)",
                         "<ФЛПолучДох", [](const StaffMember& p) { return p.dividends; },
                         // The notice names every person without dividends: the file holds nothing of them.
                         {Exactly("Сообщение", "^Сформирован файл:\\n[^\\n]*NO_PRIB[^\\n]*\\.XML\\n\\nСправки не составлены",
                                  [](const StaffMember& p) { return !p.dividends; })}));
  out.push_back(FileCase("Headcount2024", Headcount, 2024, "2025-01-15",
                         "dialog FormChsl ok RxCalcEdit1.Value = 1000;; menu Spisok_ls Отчеты/НДФЛ/Сведения о среднесписочной "
                         "численности",
                         "", {}, {Notice("NO_SRCHIS[^\\n]*\\.XML")}));
  return out;
}

// The accounts of a year: Ident in hundredths -> its row's fields.
std::map<long, std::map<std::string, dbf::Value>> AccountRows(const fs::path& year) {
  std::map<long, std::map<std::string, dbf::Value>> out;
  for (auto& r : ReadLive(os::ResolveName(year, "sps_ls.dbf"), {"IDENT", "TN", "FAM", "STR_NOM"}).rows)
    out[Hundredths(Num(r.at("IDENT")))] = r;
  return out;
}

int CountOf(int accounts, int year, const Who& who) {
  int n = 0;
  for (int a = 1; a <= accounts; ++a) n += who(sizetest::StaffOf(a, year)) ? 1 : 0;
  return n;
}

void ExpectAccounts(CaseRun& run, int year, std::size_t count) {
  const auto rows = AccountRows(run.Year(year));
  if (rows.size() != count)
    run.Fault(tx::Format("%i holds %i accounts, not %i", year, static_cast<int>(rows.size()), static_cast<int>(count)));
}

// Finding ТН 777 first: the number is found however the table pads it (left-justified in
// the year python3-dbf wrote).
constexpr const char* kFind777 = "dialog FormFnd ok FMEdit.Text = 777;; menu Spisok_ls Навигация/Поиск/По ТН;; ";

std::vector<Case> AccountCases() {
  std::vector<Case> out;
  auto add = [&out](std::string name, int year, std::string lines, std::vector<Box> boxes,
                    std::function<void(CaseRun&)> check) -> Case& {
    Case c;
    c.name = std::move(name);
    c.year = year;
    c.years = {year};
    c.today = std::to_string(year) + "-07-10";
    c.lines = std::move(lines);
    c.boxes = std::move(boxes);
    c.check = std::move(check);
    out.push_back(c);
    return out.back();
  };
  add("CardAdd", 2024,
      "dialog KadrPn ok DBEdit1.Text = \"новикова-щукина\"; DBEdit7.Text = {N+1}; DBEdit15.Text = \"123-456-789 64\";; "
      "key Spisok_ls.DBGridEh1 F7",
      {}, [](CaseRun& run) {
        ExpectAccounts(run, 2024, run.accounts + 1);
        const auto rows = AccountRows(run.Year(2024));
        const auto it = rows.find(run.accounts + 1);  // the next Ident
        if (it == rows.end() || tx::Trim(Str(it->second.at("TN"))) != std::to_string(run.accounts + 1) ||
            tx::Trim(Str(it->second.at("FAM"))) != "НОВИКОВА-ЩУКИНА")
          run.Fault("the new account is not the one typed, under the next Ident");
      });
  add("CardEdit", 2024,
      std::string(kFind777) + "dialog KadrPn ok DBEdit1.Text = \"ёлкина-д'арк\";; menu Spisok_ls Лицевой счет/Кадровые данные",
      {}, [](CaseRun& run) {
        ExpectAccounts(run, 2024, run.accounts);
        const auto rows = AccountRows(run.Year(2024));
        int named = 0;
        for (const auto& [ident, r] : rows) named += tx::Trim(Str(r.at("FAM"))) == "ЁЛКИНА-Д'АРК" ? 1 : 0;
        if (named != 1 || tx::Trim(Str(rows.at(777).at("FAM"))) != "ЁЛКИНА-Д'АРК")
          run.Fault("the card of ТН 777 is not the one changed");
      });
  add("Delete", 2024, std::string(kFind777) + "reply OK;; menu Spisok_ls Лицевой счет/Удалить",
      {{"Подтверждение", "^Вы действительно хотите удалить ЛС\\?$", {}}},
      [](CaseRun& run) {
        ExpectAccounts(run, 2024, run.accounts - 1);
        if (AccountRows(run.Year(2024)).count(777)) run.Fault("ТН 777 is still there");
      });
  // A second account of ТН 12, its insurance number typed as eleven digits. The pension merge
  // takes the first account as the base: the second holds January alone and goes.
  const std::string duplicate = [] {
    std::string digits;
    for (char ch : sizetest::StaffOf(12, 2024).snils)
      if (ch >= '0' && ch <= '9') digits += ch;
    return "fixture 2024/sps_ls.dbf FAM=Дубль; IMA=Иван; TN={N+1}; IDENT={IDENT+1}; STR_NOM=" + digits + "; PRIZ=true;; ";
  }();
  Case& mergePf = add("MergePf", 2024,
                 std::string(kFind777).replace(std::string(kFind777).find("777"), 3, "12") +
                     "dialog FormUnLs ok ComboBox1.ItemIndex = 0; RadioGroup1.ItemIndex = 0;; menu Spisok_ls Лицевой "
                     "счет/Обьеденить ЛС (ПФ)",
                 {}, [](CaseRun& run) {
                   ExpectAccounts(run, 2024, run.accounts);
                   const auto rows = AccountRows(run.Year(2024));
                   if (rows.count(12) + rows.count(run.accounts + 1) != 1) run.Fault("the two accounts of ТН 12 are not one");
                 });
  mergePf.open = duplicate + "fixture 2024/bs2017.dbf IDENT={IDENT+1}; TP1=НР; NS1=100; SUM1=100;; start;; click Period.Button6;; "
                        "set Period.ComboBox1.Text = 2024;; click Period.Button1";
  Case& ndfl = add("MergeNdfl", 2024,
                   std::string(kFind777).replace(std::string(kFind777).find("777"), 3, "12") +
                       "dialog FormUnLs ok ComboBox1.ItemIndex = 1;; menu Spisok_ls Лицевой счет/Обьеденить ЛС (НДФЛ)",
                   {}, [](CaseRun& run) {
                     ExpectAccounts(run, 2024, run.accounts);
                     const auto rows = AccountRows(run.Year(2024));
                     if (rows.count(12) + rows.count(run.accounts + 1) != 1)
                       run.Fault("the two accounts of ТН 12 are not one");
                   });
  ndfl.open = duplicate + "fixture 2024/NAL_SUM.DBF IDENT={IDENT+1}; MES=1; DOXOD=2000; SUM_DOX=100;; start;; click "
                          "Period.Button6;; set Period.ComboBox1.Text = 2024;; click Period.Button1";
  // The next year: the accounts carried over, the dismissed of 31 December left behind.
  Case& carry = add("CarryOver", 2025, "", {{"Сообщение", "^Перенести данные с предыдущего года\\? $", {}}},
                    [](CaseRun& run) {
                      ExpectAccounts(run, 2025,
                                     run.accounts - CountOf(run.accounts, 2024, [](const StaffMember& p) { return p.dismissed; }));
                    });
  carry.years = {2024};
  carry.today = "2025-03-01";
  carry.open = "start;; click Period.Button6;; set Period.ComboBox1.Text = 2025;; reply Yes;; click Period.Button1";
  // The year archive holds every table of the year.
  add("Archive", 2024, "menu Spisok_ls Справочники/Архивация",
      {{"Сообщение", "^Архив данных года сохранен:\\n.*/arc/[0-9]+\\.zip$", {}}}, [](CaseRun& run) {
        fs::path zip;
        for (const auto& e : fs::directory_iterator(run.dir / "arc"))
          if (e.path().extension() == ".zip") zip = e.path();
        const auto r = testsupport::RunCommand("unzip -Z1 '" + zip.string() + "'");
        std::set<std::string> entries;
        for (const std::string& l : tx::Split(r.output, '\n')) entries.insert(tx::Lower(tx::Trim(l)));
        for (const auto& e : fs::directory_iterator(run.Year(2024)))
          if (tx::Lower(e.path().extension().string()) == ".dbf" &&
              !entries.count(tx::Lower("2024/" + e.path().filename().string())) &&
              !entries.count(tx::Lower(e.path().filename().string())))
            run.Fault("the archive lacks " + e.path().filename().string() + " (" + zip.string() + ")");
      });

  // --- the payroll program's exports, one of each era -----------------------------------
  const std::string pf = "Массовая работа/Прием данных из программы \"Тескарон\"/Прием данных из программы \"Тескарон\" ПФ";
  // The questions of an import, and the notice of each person whose insurance number neither
  // the account nor the export holds.
  const Box accept{"Подтверждение", "^Принять данные для ", {}};
  const Box rebuild{"Подтверждение", "^Все записи стажа будут удалены и установлены по данным программы Тескарон\\?$", {}};
  const Box noSnils = Persons("Сообщение", "^Страховой номер ЛС ТН: [0-9]+ в зарплате отсутствует", kWithoutSnils, false);
  auto imported = [](int year, int more) {
    return [year, more](CaseRun& run) {
      ExpectAccounts(run, year, run.accounts + more);
      for (const auto& e : fs::directory_iterator(run.dir / "import"))
        if (tx::Lower(e.path().extension().string()) == ".dbf")
          run.Fault("the export is still in the import folder: " + e.path().filename().string());
    };
  };
  add("ImportPf2024", 2024, "export pf.dbf 2024 2;; reply OK OK;; menu Spisok_ls " + pf, {accept, rebuild, noSnils},
      imported(2024, 2));
  add("ImportPf2014", 2014, "export pf.dbf 2014 2;; reply OK OK;; menu Spisok_ls " + pf, {accept, rebuild, noSnils},
      imported(2014, 2));
  add("ImportPf2012", 2012,
      "export pf.dbf 2012 2;; dialog PerOtch click Button4 RadioGroup2.ItemIndex = 0; ListBox1.ItemIndex = 4;; reply OK;; "
      "menu Spisok_ls " + pf,
      {rebuild, noSnils}, imported(2012, 2));
  add("ImportPf2009", 2009,
      "export pf.dbf 2009;; dialog PerOtch click Button3 RadioGroup2.ItemIndex = 1;; menu Spisok_ls " + pf, {noSnils},
      imported(2009, 2));
  Case& service =
      add("ImportService2024", 2024, "reply OK OK;; click Spisok_ls.Button5", {accept, rebuild, noSnils}, imported(2024, 2));
  service.open = "export pf_stg.dbf 2024;; start;; click Period.Button6;; set Period.ComboBox1.Text = 2024;; click "
                 "Period.Button1";
  add("ImportIncomeTax2024", 2024,
      "export fr01.dbf 2024;; reply OK;; menu Spisok_ls Массовая работа/Прием данных из программы \"Тескарон\"/Прием "
      "данных из программы \"Тескарон\" НДФЛ",
      {{"Подтверждение", "^Вы хотите принять данные по НДФЛ за 2024 год\\?!$", {}}, noSnils,
       Persons("Подтверждение", "^У ТН: [0-9]+ Фамилия ЛС .* Отсутствует ИНН!$",
               [](const StaffMember& p) { return p.inn.empty(); }, false)},
      imported(2024, 2));
  add("ImportBudget2024", 2024,
      "export budg.dbf 2024;; reply OK;; menu Spisok_ls Массовая работа/Прием данных из программы \"Тескарон\"/Прием "
      "данных из программы \"Тескарон\"  ЕФС-1 1.3",
      {accept, noSnils}, imported(2024, 2));
  add("ImportLabourBooks2024", 2024,
      "export trd.dbf 2024;; menu Spisok_ls Массовая работа/Прием данных из программы \"Тескарон\"/Прием данных из "
      "программы \"Тескарон\"  СЗВ-ТД",
      {noSnils}, imported(2024, 2));
  return out;
}

std::vector<Case> Cases() {
  std::vector<Case> out = FileCases();
  for (Case& c : AccountCases()) out.push_back(std::move(c));
  return out;
}

struct Param {
  int accounts;
  Case c;
};
void PrintTo(const Param& p, std::ostream* os) { *os << p.c.name << " at " << p.accounts << " accounts"; }

class Size : public ::testing::TestWithParam<Param> {};

TEST_P(Size, CommandOnAGeneratedYear) {
  const Param& p = GetParam();
  const Case& c = p.c;
  const fs::path base = sizetest::GeneratedProgramFolder(p.accounts);
  testsupport::TempDir tmp;
  const fs::path dir = tmp.path() / "Программа";
  sizetest::CopyProgramFolder(base, dir, c.years);
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  CaseRun run{c, p.accounts, dir, {}, {}};
  vcl::ScenarioHooks hooks = scenariotest::Hooks(dir);
  // "export FILE YEAR QUARTER": the payroll program's export of every person and two more.
  hooks.commands["export"] = [&dir, &p](const std::string& rest, std::ostream&) {
    const std::vector<std::string> w = tx::Split(rest, ' ');
    sizetest::WriteExport(dir, w.at(0), std::stoi(w.at(1)), w.size() > 2 ? std::stoi(w[2]) : 0, p.accounts);
  };
  hooks.commands["sizecheck"] = [&run](const std::string&, std::ostream&) {
    // The questions are answered "Да" as often as they come (one for each file a command
    // writes); how many came is the boxes' count to check.
    vcl::App().Headless()->ClearQueues();
    CheckBoxes(run);
    CheckFiles(run);
    for (int y : sizetest::GeneratedYears())
      if (fs::exists(run.Year(y))) CheckNoRowWithoutAccount(run, run.Year(y));
    if (run.c.check) run.c.check(run);
  };
  std::string lines = ScenarioLines(c.lines);
  std::string open = c.open.empty() ? "start\nclick Period.Button6\nset Period.ComboBox1.Text = " +
                                          std::to_string(c.year) + "\nclick Period.Button1\n"
                                    : ScenarioLines(c.open);
  // {N+1}: the personnel number after the last account; {IDENT+1}: its Ident.
  for (std::string* text : {&lines, &open})
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"{N+1}", std::to_string(p.accounts + 1)}, {"{IDENT+1}", tx::Format("%.2f", (p.accounts + 1) / 100.0)}})
      for (std::size_t at = text->find(key); at != std::string::npos; at = text->find(key, at))
        text->replace(at, key.size(), value);
  if (const std::size_t at = lines.find(kEachAccountWithoutSums); at != std::string::npos) {
    std::string expects;
    for (int a = 1; a <= p.accounts; ++a)
      if (c.withoutSums && c.withoutSums(sizetest::StaffOf(a, c.year)))
        expects += "expect message ~ \"Суммы по ТН +[0-9]+ +отсутсвуют!\" caption \"Ошибка\"\n";
    lines.replace(at, std::string(kEachAccountWithoutSums).size() + 1, expects);
  }
  const std::string script = "today " + c.today + "\n" + open + lines + "sizecheck\n";
  std::ostringstream out;
  const int rc = vcl::RunScenarioText(script, hooks, out, c.name);
  fs::current_path(saved);
  EXPECT_EQ(rc, 0) << out.str().substr(out.str().size() > 20000 ? out.str().size() - 20000 : 0);
  // TX_SIZE_LOG=1 shows what the run printed (every box), to see what a case meets.
  if (const char* log = std::getenv("TX_SIZE_LOG"); log != nullptr && *log != '\0' && *log != '0')
    std::cout << out.str() << "\n";
  std::vector<bool> met(c.knownFaults.size(), false);
  for (const std::string& f : run.faults) {
    bool known = false;
    for (std::size_t i = 0; i < c.knownFaults.size(); ++i)
      if (f.find(c.knownFaults[i].first) != std::string::npos) known = met[i] = true;
    if (!known) ADD_FAILURE() << f;
  }
  for (std::size_t i = 0; i < c.knownFaults.size(); ++i)
    if (!met[i])
      ADD_FAILURE() << "the known fault \"" << c.knownFaults[i].first << "\" (" << c.knownFaults[i].second
                    << ") is gone: take its mark off the case";
}

std::vector<Param> Params() {
  std::vector<Param> out;
  for (int accounts : {1000, 5000})
    for (const Case& c : Cases()) out.push_back({accounts, c});
  return out;
}

// Every row of the formats table has its case, in one of the row's years: a new version of a
// format joins the size tests by a case (or by the row's years reaching an existing one).
TEST(SizeCases, EveryRowOfTheFormatsTableHasACase) {
  std::set<std::string> generated;
  for (int y : sizetest::GeneratedYears()) generated.insert(std::to_string(y));
  for (const core::StatutoryFormat& f : core::StatutoryFormats()) {
    bool found = false;
    for (const Case& c : FileCases())
      if (c.format == f.id && c.year >= f.firstYear && c.year <= f.lastYear) {
        found = true;
        EXPECT_TRUE(generated.count(std::to_string(c.year))) << c.name << ": the year is not generated";
      }
    EXPECT_TRUE(found) << f.name << " " << f.version << " " << f.firstYear << "-" << f.lastYear;
  }
}

INSTANTIATE_TEST_SUITE_P(Years, Size, ::testing::ValuesIn(Params()), [](const ::testing::TestParamInfo<Param>& i) {
  return i.param.c.name + "_" + std::to_string(i.param.accounts);
});

}  // namespace
