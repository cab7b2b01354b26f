// The printed forms equal the files: for every file the accountant sends and signs a print
// of (2-НДФЛ, the 6-НДФЛ appendix, РСВ section 3 in both layouts, ПСВ, СЗВ-СТАЖ), the
// persons and sums of the print forms the command saved (.frp) are those of the file it
// wrote, on clean staff and on the staff of real employers (one-word names, ё, quotes, "&"
// and "<", Latin names, control characters in names, no СНИЛС or INN, insurance numbers typed
// as 11 digits, income reversals, dismissal on 31 December, zero rows, several territory
// codes). Each command
// runs through the program's menu; every question is answered "Да", so the persons a file
// cannot take leave the file and the paper alike.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>

#include "platform/report/prepared.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;

// --- the staff ------------------------------------------------------------------------------

struct Person {
  std::string tn, fam, ima, otch;
  Row more;                  // fields of the account over the defaults
  bool withIncome = true;    // income rows and pay in the ledgers
  bool dismissed = false;    // on 31 December of the year
};

enum class Staff { Clean, Hard };

const char* StaffName(Staff s) { return s == Staff::Clean ? "clean" : "hard"; }

const std::string kOwn = "45286575", kSub = "46000000";

std::vector<Person> People(Staff staff) {
  if (staff == Staff::Clean)
    return {{"1", "Андреев", "Андрей", "Андреевич", {{"INN", std::string("500100732259")}}},
            {"2", "Борисова", "Мария", "Петровна", {}},
            {"3", "Власов", "Виктор", "", {{"INN", std::string("771234567859")}}}};
  return {
      // ё, an apostrophe and a hyphen; an empty territory code (the card's).
      {"1", "Ёлкина-О'Нил", "Алёна", "", {{"OKATO", std::string("")}}, true, true},
      // A foreign employee: Latin name, no insurance number, no INN.
      {"2", "Karimov", "Alisher", "", {{"STR_NOM", std::string("")}, {"REZ", false}, {"GRAGD", 860.0},
                                       {"TP_NDFL", 0.0}, {"TYPE_DOC", std::string("10")},
                                       {"SERIA", std::string("FA")}, {"NOMER", std::string("1234567")}}},
      // One word: no first name.
      {"3", "Мадонна", "", "", {}},
      // "&", "<" and a double quote in the names.
      {"4", "Смит & Ко", "Анна", "Петровна \"мл.\"", {}},
      {"5", "Орлов <Сын>", "Игорь", "", {}},
      // INN with wrong check digits, the insurance number typed as 11 digits, the card's
      // own territory code.
      {"6", "Кузнецов", "Олег", "Олегович", {{"INN", std::string("771234567890")}, {"STR_NOM", std::string("11223344595")}}},
      // A separate subdivision's territory code.
      {"7", "Богатов", "Роман", "", {{"OKATO", kSub}}},
      {"8", "Гусева", "Мария", "", {{"OKATO", kSub}, {"INN", std::string("7701234")}}},
      // All zero.
      {"9", "Нулев", "Ноль", "", {}, false},
      // A tab and a bell typed into the names: a blank in every file and on paper alike.
      {"10", "Таб\tов", "Бел\x07ла", "", {}},
  };
}

double Ident(const Person& p) { return std::stoi(p.tn) / 100.0; }

// --- reading the files and the forms ------------------------------------------------------

// A name as the print shows it: upper case, single blanks.
std::string Who(const std::string& text) {
  std::string s = tx::Upper(tx::Trim(text)), out;
  for (char c : s)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  return tx::TrimRight(out);
}

std::string Unescape(std::string s) {
  for (auto [from, to] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}})
    s = tx::ReplaceAll(s, from, to);
  return s;
}

std::string Attr(const std::string& element, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(element, m, std::regex("[ <]" + name + " ?=\"([^\"]*)\""))) return "";
  return Unescape(m[1]);
}

// The elements `name` of a text (their start tags, or the whole elements with `whole`).
std::vector<std::string> Elements(const std::string& text, const std::string& name, bool whole = false) {
  std::vector<std::string> out;
  const std::string open = "<" + name, close = "</" + name + ">";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const char next = text[at + open.size()];
    if (next != ' ' && next != '>' && next != '/' && next != '\r' && next != '\n') continue;
    const std::size_t end = whole ? text.find(close, at) : text.find('>', at);
    out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1));
  }
  return out;
}

