#include "platform/text/xml_escape.h"

#include "platform/text/strings.h"

namespace tx {

std::string XmlEscape(std::string_view raw, XmlEscapeMode mode) {
  const bool attribute = mode == XmlEscapeMode::Attribute;
  const std::string value = ControlsAsBlanks(raw);
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute)
          out += "&quot;";
        else
          out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace tx
