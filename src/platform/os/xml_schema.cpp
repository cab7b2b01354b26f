#include "platform/os/xml_schema.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlregexp.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/threads.h"
#include "platform/text/strings.h"

namespace os {

namespace fs = std::filesystem;

namespace {

constexpr const char* kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kFragmentRoot = "tx-fragment";

// --- schema files ------------------------------------------------------------------------

// The folders of the schemas loaded here: the loader below serves files inside them.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& SchemaFolders() {
  static std::set<std::string> folders;
  return folders;
}

xmlExternalEntityLoader g_previousLoader = nullptr;

// The file's text with every schemaLocation="…" value percent-encoded.
std::string WithEncodedLocations(const std::string& text) {
  static const std::string key = "schemaLocation=";
  std::string out;
  out.reserve(text.size() + 256);
  std::size_t pos = 0;
  while (true) {
    std::size_t at = text.find(key, pos);
    if (at == std::string::npos) break;
    std::size_t open = at + key.size();
    if (open >= text.size() || (text[open] != '"' && text[open] != '\'')) {
      out.append(text, pos, open - pos);
      pos = open;
      continue;
    }
    const char quote = text[open];
    std::size_t close = text.find(quote, open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open + 1 - pos);
    out += PercentEncodeLocation(std::string_view(text).substr(open + 1, close - open - 1));
    pos = close;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// An absolute path as a URI reference libxml2 can parse and resolve names against.
std::string PathAsUri(const fs::path& p) { return PercentEncodeLocation(p.string()); }

// The file a URI of PathAsUri (or "file://…") names.
fs::path UriAsPath(const char* uri) {
  std::string s = uri;
  if (s.rfind("file://", 0) == 0) s = s.substr(7);
  char* raw = xmlURIUnescapeString(s.c_str(), 0, nullptr);
  if (raw == nullptr) return {};
  fs::path p(raw);
  xmlFree(raw);
  return p.lexically_normal();
}

bool InSchemaFolder(const fs::path& file) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return SchemaFolders().count(file.parent_path().string()) > 0;
}

xmlParserInputPtr SchemaLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (url != nullptr && ctxt != nullptr) {
    const fs::path file = UriAsPath(url);
    if (!file.empty() && file.is_absolute() && InSchemaFolder(file)) {
      std::string text;
      try {
        text = WithEncodedLocations(ReadFile(file));
      } catch (const Error&) {
        return nullptr;  // libxml2 says it could not load the schema
      }
      xmlParserInputBufferPtr buf =
          xmlParserInputBufferCreateMem(text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE);
      if (buf == nullptr) return nullptr;
      xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
      if (in == nullptr) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
      }
      // The document's URL: the base of the names it imports in turn.
      in->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
      return in;
    }
  }
  return g_previousLoader != nullptr ? g_previousLoader(url, id, ctxt) : nullptr;
}

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    g_previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(SchemaLoader);
  });
}

fs::path AbsoluteFile(const fs::path& file) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(file), ec);
  if (ec) p = fs::absolute(file).lexically_normal();
  return p;
}

void RegisterFolder(const fs::path& file) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  SchemaFolders().insert(file.parent_path().string());
}

std::string Str(const xmlChar* s) { return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return tx::Trim(s);
}

// --- compile -----------------------------------------------------------------------------

struct CompileErrors {
  std::string first;
};

void OnCompileError(void* user, xmlErrorPtr err) {
  auto* c = static_cast<CompileErrors*>(user);
  if (err == nullptr || err->level < XML_ERR_ERROR || !c->first.empty()) return;
  std::string m = err->message != nullptr ? OneLine(err->message) : "error";
  // Namespaces such as http://пф.рф/… are not URIs to libxml2; that is harmless.
  if (m.find("is not a valid URI") != std::string::npos) return;
  if (err->file != nullptr) {
    fs::path f = UriAsPath(err->file);
    m = (f.empty() ? std::string(err->file) : f.filename().string()) + ", line " + std::to_string(err->line) + ": " + m;
  }
  c->first = m;
}

xmlDocPtr ReadSchemaDoc(const fs::path& file) {
  std::string text;
  try {
    text = WithEncodedLocations(ReadFile(file));
  } catch (const Error& e) {
    throw Error(std::string("Не удается прочитать схему: ") + e.what());
  }
  const std::string url = PathAsUri(file);
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), url.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) throw Error("Схема " + file.string() + " повреждена: это не правильный XML. Переустановите программу.");
  return doc;
}

bool IsXsd(xmlNodePtr n, const char* local) {
  return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
         Str(n->ns->href) == kXsdNamespace && Str(n->name) == local;
}

xmlNodePtr FindElementDecl(xmlNodePtr node, const std::string& name) {
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (IsXsd(c, "element")) {
      xmlChar* n = xmlGetProp(c, reinterpret_cast<const xmlChar*>("name"));
      const bool match = n != nullptr && Str(n) == name;
      xmlFree(n);
      if (match) return c;
    }
    if (xmlNodePtr found = FindElementDecl(c, name)) return found;
  }
  return nullptr;
}

// Declares the wrapper a fragment is validated in (kFragmentRoot, holding any number of
// `element`), so that a fragment can be checked in one streaming pass. Only where names
// without a prefix mean no namespace (no target and no default namespace): there the
// wrapper stands for exactly what the fragment may hold. False when not declared.
bool AddFragmentRoot(xmlNodePtr root, const std::string& element) {
  if (xmlHasProp(root, reinterpret_cast<const xmlChar*>("targetNamespace")) != nullptr) return false;
  for (xmlNsPtr ns = root->nsDef; ns != nullptr; ns = ns->next)
    if (ns->prefix == nullptr) return false;
  auto name = [](const char* s) { return reinterpret_cast<const xmlChar*>(s); };
  xmlNodePtr wrapper = xmlNewChild(root, root->ns, name("element"), nullptr);
  xmlNewProp(wrapper, name("name"), name(kFragmentRoot));
  xmlNodePtr type = xmlNewChild(wrapper, root->ns, name("complexType"), nullptr);
  xmlNodePtr sequence = xmlNewChild(type, root->ns, name("sequence"), nullptr);
  xmlNodePtr item = xmlNewChild(sequence, root->ns, name("element"), nullptr);
  xmlNewProp(item, name("ref"), name(element.c_str()));
  xmlNewProp(item, name("minOccurs"), name("0"));
  xmlNewProp(item, name("maxOccurs"), name("unbounded"));
  return true;
}

// --- validate ----------------------------------------------------------------------------

std::string QualifiedName(xmlNodePtr n) {
  std::string out;
  if (n->ns != nullptr && n->ns->prefix != nullptr) out = Str(n->ns->prefix) + ":";
  return out + Str(n->name);
}

std::string Between(const std::string& s, const std::string& open, const std::string& close) {
  std::size_t a = s.find(open);
  if (a == std::string::npos) return "";
  a += open.size();
  std::size_t b = s.find(close, a);
  if (b == std::string::npos) return "";
  return s.substr(a, b - a);
}

// "( {http://пф.рф/УТ/2017-08-21}Имя, {…}Отчество )" -> "Имя, Отчество".
std::string ExpectedNames(const std::string& message) {
  std::string list = Between(message, "Expected is one of ( ", " )");
  if (list.empty()) list = Between(message, "Expected is ( ", " )");
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '{') {
      std::size_t close = list.find('}', i);
      if (close == std::string::npos) break;
      i = close;
      continue;
    }
    out += list[i];
  }
  return tx::Trim(out);
}

