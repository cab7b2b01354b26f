#include "platform/text/messages.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace tx {

std::string SystemReason(int err) {
  switch (err) {
    case 0: return "причина не сообщена системой";
    case ENOENT: return "файл или папка не найдены";
    case EACCES:
    case EPERM: return "нет прав на доступ: проверьте права на папку и файл";
    case EROFS: return "диск или папка открыты только для чтения: запишите данные на другой диск или снимите защиту от записи";
    case ENOSPC: return "на диске нет свободного места: освободите место и повторите";
#ifdef EDQUOT
    case EDQUOT: return "исчерпана квота на диске: освободите место и повторите";
#endif
    case EIO: return "ошибка чтения или записи на диске: проверьте диск";
    case EEXIST: return "файл или папка с таким именем уже есть";
    case ENOTDIR: return "часть пути не является папкой";
    case EISDIR: return "это папка, а не файл";
    case ENOTEMPTY: return "папка не пуста";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов: закройте другие программы и повторите";
    case EBUSY:
    case ETXTBSY: return "файл занят другой программой: закройте ее и повторите";
    case EXDEV: return "файл нельзя перенести на другой диск";
    case ENOMEM: return "недостаточно памяти: закройте другие программы и повторите";
    case EINVAL: return "недопустимое значение";
    case ELOOP: return "слишком много символических ссылок в пути";
    case ETIMEDOUT: return "истекло время ожидания";
    case EAGAIN: return "ресурс временно занят: повторите позже";
    case ENXIO:
    case ENODEV: return "устройство недоступно";
    case ESTALE: return "сетевой диск больше не доступен: подключите его заново";
    case ENOLCK: return "сетевой диск не поддерживает блокировки";
    case EFBIG: return "файл слишком велик";
    case EINTR: return "действие прервано";
    case ECONNREFUSED: return "сервер отказал в соединении";
    case ENETUNREACH:
    case EHOSTUNREACH: return "сеть или сервер недоступны";
    default: return "системная ошибка " + std::to_string(err);
  }
}

std::string SystemReason(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return SystemReason(ec.value());
  return ec.message();
}

namespace {

bool IsLatin(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Quoted stretches (ASCII quotes and «»), removed: they hold the user's own data.
std::string WithoutQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::string_view open = "«", close = "»";
  for (std::size_t i = 0; i < text.size();) {
    // A line set in by four blanks or a tab is a block the user copies (a command to type).
    if ((i == 0 || text[i - 1] == '\n') && (text.substr(i, 4) == "    " || text[i] == '\t')) {
      const std::size_t j = text.find('\n', i);
      out += ' ';
      if (j == std::string_view::npos) break;
      i = j;
      continue;
    }
    if (text[i] == '"') {
      const std::size_t j = text.find('"', i + 1);
      if (j != std::string_view::npos) {
        out += ' ';
        i = j + 1;
        continue;
      }
    }
    if (text.substr(i, open.size()) == open) {
      const std::size_t j = text.find(close, i + open.size());
      if (j != std::string_view::npos) {
        out += ' ';
        i = j + close.size();
        continue;
      }
    }
    // 'x' as quotes: only at a word's edge, so that "О'Нил" stays one word.
    if (text[i] == '\'' && (i == 0 || IsSpace(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '(')) {
      const std::size_t j = text.find('\'', i + 1);
      if (j != std::string_view::npos) {
        out += ' ';
        i = j + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// A token (between blanks) that is a path, a file name or an address as a whole.
bool IsPathLike(std::string_view token) {
  if (token.find('/') != std::string_view::npos || token.find('\\') != std::string_view::npos) return true;
  if (token.find('@') != std::string_view::npos) return true;
  if (token.find("://") != std::string_view::npos) return true;
  // name.ext: a dot between letters or digits, the extension short.
  while (!token.empty() && std::strchr(".,;:!?)»", token.back())) token.remove_suffix(1);
  const std::size_t dot = token.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < token.size() && token.size() - dot - 1 <= 5) {
    bool ext = true;
    for (std::size_t k = dot + 1; k < token.size(); ++k)
      ext = ext && (IsLatin(static_cast<unsigned char>(token[k])) || (token[k] >= '0' && token[k] <= '9'));
    if (ext) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> LatinWords(std::string_view text) {
  std::vector<std::string> found;
  const std::string plain = WithoutQuoted(text);
  std::size_t i = 0;
  while (i < plain.size()) {
    while (i < plain.size() && IsSpace(static_cast<unsigned char>(plain[i]))) ++i;
    std::size_t j = i;
    while (j < plain.size() && !IsSpace(static_cast<unsigned char>(plain[j]))) ++j;
    const std::string_view token(plain.data() + i, j - i);
    i = j;
    if (token.empty() || IsPathLike(token)) continue;
    // The words of the token: runs of Latin letters, digits and "_"; a run with a capital, a
    // digit or an "_" is a name (a surname in Latin letters, a field, form or code), not an
    // English word: the English of a message shows in its small words.
    for (std::size_t a = 0; a < token.size();) {
      const unsigned char c = static_cast<unsigned char>(token[a]);
      if (!IsLatin(c) && c != '_' && !(c >= '0' && c <= '9')) {
        ++a;
        continue;
      }
      std::size_t b = a;
      bool lower = false, name = false, latin = false;
      while (b < token.size()) {
        const unsigned char d = static_cast<unsigned char>(token[b]);
        if (d >= 'a' && d <= 'z') lower = true, latin = true;
        else if (d >= 'A' && d <= 'Z') latin = true, name = true;
        else if (d == '_' || (d >= '0' && d <= '9')) name = true;
        else break;
        ++b;
      }
      // A Latin run glued to Cyrillic letters (a mixed-script word) is a name too.
      // So is a Latin run joined by a hyphen to another (a program or package: "xdg-open").
      auto alnum = [&](std::size_t k) { return std::isalnum(static_cast<unsigned char>(token[k])) != 0; };
      const bool glued = (a > 0 && static_cast<unsigned char>(token[a - 1]) >= 0x80) ||
                         (b < token.size() && static_cast<unsigned char>(token[b]) >= 0x80) ||
                         (a >= 2 && token[a - 1] == '-' && alnum(a - 2)) ||
                         (b + 1 < token.size() && token[b] == '-' && alnum(b + 1));
      if (latin && lower && !name && !glued && b - a >= 2) found.emplace_back(token.substr(a, b - a));
      a = b;
    }
  }
  return found;
}

}  // namespace tx