std::string FioOf(const std::string& block, const std::string& element = "ФИО") {
  const std::vector<std::string> fio = Elements(block, element);
  if (fio.empty()) return "";
  return Who(Attr(fio[0], "Фамилия") + " " + Attr(fio[0], "Имя") + " " + Attr(fio[0], "Отчество"));
}

std::string Amount(const std::string& v) { return v.empty() ? v : tx::Format("%.2f", std::stod(v)); }

// One printed line of a form: its texts by where they stand (millimetres from the left
// margin, as the template places them).
struct PrintedLine {
  int page = 0;
  report::BandKind band = report::BandKind::MasterData;
  std::map<long, std::string> cells;
  // The text standing at `x` ("" when none does: an empty text is not printed).
  std::string At(double x) const {
    auto it = cells.find(std::lround(x));
    return it == cells.end() ? std::string() : it->second;
  }
};

// The lines of a saved form whose template has the left margin `left`: the texts standing at
// one height of a page.
std::vector<PrintedLine> Lines(const fs::path& frp, double left) {
  std::vector<PrintedLine> out;
  const report::PreparedReport form = report::PreparedReport::Load(frp);
  form.ForEachPage([&](int index, const report::Page& page) {
    std::map<long, std::vector<const report::PageItem*>> rows;
    for (const report::PageItem& item : page.items)
      if (item.kind == report::PageItem::Kind::Text) rows[std::lround(item.y * 10)].push_back(&item);
    for (auto& [y, items] : rows) {
      PrintedLine line{index, items.front()->band, {}};
      for (const report::PageItem* item : items) line.cells[std::lround(item->x - left)] = tx::Trim(item->text);
      out.push_back(std::move(line));
    }
  });
  return out;
}

bool IsNumber(const std::string& s) { return std::regex_match(s, std::regex("-?[0-9]+(\\.[0-9]+)?")); }

// What a file and its paper hold, a line per person and sum, sorted.
using Content = std::vector<std::string>;
Content Sorted(Content c) {
  std::sort(c.begin(), c.end());
  return c;
}

// --- the formats --------------------------------------------------------------------------

