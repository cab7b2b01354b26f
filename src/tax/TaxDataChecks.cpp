#include "tax/TaxDataChecks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/dbf/sharing.h"
#include "platform/dbf/table.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "tax/FormNal.h"
#include "tax/IncomeNetting.h"
#include "tax/Print.h"

namespace tax {

std::set<double> SkippedPersons;

bool IsSkippedPerson(dbf::Table& acc) {
  return !SkippedPersons.empty() && SkippedPersons.count(acc.FieldByName("IDENT").AsFloat()) > 0;
}

namespace {

std::string Field(dbf::Table& acc, const char* name) { return tx::Trim(acc.FieldByName(name).AsString()); }

}  // namespace

std::string WrittenPersonInn(dbf::Table& acc) { return core::WrittenInn(Field(acc, "INN")); }

std::vector<core::DataProblem> PersonDataProblems(dbf::Table& acc, RequiredNames names) {
  std::vector<core::DataProblem> out;
  if (names == RequiredNames::None) return out;
  const std::string tn = Field(acc, "TN"), fam = Field(acc, "FAM");
  const double ident = acc.FieldByName("IDENT").AsFloat();
  if (fam.empty()) out.push_back(core::PersonProblem(tn, fam, ident, "Фамилия", "не заполнено"));
  if (names == RequiredNames::SurnameAndName && Field(acc, "IMA").empty())
    out.push_back(core::PersonProblem(tn, fam, ident, "Имя", "не заполнено"));
  return out;
}

std::vector<core::DataProblem> PersonInnNotices(dbf::Table& acc) {
  std::optional<core::DataProblem> notice =
      core::InnNotice(Field(acc, "TN"), Field(acc, "FAM"), acc.FieldByName("IDENT").AsFloat(), Field(acc, "INN"));
  if (!notice) return {};
  return {std::move(*notice)};
}

std::vector<core::DataProblem> NegativeIncomeProblems(dbf::Table& acc, IncomeCheck which) {
  std::vector<core::DataProblem> out;
  if (which == IncomeCheck::None || !FormNal || !FormNal->DoxTable->Active()) return out;
  const std::string tn = Field(acc, "TN"), fam = Field(acc, "FAM");
  const double ident = acc.FieldByName("IDENT").AsFloat();
  const int year = core::State().ReportYear;
  const bool resident = acc.FieldByName("REZ").AsBoolean();
  // One pass over the person's rows: a filter per rate group would cost six per person.
  FilterIncomeToAccount(FormNal, which == IncomeCheck::Dividends ? core::kGroupDividends : -1);
  for (const NegativeTotal& n : NegativeIncomeTotals(*FormNal->DoxTable)) {
    const std::string where =
        tx::Format("Доход с кодом %s (ставка %i%%)", n.code, GroupRate(n.group, year, resident));
    if (n.amount < 0)
      out.push_back(core::PersonProblem(
          tn, fam, ident, where, tx::Format("сумма за год меньше нуля (%.2f): сторно больше начисленного", n.amount)));
    if (n.allowance < 0)
      out.push_back(
          core::PersonProblem(tn, fam, ident, where, tx::Format("сумма вычета за год меньше нуля (%.2f)", n.allowance)));
  }
  // A standard, social or property deduction taken back beyond what was given counts 0 in the
  // totals; the certificate would state less than the rows hold.
  if (which == IncomeCheck::AllGroups && resident && FormNal->VchTable->Active())
    for (const DeductionCodeTotal& d : DeductionCodeTotals(FormNal))
      if (d.sum < 0)
        out.push_back(core::PersonProblem(tn, fam, ident, "Вычет с кодом " + tx::Trim(d.code),
                                          tx::Format("сумма вычета за год меньше нуля (%.2f)", d.sum)));
  return out;
}

std::bitset<kRateGroups> CertificateGroups(bool dividends) {
  std::bitset<kRateGroups> groups;
  groups.set();
  groups.set(core::kGroupDividends, dividends);
  return groups;
}

namespace {

// A sum of the tax as the certificate states it: whole roubles, kopecks only when typed.
std::string TaxSum(double v) { return tx::Format(std::fmod(v, 1) == 0 ? "%.0f" : "%.2f", v); }

}  // namespace

std::vector<core::DataProblem> CertificateTaxProblems(dbf::Table& acc, std::bitset<kRateGroups> groups) {
  std::vector<core::DataProblem> out;
  if (!FormNal || !FormNal->DoxTable->Active()) return out;
  TFormNal& form = *FormNal;
  // Most persons state neither position in any group: they are passed without a filter.
  bool stated = false;
  for (int g = 0; g < kRateGroups && !stated; ++g) {
    if (!groups[static_cast<std::size_t>(g)]) continue;
    if (const int n = core::RateGroupOf(g)->fieldNumber; n != 0) {
      stated = acc.FieldByName(tx::Format("PEREDNAL%i", n)).AsFloat() != 0 ||
               acc.FieldByName(tx::Format("IZLNAL%i", n)).AsFloat() != 0;
    } else {
      const RateSideValues v = ReadSideFile(core::State().YearDir, acc.FieldByName("TN").AsString(), g);
      stated = v.NotWithheld != 0 || v.OverWithheld != 0;
    }
  }
  if (!stated) return out;
  const std::bitset<kRateGroups> present = IncomeGroupsOfAccount(&form) & groups;
  if (present.none()) return out;
  ComputeDeductionTotals(&form);
  for (int g = 0; g < kRateGroups; ++g)
    if (present[static_cast<std::size_t>(g)]) LoadRateSideFile(&form, g);
  const std::string tn = Field(acc, "TN"), fam = Field(acc, "FAM");
  const double ident = acc.FieldByName("IDENT").AsFloat();
  const int year = core::State().ReportYear;
  const bool resident = acc.FieldByName("REZ").AsBoolean();
  for (int g = 0; g < kRateGroups; ++g) {
    if (!present[static_cast<std::size_t>(g)]) continue;
    ComputeIncomeTotalsForRate(&form, g);
    const GroupTaxBalance b = RateGroupBalance(&form, g);
    if (!b.Contradicts()) continue;
    std::string sums = "исчислен " + TaxSum(b.computed) + ", удержан " + TaxSum(b.paid);
    if (b.advance != 0) sums += ", фиксированные авансовые платежи " + TaxSum(b.advance);
    if (b.offset != 0) sums += ", зачтен налог на прибыль " + TaxSum(b.offset);
    sums += ", не удержан " + TaxSum(b.notWithheld) + ", излишне удержан " + TaxSum(b.overWithheld);
    out.push_back(core::PersonProblem(
        tn, fam, ident,
        tx::Format(core::RateGroupOf(g)->dividends ? "Налог с дивидендов по ставке %i%%" : "Налог по ставке %i%%",
                   GroupRate(g, year, resident)),
        sums + ": суммы не сходятся (выполните \"Расчет\" в окне \"Суммы для НДФЛ\")"));
  }
  return out;
}

std::vector<core::DataProblem> NonResidentDeductionProblems(dbf::Table& acc) {
  if (!FormNal) return {};
  const double sum = NonResidentDeductionSum(FormNal);
  if (sum == 0) return {};
  core::DataProblem p = core::PersonProblem(Field(acc, "TN"), Field(acc, "FAM"), acc.FieldByName("IDENT").AsFloat(),
                                            "Вычеты", NonResidentDeductionText(sum));
  p.partLeftOut = "вычетов нерезидентов";
  return {std::move(p)};
}

std::vector<core::DataProblem> AllowanceCutProblems(dbf::Table& acc, std::bitset<kRateGroups> groups) {
  std::vector<core::DataProblem> out;
  if (!FormNal || !FormNal->DoxTable->Active()) return out;
  const std::vector<AllowanceCut> cuts = AllowanceCutsOfAccount(FormNal, groups);
  if (cuts.empty()) return out;
  const std::string tn = Field(acc, "TN"), fam = Field(acc, "FAM");
  const double ident = acc.FieldByName("IDENT").AsFloat();
  const int year = core::State().ReportYear;
  const bool resident = acc.FieldByName("REZ").AsBoolean();
  for (const AllowanceCut& c : cuts) {
    core::DataProblem p =
        core::PersonProblem(tn, fam, ident, AllowanceCutPlace(c, GroupRate(c.group, year, resident)), AllowanceCutText(c));
    p.partLeftOut = "вычетов сверх дохода";
    out.push_back(std::move(p));
  }
  return out;
}

bool CheckCertificatesToPrint(core::AccountList& main, bool certificates) {
  SkippedPersons.clear();
  std::vector<core::DataProblem> problems;
  dbf::Table& acc = *main.AdsSpsLs;
  int selected = 0, wrong = 0;
  {
    core::AccountHooksHeld quiet(acc);
    AccountListHold hold(acc);
    SideFileRun sideFiles;
    for (acc.First(); !acc.Eof(); acc.Next()) {
      if (!acc.FieldByName("PRIZ").AsBoolean()) continue;
      ++selected;
      std::vector<core::DataProblem> p;
      if (certificates) {
        p = CertificateTaxProblems(acc, CertificateGroups(true));
        // A year's reversal above its income would state a base below the income and lower
        // the tax on the rest, as the files refuse it.
        std::vector<core::DataProblem> n = NegativeIncomeProblems(acc, IncomeCheck::AllGroups);
        p.insert(p.end(), n.begin(), n.end());
      }
      if (!p.empty()) ++wrong;
      std::vector<core::DataProblem> cuts = AllowanceCutProblems(acc, CertificateGroups(true));
      p.insert(p.end(), cuts.begin(), cuts.end());
      std::vector<core::DataProblem> foreign = NonResidentDeductionProblems(acc);
      p.insert(p.end(), foreign.begin(), foreign.end());
      problems.insert(problems.end(), p.begin(), p.end());
    }
  }
  if (problems.empty()) return true;
  const std::string head = "В данных есть ошибки, справки с ними будут неверны!\n" + core::DescribeDataProblems(problems);
  if (wrong == selected) {
    vcl::MessageBox(head + "Исправьте данные лицевых счетов, справки не напечатаны!", "Ошибка",
                    vcl::MB_OK | vcl::MB_ICONERROR);
    return false;
  }
  // What "Да" leaves out: the persons whose tax does not add up, the deductions above their
  // income, a non-resident's deductions.
  std::vector<std::string> parts;
  if (wrong > 0) parts.push_back("этих лиц");
  for (const core::DataProblem& p : problems)
    if (!p.partLeftOut.empty() && std::find(parts.begin(), parts.end(), p.partLeftOut) == parts.end())
      parts.push_back(p.partLeftOut);
  const std::string without = core::ListInWords(parts);
  if (vcl::MessageBox(head + (certificates ? "Да - напечатать справки без " : "Да - напечатать без ") + without +
                          ", Нет - отказаться от печати!",
                      "Подтверждение", vcl::MB_YESNO | vcl::MB_ICONQUESTION) != vcl::IDYES)
    return false;
  SkippedPersons = core::SkippedAccounts(problems);
  return true;
}

std::vector<core::DataProblem> SignerProblems(const TaxSigner& signer, std::string_view field,
                                              std::string_view subdivision) {
  std::vector<core::DataProblem> out;
  auto problem = [&](std::string_view f, std::string_view what) {
    return subdivision.empty() ? core::CardProblem(f, what) : core::SubdivisionProblem(subdivision, f, what);
  };
  const std::string name = tx::NameParts(signer.name);
  // FormatFioAttributes: the surname ends at the first blank, the first name at the next.
  if (!name.empty() && name.find(' ') == std::string::npos)
    out.push_back(problem(field, "нет имени (нужны фамилия и имя)"));
  if (signer.kind == 2 && tx::Trim(signer.document).empty())
    out.push_back(problem("Документ, подтверждающий полномочия представителя", "не заполнено"));
  return out;
}

bool CheckTaxData(core::AccountList& main, std::string_view formatName, std::vector<core::DataProblem> card,
                  bool inn, IncomeCheck income) {
  return CheckTaxData(main, formatName, std::move(card), inn, income, nullptr, false);
}

namespace {

constexpr std::pair<const char*, const char*> kNameParts[] = {{"Фамилия", "FAM"}, {"Имя", "IMA"}, {"Отчество", "OTCH"}};
using PartPatterns = std::array<std::vector<std::string>, std::size(kNameParts)>;

PartPatterns PatternsOfParts(const core::StatutoryFormat* form) {
  PartPatterns out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = core::NamePatterns(form, kNameParts[i].first);
  return out;
}

std::vector<core::DataProblem> FormProblems(dbf::Table& acc, bool snils, const PartPatterns& patterns) {
  std::vector<core::DataProblem> out;
  const std::string tn = Field(acc, "TN"), fam = Field(acc, "FAM");
  const double ident = acc.FieldByName("IDENT").AsFloat();
  if (snils)
    if (auto wrong = core::SnilsProblem(tn, fam, ident, acc.FieldByName("STR_NOM").AsRawString()))
      out.push_back(std::move(*wrong));
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const auto [part, field] = kNameParts[i];
    if (auto wrong = core::NameProblem(tn, fam, ident, part, Field(acc, field), patterns[i]))
      out.push_back(std::move(*wrong));
  }
  return out;
}

}  // namespace

