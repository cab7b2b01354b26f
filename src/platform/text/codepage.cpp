#include "platform/text/codepage.h"

#include "platform/text/strings.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <cstdint>
#include <unordered_map>

namespace tx {

namespace {

// Decoding and encoding tables of one single-byte code page, built once through iconv.
struct Table {
  std::array<char32_t, 256> toUnicode{};
  std::unordered_map<char32_t, unsigned char> fromUnicode;
  // Straight lookups for the hot paths: the byte of each code point below kLow (Latin and
  // Cyrillic; -1: none), and the UTF-8 form of each byte.
  static constexpr char32_t kLow = 0x500;
  std::array<std::int16_t, kLow> low{};
  std::array<std::array<char, 4>, 256> utf8{};
  std::array<unsigned char, 256> utf8Len{};
};

Table BuildTable(const char* name) {
  Table t;
  iconv_t cd = iconv_open("UTF-32LE", name);
  for (int b = 0; b < 256; ++b) {
    char32_t cp = 0;
    bool ok = false;
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char in = static_cast<char>(b);
      char* inp = &in;
      size_t inleft = 1;
      unsigned char out[4];
      char* outp = reinterpret_cast<char*>(out);
      size_t outleft = 4;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) && outleft == 0) {
        cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
        ok = true;
      }
    }
    // A byte the code page leaves undefined (0x98 of windows-1251) keeps its own value as
    // a code point, so that it still round-trips.
    if (!ok) cp = static_cast<char32_t>(b);
    t.toUnicode[b] = cp;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  for (int b = 255; b >= 0; --b) t.fromUnicode[t.toUnicode[b]] = static_cast<unsigned char>(b);
  t.low.fill(-1);
  for (const auto& [cp, b] : t.fromUnicode)
    if (cp < Table::kLow) t.low[cp] = b;
  for (int b = 0; b < 256; ++b) {
    std::string u;
    AppendUtf8(u, t.toUnicode[b]);
    t.utf8Len[b] = static_cast<unsigned char>(u.size());
    for (std::size_t k = 0; k < u.size() && k < 4; ++k) t.utf8[b][k] = u[k];
  }
  return t;
}

const Table& Cp866Table() {
  static const Table t = BuildTable("CP866");
  return t;
}
const Table& Cp1251Table() {
  static const Table t = BuildTable("CP1251");
  return t;
}

// A letter or sign the code page lacks, written as the nearest one every code page has rather
// than as "?": a Latin letter without its accent ("Müller" as "Muller", "Łukasz" as "Lukasz"),
// the typographic quotes and dashes as the plain ones ("«ПТО» — 1" as "\"ПТО\" - 1"). 0 when
// there is none.
char BestFit(char32_t cp) {
  // U+00C0..U+00FF, then U+0100..U+017F; 0 where no letter stands near.
  static constexpr char kLatin1[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUY\0saaaaaaaceeeeiiiidnooooo\0ouuuuy\0y";
  static constexpr char kExtendedA[] =
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
  static_assert(sizeof(kLatin1) == 64 + 1 && sizeof(kExtendedA) == 128 + 1);
  if (cp >= 0xC0 && cp <= 0xFF) return kLatin1[cp - 0xC0];
  if (cp >= 0x100 && cp <= 0x17F) return kExtendedA[cp - 0x100];
  switch (cp) {
    case U'\u00AB': case U'\u00BB': case U'\u201C': case U'\u201D': case U'\u201E': case U'\u2033':
      return '"';
    case U'\u2018': case U'\u2019': case U'\u201A': case U'\u2032':
      return '\'';
    case U'\u2010': case U'\u2011': case U'\u2012': case U'\u2013': case U'\u2014': case U'\u2015': case U'\u2212':
      return '-';
    default:
      return 0;
  }
}

// The byte of `cp` in the code page of `t`, its best fit, or "?".
char Unmapped(char32_t cp) {
  if (IsOtherSpace(cp)) return ' ';
  const char fit = BestFit(cp);
  return fit != 0 ? fit : '?';
}

// Appends `utf8` encoded to `out`; with `crlf` every "\n" as "\r\n".
void EncodeInto(const Table& t, std::string_view utf8, std::string& out, bool crlf) {
  // Written through a pointer into a string sized for the worst case (one byte a byte, two
  // a line break): this runs on every line of every file written, and a push_back a
  // character costs.
  const std::size_t start = out.size();
  out.resize(start + (crlf ? 2 * utf8.size() : utf8.size()));
  char* o = out.data() + start;
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  while (p < end) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      // A run of ASCII, copied as it is (a line break as CR LF where asked).
      do {
        if (crlf && c == '\n') *o++ = '\r';
        *o++ = static_cast<char>(c);
        if (++p == end) break;
        c = static_cast<unsigned char>(*p);
      } while (c < 0x80);
      continue;
    }
    // Two bytes below U+0500 (Cyrillic, the Latin-1 signs) decoded here: the element names
    // of the tax office's files are Cyrillic, every letter of them.
    if (c >= 0xC2 && c < 0xE0 && end - p >= 2 && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) {
      const char32_t cp = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(p[1]) & 0x3F);
      if (cp < Table::kLow) {
        const int b = t.low[cp];
        *o++ = b < 0 ? Unmapped(cp) : static_cast<char>(b);
        p += 2;
        continue;
      }
    }
    std::size_t pos = static_cast<std::size_t>(p - utf8.data());
    const char32_t cp = NextCodePoint(utf8, pos);
    p = utf8.data() + pos;
    if (cp < Table::kLow) {
      const int b = t.low[cp];
      *o++ = b < 0 ? Unmapped(cp) : static_cast<char>(b);
      continue;
    }
    auto it = t.fromUnicode.find(cp);
    // A space the code page lacks (a thin space pasted into a name) is a blank, not a sign.
    *o++ = it != t.fromUnicode.end() ? static_cast<char>(it->second) : Unmapped(cp);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string EncodeWith(const Table& t, std::string_view utf8) {
  std::string out;
  EncodeInto(t, utf8, out, false);
  return out;
}