// The line, the expected names and the refused pattern, from libxml2's own message.
void CompleteFromMessage(SchemaError& e) {
  if (e.line < 0) e.line = 0;
  if (e.kind == SchemaErrorKind::Missing || e.kind == SchemaErrorKind::Unexpected) e.expected = ExpectedNames(e.message);
  if (e.kind == SchemaErrorKind::Pattern) {
    // "... is not accepted by the pattern '<pattern>'." - the pattern may hold quotes itself.
    static const std::string key = "by the pattern '";
    const std::size_t at = e.message.find(key);
    const std::size_t end = e.message.rfind('\'');
    if (at != std::string::npos && end != std::string::npos && end >= at + key.size())
      e.pattern = e.message.substr(at + key.size(), end - at - key.size());
  }
}

SchemaErrorKind KindOf(int code, const std::string& message) {
  switch (code) {
    case XML_SCHEMAV_ELEMENT_CONTENT:
      return message.find("Missing child") != std::string::npos ? SchemaErrorKind::Missing
                                                                 : SchemaErrorKind::Unexpected;
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_4: return SchemaErrorKind::Missing;
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4:
    case XML_SCHEMAV_CVC_ELT_1:
    case XML_SCHEMAV_NOROOT:
    case XML_SCHEMAV_WRONGELEM: return SchemaErrorKind::Unexpected;
    case XML_SCHEMAV_CVC_MINLENGTH_VALID: return SchemaErrorKind::TooShort;
    case XML_SCHEMAV_CVC_MAXLENGTH_VALID: return SchemaErrorKind::TooLong;
    case XML_SCHEMAV_CVC_LENGTH_VALID: return SchemaErrorKind::WrongLength;
    case XML_SCHEMAV_CVC_PATTERN_VALID: return SchemaErrorKind::Pattern;
    case XML_SCHEMAV_CVC_ENUMERATION_VALID: return SchemaErrorKind::NotInList;
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3:
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
    case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
    case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
    case XML_SCHEMAV_CVC_ATTRIBUTE_3:
    case XML_SCHEMAV_CVC_AU: return SchemaErrorKind::WrongValue;
    default: return SchemaErrorKind::Other;
  }
}

struct Collector {
  SchemaValidation result;
  xmlNodePtr lastNode = nullptr;
  std::string lastAttribute;
  int lastLine = -1;
  const xmlNode* skipRoot = nullptr;  // the wrapper of a fragment, left out of paths
  int lineOffset = 0;
  const SchemaErrorFilter* setAside = nullptr;  // the caller's, or none
};

void Add(Collector& c, SchemaError e) {
  ++c.result.total;
  c.result.places.push_back({e.line, e.kind, !e.attribute.empty()});
  if (c.result.errors.size() < XmlSchema::kMaxErrors) c.result.errors.push_back(std::move(e));
}

// Whether the caller sets `e` aside: counted as such and nothing more. Before any count or
// cap, so that no number of such errors can make a file invalid.
bool SetAside(Collector& c, const SchemaError& e) {
  if (c.setAside == nullptr || !*c.setAside || !(*c.setAside)(e)) return false;
  ++c.result.setAside;
  return true;
}

// The validator said the document is invalid and nothing was told: one error says so, unless
// what was told was all set aside.
void AddIfSilent(Collector& c, bool invalid, std::string message) {
  if (!invalid || c.result.total != 0 || c.result.setAside != 0) return;
  SchemaError e;
  e.message = std::move(message);
  Add(c, std::move(e));
}

void OnValidityError(void* user, xmlErrorPtr err) {
  auto* c = static_cast<Collector*>(user);
  if (err == nullptr || err->level < XML_ERR_ERROR) return;
  SchemaError e;
  e.message = err->message != nullptr ? OneLine(err->message) : "error";
  e.kind = KindOf(err->code, e.message);
  auto* node = static_cast<xmlNodePtr>(err->node);
  xmlNodePtr element = node;
  if (node != nullptr && node->type == XML_ATTRIBUTE_NODE) {
    e.attribute = Str(node->name);
    xmlChar* v = xmlNodeGetContent(node);
    e.value = tx::Trim(Str(v));
    xmlFree(v);
    element = node->parent;
  }
  if (e.attribute.empty()) {
    e.attribute = Between(e.message, "The attribute '", "'");
    if (e.attribute.empty()) e.attribute = Between(e.message, "attribute '", "'");
  }
  if (element != nullptr && element->type == XML_ELEMENT_NODE) {
    e.element = QualifiedName(element);
    e.line = static_cast<int>(xmlGetLineNo(element));
    for (xmlNodePtr p = element; p != nullptr && p->type == XML_ELEMENT_NODE && p != c->skipRoot; p = p->parent)
      e.path = e.path.empty() ? QualifiedName(p) : QualifiedName(p) + "/" + e.path;
    if (e.value.empty() && !e.attribute.empty()) {
      if (xmlChar* v = xmlGetProp(element, reinterpret_cast<const xmlChar*>(e.attribute.c_str()))) {
        e.value = tx::Trim(Str(v));
        xmlFree(v);
      }
    } else if (e.value.empty() && node == element) {
      bool hasChildElements = false;
      for (xmlNodePtr k = element->children; k != nullptr; k = k->next)
        if (k->type == XML_ELEMENT_NODE) hasChildElements = true;
      if (!hasChildElements) {
        xmlChar* v = xmlNodeGetContent(element);
        e.value = tx::Trim(Str(v));
        xmlFree(v);
      }
    }
  } else {
    e.line = err->line;
  }
  CompleteFromMessage(e);
  // One error per element or attribute: libxml2 follows a failed facet with the failed type.
  if (node != nullptr && element == c->lastNode && e.attribute == c->lastAttribute && e.line == c->lastLine) return;
  c->lastNode = element;
  c->lastAttribute = e.attribute;
  c->lastLine = e.line;
  if (SetAside(*c, e)) return;
  Add(*c, std::move(e));
}

struct ParseErrors {
  bool has = false;
  std::string message;
  int line = 0;
};

void OnParseError(void* user, xmlErrorPtr err) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(user);
  auto* p = static_cast<ParseErrors*>(ctxt->_private);
  if (p == nullptr || p->has || err == nullptr || err->level < XML_ERR_ERROR) return;
  p->has = true;
  p->message = err->message != nullptr ? OneLine(err->message) : "not well-formed XML";
  p->line = err->line;
}

xmlParserInputPtr NoExternalInput(void*, const xmlChar*, const xmlChar*) { return nullptr; }

// Parses a document the program wrote; nullptr with `problem` set when it is not XML.
xmlDocPtr ParseDocument(std::string_view bytes, std::string_view sourceName, SchemaError& problem) {
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  problem.kind = SchemaErrorKind::NotWellFormed;
  if (!ctxt) {
    problem.message = "the XML parser could not be created";
    return nullptr;
  }
  ParseErrors errors;
  ctxt->_private = &errors;
  ctxt->sax->serror = OnParseError;
  ctxt->sax->resolveEntity = NoExternalInput;
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    problem.message = std::string(sourceName) + ": the document is too large";
    return nullptr;
  }
  const std::string name(sourceName);
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc != nullptr && ctxt->wellFormed) return doc;
  if (doc != nullptr) xmlFreeDoc(doc);
  problem.line = errors.line;
  problem.message = name + ": " + (errors.has ? errors.message : std::string("not well-formed XML"));
  return nullptr;
}