std::vector<core::DataProblem> PersonFormProblems(dbf::Table& acc, const core::StatutoryFormat* form, bool snils) {
  return FormProblems(acc, snils, PatternsOfParts(form));
}

bool CheckTaxData(core::AccountList& main, std::string_view formatName, std::vector<core::DataProblem> card, bool inn,
                  IncomeCheck income, const core::StatutoryFormat* form, bool snils, RequiredNames names,
                  const PersonProblems& more) {
  SkippedPersons.clear();
  std::vector<core::DataProblem> problems = std::move(card), notices;
  dbf::Table& acc = *main.AdsSpsLs;
  bool all = true, any = false;
  // The schema's name patterns are the same for every person.
  const PartPatterns patterns = form || snils ? PatternsOfParts(form) : PartPatterns{};
  {
    // The checks read the account's own fields and its income rows: the service tables
    // need not follow every row. The side files of the tax of groups 3..5 are read from one
    // listing of the year folder.
    core::AccountHooksHeld quiet(acc);
    AccountListHold hold(acc);
    SideFileRun sideFiles;
    const std::int64_t marked = main.MarkedAccounts();
    std::int64_t checked = 0;
    for (acc.First(); !acc.Eof(); acc.Next()) {
      if (!acc.FieldByName("PRIZ").AsBoolean()) continue;
      any = true;
      ++checked;
      vcl::ShowProgress(checked, checked <= marked ? marked : 0);
      std::vector<core::DataProblem> p = PersonDataProblems(acc, names);
      std::vector<core::DataProblem> n = NegativeIncomeProblems(acc, income);
      p.insert(p.end(), n.begin(), n.end());
      if (income != IncomeCheck::None) {
        std::vector<core::DataProblem> cuts = AllowanceCutProblems(
            acc, income == IncomeCheck::Dividends ? std::bitset<kRateGroups>().set(core::kGroupDividends)
                                                  : CertificateGroups(true));
        p.insert(p.end(), cuts.begin(), cuts.end());
        if (income != IncomeCheck::Dividends) {
          std::vector<core::DataProblem> foreign = NonResidentDeductionProblems(acc);
          p.insert(p.end(), foreign.begin(), foreign.end());
        }
      }
      if (form || snils) {
        std::vector<core::DataProblem> f = FormProblems(acc, snils, patterns);
        p.insert(p.end(), f.begin(), f.end());
      }
      if (more) {
        std::vector<core::DataProblem> own = more(acc);
        p.insert(p.end(), own.begin(), own.end());
      }
      // Only a fault that costs the person the place in the file counts here.
      if (std::none_of(p.begin(), p.end(), [](const core::DataProblem& x) { return x.partLeftOut.empty(); }))
        all = false;
      problems.insert(problems.end(), p.begin(), p.end());
      if (inn) {
        std::vector<core::DataProblem> i = PersonInnNotices(acc);
        notices.insert(notices.end(), i.begin(), i.end());
      }
    }
  }
  const core::ProblemAnswer a = core::AskAboutDataProblems(problems, formatName, any && all);
  if (a == core::ProblemAnswer::Stop) return false;
  if (a == core::ProblemAnswer::WriteWithout) SkippedPersons = core::SkippedAccounts(problems);
  std::erase_if(notices, [](const core::DataProblem& p) { return SkippedPersons.count(p.ident) > 0; });
  core::TellDataLeftOut(notices, formatName);
  return true;
}

