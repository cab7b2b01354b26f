#include "efs1/EfsFile.h"

#include <algorithm>

#include "core/account_list.h"
#include "core/notices.h"
#include "core/program_state.h"
#include "pfr/CommandSupport.h"
#include "platform/os/error.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "reportout/Card.h"

namespace efs1 {

namespace {

namespace fs = std::filesystem;

void Line(std::ostream& out, const std::string& text) { WriteEfsLine(out, text); }

std::size_t Chars(std::string_view s) { return tx::CharCount(s); }

constexpr const char* kBirthDate = "Дата рождения";

std::string DigitsOf(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

core::StatutoryFormatId EfsFormatId(EfsSection section) {
  switch (section) {
    case EfsSection::Labour: return core::StatutoryFormatId::Efs11;
    case EfsSection::Service: return core::StatutoryFormatId::Efs12;
    case EfsSection::Budget: return core::StatutoryFormatId::Efs13;
    case EfsSection::Voluntary: break;
  }
  return core::StatutoryFormatId::Efs3;
}

// The parts of the registration number make the file name: only their digits may. Says
// what is wrong when they do not.
bool RegistrationNumberFits(const EfsEmployer& e) {
  pfr::EnterpriseCard card;
  card.Region = e.region;
  card.Raion = e.raion;
  card.Nomer = e.nomer;
  if (std::string wrong = pfr::CheckRegistrationNumber(card); !wrong.empty()) {
    pfr::Say(wrong, "Ошибка");
    return false;
  }
  return true;
}

}  // namespace

EfsEmployer ReadEfsEmployer(const core::AccountList& main) {
  using reportout::CardField;
  EfsEmployer e;
  e.region = CardField("REGION");
  e.raion = CardField("RAION");
  e.nomer = CardField("NOMER");
  e.name = CardField("NAME");
  e.inn = CardField("INN");
  e.kpp = CardField("KPP");
  e.tel = CardField("TEL");
  e.fio = CardField("FIO");
  e.dolg = CardField("DOLG");
  e.exportFolder = CardField("EXPORT");
  e.ogrn = main.Ogrn;
  e.email = main.Email;
  e.okfs = main.Okfs;
  e.okogu = main.Okogu;
  e.okpo = main.Okpo;
  e.okved = main.Okved;
  e.insuredCategoryCode = main.InsuredCategoryCode;
  return e;
}

std::string EfsSeparateFolderName(EfsSection section, int month, int year) {
  switch (section) {
    case EfsSection::Labour: return tx::Format("td-%2.2i-%4.4i", month, year);
    case EfsSection::Service: return tx::Format("stag-%4.4i", year);
    case EfsSection::Budget: return tx::Format("efs13-%2.2i-%4.4i", month, year);
    case EfsSection::Voluntary: return "";
  }
  return "";
}

std::string EfsFileName(const EfsEmployer& e, tx::Date documentDate, std::string_view guid) {
  return tx::Format("ПФР_%s-%s-%s_%s%s_ЕФС-1_%s_%s.XML", e.region, e.raion, e.nomer, e.region, e.raion,
                    documentDate.ToDbf(), std::string(guid));
}

std::optional<std::string> PrepareEfsFolder(std::string_view folderText, EfsSection section, bool separate,
                                            int month, int year, std::string& problem) {
  std::string text = tx::Trim(folderText);
  bool exists = false;
  try {
    exists = !text.empty() && os::FolderExists(text);
  } catch (const os::Error&) {
    exists = false;
  }
  if (!exists) {
    problem = core::WrongOutputFolderText(text);
    return std::nullopt;
  }
  // The folder the user chose for reports: nothing is written through a link out of it.
  os::AddOwnFolder(text);
  // "C:\" already ends in a separator and gets none more.
  if (text.back() != '/' && text.back() != '\\') text += static_cast<char>(fs::path::preferred_separator);
  const std::string sub = EfsSeparateFolderName(section, month, year);
  if (!separate || sub.empty()) return text;
  const fs::path folder = os::ResolveName(text, sub);
  try {
    if (!os::FolderExists(folder)) os::CreateOutputFolder(folder);
  } catch (const os::Error&) {
  }
  if (!os::FolderExists(folder)) {
    problem = "Не удалось создать каталог " + folder.string() + "!!";
    return std::nullopt;
  }
  return folder.string() + static_cast<char>(fs::path::preferred_separator);
}

std::optional<EfsFile> OpenEfsFile(core::AccountList& main, EfsSection section, std::string_view folderText,
                                   bool separate, int month, tx::Date documentDate, const EfsEmployer& employer) {
  std::string problem;
  std::optional<std::string> folder = PrepareEfsFolder(folderText, section, separate, month,
                                                       core::State().ReportYear, problem);
  if (!folder) {
    pfr::Say(problem, "Предупреждение");
    return std::nullopt;
  }
  if (!RegistrationNumberFits(employer)) return std::nullopt;
  EfsFile f;
  f.section = section;
  f.guid = pfr::NewFileGuid();
  // The file is filled in today when the dialog's date was emptied.
  f.documentDate = documentDate.IsEmpty() ? tx::Date::Today() : documentDate;
  f.fileName = EfsFileName(employer, f.documentDate, f.guid);
  main.OutputFilePath = *folder;
  f.path = fs::path(*folder + f.fileName);
  if (!pfr::OpenOutputFile(main.OutputFile, f.path)) return std::nullopt;
  main.OutputFilePath = f.path.string();
  main.FileGuid = f.guid;
  return f;
}


const core::StatutoryFormat& EfsFormat(EfsSection section, int reportYear) {
  return core::StatutoryFormatOf(EfsFormatId(section), reportYear);
}

std::vector<core::DataProblem> EfsEmployerProblems(const EfsEmployer& e) {
  std::vector<core::DataProblem> out;
  // An individual (12-digit INN) may leave the ОГРНИП out; an organisation needs its ОГРН.
  if (Chars(tx::Trim(e.inn)) == 12) return out;
  const std::string ogrn = tx::Trim(e.ogrn);
  if (ogrn.empty())
    out.push_back(core::CardProblem("ОГРН", "не заполнено"));
  else if (Chars(ogrn) != 13 || ogrn.find_first_not_of("0123456789") != std::string::npos)
    out.push_back(core::CardProblem("ОГРН", "должен состоять из 13 цифр"));
  else if (ogrn.find_first_not_of('0') == std::string::npos)
    out.push_back(core::CardProblem("ОГРН", "состоит из одних нулей"));
  return out;
}

std::vector<core::DataProblem> EfsPersonProblems(core::AccountList& main, bool& all,
                                                 std::vector<core::DataProblem>* notices) {
  std::vector<core::DataProblem> out;
  dbf::Table& accounts = *main.AdsSpsLs;
  int selected = 0, wrong = 0;
  for (accounts.First(); !accounts.Eof(); accounts.Next()) {
    if (!accounts.FieldByName("PRIZ").AsBoolean()) continue;
    ++selected;
    const EfsPerson p = CurrentEfsPerson(main);
    const std::size_t before = out.size();
    if (tx::Trim(p.fam).empty()) out.push_back(core::PersonProblem(p.tn, p.fam, p.ident, "Фамилия", "не заполнено"));
    if (p.born.IsEmpty()) out.push_back(core::PersonProblem(p.tn, p.fam, p.ident, kBirthDate, "не заполнено"));
    if (auto wrong = core::SnilsProblem(p.tn, p.fam, p.ident, p.snils)) out.push_back(std::move(*wrong));
    if (out.size() > before) ++wrong;
    if (notices)
      if (auto inn = core::InnNotice(p.tn, p.fam, p.ident, p.inn)) notices->push_back(std::move(*inn));
  }
  all = selected > 0 && wrong == selected;
  return out;
}

bool EfsFileCanBeMade(const EfsEmployer& e, std::string_view folderText, std::string_view formatName) {
  std::vector<core::DataProblem> card = EfsEmployerProblems(e);
  const std::vector<core::DataProblem> head = pfr::HeadProblems(e.dolg, e.fio);
  card.insert(card.end(), head.begin(), head.end());
  if (core::AskAboutDataProblems(card, formatName) == core::ProblemAnswer::Stop) return false;
  return RegistrationNumberFits(e) && pfr::OutputFolderThere(folderText);
}

bool EfsDataAccepted(const EfsEmployer& e, std::vector<core::DataProblem> problems, std::string_view formatName,
                     bool allPersons, std::set<double>* skipped, std::vector<core::DataProblem> notices) {
  std::vector<core::DataProblem> card = EfsEmployerProblems(e);
  const std::vector<core::DataProblem> head = pfr::HeadProblems(e.dolg, e.fio);
  card.insert(card.end(), head.begin(), head.end());
  problems.insert(problems.begin(), card.begin(), card.end());
  const core::ProblemAnswer answer = core::AskAboutDataProblems(problems, formatName, allPersons);
  if (answer == core::ProblemAnswer::Stop) return false;
  if (answer == core::ProblemAnswer::WriteWithout) {
    const std::set<double> left = core::SkippedAccounts(problems);
    std::erase_if(notices, [&](const core::DataProblem& n) { return left.count(n.ident) > 0; });
    if (skipped) *skipped = left;
  }
  core::TellDataLeftOut(notices, formatName);
  return true;
}

bool WriteEfsFileOfPersons(core::AccountList& main, const EfsFile& file, std::set<double>& skipped,
                           const core::PersonFileWriter& write) {
  return core::WriteStatutoryFileOfPersons(main.OutputFile, &EfsFormat(file.section, core::State().ReportYear), skipped,
                                           write);
}

bool EfsFiledFor(EfsSection section, int reportYear) {
  const std::string no = core::FormatNotWrittenFor(EfsFormatId(section), reportYear);
  if (no.empty()) return true;
  pfr::Say(no, "Ошибка");
  return false;
}

std::string EfsDate(tx::Date d, std::string_view what, std::vector<std::string>* empty) {
  if (d.IsEmpty() && empty && std::find(empty->begin(), empty->end(), what) == empty->end())
    empty->emplace_back(what);
  return d.ToIso();
}

void NoteEmptyDates(core::PersonMarks& marks, const EfsPerson& p, std::vector<std::string>& empty) {
  for (const std::string& what : empty) marks.Note(core::PersonProblem(p.tn, p.fam, p.ident, what, "не заполнено"));
  empty.clear();
}

void WriteEfsLine(std::ostream& out, std::string_view line) { pfr::WriteEdpfrLine(out, line); }

std::string EfsElement(std::string_view name, std::string_view value) { return pfr::EdpfrElement(name, value); }

std::string EfsRootStartTag(EfsSection section, const core::StatutoryFormat& format, std::string_view rawBase) {
  const std::string base = pfr::XmlAttribute(rawBase);
  const bool voluntary = section == EfsSection::Voluntary;
  auto ns = [&](std::string_view prefix, const std::string& path) {
    const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    return " " + attr + "=\"" + base + "/" + path + "\"";
  };
  std::string tag = "<ЭДПФР";
  tag += ns("", format.xmlNamespace ? format.xmlNamespace : "");
  tag += ns("ВС2", "ВС/типы/2017-10-23");
  tag += ns("АФ5", "АФ/2018-12-07");
  tag += ns("УТ2", "УТ/2017-08-21");
  // The types of the form are of its version.
  tag += ns("ЕФС", std::string("ВС/ЕФС/") + format.version);
  if (!voluntary) tag += ns("УТ3", "УТ/2022-07-14");
  tag += ns("АФ4", "АФ/2017-08-21");
  tag += " xmlns:ns1=\"http://www.w3.org/2000/09/xmldsig#\"";
  return tag + ">";
}

void WriteEfsHead(std::ostream& out, EfsSection section, const core::StatutoryFormat& format, const EfsEmployer& e,
                  bool withSzv, std::string_view namespaceBase) {
  const bool personal = section == EfsSection::Labour || section == EfsSection::Service;
  const std::string inn = tx::Trim(e.inn);
  const bool individual = Chars(inn) == 12;
  Line(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  Line(out, EfsRootStartTag(section, format, namespaceBase));
  Line(out, "<ЕФС-1>");
  Line(out, "<Страхователь>");
  Line(out, EfsElement("ЕФС:РегНомер",
                       tx::Format("%s-%s-%s", tx::Trim(e.region), tx::Trim(e.raion), tx::Trim(e.nomer))));
  Line(out, EfsElement("ЕФС:Наименование", tx::Upper(tx::Trim(e.name))));
  Line(out, EfsElement("УТ2:ИНН", inn));
  if (const std::string kpp = tx::Trim(e.kpp); Chars(kpp) == 9) Line(out, EfsElement("УТ2:КПП", kpp));
  if (const std::string v = tx::Trim(e.okfs); !v.empty()) Line(out, EfsElement("ЕФС:ОКФС", v));
  if (const std::string v = tx::Trim(e.okogu); !v.empty()) Line(out, EfsElement("ЕФС:ОКОГУ", v));
  if (const std::string v = tx::Trim(e.okpo); !v.empty()) Line(out, EfsElement("ЕФС:ОКПО", v));
  if (const std::string v = tx::Trim(e.okved); !v.empty()) Line(out, EfsElement("УТ2:КодПоОКВЭД", v));
  const std::string ogrn = tx::Trim(e.ogrn);
  if (!individual)
    Line(out, EfsElement("ЕФС:ОГРН", ogrn));
  else if (!ogrn.empty())  // the element is optional for an individual, and never empty
    Line(out, EfsElement("ЕФС:ОГРНИП", ogrn));
  if (const std::string tel = tx::Trim(e.tel); Chars(tel) > 1) Line(out, EfsElement("УТ2:Телефон", DigitsOf(tel)));
  if (personal) {
    if (const std::string v = tx::Trim(e.email); !v.empty()) Line(out, EfsElement("УТ2:АдресЭлПочты", v));
    if (const std::string v = tx::Trim(e.insuredCategoryCode); individual && Chars(v) == 4)
      Line(out, EfsElement("ЕФС:КодКатСтрахФЛ", v));
  }
  Line(out, "</Страхователь>");
  if (withSzv) Line(out, "<СЗВ>");
}

void WriteEfsPersonHeader(std::ostream& out, const EfsPerson& p, std::vector<std::string>* emptyDates) {
  Line(out, "<ЗЛ>");
  Line(out, EfsElement("УТ2:СНИЛС", p.snils));
  if (const std::string inn = core::WrittenInn(p.inn); !inn.empty()) Line(out, EfsElement("ИНН", inn));
  pfr::WriteNameBlock(out, "УТ2:ФИО", p.fam, p.ima, p.otch);
  Line(out, "<УТ2:ДатаРождения>" + EfsDate(p.born, kBirthDate, emptyDates) + "</УТ2:ДатаРождения>");
  Line(out, "<СтатусЗЛ>ГРФ</СтатусЗЛ>");
  Line(out, p.gragd >= 1 ? tx::Format("<Гражданство>%3.3i</Гражданство>", p.gragd)
                         : std::string("<Гражданство>643</Гражданство>"));
}

void WriteEfsTail(std::ostream& out, const EfsFile& file, const EfsEmployer& e, bool withSzv,
                  const pfr::LocalClock& clock, std::string_view version) {
  if (withSzv) Line(out, "</СЗВ>");
  Line(out, "<Руководитель>");
  pfr::WriteFioFromFullName(out, tx::Trim(e.fio), 1);
  Line(out, EfsElement("УТ2:Должность", tx::Upper(tx::Trim(e.dolg))));
  Line(out, "</Руководитель>");
  Line(out, "<ДатаЗаполнения>" + file.documentDate.ToIso() + "</ДатаЗаполнения>");
  Line(out, "</ЕФС-1>");
  pfr::WriteServiceInfo(out, file.guid, file.documentDate, pfr::ServiceInfoVariant::Af5, clock, version);
  Line(out, "</ЭДПФР>");
}

}  // namespace efs1
