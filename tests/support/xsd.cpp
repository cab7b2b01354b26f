#include "support/xsd.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>

#include "support/tempdir.h"

#ifndef TX_SCHEMA_DIR
#define TX_SCHEMA_DIR "install/schemas"
#endif

namespace testsupport {

namespace {

std::string PercentEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// One private copy of each schema folder per process, kept until the process ends.
std::filesystem::path EncodedCopyOf(const std::filesystem::path& folder) {
  static std::mutex m;
  static std::map<std::filesystem::path, std::filesystem::path> copies;
  static std::vector<std::unique_ptr<TempDir>> keep;
  std::lock_guard<std::mutex> lock(m);
  auto it = copies.find(folder);
  if (it != copies.end()) return it->second;
  keep.push_back(std::make_unique<TempDir>());
  const auto dst = keep.back()->path();
  const std::regex loc("schemaLocation=\"([^\"]+)\"");
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() != ".xsd") continue;
    std::string text = ReadFileBytes(e.path());
    std::string out;
    auto begin = std::sregex_iterator(text.begin(), text.end(), loc);
    std::size_t last = 0;
    for (auto i = begin; i != std::sregex_iterator(); ++i) {
      out.append(text, last, i->position() - last);
      out += "schemaLocation=\"" + PercentEncode((*i)[1].str()) + "\"";
      last = i->position() + i->length();
    }
    out.append(text, last, std::string::npos);
    WriteFileBytes(dst / e.path().filename(), out);
  }
  copies[folder] = dst;
  return dst;
}

void CollectError(void* ctx, const char* fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::string line = buf;
  // Namespaces such as http://пф.рф/... are reported as invalid URIs; that is harmless.
  if (line.find("is not a valid URI") != std::string::npos) return;
  static_cast<std::string*>(ctx)->append(line);
}

}  // namespace

XsdResult ValidateAgainstSchema(const std::filesystem::path& xmlFile, const std::string& schemaFile) {
  XsdResult r;
  std::filesystem::path full = std::filesystem::path(TX_SCHEMA_DIR) / schemaFile;
  std::filesystem::path copy = EncodedCopyOf(full.parent_path()) / full.filename();

  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(copy.c_str());
  xmlSchemaSetParserErrors(pctx, reinterpret_cast<xmlSchemaValidityErrorFunc>(CollectError),
                           reinterpret_cast<xmlSchemaValidityWarningFunc>(CollectError), &r.errors);
  xmlSchemaPtr schema = xmlSchemaParse(pctx);
  xmlSchemaFreeParserCtxt(pctx);
  if (!schema) {
    r.errors = "schema does not compile: " + r.errors;
    return r;
  }
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidErrors(vctx, reinterpret_cast<xmlSchemaValidityErrorFunc>(CollectError),
                          reinterpret_cast<xmlSchemaValidityWarningFunc>(CollectError), &r.errors);
  int rc = xmlSchemaValidateFile(vctx, xmlFile.c_str(), XML_PARSE_NONET);
  xmlSchemaFreeValidCtxt(vctx);
  xmlSchemaFree(schema);
  r.valid = rc == 0;
  return r;
}

}  // namespace testsupport