void BeginPersonMark(core::PersonMarks& marks, std::ostream& out, dbf::Table& acc) {
  marks.Begin(out, Field(acc, "TN"), Field(acc, "FAM"), acc.FieldByName("IDENT").AsFloat());
}

core::DataProblem CertificateWithoutIncomeProblem(dbf::Table& acc) {
  return core::PersonProblem(Field(acc, "TN"), Field(acc, "FAM"), acc.FieldByName("IDENT").AsFloat(),
                             "Сведения о доходах", "нет дохода за год, справка без дохода не принимается");
}

bool WriteTaxFileOfPersons(os::AtomicOutputFile& out, core::StatutoryFormatId id,
                           const std::function<void(core::PersonMarks&)>& write, std::ios::openmode reopen) {
  std::set<double> skipped = SkippedPersons;
  const bool made = core::WriteStatutoryFileOfPersons(
      out, core::FindStatutoryFormat(id, core::State().ReportYear), skipped,
      [&](const std::set<double>& skip, core::PersonMarks& marks) {
        SkippedPersons = skip;  // what IsSkippedPerson reads
        write(marks);
      },
      reopen);
  SkippedPersons = skipped;
  if (!made) {
    // A file not made leaves the tables as the command found them: the certificate numbers
    // and print rows written for it go back (why it was not made is said already), and a run
    // of several files goes on from there.
    const dbf::TakenBack back = dbf::TakeBackCommand();
    if (!back.whole) vcl::MessageBox(back.fault, "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  }
  return made;
}

}  // namespace tax
