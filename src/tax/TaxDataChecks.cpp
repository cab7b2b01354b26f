#include "tax/TaxDataChecks.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/dbf/table.h"
#include "platform/text/strings.h"
#include "tax/Print.h"

namespace tax {

std::set<double> SkippedPersons;

bool IsSkippedPerson(dbf::Table& acc) {
  return !SkippedPersons.empty() && SkippedPersons.count(acc.FieldByName("IDENT").AsFloat()) > 0;
}

namespace {

std::string Field(dbf::Table& acc, const char* name) { return tx::Trim(acc.FieldByName(name).AsString()); }

bool AllDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::vector<core::DataProblem> PersonDataProblems(dbf::Table& acc, bool checkInn) {
  std::vector<core::DataProblem> out;
  const std::string tn = Field(acc, "TN"), fam = Field(acc, "FAM");
  const double ident = acc.FieldByName("IDENT").AsFloat();
  if (fam.empty()) out.push_back(core::PersonProblem(tn, fam, ident, "Фамилия", "не заполнено"));
  if (Field(acc, "IMA").empty()) out.push_back(core::PersonProblem(tn, fam, ident, "Имя", "не заполнено"));
  const std::string inn = Field(acc, "INN");
  if (checkInn && !inn.empty() && (inn.size() != 12 || !AllDigits(inn)))
    out.push_back(core::PersonProblem(tn, fam, ident, "ИНН", "должен состоять из 12 цифр"));
  return out;
}

std::vector<core::DataProblem> SignerProblems(const TaxSigner& signer, std::string_view field) {
  std::vector<core::DataProblem> out;
  const std::string name = tx::Trim(signer.name);
  // FormatFioAttributes: the surname ends at the first blank, the first name at the next.
  if (!name.empty()) {
    const std::size_t blank = name.find(' ');
    const std::string rest = blank == std::string::npos ? std::string() : name.substr(blank + 1);
    if (rest.empty() || rest[0] == ' ') out.push_back(core::CardProblem(field, "нет имени (нужны фамилия и имя)"));
  }
  if (signer.kind == 2 && tx::Trim(signer.document).empty())
    out.push_back(core::CardProblem("Документ, подтверждающий полномочия представителя", "не заполнено"));
  return out;
}

bool CheckTaxData(core::AccountList& main, std::string_view formatName, std::vector<core::DataProblem> card,
                  bool inn) {
  return CheckTaxData(main, formatName, std::move(card), inn, nullptr, false);
}

std::vector<core::DataProblem> PersonFormProblems(dbf::Table& acc, const core::StatutoryFormat* form, bool snils) {
  std::vector<core::DataProblem> out;
  const std::string tn = Field(acc, "TN"), fam = Field(acc, "FAM");
  const double ident = acc.FieldByName("IDENT").AsFloat();
  if (snils)
    if (auto wrong = core::SnilsProblem(tn, fam, ident, acc.FieldByName("STR_NOM").AsRawString()))
      out.push_back(std::move(*wrong));
  static const std::pair<const char*, const char*> parts[] = {{"Фамилия", "FAM"}, {"Имя", "IMA"}, {"Отчество", "OTCH"}};
  for (auto [part, field] : parts)
    if (auto wrong = core::NameProblem(tn, fam, ident, part, Field(acc, field), core::NamePatterns(form, part)))
      out.push_back(std::move(*wrong));
  return out;
}

bool CheckTaxData(core::AccountList& main, std::string_view formatName, std::vector<core::DataProblem> card, bool inn,
                  const core::StatutoryFormat* form, bool snils, bool names) {
  SkippedPersons.clear();
  std::vector<core::DataProblem> problems = std::move(card);
  dbf::Table& acc = *main.AdsSpsLs;
  bool all = true, any = false;
  {
    AccountListHold hold(acc);
    for (acc.First(); !acc.Eof(); acc.Next()) {
      if (!acc.FieldByName("PRIZ").AsBoolean()) continue;
      any = true;
      std::vector<core::DataProblem> p = names ? PersonDataProblems(acc, inn) : std::vector<core::DataProblem>();
      if (form || snils) {
        std::vector<core::DataProblem> more = PersonFormProblems(acc, form, snils);
        p.insert(p.end(), more.begin(), more.end());
      }
      if (p.empty()) all = false;
      problems.insert(problems.end(), p.begin(), p.end());
    }
  }
  const core::ProblemAnswer a = core::AskAboutDataProblems(problems, formatName, any && all);
  if (a == core::ProblemAnswer::Stop) return false;
  if (a == core::ProblemAnswer::WriteWithout) SkippedPersons = core::SkippedAccounts(problems);
  return true;
}

void BeginPersonMark(core::PersonMarks& marks, std::ostream& out, dbf::Table& acc) {
  marks.Begin(out, Field(acc, "TN"), Field(acc, "FAM"), acc.FieldByName("IDENT").AsFloat());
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
  return made;
}

}  // namespace tax
