#include "tax/TaxFiles.h"

#include "core/account_list.h"
#include "core/file_names.h"
#include "core/notices.h"
#include "platform/os/files.h"
#include "platform/os/guid.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/text/xml_escape.h"
#include "platform/vcl/application.h"
#include "reportout/Card.h"

namespace tax {

namespace fs = std::filesystem;

std::string Xml(std::string_view value) { return tx::XmlEscape(value, tx::XmlEscapeMode::Attribute); }

void WriteTaxLine(std::ostream& out, std::string_view text) {
  // Encoded with its line breaks in one pass into a buffer kept from line to line, and
  // written at once: this runs on every line of every person.
  thread_local std::string bytes;
  bytes.clear();
  tx::AppendCp1251Lines(bytes, text);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Card(const char* field) { return tx::Trim(reportout::CardField(field)); }

std::string DocumentSeriesNumber(std::string_view series, std::string_view number) {
  const std::string s = tx::Trim(series), n = tx::Trim(number);
  if (s.empty()) return n;
  if (n.empty()) return s;
  return s + " " + n;
}

std::string XmlOrgName() {
  std::string name = Card("NAME");
  std::string out;
  for (char c : name)
    if (c != '"') out += c;
  return Xml(out);
}

std::string FormatFioAttributes(std::string_view fullName) {
  // Split at the blanks the file shows: a no-break space between two parts is one of them,
  // and two blanks are one.
  std::string text = tx::NameParts(fullName);
  std::string fam, ima, otch;
  const std::size_t first = text.find(' ');
  if (first == std::string::npos) {
    fam = text;
  } else {
    fam = text.substr(0, first);
    const std::string rest = text.substr(first + 1);
    const std::size_t second = rest.find(' ');
    if (second == std::string::npos) {
      ima = rest;
    } else {
      ima = rest.substr(0, second);
      otch = rest.substr(second + 1);
    }
  }
  auto part = [](const std::string& s) { return Xml(tx::LeftChars(s, 39)); };
  if (tx::Trim(otch).empty()) return tx::Format("Фамилия=\"%s\" Имя=\"%s\"", part(fam), part(ima));
  return tx::Format("Фамилия=\"%s\" Имя=\"%s\" Отчество=\"%s\"", part(fam), part(ima), part(otch));
}

void WriteTaxSignerBlock(std::ostream& out, const TaxSigner& signer) {
  WriteTaxLine(out, tx::Format("<Подписант ПрПодп=\"%i\" >\n", signer.kind));
  const std::string name = tx::Trim(signer.name);
  if (!name.empty()) WriteTaxLine(out, tx::Format("<ФИО %s/>\n", FormatFioAttributes(name)));
  if (signer.kind == 2) {
    const std::string doc = Xml(tx::Trim(signer.document)), org = Xml(tx::Trim(signer.organisation));
    if (!org.empty()) {
      WriteTaxLine(out, tx::Format("<СвПред НаимДок=\"%s\" НаимОрг=\"%s\"/>\n", doc, org));
    } else {
      WriteTaxLine(out, tx::Format("<СвПред НаимДок=\"%s\"/>\n", doc));
    }
  }
  WriteTaxLine(out, "</Подписант>\n");
}

std::string ReorganisationLine(const core::AccountList& main, int reportYear) {
  // The card's list is "нет", then the codes 0, 1, 2, 3, 5 and 6: there is no code 4.
  static constexpr int kCodes[] = {0, 1, 2, 3, 5, 6};
  const int item = main.ReorganisationCode;
  if (reportYear <= 2016 || item <= 0 || item > static_cast<int>(std::size(kCodes))) return "";
  const int code = kCodes[item - 1];
  // A liquidated organisation has no successor: its INN and KPP are not stated.
  if (code == 0) return "<СвРеоргЮЛ ФормРеорг=\"0\"></СвРеоргЮЛ>\n";
  return tx::Format("<СвРеоргЮЛ ФормРеорг=\"%i\" ИННЮЛ=\"%s\" КПП=\"%s\"></СвРеоргЮЛ>\n", code,
                    Xml(tx::Trim(main.ReorgInn)), Xml(tx::Trim(main.ReorgKpp)));
}

void WriteReorganisationLine(std::ostream& out, const core::AccountList& main, int reportYear) {
  const std::string line = ReorganisationLine(main, reportYear);
  if (!line.empty()) WriteTaxLine(out, line);
}

void WriteOrganisationElement(std::ostream& out, const std::string& start, const std::string& name,
                              const core::AccountList& main, int reportYear, bool selfClosing) {
  const std::string reorg = ReorganisationLine(main, reportYear);
  if (reorg.empty()) {
    WriteTaxLine(out, start + (selfClosing ? "/>\n" : "></" + name + ">\n"));
    return;
  }
  WriteTaxLine(out, start + ">\n");
  WriteTaxLine(out, reorg);
  WriteTaxLine(out, "</" + name + ">\n");
}

bool ResolveTaxOutputFolder(core::AccountList& main, std::string_view folder, const std::string& subfolder) {
  const std::string text = tx::TrimRight(folder);
  bool exists = false;
  try {
    exists = !text.empty() && os::FolderExists(text);
  } catch (const os::Error&) {
    exists = false;
  }
  if (!exists) {
    vcl::MessageBox(core::WrongOutputFolderText(text), "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
    return false;
  }
  // The folder the user chose for reports: nothing is written through a link out of it.
  os::AddOwnFolder(text);
  std::string path = text;
  if (path.back() != '/' && path.back() != '\\') path += static_cast<char>(fs::path::preferred_separator);
  if (!subfolder.empty()) {
    const fs::path sub = os::ResolveName(text, subfolder);
    if (!os::FolderExists(sub)) os::CreateOutputFolder(sub);
    path = sub.string() + static_cast<char>(fs::path::preferred_separator);
  }
  main.OutputFilePath = path;
  return true;
}

bool OpenTaxOutputFile(os::AtomicOutputFile& out, const fs::path& path, bool append) {
  out.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (out.is_open()) return true;
  vcl::MessageBox("Не удалось создать файл " + path.string() + "!!", "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
  return false;
}

TaxFile MakeTaxFileId(core::AccountList& main, std::string_view kind, std::string_view taxOffice,
                      tx::Date documentDate) {
  TaxFile file;
  file.guid = os::NewGuid();
  const std::string office = tx::Trim(taxOffice);
  // A value with "/" would put the file (and its ".ошибка") in another folder.
  if (!core::CardValuesFitFileName({{"ИНН", Card("INN")}, {"КПП", Card("KPP")}, {"Код налогового органа", office}}))
    return {};
  main.FileGuid = tx::Format("NO_%s_%s_%s_%s%s_%s_%s", kind, office, office, Card("INN"), Card("KPP"),
                             documentDate.ToDbf(), file.guid);
  const fs::path path = fs::path(main.OutputFilePath + main.FileGuid + ".XML");
  if (!OpenTaxOutputFile(main.OutputFile, path)) return {};
  file.path = path;
  return file;
}

}  // namespace tax