SchemaValidation NotXml(SchemaError e) {
  SchemaValidation v;
  v.total = 1;
  v.places.push_back({e.line, e.kind, !e.attribute.empty()});
  v.errors.push_back(std::move(e));
  return v;
}

}  // namespace

struct XmlSchema::Impl {
  xmlSchemaPtr schema = nullptr;
  xmlDocPtr doc = nullptr;  // the main schema's document, kept as long as the schema
  std::string element;      // LoadElement: the only element a fragment may hold
  bool fragmentRoot = false;  // the schema declares the fragment's wrapper (AddFragmentRoot)
};

namespace {
std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<const XmlSchema>>& Cache() {
  static std::map<std::string, std::shared_ptr<const XmlSchema>> cache;
  return cache;
}
}  // namespace

bool XsdPatternMatches(std::string_view pattern, std::string_view value) {
  // A file checks the same few patterns for every person: compile each once (per thread,
  // as a compiled expression is not shared between threads here).
  struct FreeRegexp {
    void operator()(xmlRegexpPtr re) const { xmlRegFreeRegexp(re); }
  };
  using Compiled = std::unique_ptr<xmlRegexp, FreeRegexp>;
  thread_local std::map<std::string, Compiled, std::less<>> compiled;
  auto it = compiled.find(pattern);
  if (it == compiled.end()) {
    if (compiled.size() >= 256) compiled.clear();
    const std::string p(pattern);
    it = compiled.emplace(p, Compiled(xmlRegexpCompile(reinterpret_cast<const xmlChar*>(p.c_str())))).first;
  }
  if (!it->second) return false;
  const std::string v(value);
  return xmlRegexpExec(it->second.get(), reinterpret_cast<const xmlChar*>(v.c_str())) == 1;
}

namespace {

bool NamedXsd(xmlNodePtr n, const char* local, std::string_view name) {
  if (!IsXsd(n, local)) return false;
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>("name"));
  const bool match = v != nullptr && Str(v) == name;
  xmlFree(v);
  return match;
}

xmlNodePtr FindNamedXsd(xmlNodePtr node, const char* local, std::string_view name) {
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (NamedXsd(c, local, name)) return c;
    if (xmlNodePtr found = FindNamedXsd(c, local, name)) return found;
  }
  return nullptr;
}

// The values of the facets `facet` ("pattern", "enumeration") below `node`, in the order written.
void CollectFacets(xmlNodePtr node, const char* facet, std::vector<std::string>& out) {
  for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (IsXsd(c, facet)) {
      if (xmlChar* v = xmlGetProp(c, reinterpret_cast<const xmlChar*>("value"))) {
        out.push_back(Str(v));
        xmlFree(v);
      }
    }
    CollectFacets(c, facet, out);
  }
}

}  // namespace

std::vector<std::string> SchemaAttributePatterns(const fs::path& file, std::string_view type,
                                                 std::string_view attribute) {
  xmlDocPtr doc = ReadSchemaDoc(file);
  std::vector<std::string> out;
  if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
    if (xmlNodePtr t = FindNamedXsd(root, "complexType", type))
      if (xmlNodePtr a = FindNamedXsd(t, "attribute", attribute)) CollectFacets(a, "pattern", out);
  }
  xmlFreeDoc(doc);
  return out;
}

std::vector<std::string> SchemaAttributeValues(const fs::path& file, std::string_view attribute) {
  xmlDocPtr doc = ReadSchemaDoc(file);
  std::vector<std::string> out;
  if (xmlNodePtr root = xmlDocGetRootElement(doc))
    if (xmlNodePtr a = FindNamedXsd(root, "attribute", attribute)) CollectFacets(a, "enumeration", out);
  xmlFreeDoc(doc);
  return out;
}

std::optional<std::size_t> SchemaMaxOccurs(const fs::path& file, std::string_view element) {
  xmlDocPtr doc = ReadSchemaDoc(file);
  std::optional<std::size_t> out;
  if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
    if (xmlNodePtr e = FindNamedXsd(root, "element", element)) {
      if (xmlChar* v = xmlGetProp(e, reinterpret_cast<const xmlChar*>("maxOccurs"))) {
        const std::string text = Str(v);
        xmlFree(v);
        std::size_t n = 0;
        bool digits = !text.empty();
        for (char c : text) {
          if (c < '0' || c > '9') digits = false;
          else n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        if (digits) out = n;
      }
    }
  }
  xmlFreeDoc(doc);
  return out;
}

std::string PercentEncodeLocation(std::string_view location) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(location.size() * 3);
  for (unsigned char c : location) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~' || c == '/' || c == ':' || c == '%') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

MissingSchemaPart::MissingSchemaPart(fs::path schema, fs::path part)
    : Error("Схема " + schema.string() + " импортирует файл " + part.string() + ", которого нет. Переустановите программу."),
      schema_(std::move(schema)),
      part_(std::move(part)) {}

std::vector<fs::path> SchemaParts(const fs::path& file) {
  std::vector<fs::path> out;
  std::set<std::string> seen{AbsoluteFile(file).string()};
  std::vector<fs::path> todo{AbsoluteFile(file)};
  while (!todo.empty()) {
    const fs::path at = todo.back();
    todo.pop_back();
    std::string text;
    try {
      text = ReadFile(at);
    } catch (const Error& e) {
      if (at == AbsoluteFile(file)) throw Error(std::string("Не удается прочитать схему: ") + e.what());
      continue;  // a missing part is listed; it names nothing
    }
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
      if (at == AbsoluteFile(file)) throw Error("Схема " + at.string() + " повреждена: это не правильный XML.");
      continue;
    }
    std::vector<fs::path> named;
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
      for (xmlNodePtr c = root->children; c != nullptr; c = c->next) {
        if (!IsXsd(c, "import") && !IsXsd(c, "include") && !IsXsd(c, "redefine")) continue;
        xmlChar* loc = xmlGetProp(c, reinterpret_cast<const xmlChar*>("schemaLocation"));
        const std::string location = Str(loc);
        xmlFree(loc);
        if (location.empty() || location.find("://") != std::string::npos) continue;
        named.push_back((at.parent_path() / location).lexically_normal());
      }
    }
    xmlFreeDoc(doc);
    // Depth first, in the order named.
    for (auto it = named.rbegin(); it != named.rend(); ++it)
      if (seen.insert(it->string()).second) todo.push_back(*it);
    for (const fs::path& p : named)
      if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

XmlSchema::~XmlSchema() {
  if (impl_ == nullptr) return;
  if (impl_->schema != nullptr) xmlSchemaFree(impl_->schema);
  if (impl_->doc != nullptr) xmlFreeDoc(impl_->doc);
  delete impl_;
}

