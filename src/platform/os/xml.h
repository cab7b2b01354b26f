#pragma once
// Reading XML files into a small read-only tree (libxml2): the incoming pack inventories
// of the Pension Fund.
//
// The encoding is taken from the file's declaration (UTF-8 when it names none; windows-1251
// and the other encodings iconv knows work as well). Every string the tree returns is
// UTF-8. Element and attribute names are returned as written, prefix included
// ("АФ:GUID").
//
// The tree holds elements only: text and CDATA are gathered into their element's text
// (character references and the five predefined entities resolved), while comments,
// processing instructions and the white space between elements are dropped, so
// Children()[2] is the third child element.
//
// Safety: the parser never touches the network, never loads a DTD and never substitutes
// entities; a document that declares any entity (the way XXE and "billion laughs"
// documents work) is refused as a whole.
//
//   os::XmlDocument doc = os::XmlDocument::LoadFile(path);
//   const os::XmlElement* opis = doc.Root().ChildAt(2);
//   if (opis) opis = opis->Child("ВХОДЯЩАЯ_ОПИСЬ_ПО_СТРАХОВЫМ_ВЗНОСАМ");
//
// Errors: a file that cannot be read, is larger than the limit, is not well-formed XML
// or declares entities throws os::Error with the file name, the line and libxml2's own
// message where it has one.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os {

struct XmlAttribute {
  std::string name;
  std::string value;
};

class XmlElement {
 public:
  const std::string& Name() const { return name_; }
  // Attributes in document order.
  const std::vector<XmlAttribute>& Attributes() const { return attributes_; }
  // The value of attribute `name`, or nullptr when the element has none of that name.
  const std::string* Attribute(std::string_view name) const;
  // The element's own text: its text and CDATA children joined, untrimmed (the text of
  // child elements is theirs, not included).
  const std::string& Text() const { return text_; }
  // Child elements in document order.
  const std::vector<XmlElement>& Children() const { return children_; }
  // The first child element named `name` (exact, case-sensitive), or nullptr.
  const XmlElement* Child(std::string_view name) const;
  // The child element at position `i` (0-based), or nullptr past the end.
  const XmlElement* ChildAt(std::size_t i) const;
  // The line of the element's start tag in the file.
  int Line() const { return line_; }

 private:
  friend class XmlDocument;
  friend struct XmlBuilder;
  std::string name_;
  std::vector<XmlAttribute> attributes_;
  std::string text_;
  std::vector<XmlElement> children_;
  int line_ = 0;
};

class XmlDocument {
 public:
  static constexpr std::size_t kDefaultMaxBytes = 64u << 20;

  // Reads and parses the file `path`; throws (see above), also for a file larger than
  // `max_bytes`.
  static XmlDocument LoadFile(const std::filesystem::path& path, std::size_t max_bytes = kDefaultMaxBytes);
  // Parses `bytes`; `source_name` names the document in error messages.
  static XmlDocument Parse(std::string_view bytes, std::string_view source_name = "XML text");

  const XmlElement& Root() const { return root_; }

 private:
  XmlElement root_;
};

}  // namespace os