class PrintEqualsFile : public TaxFixture {
 protected:
  // The card, the templates and the year's tables of the staff, the year opened; "Да" queued
  // for the questions of the run.
  void Open(int year, Staff staff) {
    WriteCard();
    InstallTemplates();
    std::vector<Row> accounts, income, bs, pn, lg14, lg17, ml, service;
    for (const Person& p : People(staff)) {
      const double ident = Ident(p);
      Row r = Account(p.fam, tx::Format("%7s", p.tn), ident,
                      {{"PRIZ", true}, {"REZ", true}, {"IMA", p.ima}, {"OTCH", p.otch}, {"OKATO", kOwn},
                       {"DAT_BORN", D(1980, 2, 29)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                       {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0},
                       {"SEX", true}, {"STR_NOM", Snils(std::stoi(p.tn))}, {"COUNT_STG", 1.0}});
      for (const auto& [k, v] : p.more) r[k] = v;
      if (p.dismissed) r["DATE_UVOL"] = D(year, 12, 31);
      accounts.push_back(r);
      const double base = 10000 + std::stoi(p.tn) * 1000.5;
      const double pay = p.withIncome ? base : 0;
      // Income: the 13 % group, with reversals of the hard staff's sixth person.
      income.push_back(Income(ident, std::get<bool>(r["REZ"]) ? 0 : 3, 1, "2000", pay));
      income.push_back(Income(ident, std::get<bool>(r["REZ"]) ? 0 : 3, 3, "2000", pay / 2, p.tn == "1" ? 500 : 0,
                              p.tn == "1" ? "503" : ""));
      if (staff == Staff::Hard && p.tn == "6") {
        income.push_back(Income(ident, 0, 4, "2000", -pay));
        income.push_back(Income(ident, 0, 2, "2012", -300));
        income.push_back(Income(ident, 0, 6, "2012", 1000));
      }
      // The ledgers of the first quarter: a category every month, pay at the additional
      // tariffs (two lines without a special assessment and one class) for the first person;
      // the hard staff's seventh person has a month of pay without a category, which the file
      // goes without: its pay counts in no total of 2017-2019, on the file or on paper.
      Row b{{"IDENT", ident}}, n{{"IDENT", ident}}, l14{{"IDENT", ident}}, m{{"IDENT", ident}};
      Row l17{{"IDENT", ident}, {"PR_PENS1", true}, {"PR_BOLN1", true}, {"PR_SOC1", true}};
      for (int month = 1; month <= 3; ++month) {
        const std::string k = std::to_string(month);
        const bool noCategory = staff == Staff::Hard && p.tn == "7" && month == 2;
        b["TP" + k] = std::string(noCategory ? "" : "НР");
        b["NS" + k] = pay + month;
        b["SUM" + k] = pay;
        b["SUMP" + k] = p.tn == "2" ? pay / 4 : 0.0;
        n["NLS" + k] = std::round(pay * 22) / 100;
        if (p.tn == "1" && p.withIncome) {
          b["NSS" + k] = 3000.0;
          b["NNS" + k] = 2000.0;
          l17["NSS" + k] = 270.0;
          l17["NNS" + k] = 180.0;
          l14["S311" + k] = 1000.0;
          l17["S311" + k] = 70.0;
        }
        if (p.tn == "4" && year >= 2020) {
          m["TP" + k] = std::string("МС");
          m["NS" + k] = 500.0;
          m["SUM" + k] = 500.0;
          m["NLS" + k] = 75.0;
        }
      }
      bs.push_back(b);
      pn.push_back(n);
      lg14.push_back(l14);
      lg17.push_back(l17);
      ml.push_back(m);
      service.push_back({{"IDENT", ident}, {"POZ", 1.0}, {"DATA_N", D(year, 1, 1)}, {"DATA_E", D(year, 12, 31)}});
    }
    const fs::path y = YearFolder(year);
    WriteTable(y, "sps_ls.dbf", accounts);
    WriteTable(y, "NAL_SUM.DBF", income);
    WriteTable(y, "SPS_VCH.DBF", {});
    WriteTable(y, "doc_vch.DBF", {});
    WriteTable(y, "pdr2015.dbf",
               {{{"NM_PDR", 9.0}, {"PODR", std::string("Филиал в Химках")}, {"OKATO", kSub},
                 {"KPP", std::string("500101001")}, {"N_NAL", std::string("5001")},
                 {"FIO", std::string("Сидоров Петр")}, {"PR", 1.0}}});
    if (year >= 2017) {
      WriteTable(y, "bs2017.dbf", bs);
      WriteTable(y, "pn2012.dbf", pn);
      WriteTable(y, "lg2014.dbf", lg14);
      WriteTable(y, "lg2017.dbf", lg17);
    }
    if (year >= 2020) WriteTable(y, "ml2020.dbf", ml);
    WriteTable(y, "SPS_STG.DBF", service);
    fs::create_directories(Dir() / "out");
    StartYear(year);
    for (int i = 0; i < 6; ++i) H().QueueReply(vcl::IDYES);
  }
  // The boxes of the run: no error; the queue of answers emptied.
  void EndRun() {
    for (const auto& b : H().Boxes()) EXPECT_FALSE(b.IsError()) << b.caption << ": " << b.text;
    H().ClearQueues();
  }
  void Menu(const char* path) { MainWindow->MainMenu1->FindItem(path)->UserClick(); }
};

// 2-НДФЛ and the 6-НДФЛ appendix: a register row per certificate and rate (the person, the
// rate, income, base, tax withheld), a certificate without income as the person alone.
Content NdflRegisterOfFile(const std::string& text, const std::string& certificate) {
  Content out;
  for (const std::string& block : Elements(text, certificate, true)) {
    const std::string who = FioOf(block);
    const std::vector<std::string> rates = Elements(block, "СведДох", true);
    if (rates.empty()) out.push_back(who + "||||");
    for (const std::string& rate : rates) {
      const std::string totals = Elements(rate, "СумИтНалПер").at(0);
      out.push_back(who + "|" + Attr(rate, "Ставка") + "|" + Amount(Attr(totals, "СумДохОбщ")) + "|" +
                    Amount(Attr(totals, "НалБаза")) + "|" + Attr(totals, "НалУдерж"));
    }
  }
  return Sorted(out);
}
Content NdflRegisterOfPaper(const fs::path& frp) {
  Content out;
  // № справки, ФИО, ИНН, дата рождения, ставка, доход, база, налог (rs2011.frf).
  for (const PrintedLine& l : Lines(frp, 10)) {
    if (l.band != report::BandKind::GroupHeader || !IsNumber(l.At(0)) || l.At(17).empty()) continue;
    const bool none = l.At(142).empty();
    out.push_back(Who(l.At(17)) + "|" + l.At(142) + "|" + (none ? "" : l.At(157)) + "|" + (none ? "" : l.At(197)) +
                  "|" + (none ? "" : l.At(237)));
  }
  return Sorted(out);
}
// The certificates printed with the 6-НДФЛ appendix: each certificate's person and its
// income entries (month, code, sum).
Content NdflIncomeOfFile(const std::string& text) {
  Content out;
  for (const std::string& block : Elements(text, "СправДох", true)) {
    const std::string who = FioOf(block);
    out.push_back(who);
    for (const std::string& row : Elements(block, "СвСумДох"))
      out.push_back(who + "|" + Attr(row, "Месяц") + "|" + Attr(row, "КодДоход") + "|" + Amount(Attr(row, "СумДоход")));
  }
  return Sorted(out);
}
Content NdflIncomeOfPaper(const fs::path& frp) {
  Content out;
  std::string who;
  // frm2021.frf, frm2024.frf: the person's line ("ИНН …", the name), then the income rows,
  // two entries to a row (month, code, sum, allowance code, allowance).
  for (const PrintedLine& l : Lines(frp, 20)) {
    if (l.band == report::BandKind::GroupHeader && l.At(0).rfind("ИНН", 0) == 0 && !l.At(60).empty()) {
      who = Who(l.At(60));
      out.push_back(who);
    } else if (l.band == report::BandKind::MasterData) {
      for (double x : {0.0, 90.0})
        if (!l.At(x).empty()) out.push_back(who + "|" + l.At(x) + "|" + l.At(x + 10) + "|" + l.At(x + 25));
    }
  }
  return Sorted(out);
}

// РСВ section 3: each line of a person's payments (the quarter's totals before 2020, the
// month lines, the additional-tariff lines and their totals), the month as its number.
Content RsvOfFile(const std::string& text, int year, int firstMonth) {
  Content out;
  auto month = [&](const std::string& v) {
    const int n = std::stoi(v);
    return std::to_string(year >= 2020 ? firstMonth + n - 1 : n);
  };
  for (const std::string& block : Elements(text, "ПерсСвСтрахЛиц", true)) {
    if (block.find("ПрАннулир") != std::string::npos) continue;
    const std::string who = FioOf(block);
    out.push_back(who);
    for (const std::string& total : Elements(block, "СвВыпл"))
      if (!Attr(total, "СумВыплВс3").empty())
        out.push_back(who + "|Итого|" + Amount(Attr(total, "СумВыплВс3")) + "|" + Amount(Attr(total, "ВыплОПСВс3")) +
                      "|" + Amount(Attr(total, "ВыплОПСДогВс3")) + "|" + Amount(Attr(total, "НачислСВВс3")));
    for (const std::string& line : Elements(block, "СвВыплМК"))
      out.push_back(who + "|" + month(Attr(line, "Месяц")) + "|" + Attr(line, "КодКатЛиц") + "|" +
                    Amount(Attr(line, "СумВыпл")) + "|" + Amount(Attr(line, "ВыплОПС")) + "|" +
                    Amount(Attr(line, "ВыплОПСДог")) + "|" + Amount(Attr(line, "НачислСВ")));
    for (const std::string& total : Elements(block, "ВыплСВДоп"))
      if (!Attr(total, "ВыплСВВс3").empty())
        out.push_back(who + "|Доп|Итого||" + Amount(Attr(total, "ВыплСВВс3")) + "|" + Amount(Attr(total, "НачислСВВс3")));
    for (const std::string& line : Elements(block, "ВыплСВДопМТ")) {
      const std::string code = year >= 2020 ? Attr(line, "КодСтрахЛиц") : Attr(line, "Тариф");
      out.push_back(who + "|Доп|" + month(Attr(line, "Месяц")) + "|" + code + "|" + Amount(Attr(line, "ВыплСВ")) + "|" +
                    Amount(Attr(line, "НачислСВ")));
    }
  }
  return Sorted(out);
}
Content RsvOfPaper(const fs::path& frp) {
  Content out;
  std::string who, lastMonth;
  const std::string name = "Фамилия, имя, отчество:";
  // ind20172.frf, ind2020.frf, ind2023.frf: the person's name line, the month rows (month,
  // category, payments, base, of it under contracts, contributions; a reduced-tariff row
  // without a month under its month), the quarter's totals (2017-2019) and the
  // additional-tariff rows (month or "Итого", code, payments, contributions).
  for (const PrintedLine& l : Lines(frp, 10)) {
    if (l.At(0).rfind(name, 0) == 0) {
      who = Who(l.At(0).substr(name.size()));
      out.push_back(who);
    } else if (l.band == report::BandKind::DetailData) {
      const std::string m = l.At(0) == "Итого" ? l.At(0) : std::to_string(std::stoi(l.At(0)));
      out.push_back(who + "|Доп|" + m + "|" + l.At(30) + "|" + l.At(70) + "|" + l.At(130));
    } else if (l.At(0) == "Итого за квартал") {
      if (!l.At(35).empty()) out.push_back(who + "|Итого|" + l.At(35) + "|" + l.At(75) + "|" + l.At(115) + "|" + l.At(150));
    } else if (IsNumber(l.At(35))) {
      if (!l.At(0).empty()) lastMonth = l.At(0);
      out.push_back(who + "|" + lastMonth + "|" + l.At(15) + "|" + l.At(35) + "|" + l.At(75) + "|" + l.At(115) + "|" +
                    l.At(150));
    }
  }
  return Sorted(out);
}
// The quarter's totals of each person (2017-2019) from `lines` (RsvOfFile, RsvOfPaper), and
// the sums of the person's month lines beside them: a total is the sum of the lines written
// under it, in the file and on the sheet alike.
std::pair<Content, Content> RsvTotalsAndLineSums(const Content& lines) {
  Content totals;
  std::map<std::string, std::array<double, 4>> sums;
  std::set<std::string> persons;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = tx::Split(line, '|');
    if (f.size() == 6 && f[1] == "Итого") {
      totals.push_back(line);
      persons.insert(f[0]);
    } else if (f.size() == 7 && IsNumber(f[1])) {
      auto& s = sums[f[0]];
      for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] += std::stod(f[static_cast<std::size_t>(3 + i)]);
    }
  }
  Content lineSums;
  for (const std::string& who : persons) {
    const auto& s = sums[who];
    lineSums.push_back(who + tx::Format("|Итого|%.2f|%.2f|%.2f|%.2f", s[0], s[1], s[2], s[3]));
  }
  return {Sorted(totals), Sorted(lineSums)};
}