std::shared_ptr<const XmlSchema> XmlSchema::Compile(const fs::path& file, const std::string& element) {
  InitOnce();
  const fs::path abs = AbsoluteFile(file);
  const std::string key = element.empty() ? abs.string() : abs.string() + "#" + element;
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    auto it = Cache().find(key);
    if (it != Cache().end()) return it->second;
  }
  if (!FileExists(abs)) throw Error("Не найдена схема " + abs.string() + ". Переустановите программу.");
  for (const fs::path& part : SchemaParts(abs))
    if (!FileExists(part)) throw MissingSchemaPart(abs, part);
  RegisterFolder(abs);
  // The schema's document with `element` made global and, when `wrap`, the fragment's
  // wrapper declared (`wrapped` says whether it could be).
  auto prepare = [&](bool wrap, bool& wrapped) {
    xmlDocPtr doc = ReadSchemaDoc(abs);
    wrapped = false;
    if (element.empty()) return doc;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr decl = root != nullptr && IsXsd(root, "schema") ? FindElementDecl(root, element) : nullptr;
    if (decl == nullptr) {
      xmlFreeDoc(doc);
      throw Error("В схеме " + abs.string() + " нет элемента " + element + ".");
    }
    if (decl->parent != root) {
      // A local declaration becomes a global one: the same content, no occurrence bounds.
      xmlNodePtr copy = xmlDocCopyNode(decl, doc, 1);
      for (const char* attr : {"minOccurs", "maxOccurs", "form"})
        if (xmlAttrPtr a = xmlHasProp(copy, reinterpret_cast<const xmlChar*>(attr))) xmlRemoveProp(a);
      xmlAddChild(root, copy);
    }
    if (wrap) wrapped = AddFragmentRoot(root, element);
    return doc;
  };
  CompileErrors errors;
  // The imported files are parsed by libxml2 itself, which would print their harmless
  // namespace warnings ("http://пф.рф/… is not a valid URI") on stderr.
  struct Quiet {
    Quiet() {
      xmlSetGenericErrorFunc(nullptr, Ignore);
      xmlSetStructuredErrorFunc(nullptr, IgnoreStructured);
    }
    ~Quiet() {
      xmlSetGenericErrorFunc(nullptr, nullptr);
      xmlSetStructuredErrorFunc(nullptr, nullptr);
    }
    static void Ignore(void*, const char*, ...) {}
    static void IgnoreStructured(void*, xmlErrorPtr) {}
  } quiet;
  auto compile = [&](xmlDocPtr doc) {
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewDocParserCtxt(doc);
    if (pctx == nullptr) {
      xmlFreeDoc(doc);
      throw Error("Не удается разобрать схему " + abs.string() + ".");
    }
    errors = {};
    xmlSchemaSetParserStructuredErrors(pctx, OnCompileError, &errors);
    xmlSchemaPtr compiled = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    return compiled;
  };
  bool wrapped = false;
  xmlDocPtr doc = prepare(true, wrapped);
  xmlSchemaPtr compiled = compile(doc);
  if (compiled == nullptr && wrapped) {
    // The wrapper is only a faster road: without it the schema is the published one.
    xmlFreeDoc(doc);
    doc = prepare(false, wrapped);
    compiled = compile(doc);
  }
  if (compiled == nullptr) {
    xmlFreeDoc(doc);
    throw Error("Не удается разобрать схему " + abs.string() + (element.empty() ? "" : " (элемент " + element + ")") +
                (errors.first.empty() ? std::string() : " (сообщение разборщика: «" + errors.first + "»)") + ".");
  }
  std::shared_ptr<XmlSchema> s(new XmlSchema);
  s->file_ = abs;
  s->impl_ = new Impl{compiled, doc, element, wrapped};
  std::lock_guard<std::mutex> lock(CacheMutex());
  auto [it, added] = Cache().emplace(key, s);
  return it->second;
}

std::shared_ptr<const XmlSchema> XmlSchema::Load(const fs::path& file) { return Compile(file, ""); }

std::shared_ptr<const XmlSchema> XmlSchema::LoadElement(const fs::path& file, std::string_view element) {
  if (element.empty()) throw Error("Для схемы " + file.string() + " не указан элемент.");
  return Compile(file, std::string(element));
}

namespace {

// The check over a tree of the whole document: for what the streaming check leaves to it.
SchemaValidation TreeValidate(xmlSchemaPtr schema, std::string_view bytes, std::string_view sourceName,
                              const SchemaErrorFilter& setAside) {
  SchemaError problem;
  xmlDocPtr doc = ParseDocument(bytes, sourceName, problem);
  if (doc == nullptr) return NotXml(problem);
  Collector c;
  c.setAside = &setAside;
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidStructuredErrors(vctx, OnValidityError, &c);
  int rc = xmlSchemaValidateDoc(vctx, doc);
  xmlSchemaFreeValidCtxt(vctx);
  xmlFreeDoc(doc);
  AddIfSilent(c, rc != 0,
              std::string(sourceName) + ": the validation failed (libxml2 code " + std::to_string(rc) + ")");
  return c.result;
}

}  // namespace

namespace {

// --- the streaming check ------------------------------------------------------------------
//
// A document is read once, in pieces, by libxml2's parser with the schema's validator plugged
// into its events: no tree is built and the file is never held whole, so a check costs a
// few buffers whatever the file's size. Our own handler of the same events keeps the open
// elements (name as written, line, attributes, text of a leaf), from which each error is
// told by element, path and value as a tree would tell it. libxml2 hands each event to our
// handler first and to the validator after, so an error raised at an element's start is
// about the innermost open element and one raised at its end about the element just closed.

// Where the bytes come from: a piece of text before, the file or the bytes, a piece after.
struct Source {
  std::string_view before, bytes, after;
  int fd = -1;
  // With `ranged`, the bytes of `fd` from `from` up to `to` (read with pread, so that
  // several checks may share the descriptor); else the file from where it stands.
  bool ranged = false;
  std::uint64_t from = 0, to = 0;
  int readError = 0;
  std::size_t part = 0, pos = 0;

  int Read(char* out, int len) {
    while (part < 3) {
      if (part == 1 && fd >= 0) {
        for (;;) {
          const std::size_t want =
              ranged ? static_cast<std::size_t>(std::min<std::uint64_t>(to - from, static_cast<std::uint64_t>(len)))
                     : static_cast<std::size_t>(len);
          if (want == 0) break;
          const ssize_t n = ranged ? ::pread(fd, out, want, static_cast<off_t>(from)) : ::read(fd, out, want);
          if (n > 0 && ranged) from += static_cast<std::uint64_t>(n);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) {
            readError = errno;
            return -1;
          }
          if (n > 0) return static_cast<int>(n);
          break;
        }
      } else {
        const std::string_view piece = part == 0 ? before : part == 1 ? bytes : after;
        if (pos < piece.size()) {
          const std::size_t n = std::min(piece.size() - pos, static_cast<std::size_t>(len));
          std::memcpy(out, piece.data() + pos, n);
          pos += n;
          return static_cast<int>(n);
        }
      }
      ++part;
      pos = 0;
    }
    return 0;
  }
};

struct OpenElement {
  std::uint64_t id = 0;
  std::string name;  // as written: "УТ2:Имя"
  int line = 0;
  std::vector<std::pair<std::string, std::string>> attributes;  // local name, value
  bool hasChildElements = false;
  std::string text;  // of a leaf, as far as read
  std::vector<std::size_t> waiting;  // errors whose value is the leaf's text, known at the end
};

enum class Event { None, Start, Text, End };

