#include "platform/os/xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include "platform/os/files.h"
#include "platform/os/internal.h"
#include "platform/text/strings.h"

namespace os {

namespace {

struct ParseState {
  bool entity_declared = false;
  int entity_line = 0;
  // The first error tells what went wrong; later ones only echo it ("premature end").
  bool has_error = false;
  std::string error_message;
  int error_line = 0;
};

void OnError(void* user, xmlErrorPtr err) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(user);
  auto* state = static_cast<ParseState*>(ctxt->_private);
  if (state == nullptr || state->has_error || err == nullptr || err->level < XML_ERR_ERROR) return;
  state->has_error = true;
  state->error_message = err->message != nullptr ? tx::Trim(err->message) : "not well-formed XML";
  for (char& c : state->error_message)
    if (c == '\n' || c == '\r') c = ' ';
  state->error_line = err->line;
}

void RefuseEntity(void* ctx) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto* state = static_cast<ParseState*>(ctxt->_private);
  if (!state->entity_declared) {
    state->entity_declared = true;
    state->entity_line = ctxt->input != nullptr ? ctxt->input->line : 0;
  }
  xmlStopParser(ctxt);
}

void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) { RefuseEntity(ctx); }
void OnUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseEntity(ctx);
}
xmlParserInputPtr NoExternalInput(void*, const xmlChar*, const xmlChar*) { return nullptr; }

std::string Str(const xmlChar* s) { return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

std::string QualifiedName(const xmlChar* name, xmlNsPtr ns) {
  std::string out;
  if (ns != nullptr && ns->prefix != nullptr) out = Str(ns->prefix) + ":";
  return out + Str(name);
}

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

// Builds our tree from libxml2's; the depth is bounded by libxml2's own nesting limit.
struct XmlBuilder {
  static void Fill(XmlElement& out, xmlNodePtr node) {
    out.name_ = QualifiedName(node->name, node->ns);
    out.line_ = static_cast<int>(xmlGetLineNo(node));
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      out.attributes_.push_back({QualifiedName(a->name, a->ns), Str(v)});
      xmlFree(v);
    }
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) {
        out.children_.emplace_back();
        Fill(out.children_.back(), c);
      } else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
        out.text_ += Str(c->content);
      }
    }
    if (!out.children_.empty() && IsBlank(out.text_)) out.text_.clear();
  }
};

const std::string* XmlElement::Attribute(std::string_view name) const {
  for (const XmlAttribute& a : attributes_)
    if (a.name == name) return &a.value;
  return nullptr;
}

const XmlElement* XmlElement::Child(std::string_view name) const {
  for (const XmlElement& c : children_)
    if (c.name_ == name) return &c;
  return nullptr;
}

const XmlElement* XmlElement::ChildAt(std::size_t i) const { return i < children_.size() ? &children_[i] : nullptr; }

namespace {
// The parser's own words (English) stay in quotes for whoever looks into the file.
std::string NotWellFormed(const std::string& source, int line, const std::string& detail) {
  return "Файл " + source + ", строка " + std::to_string(line) + ": ошибка в записи XML" +
         (detail.empty() ? std::string() : " (сообщение разборщика: «" + detail + "»)") + ".";
}
}  // namespace

XmlDocument XmlDocument::LoadFile(const std::filesystem::path& path, std::size_t max_bytes) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) detail::Fail("Не удается прочитать файл", path, ec);
  if (size > max_bytes)
    throw Error("Не удается прочитать файл " + path.string() + ": он больше " + std::to_string(max_bytes) + " байт.");
  return Parse(ReadFile(path), path.string());
}

XmlDocument XmlDocument::Parse(std::string_view bytes, std::string_view source_name) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  std::string source(source_name);
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw Error("Файл " + source + " слишком велик для разбора XML.");

  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!ctxt) throw Error("Не удается разобрать XML файла " + source + ": недостаточно памяти.");
  ParseState state;
  ctxt->_private = &state;
  ctxt->sax->entityDecl = OnEntityDecl;
  ctxt->sax->unparsedEntityDecl = OnUnparsedEntityDecl;
  ctxt->sax->resolveEntity = NoExternalInput;
  ctxt->sax->serror = OnError;

  const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options),
      xmlFreeDoc);

  if (state.entity_declared) {
    throw Error("Файл " + source + ", строка " + std::to_string(state.entity_line) +
                ": в документе объявлены сущности (ENTITY), такие документы не принимаются.");
  }
  if (!doc || !ctxt->wellFormed) {
    if (state.has_error)
      throw Error(NotWellFormed(source, state.error_line, state.error_message));
    const xmlError* err = xmlCtxtGetLastError(ctxt.get());
    std::string message = err != nullptr && err->message != nullptr ? tx::Trim(err->message) : "";
    int line = err != nullptr ? err->line : 0;
    throw Error(NotWellFormed(source, line, message));
  }
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) throw Error("В файле " + source + " нет корневого элемента XML.");

  XmlDocument out;
  XmlBuilder::Fill(out.root_, root);
  return out;
}

}  // namespace os