// The register of section 3: the person and the quarter's payments, base and contributions
// (before 2020 the file's totals of the quarter, from 2020 the sum of its month lines).
Content RsvRegisterOfFile(const std::string& text, int year) {
  Content out;
  for (const std::string& block : Elements(text, "ПерсСвСтрахЛиц", true)) {
    if (block.find("ПрАннулир") != std::string::npos) continue;
    double ns = 0, sum = 0, nls = 0;
    if (year < 2020) {
      for (const std::string& total : Elements(block, "СвВыпл"))
        if (!Attr(total, "СумВыплВс3").empty()) {
          ns = std::stod(Attr(total, "СумВыплВс3"));
          sum = std::stod(Attr(total, "ВыплОПСВс3"));
          nls = std::stod(Attr(total, "НачислСВВс3"));
        }
    } else {
      for (const std::string& line : Elements(block, "СвВыплМК")) {
        ns += std::stod(Attr(line, "СумВыпл"));
        sum += std::stod(Attr(line, "ВыплОПС"));
        nls += std::stod(Attr(line, "НачислСВ"));
      }
    }
    out.push_back(FioOf(block) + tx::Format("|%.2f|%.2f|%.2f", ns, sum, nls));
  }
  return Sorted(out);
}
Content RsvRegisterOfPaper(const fs::path& frp) {
  Content out;
  // sps2017.frf, sps2020.frf: number, name, СНИЛС, ИНН, payments, base, contributions.
  for (const PrintedLine& l : Lines(frp, 10))
    if (l.band == report::BandKind::MasterData && IsNumber(l.At(0)))
      out.push_back(Who(l.At(15)) + "|" + l.At(157) + "|" + l.At(197) + "|" + l.At(237));
  return Sorted(out);
}