struct StreamState {
  xmlParserCtxtPtr ctxt = nullptr;
  Collector c;
  std::vector<OpenElement> open;
  OpenElement closed;  // the element whose end was the last event
  Event event = Event::None;
  std::uint64_t nextId = 1;
  std::uint64_t lastId = 0;  // of the last error's element, with lastAttribute and lastLine
  bool fragment = false;     // the outermost element is the fragment's wrapper
  std::string fragmentElement;
  bool needsTree = false;  // something only the tree check tells as before
  bool sawDtd = false;
  // Text directly inside a fragment's wrapper, which may hold elements only.
  std::string outsideText;
  int outsideLine = 0;
  ParseErrors parse;

  int Line() const { return ctxt != nullptr && ctxt->input != nullptr ? ctxt->input->line : 0; }
  std::size_t SkipDepth() const { return fragment ? 1 : 0; }

  void FlushOutsideText() {
    const std::string text = tx::Trim(outsideText);
    outsideText.clear();
    if (text.empty()) return;
    SchemaError e;
    e.kind = SchemaErrorKind::Unexpected;
    e.line = outsideLine;
    e.value = text;
    e.message = "text outside the elements of the fragment";
    Add(c, e);
  }
};

std::string Attr(const xmlChar* begin, const xmlChar* end) {
  return std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
}

void OnStart(void* user, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
             int nbAttributes, int, const xmlChar** attributes) {
  auto& s = *static_cast<StreamState*>(user);
  if (s.fragment && s.open.size() == 1) {
    s.FlushOutsideText();
    if (Str(localname) != s.fragmentElement || prefix != nullptr) s.needsTree = true;
  }
  if (!s.open.empty()) {
    OpenElement& parent = s.open.back();
    parent.hasChildElements = true;
    std::string().swap(parent.text);
  }
  OpenElement e;
  e.id = s.nextId++;
  e.name = prefix != nullptr ? Str(prefix) + ":" + Str(localname) : Str(localname);
  e.line = s.Line();
  for (int i = 0; i < nbAttributes; ++i) {
    const xmlChar** a = attributes + 5 * i;  // localname, prefix, URI, value, end
    e.attributes.emplace_back(Str(a[0]), Attr(a[3], a[4]));
  }
  s.open.push_back(std::move(e));
  s.event = Event::Start;
}

void OnEnd(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto& s = *static_cast<StreamState*>(user);
  if (s.open.empty()) return;
  if (s.fragment && s.open.size() == 1) s.FlushOutsideText();
  s.closed = std::move(s.open.back());
  s.open.pop_back();
  // Errors told at the start of a leaf get its text now that it is whole.
  if (!s.closed.hasChildElements && !s.closed.waiting.empty()) {
    const std::string value = tx::Trim(s.closed.text);
    for (std::size_t i : s.closed.waiting)
      if (i < s.c.result.errors.size() && s.c.result.errors[i].value.empty()) s.c.result.errors[i].value = value;
  }
  s.closed.waiting.clear();
  s.event = Event::End;
}

