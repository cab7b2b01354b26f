#include "app/Settings.h"

#include <vector>

#include "app/Spisok_ls.h"
#include "payroll/PayrollFolder.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace settings {

namespace fs = std::filesystem;

namespace {

// Lines of a settings file, decoded; nothing when the file does not exist. A line is what
// lies before a line feed (a carriage return before it is dropped); text after the last
// line feed counts as a line too.
std::optional<std::vector<std::string>> ReadLines(const fs::path& file) {
  if (!os::FileExists(file)) return std::nullopt;
  std::string bytes;
  try {
    bytes = os::ReadFile(file);
  } catch (const os::Error&) {
    // An unreadable own file counts as a missing one.
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t lf = bytes.find('\n', start);
    std::size_t end = lf == std::string::npos ? bytes.size() : lf;
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(tx::FromCp1251(line));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string Left(std::string_view text, int chars) {
  return std::string(tx::LeftChars(text, static_cast<std::size_t>(chars)));
}

// The trimmed text of line `n` (1-based) cut to `width`; empty when the line is missing.
std::string TextLine(const std::vector<std::string>& lines, std::size_t n, int width) {
  if (n > lines.size()) return {};
  return Left(tx::Trim(lines[n - 1]), width);
}

std::optional<int> NumberLine(const std::vector<std::string>& lines, std::size_t n) {
  if (n > lines.size()) return std::nullopt;
  return tx::ParseInt(lines[n - 1]);
}

// Flags of the file are on for 1 only.
std::uint8_t FlagLine(const std::vector<std::string>& lines, std::size_t n) {
  return NumberLine(lines, n) == 1 ? 1 : 0;
}

std::string KbkOrDefault(std::string_view text) {
  std::string kbk = tx::Trim(text);
  if (tx::CharCount(kbk) < static_cast<std::size_t>(kKbkWidth)) return kDefaultKbk;
  return Left(kbk, kKbkWidth);
}

std::string Flag(std::uint8_t on) { return on ? "1" : "0"; }

// A value of the file: trimmed, one line.
std::string Value(std::string_view text) {
  std::string v = tx::Trim(text);
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  return v;
}

std::string Lines(std::initializer_list<std::string> values) {
  std::string out;
  for (const std::string& v : values) {
    out += v;
    out += '\n';
  }
  return tx::ToCp1251(out);
}

// A value another program wrote: trimmed, without control characters, cut to what is kept.
std::string Foreign(const std::vector<std::string>& lines, std::size_t n, int keep) {
  if (n > lines.size()) return {};
  std::string clean;
  for (char c : lines[n - 1]) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    clean += c;
  }
  return Left(tx::Trim(clean), keep);
}

}  // namespace

bool ReadTuningFile(core::AccountList& s, const fs::path& file) {
  // Defaults of every member the file holds.
  s.FullRsv1Section6 = 1;
  s.BoldSelectionOnly = s.UseWinHelp = s.AutoFonts = s.SeparateDividends = 0;
  s.DismissedInSzv62 = s.MonthlyNdfl = 0;
  s.SignerKind = 1;
  s.ReorganisationCode = 0;
  s.RepresentativeDocument.clear();
  s.RepresentativeOrganisation.clear();
  s.ReorgInn.clear();
  s.ReorgKpp.clear();
  s.ReorgRegNumber.clear();
  s.ReorgName.clear();
  s.ShortName.clear();
  s.Email.clear();
  s.Kbk = kDefaultKbk;

  auto read = ReadLines(file);
  if (!read) {
    s.Ogrn = kMissingOgrn;
    return false;
  }
  const auto& l = *read;

  std::string ogrn = l.empty() ? std::string() : tx::Trim(l[0]);
  s.Ogrn = Left(ogrn, tx::CharCount(ogrn) >= 15 ? 15 : 13);
  s.ShortName = TextLine(l, 2, kShortNameWidth);
  s.DismissedInSzv62 = FlagLine(l, 3);
  s.MonthlyNdfl = FlagLine(l, 4);
  s.FullRsv1Section6 = NumberLine(l, 5) == 0 ? 0 : 1;
  s.BoldSelectionOnly = FlagLine(l, 6);
  s.UseWinHelp = FlagLine(l, 7);
  s.AutoFonts = FlagLine(l, 8);
  s.SignerKind = NumberLine(l, 9) == 2 ? 2 : 1;
  s.RepresentativeDocument = TextLine(l, 10, kRepresentativeWidth);
  s.RepresentativeOrganisation = TextLine(l, 11, kRepresentativeWidth);
  auto code = NumberLine(l, 12);
  s.ReorganisationCode = code && *code >= 0 && *code <= 7 ? *code : 0;
  s.ReorgInn = TextLine(l, 13, kInnWidth);
  s.ReorgKpp = TextLine(l, 14, kKppWidth);
  s.SeparateDividends = FlagLine(l, 15);
  s.ReorgRegNumber = TextLine(l, 16, kRegNumberWidth);
  s.ReorgName = TextLine(l, 17, kOrgNameWidth);
  s.Kbk = KbkOrDefault(l.size() >= 18 ? std::string_view(l[17]) : std::string_view());
  s.Email = TextLine(l, 19, kEmailWidth);
  return true;
}

void ReadOldRequisitesFile(core::AccountList& s, const fs::path& file) {
  auto l = ReadLines(file).value_or(std::vector<std::string>{});
  s.OldInn = TextLine(l, 1, kInnWidth);
  s.OldKpp = TextLine(l, 2, kKppWidth);
  s.OldRegNumber = TextLine(l, 3, kRegNumberWidth);
  s.OldName = TextLine(l, 4, kOrgNameWidth);
}

void ReadBudgetCodesFile(core::AccountList& s, const fs::path& file) {
  auto l = ReadLines(file).value_or(std::vector<std::string>{});
  s.Okfs = TextLine(l, 1, kCodeWidth);
  s.Okogu = TextLine(l, 2, kCodeWidth);
  s.Okpo = TextLine(l, 3, kCodeWidth);
  s.Okved = TextLine(l, 4, kCodeWidth);
  s.BudgetOrgType = TextLine(l, 5, kBudgetOrgTypeWidth);
  std::string category = l.size() >= 6 ? tx::Trim(l[5]) : std::string();
  s.InsuredCategoryCode =
      tx::CharCount(category) == static_cast<std::size_t>(kInsuredCategoryWidth) ? category : "";
}

std::string TuningFileText(const core::AccountList& s) {
  auto num = [](int v) { return tx::Format("%1i", v); };
  return Lines({Value(s.Ogrn), Value(s.ShortName), Flag(s.DismissedInSzv62), Flag(s.MonthlyNdfl),
                Flag(s.FullRsv1Section6), Flag(s.BoldSelectionOnly), Flag(s.UseWinHelp),
                Flag(s.AutoFonts), num(s.SignerKind), Value(s.RepresentativeDocument),
                Value(s.RepresentativeOrganisation), num(s.ReorganisationCode), Value(s.ReorgInn),
                Value(s.ReorgKpp), Flag(s.SeparateDividends), Value(s.ReorgRegNumber),
                Value(s.ReorgName), Value(s.Kbk), Value(s.Email)});
}

std::string OldRequisitesFileText(const core::AccountList& s) {
  return Lines({Value(s.OldInn), Value(s.OldKpp), Value(s.OldRegNumber), Value(s.OldName)});
}

std::string BudgetCodesFileText(const core::AccountList& s) {
  return Lines({Value(s.Okfs), Value(s.Okogu), Value(s.Okpo), Value(s.Okved),
                Value(s.BudgetOrgType), Value(s.InsuredCategoryCode)});
}

std::optional<SettingsWriteFault> WriteSettingsFiles(const core::AccountList& s, const fs::path& sprDir,
                                                     const fs::path& yearDir) {
  const std::pair<fs::path, std::string> files[] = {
      {os::ResolveName(sprDir, "tuning.amb"), TuningFileText(s)},
      {os::ResolveName(yearDir, "tunold.amb"), OldRequisitesFileText(s)},
      {os::ResolveName(sprDir, "tunbud.amb"), BudgetCodesFileText(s)},
  };
  std::optional<SettingsWriteFault> failed;
  for (const auto& [path, text] : files) {
    try {
      dbf::NoteFileOfCommand(path);  // a card whose save fails leaves the files as they were
      os::WriteFile(path, text);
    } catch (const std::exception& e) {
      if (!failed) failed = SettingsWriteFault{path, e.what()};
    }
  }
  return failed;
}

std::optional<PayrollRequisites> ReadPayrollRequisites(const fs::path& file) {
  auto read = ReadLines(file);
  if (!read) return std::nullopt;
  const auto& l = *read;
  PayrollRequisites r;
  r.name = Foreign(l, 1, 139);
  r.regNumber = Foreign(l, 2, 99);
  r.inn = Foreign(l, 3, 99);
  r.kpp = Foreign(l, 4, 99);
  r.okato = Foreign(l, 5, 99);
  r.ogrn = Foreign(l, 6, 99);
  r.taxOffice = Foreign(l, 7, 99);
  r.taxOfficeName = Foreign(l, 8, 99);
  r.tel = Foreign(l, 9, 99);
  r.headPost = Foreign(l, 10, 99);
  r.headName = Foreign(l, 11, 99);
  r.accountant = Foreign(l, 12, 99);
  r.import = Foreign(l, 13, 299);
  r.kbk = Foreign(l, 14, 99);
  return r;
}

bool RegNumberIsUsable(const std::string& regNumber) { return tx::CharCount(regNumber) > 13; }

bool ImportFolderIsUsable(const std::string& folder) {
  fs::path p = payroll::FindPayrollFolder(folder);
  if (p.empty()) return false;
  try {
    return os::FolderExists(p);
  } catch (const std::exception&) {
    return false;
  }
}

std::string TakeoverQuestion(const PayrollRequisites& r) {
  std::string q = "Установить данные организации по настройкам программы Тескарон?\n\n";
  auto line = [&q](const char* label, const std::string& v) {
    q += label;
    q += ": ";
    q += v;
    q += '\n';
  };
  line("Название организации", r.name);
  line("Рег. номер в ПФР",
       RegNumberIsUsable(r.regNumber) ? r.regNumber : r.regNumber + " (не будет изменен)");
  line("ИНН", r.inn);
  line("КПП", r.kpp);
  line("ОКАТО/ОКТМО", r.okato);
  line("ОГРН", r.ogrn);
  line("код ИФНС", r.taxOffice);
  line("Наименование ИФНС", r.taxOfficeName);
  line("Телефон", r.tel);
  line("Должность руководителя", r.headPost);
  line("Ф.И.О. руководителя", r.headName);
  line("Ф.И.О. гл.бухгалтера", r.accountant);
  line("Путь приема", ImportFolderIsUsable(r.import) || r.import.empty() ? r.import
                                                                         : r.import + " (папка не найдена)");
  line("КБК", KbkOrDefault(r.kbk));
  q.pop_back();
  return q;
}

void ApplyPayrollRequisites(const PayrollRequisites& r, dbf::Table& card, core::AccountList& s) {
  auto set = [&card](const char* field, const std::string& v) {
    card.FieldByName(field).SetAsString(v);
  };
  set("NAME", r.name);
  s.ShortName = Left(r.name, kShortNameWidth);
  if (RegNumberIsUsable(r.regNumber)) {
    auto part = [&r](std::size_t from, std::size_t count) {
      std::string_view rest = r.regNumber;
      std::size_t skip = tx::ByteOffsetOfChar(rest, from);
      rest.remove_prefix(skip);
      return tx::Trim(count ? tx::LeftChars(rest, count) : rest);
    };
    set("REGION", part(0, 3));
    set("RAION", part(4, 3));
    set("NOMER", part(8, 0));
  }
  set("INN", r.inn);
  set("KPP", r.kpp);
  set("OKATO", r.okato);
  s.Ogrn = Left(r.ogrn, kOgrnWidth);
  set("N_NAL", r.taxOffice);
  set("NAME_NL", r.taxOfficeName);
  set("TEL", r.tel);
  set("DOLG", r.headPost);
  set("FIO", r.headName);
  set("BUHG", r.accountant);
  // Kept as the payroll program wrote it, also when the folder cannot be found here now: the
  // card shows it, and the banners appear once it can be reached.
  if (!r.import.empty()) set("IMPORT", r.import);
  s.Kbk = KbkOrDefault(r.kbk);
}

void ReadPayrollFlags(core::AccountList& s, const fs::path& file) {
  if (!os::FileExists(file)) return;
  std::string bytes;
  try {
    bytes = os::ReadFile(file);
  } catch (const os::Error&) {
    return;
  }
  std::uint8_t* flags[] = {&s.BoldSelectionOnly, &s.AutoFonts, &s.DblClickSelects};
  for (std::size_t i = 0; i < 3 && bytes.size() >= (i + 1) * 4; ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
    std::uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    *flags[i] = v == 1 ? 1 : 0;
  }
}

}  // namespace settings