// ПСВ: the person, the insurance number, the INN and the payments.
Content PsvOfFile(const std::string& text) {
  Content out;
  for (const std::string& block : Elements(text, "ПерсСвФЛ", true)) {
    const std::string head = Elements(block, "ПерсСвФЛ").at(0);
    out.push_back(FioOf(block) + "|" + Attr(head, "СНИЛС") + "|" + Attr(head, "ИННФЛ") + "|" +
                  Amount(Attr(head, "СумВыпл")));
  }
  return Sorted(out);
}
Content PsvOfPaper(const fs::path& frp) {
  Content out;
  // psv.frf: number, name, СНИЛС, ИНН, payments.
  for (const PrintedLine& l : Lines(frp, 20))
    if (l.band == report::BandKind::MasterData && IsNumber(l.At(0)))
      out.push_back(Who(l.At(12)) + "|" + l.At(92) + "|" + l.At(122) + "|" + l.At(150));
  return Sorted(out);
}


// СЗВ-СТАЖ: the person with the insurance number, and each period of service.
std::string Text(const std::string& block, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(block, m, std::regex("<(?:[^:<>/ ]+:)?" + name + ">([^<]*)</"))) return "";
  return Unescape(m[1]);
}
std::string Dmy(const std::string& iso) {
  return iso.size() == 10 ? iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) : iso;
}
Content StagOfFile(const std::string& text) {
  Content out;
  for (const std::string& block : Elements(text, "ЗЛ", true)) {
    const std::string fio = Elements(block, "ФИО", true).at(0);
    const std::string who = Who(Text(fio, "Фамилия") + " " + Text(fio, "Имя") + " " + Text(fio, "Отчество")) + "|" +
                            Text(block, "СНИЛС");
    out.push_back(who);
    for (const std::string& period : Elements(block, "СтажевыйПериод", true))
      out.push_back(who + "|" + Dmy(Text(period, "С")) + "|" + Dmy(Text(period, "По")));
  }
  return Sorted(out);
}
Content StagOfPaper(const fs::path& frp) {
  Content out;
  std::string who;
  // stg2018.frf: the person's line ("1. ФАМИЛИЯ ИМЯ ОТЧЕСТВО   СНИЛС …"), then a row per
  // period from its first date.
  const std::regex head("[0-9]+\\. (.*)   СНИЛС (.*)");
  for (const PrintedLine& l : Lines(frp, 20)) {
    std::smatch m;
    const std::string first = l.At(0);
    if (l.band == report::BandKind::GroupHeader && std::regex_match(first, m, head)) {
      who = Who(m[1]) + "|" + tx::Trim(m[2].str());
      out.push_back(who);
    } else if (l.band == report::BandKind::MasterData && std::regex_match(first, std::regex("\\d\\d\\.\\d\\d\\.\\d{4}"))) {
      out.push_back(who + "|" + first + "|" + l.At(18));
    }
  }
  return Sorted(out);
}