void OnText(void* user, const xmlChar* ch, int len) {
  auto& s = *static_cast<StreamState*>(user);
  s.event = Event::Text;
  if (s.open.empty()) return;
  if (s.fragment && s.open.size() == 1) {
    if (s.outsideText.empty()) s.outsideLine = s.Line();
    s.outsideText.append(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    return;
  }
  OpenElement& e = s.open.back();
  if (!e.hasChildElements) e.text.append(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
}

// A comment or processing instruction ends a run of text, as it ends a text node.
void OnComment(void* user, const xmlChar*) {
  auto& s = *static_cast<StreamState*>(user);
  if (s.fragment && s.open.size() == 1) s.FlushOutsideText();
}
void OnInstruction(void* user, const xmlChar*, const xmlChar*) { OnComment(user, nullptr); }

void OnDtd(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  static_cast<StreamState*>(user)->sawDtd = true;
}

// "Element '{http://…}Имя', attribute 'x': …" -> "Имя".
std::string ElementOfMessage(const std::string& message) {
  std::string name = Between(message, "Element '", "'");
  if (const std::size_t close = name.rfind('}'); close != std::string::npos) name.erase(0, close + 1);
  return name;
}

std::string LocalName(const std::string& qualified) {
  const std::size_t colon = qualified.rfind(':');
  return colon == std::string::npos ? qualified : qualified.substr(colon + 1);
}

void OnStreamError(void* user, xmlErrorPtr err) {
  auto& s = *static_cast<StreamState*>(user);
  if (err == nullptr || err->level < XML_ERR_ERROR) return;
  SchemaError e;
  e.message = err->message != nullptr ? OneLine(err->message) : "error";
  e.kind = KindOf(err->code, e.message);
  e.attribute = Between(e.message, "attribute '", "'");
  if (e.attribute.empty()) e.attribute = Between(e.message, "The attribute '", "'");
  if (const std::size_t close = e.attribute.rfind('}'); close != std::string::npos) e.attribute.erase(0, close + 1);

  // The element: the one the event was about, else the nearest open one of the name.
  const std::string named = ElementOfMessage(e.message);
  const std::size_t depth = s.open.size();
  const OpenElement* element = nullptr;
  std::size_t ancestors = 0;  // open elements above it
  auto matches = [&named](const OpenElement& o) { return named.empty() || LocalName(o.name) == named; };
  if (s.event == Event::End && s.closed.id != 0 && matches(s.closed)) {
    element = &s.closed;
    ancestors = depth;
  } else {
    for (std::size_t i = depth; i-- > 0;)
      if (matches(s.open[i])) {
        element = &s.open[i];
        ancestors = i;
        break;
      }
  }
  // The fragment's wrapper is ours: what it says of its content is told above.
  if (s.fragment && element != nullptr && ancestors == 0) return;
  if (element != nullptr) {
    e.element = element->name;
    e.line = element->line;
    for (std::size_t i = s.SkipDepth(); i < ancestors; ++i) e.path += s.open[i].name + "/";
    e.path += element->name;
    if (!e.attribute.empty()) {
      for (const auto& [name, value] : element->attributes)
        if (name == e.attribute) {
          e.value = tx::Trim(value);
          break;
        }
    }
  } else {
    e.line = err->line;
  }
  CompleteFromMessage(e);
  // One error per element or attribute: libxml2 follows a failed facet with the failed type.
  if (element != nullptr && element->id == s.lastId && e.attribute == s.c.lastAttribute && e.line == s.c.lastLine)
    return;
  s.lastId = element != nullptr ? element->id : 0;
  s.c.lastAttribute = e.attribute;
  s.c.lastLine = e.line;
  // The text of a leaf: whole when its end is the event, else known at its end.
  const bool leafValue = element != nullptr && e.attribute.empty() && !element->hasChildElements;
  if (leafValue && element == &s.closed) e.value = tx::Trim(element->text);
  if (SetAside(s.c, e)) return;
  const bool wait = leafValue && element != &s.closed && s.c.result.errors.size() < XmlSchema::kMaxErrors;
  if (wait) const_cast<OpenElement*>(element)->waiting.push_back(s.c.result.errors.size());
  Add(s.c, std::move(e));
}

void OnStreamParseError(void* user, xmlErrorPtr err) {
  auto& p = static_cast<StreamState*>(user)->parse;
  if (p.has || err == nullptr || err->level < XML_ERR_ERROR) return;
  p.has = true;
  p.message = err->message != nullptr ? OneLine(err->message) : "not well-formed XML";
  p.line = err->line;
}

int ReadSource(void* context, char* buffer, int len) { return static_cast<Source*>(context)->Read(buffer, len); }
int CloseSource(void*) { return 0; }

int StreamLine(void* user, const char** file, unsigned long* line) {
  if (file != nullptr) *file = nullptr;
  if (line != nullptr) *line = static_cast<unsigned long>(static_cast<StreamState*>(user)->Line());
  return 0;
}

// Checks what `source` gives against `schema` in one pass. Nothing when the tree check must
// tell the result instead (a document type declaration, a fragment holding another element).
std::optional<SchemaValidation> StreamCheck(xmlSchemaPtr schema, Source& source, std::string_view sourceName,
                                            const std::string* fragmentElement, const SchemaErrorFilter& setAside) {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = OnStart;
  sax.endElementNs = OnEnd;
  sax.characters = OnText;
  sax.ignorableWhitespace = OnText;
  sax.cdataBlock = OnText;
  sax.comment = OnComment;
  sax.processingInstruction = OnInstruction;
  sax.internalSubset = OnDtd;
  sax.externalSubset = OnDtd;
  StreamState s;
  s.c.setAside = &setAside;
  s.fragment = fragmentElement != nullptr;
  if (fragmentElement != nullptr) s.fragmentElement = *fragmentElement;
  xmlParserCtxtPtr ctxt = xmlCreateIOParserCtxt(&sax, &s, ReadSource, CloseSource, &source, XML_CHAR_ENCODING_NONE);
  if (ctxt == nullptr) return std::nullopt;
  s.ctxt = ctxt;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_BIG_LINES);
  ctxt->sax->resolveEntity = NoExternalInput;
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  if (vctx == nullptr) {
    xmlFreeParserCtxt(ctxt);
    return std::nullopt;
  }
  xmlSchemaSetValidStructuredErrors(vctx, OnStreamError, &s);
  xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(vctx, &ctxt->sax, &ctxt->userData);
  if (plug == nullptr) {
    xmlSchemaFreeValidCtxt(vctx);
    xmlFreeParserCtxt(ctxt);
    return std::nullopt;
  }
  xmlSchemaValidateSetLocator(vctx, StreamLine, &s);
  // The parser's own complaints come here rather than to the standard error.
  xmlStructuredErrorFunc savedHandler = xmlStructuredError;
  void* savedContext = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(&s, OnStreamParseError);
  xmlParseDocument(ctxt);
  xmlSetStructuredErrorFunc(savedContext, savedHandler);
  xmlSchemaSAXUnplug(plug);
  const bool wellFormed = ctxt->wellFormed != 0 && source.readError == 0;
  const bool valid = xmlSchemaIsValid(vctx) == 1;
  xmlSchemaFreeValidCtxt(vctx);
  xmlFreeParserCtxt(ctxt);
  if (s.sawDtd || s.needsTree) return std::nullopt;
  if (!wellFormed) {
    SchemaError problem;
    problem.kind = SchemaErrorKind::NotWellFormed;
    problem.line = s.parse.line;
    problem.message = std::string(sourceName) + ": " +
                      (source.readError != 0 ? std::string("cannot read: ") + std::strerror(source.readError)
                       : s.parse.has         ? s.parse.message
                                             : std::string("not well-formed XML"));
    return NotXml(problem);
  }
  AddIfSilent(s.c, !valid, std::string(sourceName) + ": the validation failed");
  return std::move(s.c.result);
}

// Opens `file` for a check; the error as the check gives it when it cannot.
std::optional<SchemaValidation> OpenForCheck(const fs::path& file, int& fd) {
  fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return std::nullopt;
  SchemaError err;
  err.kind = SchemaErrorKind::NotWellFormed;
  try {
    ReadFile(file);  // says why in the file layer's words
    err.message = "cannot read " + file.string();
  } catch (const Error& e) {
    err.message = e.what();
  }
  return NotXml(err);
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// A fragment cut into `want` pieces of about equal size between its top-level elements, so
// that the pieces can be checked at once: each piece's start and the newlines before it.
// One piece (the whole) whenever the cut is in doubt: markup this scan does not follow (a
// document type), an unclosed tag or element, a fragment too small to be worth it. The
// single check then says what is wrong, as it always did.
constexpr std::uint64_t kCheckThreads = 4;
constexpr std::uint64_t kCheckPieceFrom = std::uint64_t{1} << 20;  // a piece is at least this large

struct Piece {
  std::uint64_t from = 0, to = 0;
  int linesBefore = 0;
};

// The bytes [from, to) of `fd` read from the top level: cut into at most `want` pieces as
// above (linesBefore counted from `from`), the newlines in them, and whether they end at the
// top level (every element closed, no markup open). Not at the top level when the scan
// meets what it does not follow or cannot read the file.
struct TopLevelScan {
  std::vector<Piece> pieces;
  int lines = 0;
  bool topLevel = false;
};

TopLevelScan ScanTopLevel(int fd, std::uint64_t from, std::uint64_t to, unsigned want) {
  const TopLevelScan whole;
  enum class St { Text, Open, Tag, Bang, Comment, CData, Instruction };
  St st = St::Text;
  int depth = 0;
  bool endTag = false;  // the tag open is an end tag
  char quote = 0;       // inside an attribute value
  char last = 0;        // the last character of the tag before '>' (a '/' closes an empty element)
  std::string bang;     // what follows "<!" until it says comment or CDATA
  std::size_t tailMatch = 0;  // how much of "-->", "]]>" or "?>" has been seen
  int lines = 0;
  std::vector<Piece> pieces{Piece{from, 0, 0}};
  const std::uint64_t step = (to - from) / std::max(want, 1u);
  std::vector<char> buf(std::size_t{1} << 18);
  std::uint64_t at = from;
  auto topLevelEnd = [&](std::uint64_t after) {
    if (depth != 0 || pieces.size() >= want || after < pieces.back().from + step || after >= to) return;
    pieces.back().to = after;
    pieces.push_back(Piece{after, 0, lines});
  };
  while (at < to) {
    const ssize_t n = ::pread(fd, buf.data(), std::min<std::uint64_t>(buf.size(), to - at), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return whole;
    const char* p = buf.data();
    const char* end = p + n;
    while (p < end) {
      if (st == St::Text) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        const char* stop = lt != nullptr ? lt : end;
        lines += static_cast<int>(std::count(p, stop, '\n'));
        p = stop;
        if (lt == nullptr) break;
        st = St::Open;
        ++p;
        continue;
      }
      const char c = *p++;
      if (c == '\n') ++lines;
      switch (st) {
        case St::Open:
          if (c == '/') {
            endTag = true;
            st = St::Tag;
          } else if (c == '!') {
            bang.clear();
            st = St::Bang;
          } else if (c == '?') {
            tailMatch = 0;
            st = St::Instruction;
          } else {
            endTag = false;
            st = St::Tag;
          }
          last = c;
          quote = 0;
          break;
        case St::Tag:
          if (quote != 0) {
            if (c == quote) quote = 0;
          } else if (c == '"' || c == '\'') {
            quote = c;
          } else if (c == '>') {
            st = St::Text;
            const std::uint64_t after = at + static_cast<std::uint64_t>(p - buf.data());
            if (endTag) {
              if (--depth < 0) return whole;
              topLevelEnd(after);
            } else if (last == '/') {
              topLevelEnd(after);
            } else {
              ++depth;
            }
            break;
          }
          if (c != ' ' && c != '\t' && c != '\r' && c != '\n') last = c;
          break;
        case St::Bang:
          bang += c;
          if (bang == "--") {
            tailMatch = 0;
            st = St::Comment;
          } else if (bang == "[CDATA[") {
            tailMatch = 0;
            st = St::CData;
          } else if (std::string_view("--").substr(0, bang.size()) != bang &&
                     std::string_view("[CDATA[").substr(0, bang.size()) != bang) {
            return whole;  // a document type or a declaration: not cut
          }
          break;
        case St::Comment:
        case St::CData:
        case St::Instruction: {
          const std::string_view close = st == St::Comment ? "-->" : st == St::CData ? "]]>" : "?>";
          if (c == close[tailMatch]) {
            if (++tailMatch == close.size()) st = St::Text;
          } else {
            // "--->" and "]]]>" still close: the last characters may start the match again.
            tailMatch = (c == close[0]) ? (tailMatch > 0 && close[0] == close[1] ? tailMatch : 1) : 0;
          }
          break;
        }
        case St::Text: break;
      }
    }
    at += static_cast<std::uint64_t>(n);
  }
  pieces.back().to = to;
  return TopLevelScan{std::move(pieces), lines, st == St::Text && depth == 0};
}

std::vector<Piece> TopLevelPieces(int fd, std::uint64_t size, unsigned want) {
  std::vector<Piece> whole{Piece{0, size, 0}};
  if (want < 2) return whole;
  TopLevelScan scan = ScanTopLevel(fd, 0, size, want);
  if (!scan.topLevel || scan.pieces.size() < 2) return whole;
  return std::move(scan.pieces);
}

// The checks of pieces made apart as one check of the whole fragment gives them: lines as
// the fragment counts them; errors in its order, the first of a piece that is no XML alone
// (as one check would give it).
SchemaValidation MergePieces(std::vector<std::optional<SchemaValidation>>& results, const std::vector<Piece>& pieces) {
  SchemaValidation merged;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SchemaValidation& r = *results[i];
    for (SchemaError& e : r.errors)
      if (e.line > 0) e.line += pieces[i].linesBefore;
    for (SchemaValidation::Place& place : r.places)
      if (place.line > 0) place.line += pieces[i].linesBefore;
    merged.places.insert(merged.places.end(), r.places.begin(), r.places.end());
    if (r.total == 1 && r.errors.size() == 1 && r.errors[0].kind == SchemaErrorKind::NotWellFormed) return std::move(r);
    merged.total += r.total;
    merged.setAside += r.setAside;
    for (SchemaError& e : r.errors)
      if (merged.errors.size() < XmlSchema::kMaxErrors) merged.errors.push_back(std::move(e));
  }
  return merged;
}

// Whether the markup of text in `encoding` is plain bytes, so that it can be cut between
// elements by looking at bytes.
bool ByteMarkup(std::string_view encoding) {
  const std::string enc = tx::Lower(std::string(encoding));
  return enc.rfind("utf-16", 0) != 0 && enc.rfind("utf-32", 0) != 0 && enc.rfind("ucs", 0) != 0;
}

// "<?xml ... encoding=...?><tx-fragment>": the declaration and the wrapper stand on the
// fragment's first line, so that lines stay the fragment's own.
std::string FragmentHead(std::string_view encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?><" + kFragmentRoot + ">";
}
std::string FragmentTail() { return std::string("</") + kFragmentRoot + ">"; }

}  // namespace

