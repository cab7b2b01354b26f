#pragma once
// The one routine that escapes a value for the XML files the program writes (the Fund's
// files, the tax office's files, the packets): every writer goes through it, so a value is
// written alike in all of them, whether or not a schema checks the file afterwards.
//
//   "<Фамилия>" + tx::XmlEscape(fam) + "</Фамилия>"
//   "Фамилия=\"" + tx::XmlEscape(fam, tx::XmlEscapeMode::Attribute) + "\""
//
// & < > always become entity references; in an attribute value (written between double
// quotes) the double quote too. A control character (tx::IsControlChar: the tab and the
// line breaks too) and a space other than the blank (tx::IsOtherSpace: the no-break space
// ...) become a blank, as in every print (tx::ControlsAsBlanks): most controls may not stand
// in an XML 1.0 file, not even as a character reference, a line break would split the line
// the value is written in, and a tab or a no-break space is a blank the reader cannot tell
// from one, which the offices' records would not match. Everything else (Cyrillic, ё, the
// apostrophe) is kept as it is.
#include <string>
#include <string_view>

namespace tx {

enum class XmlEscapeMode {
  Text,       // element content
  Attribute,  // an attribute value between double quotes
};

std::string XmlEscape(std::string_view value, XmlEscapeMode mode = XmlEscapeMode::Text);

}  // namespace tx