// What one side holds and the other not, one line each ("" when they agree).
std::string Differences(const Content& file, const Content& paper) {
  Content onlyFile, onlyPaper;
  std::set_difference(file.begin(), file.end(), paper.begin(), paper.end(), std::back_inserter(onlyFile));
  std::set_difference(paper.begin(), paper.end(), file.begin(), file.end(), std::back_inserter(onlyPaper));
  std::string out;
  for (const std::string& s : onlyFile) out += "only in the file:  " + s + "\n";
  for (const std::string& s : onlyPaper) out += "only on the paper: " + s + "\n";
  return out;
}

// A comparison of one saved form with its file.
struct Compared {
  std::string what;
  Content file, paper;
};

enum class Form { Ndfl2, Ndfl6, Rsv2017, Rsv2020, Psv, SzvStag };

struct Case {
  Form form;
  int year;
  const char* name;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};
void PrintTo(Staff s, std::ostream* os) { *os << StaffName(s); }

const Case kCases[] = {
    {Form::Ndfl2, 2020, "Ndfl2_2020"},     {Form::Ndfl6, 2024, "Ndfl6_2024"}, {Form::Ndfl6, 2020, "Ndfl6_2020"},
    // The first quarter of 2020 is registered on the register of 2017-2019.
    {Form::Rsv2017, 2019, "Rsv3_2019"},    {Form::Rsv2020, 2020, "Rsv3_2020"}, {Form::Rsv2020, 2021, "Rsv3_2021"},
    {Form::Rsv2020, 2024, "Rsv3_2024"},
    {Form::Psv, 2024, "Psv_2024"},         {Form::SzvStag, 2021, "SzvStag_2021"},
};