SchemaValidation XmlSchema::ValidateFile(const fs::path& xml, const SchemaErrorFilter& setAside) const {
  int fd = -1;
  if (auto failed = OpenForCheck(xml, fd)) return *failed;
  FdCloser closer{fd};
  Source source;
  source.fd = fd;
  if (auto v = StreamCheck(impl_->schema, source, xml.string(), nullptr, setAside)) return std::move(*v);
  return ValidateBytes(ReadFile(xml), xml.string(), setAside);
}

SchemaValidation XmlSchema::ValidateBytes(std::string_view bytes, std::string_view sourceName,
                                          const SchemaErrorFilter& setAside) const {
  Source source;
  source.bytes = bytes;
  if (auto v = StreamCheck(impl_->schema, source, sourceName, nullptr, setAside)) return std::move(*v);
  return TreeValidate(impl_->schema, bytes, sourceName, setAside);
}

SchemaValidation XmlSchema::ValidateFragmentFile(const fs::path& fragment, std::string_view encoding,
                                                 const SchemaErrorFilter& setAside) const {
  int fd = -1;
  if (auto failed = OpenForCheck(fragment, fd)) return *failed;
  FdCloser closer{fd};
  if (impl_->fragmentRoot) {
    const std::string head = FragmentHead(encoding), tail = FragmentTail();
    struct stat st {};
    const std::uint64_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // A large fragment is checked in pieces at once, each on a thread of its own: the check
    // of every person is otherwise a good part of writing a report of thousands.
    const unsigned want = ByteMarkup(encoding) ? static_cast<unsigned>(std::min<std::uint64_t>(
                                           {kCheckThreads, std::uint64_t{ThreadsFreeNow()},
                                            size / kCheckPieceFrom}))
                                     : 1;
    const std::vector<Piece> pieces = size > 0 ? TopLevelPieces(fd, size, want) : std::vector<Piece>{};
    if (pieces.size() > 1) {
      std::vector<std::optional<SchemaValidation>> results(pieces.size());
      auto check = [&](std::size_t i) {
        Source source;
        source.before = head;
        source.fd = fd;
        source.ranged = true;
        source.from = pieces[i].from;
        source.to = pieces[i].to;
        source.after = tail;
        results[i] = StreamCheck(impl_->schema, source, fragment.string(), &impl_->element, setAside);
      };
      ParallelFor(pieces.size(), static_cast<unsigned>(pieces.size()), [&](std::size_t i, unsigned) { check(i); });
      if (std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); }))
        return MergePieces(results, pieces);
    } else {
      Source source;
      source.before = head;
      source.fd = fd;
      source.after = tail;
      if (auto v = StreamCheck(impl_->schema, source, fragment.string(), &impl_->element, setAside))
        return std::move(*v);
    }
  }
  return ValidateFragment(ReadFile(fragment), encoding, fragment.string(), setAside);
}

