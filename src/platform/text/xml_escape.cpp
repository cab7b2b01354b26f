#include "platform/text/xml_escape.h"

namespace tx {

std::string XmlEscape(std::string_view value, XmlEscapeMode mode) {
  const bool attribute = mode == XmlEscapeMode::Attribute;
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
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
          out += ' ';
        else
          out += c;
    }
  }
  return out;
}

}  // namespace tx