class PrintEqualsFileOf : public PrintEqualsFile, public ::testing::WithParamInterface<std::tuple<Case, Staff>> {
 protected:
  std::vector<Compared> Run(const Case& c) {
    std::vector<Compared> out;
    const std::string date = "20.01." + std::to_string(c.year + 1);
    switch (c.form) {
      case Form::Ndfl2: {
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"DirectoryEdit1.Text", (Dir() / "out").string()},
                                                                 {"CSpinEdit1.Value", "1"},
                                                                 {"DateEdit1.Text", date},
                                                                 {"CheckBox2.Checked", "False"}}));
        Menu("Отчеты/НДФЛ/Сброс в файл/Подготовка файла");
        const auto files = FilesMatching(Dir() / "out", "NO_NDFL2_.*\\.XML");
        EXPECT_FALSE(files.empty());
        Content made;
        for (const fs::path& f : files) made.push_back(os::ReadFile(f));
        Content copies;
        for (const fs::path& a : FilesMatching(YearFolder(c.year) / "ndfl2", ".*")) {
          const auto xml = FilesMatching(a, ".*\\.xml");
          EXPECT_EQ(xml.size(), 1u) << a;
          if (xml.empty()) continue;
          copies.push_back(os::ReadFile(xml[0]));
          out.push_back({"register " + a.filename().string(), NdflRegisterOfFile(ReadCp1251(xml[0]), "НДФЛ-2"),
                         NdflRegisterOfPaper(a / "1.frp")});
        }
        EXPECT_EQ(Sorted(made), Sorted(copies));
        break;
      }
      case Form::Ndfl6: {
        H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "1"}, {"DateEdit1.Text", date},
                                                                 {"CheckBox3.Checked", "True"}}));
        Menu("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6");
        const auto files = FilesMatching(Dir() / "exp_ndfl", ".*\\.tmp");
        EXPECT_FALSE(files.empty());
        for (const fs::path& f : files) {
          const std::string text = ReadCp1251(f);
          // <year>-<office>-<KPP>-<code>.tmp: the print forms lie in ndfl6\<code>-<KPP>-<office>-0.
          const std::vector<std::string> key = tx::Split(f.stem().string(), '-');
          const fs::path forms = YearFolder(c.year) / "ndfl6" / (key[3] + "-" + key[2] + "-" + key[1] + "-0");
          out.push_back({"register " + f.filename().string(), NdflRegisterOfFile(text, "СправДох"),
                         NdflRegisterOfPaper(forms / "1.frp")});
          out.push_back({"certificates " + f.filename().string(), NdflIncomeOfFile(text),
                         NdflIncomeOfPaper(forms / "2.frp")});
          const auto archive = FilesMatching(YearFolder(c.year) / "ndfl2", ".*-" + key[3] + "-" + key[2] + "-" + key[1]);
          EXPECT_EQ(archive.size(), 1u) << f;
          if (archive.size() == 1)
            out.push_back({"archive " + f.filename().string(), NdflRegisterOfFile(text, "СправДох"),
                           NdflRegisterOfPaper(archive[0] / "1.frp")});
        }
        break;
      }
      case Form::Rsv2017:
      case Form::Rsv2020: {
        H().QueueDialog("FormSpkRsv", vcl::DialogAnswer::Ok({{"RadioGroup1.ItemIndex", "0"},
                                                             {"DateEdit1.Text", "10.04." + std::to_string(c.year)}}));
        H().QueueDialog("FormSpkStr", vcl::DialogAnswer::Ok({{"RxSpinEdit1.Value", "1"}}));
        Menu("Отчеты/Сопровождаемые сбросом в файл/Раздел 3 (ИФНС)");
        const fs::path file = Dir() / "exp_rsv" / tx::Format("01-%i.tmp", c.year);
        EXPECT_TRUE(fs::exists(file));
        const std::string text = fs::exists(file) ? ReadCp1251(file) : "";
        const fs::path forms = YearFolder(c.year) / "otch" / tx::Format("01-%i", c.year);
        const Content ofFile = RsvOfFile(text, c.year, 1), ofPaper = RsvOfPaper(forms / "1.frp");
        out.push_back({"sheets", ofFile, ofPaper});
        if (c.form == Form::Rsv2017) {
          const auto [fileTotals, fileLines] = RsvTotalsAndLineSums(ofFile);
          out.push_back({"quarter totals against the month lines of the file", fileTotals, fileLines});
          const auto [paperTotals, paperLines] = RsvTotalsAndLineSums(ofPaper);
          out.push_back({"quarter totals against the month rows of the sheets", paperTotals, paperLines});
        }
        out.push_back({"register", RsvRegisterOfFile(text, c.year), RsvRegisterOfPaper(forms / "2.frp")});
        break;
      }
      case Form::Psv: {
        H().QueueDialog("FormSpkMonth", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "0"},
                                                               {"DateEdit1.Text", "10.02." + std::to_string(c.year)},
                                                               {"DirectoryEdit1.Text", (Dir() / "out").string()},
                                                               {"CheckBox1.Checked", "False"}}));
        Menu("Отчеты/Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет");
        const auto files = FilesMatching(Dir() / "out", "NO_PERSSVFL_.*\\.XML");
        const auto archives = FilesMatching(YearFolder(c.year) / "psv" / "01", ".*");
        EXPECT_EQ(files.size(), 1u);
        EXPECT_EQ(archives.size(), 1u);
        if (files.size() == 1 && archives.size() == 1)
          out.push_back({"list", PsvOfFile(ReadCp1251(files[0])), PsvOfPaper(archives[0] / "1.frp")});
        break;
      }
      case Form::SzvStag: {
        H().QueueDialog("FormSpkStag", vcl::DialogAnswer::Ok({{"ComboBox2.ItemIndex", "0"},
                                                              {"DirectoryEdit1.Text", (Dir() / "out").string()},
                                                              {"CheckBox1.Checked", "False"}}));
        // The service of the whole year against pay of its first quarter: the check asks
        // once, and keeps every person.
        H().QueueDialog("FormProvStag", vcl::DialogAnswer::Ok({{"CheckBox1.Checked", "True"}}));
        // Pay at the additional tariffs: the grounds of preferential work are asked for.
        H().QueueDialog("FormOdv", vcl::DialogAnswer::Ok());
        Menu("Отчеты/Сопровождаемые сбросом в файл/СЗВ-СТАЖ (ОДВ-1)/Создать отчет");
        const auto files = FilesMatching(Dir() / "out", ".*СЗВ-СТАЖ.*\\.XML");
        const auto archives = FilesMatching(YearFolder(c.year) / "stag", ".*");
        EXPECT_EQ(files.size(), 1u);
        EXPECT_EQ(archives.size(), 1u);
        if (files.size() == 1 && archives.size() == 1) {
          const std::string text = os::ReadFile(files[0]);
          out.push_back({"list", StagOfFile(text), StagOfPaper(archives[0] / "1.frp")});
        }
        break;
      }
    }
    return out;
  }
};