std::string DecodeWith(const Table& t, std::string_view bytes) {
  // A field's text, nearly always short: in one pass through a buffer on the stack, each
  // character stored as its whole four-byte slot (one store) and the pointer moved by its
  // length.
  constexpr std::size_t kShort = 256;
  if (bytes.size() <= kShort) {
    char buf[4 * kShort];
    char* o = buf;
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      std::memcpy(o, t.utf8[c].data(), 4);
      o += t.utf8Len[c];
    }
    return std::string(buf, static_cast<std::size_t>(o - buf));
  }
  std::size_t length = 0;  // counted first: the string is made at its size once
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    length += c < 0x80 && t.toUnicode[c] == c ? 1 : t.utf8Len[c];
  }
  std::string out(length, '\0');
  char* o = out.data();
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80 && t.toUnicode[c] == c) {
      *o++ = ch;
    } else {
      std::memcpy(o, t.utf8[c].data(), t.utf8Len[c]);
      o += t.utf8Len[c];
    }
  }
  return out;
}

}  // namespace

namespace {

// Decodes the sequence that starts at `pos` into `cp` and returns its length in bytes; 0
// when the bytes there form none (a stray or missing continuation byte, a cut sequence).
// Overlong forms and surrogates are decoded as they stand.
std::size_t DecodeAt(std::string_view s, std::size_t pos, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  std::size_t len;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    unsigned char cc = static_cast<unsigned char>(s[pos + i]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  return len;
}

}  // namespace

char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
  char32_t cp = 0;
  std::size_t len = DecodeAt(s, pos, cp);
  if (len == 0) {
    ++pos;
    return 0xFFFD;
  }
  pos += len;
  return cp;
}

bool IsValidUtf8(std::string_view s) {
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};  // below: an overlong form
  for (std::size_t pos = 0; pos < s.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeAt(s, pos, cp);
    if (len == 0 || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos += len;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string ToCp866(std::string_view utf8) { return EncodeWith(Cp866Table(), utf8); }
std::string FromCp866(std::string_view bytes) { return DecodeWith(Cp866Table(), bytes); }
std::string ToCp1251(std::string_view utf8) { return EncodeWith(Cp1251Table(), utf8); }
void AppendCp1251Lines(std::string& out, std::string_view utf8) { EncodeInto(Cp1251Table(), utf8, out, true); }
std::string FromCp1251(std::string_view bytes) { return DecodeWith(Cp1251Table(), bytes); }

std::string Encode(std::string_view utf8, CodePage cp) {
  switch (cp) {
    case CodePage::Cp866: return ToCp866(utf8);
    case CodePage::Cp1251: return ToCp1251(utf8);
    case CodePage::Utf8: break;
  }
  return std::string(utf8);
}

std::string Decode(std::string_view bytes, CodePage cp) {
  switch (cp) {
    case CodePage::Cp866: return FromCp866(bytes);
    case CodePage::Cp1251: return FromCp1251(bytes);
    case CodePage::Utf8: break;
  }
  return std::string(bytes);
}

std::size_t CharCount(std::string_view s) {
  std::size_t n = 0, pos = 0;
  while (pos < s.size()) {
    NextCodePoint(s, pos);
    ++n;
  }
  return n;
}

std::size_t ByteOffsetOfChar(std::string_view s, std::size_t chars) {
  std::size_t pos = 0;
  while (chars > 0 && pos < s.size()) {
    NextCodePoint(s, pos);
    --chars;
  }
  return pos;
}

std::string_view LeftChars(std::string_view s, std::size_t chars) {
  return s.substr(0, ByteOffsetOfChar(s, chars));
}

}  // namespace tx