SchemaValidation XmlSchema::ValidateFragment(std::string_view bytes, std::string_view encoding,
                                             std::string_view sourceName, const SchemaErrorFilter& setAside) const {
  const std::string& element = impl_->element;
  const std::string head = FragmentHead(encoding), tail = FragmentTail();
  if (impl_->fragmentRoot) {
    Source source;
    source.before = head;
    source.bytes = bytes;
    source.after = tail;
    if (auto v = StreamCheck(impl_->schema, source, sourceName, &element, setAside)) return std::move(*v);
  }
  // The tree check: each element of the fragment on its own.
  std::string whole = head;
  whole.append(bytes);
  whole += tail;
  SchemaError problem;
  xmlDocPtr doc = ParseDocument(whole, sourceName, problem);
  if (doc == nullptr) return NotXml(problem);
  Collector c;
  c.setAside = &setAside;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  c.skipRoot = root;
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(impl_->schema);
  xmlSchemaSetValidStructuredErrors(vctx, OnValidityError, &c);
  for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      xmlChar* v = xmlNodeGetContent(n);
      std::string text = tx::Trim(Str(v));
      xmlFree(v);
      if (text.empty()) continue;
      SchemaError e;
      e.kind = SchemaErrorKind::Unexpected;
      e.line = static_cast<int>(xmlGetLineNo(n));
      e.value = text;
      e.message = "text outside the elements of the fragment";
      Add(c, e);
      continue;
    }
    if (n->type != XML_ELEMENT_NODE) continue;
    if (!element.empty() && QualifiedName(n) != element) {
      SchemaError e;
      e.kind = SchemaErrorKind::Unexpected;
      e.element = e.path = QualifiedName(n);
      e.line = static_cast<int>(xmlGetLineNo(n));
      e.expected = element;
      e.message = "Element '" + e.element + "': This element is not expected. Expected is ( " + element + " ).";
      Add(c, e);
      continue;
    }
    const std::size_t told = c.result.total + c.result.setAside;
    int rc = xmlSchemaValidateOneElement(vctx, n);
    if (rc != 0 && c.result.total + c.result.setAside == told) {
      SchemaError e;
      e.element = e.path = QualifiedName(n);
      e.line = static_cast<int>(xmlGetLineNo(n));
      e.message = "the validation failed (libxml2 code " + std::to_string(rc) + ")";
      Add(c, e);
    }
  }
  xmlSchemaFreeValidCtxt(vctx);
  xmlFreeDoc(doc);
  return c.result;
}

// --- a fragment checked as it is written ------------------------------------------------

struct FragmentCheck::Impl {
  const XmlSchema& schema;
  fs::path file;
  std::string encoding;
  SchemaErrorFilter setAside;
  std::string head = FragmentHead(encoding), tail = FragmentTail();
  int fd = -1;
  bool inPieces = false;  // the schema checks a fragment in pieces and the file is open
  std::uint64_t cut = 0;  // where the last piece handed on ends

  struct Part {
    std::uint64_t from = 0, to = 0;
    int lines = 0;
    bool topLevel = false;
    std::optional<SchemaValidation> result;
    bool done = false;
  };
  std::deque<Part> parts;  // elements stay where they are as parts are added
  std::mutex mutex;
  std::condition_variable checked;
  std::deque<Part*> waiting;
  // The threads that check parts while the writer goes on; the writer's thread is left to it.
  TaskGroup threads{static_cast<unsigned>(kCheckThreads - 1)};

  Impl(const XmlSchema& s, fs::path f, std::string_view enc, SchemaErrorFilter filter)
      : schema(s), file(std::move(f)), encoding(enc), setAside(std::move(filter)) {}
  ~Impl() {
    Stop();
    if (fd >= 0) ::close(fd);
  }

  // Checks one part as ValidateFragmentFile checks a piece; a part that does not end at
  // the top level is left unchecked (the whole file is checked then).
  void Check(Part& part) const {
    const TopLevelScan scan = ScanTopLevel(fd, part.from, part.to, 1);
    part.lines = scan.lines;
    part.topLevel = scan.topLevel;
    if (!part.topLevel) return;
    Source source;
    source.before = head;
    source.fd = fd;
    source.ranged = true;
    source.from = part.from;
    source.to = part.to;
    source.after = tail;
    part.result = StreamCheck(schema.impl_->schema, source, file.string(), &schema.impl_->element, setAside);
  }

  // Checks the oldest part still waiting, if any.
  void CheckNext() {
    Part* part = nullptr;
    {
      std::lock_guard lock(mutex);
      if (waiting.empty()) return;
      part = waiting.front();
      waiting.pop_front();
    }
    CheckTaken(*part);
  }

  // Checks a part taken from the queue, on whichever thread took it, and marks it done.
  void CheckTaken(Part& part) {
    try {
      Check(part);
    } catch (...) {  // memory: the part stays unchecked, and the whole file is checked
      part.topLevel = false;
    }
    std::lock_guard lock(mutex);
    part.done = true;
    checked.notify_all();
  }

  void Stop() {
    try {
      threads.Wait();
    } catch (...) {  // CheckTaken lets nothing out
    }
  }
};

FragmentCheck::FragmentCheck(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FragmentCheck::~FragmentCheck() = default;

std::unique_ptr<FragmentCheck> XmlSchema::CheckFragmentAsWritten(const fs::path& fragment, std::string_view encoding,
                                                                 SchemaErrorFilter setAside) const {
  auto impl = std::make_unique<FragmentCheck::Impl>(*this, fragment, encoding, std::move(setAside));
  if (impl_->fragmentRoot && ByteMarkup(encoding)) {
    impl->fd = ::open(fragment.c_str(), O_RDONLY | O_CLOEXEC);
    impl->inPieces = impl->fd >= 0;
  }
  return std::unique_ptr<FragmentCheck>(new FragmentCheck(std::move(impl)));
}

bool FragmentCheck::WantsPiece(std::uint64_t offset) const {
  return impl_->inPieces && offset >= impl_->cut + kPieceBytes;
}

void FragmentCheck::Written(std::uint64_t offset) {
  Impl& m = *impl_;
  if (!m.inPieces || offset <= m.cut) return;
  {
    std::lock_guard lock(m.mutex);
    m.parts.emplace_back().from = m.cut;
    m.parts.back().to = offset;
    m.waiting.push_back(&m.parts.back());
  }
  m.cut = offset;
  // Checked on a thread of the budget, or here when none is to be had.
  m.threads.Run([&m] { m.CheckNext(); });
}

SchemaValidation FragmentCheck::Finish(std::uint64_t size) {
  Impl& m = *impl_;
  bool whole = !m.inPieces || m.parts.empty() || size < m.cut;
  if (!whole) {
    if (size > m.cut) {
      std::lock_guard lock(m.mutex);
      m.parts.emplace_back().from = m.cut;
      m.parts.back().to = size;
      m.waiting.push_back(&m.parts.back());
    }
    // The writer's thread checks what still waits, then waits for the others.
    for (;;) {
      Impl::Part* part = nullptr;
      {
        std::lock_guard lock(m.mutex);
        if (m.waiting.empty()) break;
        part = m.waiting.back();
        m.waiting.pop_back();
      }
      m.CheckTaken(*part);
    }
    {
      std::unique_lock lock(m.mutex);
      m.checked.wait(lock, [&] {
        return std::all_of(m.parts.begin(), m.parts.end(), [](const Impl::Part& p) { return p.done; });
      });
    }
    m.Stop();
    std::vector<Piece> pieces;
    std::vector<std::optional<SchemaValidation>> results;
    int lines = 0;
    for (Impl::Part& p : m.parts) {
      if (!p.topLevel || !p.result) whole = true;
      pieces.push_back(Piece{p.from, p.to, lines});
      lines += p.lines;
      results.push_back(std::move(p.result));
    }
    if (!whole) return pieces.size() == 1 ? std::move(*results.front()) : MergePieces(results, pieces);
  }
  m.Stop();
  return m.schema.ValidateFragmentFile(m.file, m.encoding, m.setAside);
}

}  // namespace os