TEST_P(PrintEqualsFileOf, ThePersonsAndSumsOfTheSavedFormsAreThoseOfTheFile) {
  const auto& [c, staff] = GetParam();
  Open(c.year, staff);
  const std::vector<Compared> compared = Run(c);
  EndRun();
  ASSERT_FALSE(compared.empty());
  for (const Compared& x : compared) {
    // The file holds somebody, and the paper holds the same persons and sums.
    EXPECT_FALSE(x.file.empty()) << x.what;
    const std::string differences = Differences(x.file, x.paper);
    EXPECT_TRUE(differences.empty()) << x.what << ":\n" << differences;
  }
  if (staff != Staff::Hard) return;
  // The person with a tab and a bell in the names is in every file, with blanks there and on
  // paper, and no control character stands anywhere.
  bool written = false;
  for (const Compared& x : compared) {
    for (const Content* side : {&x.file, &x.paper})
      for (const std::string& line : *side) {
        written = written || line.rfind("ТАБ ОВ БЕЛ ЛА", 0) == 0;
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
            << x.what << ": " << line;
      }
  }
  EXPECT_TRUE(written);
}

INSTANTIATE_TEST_SUITE_P(Forms, PrintEqualsFileOf,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Staff::Clean, Staff::Hard)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + StaffName(std::get<1>(info.param));
                         });
}  // namespace
