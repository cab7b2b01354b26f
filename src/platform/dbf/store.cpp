#include "platform/dbf/store.h"

#include <endian.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/os/disk_wait.h"
#include "platform/os/threads.h"
#include "platform/text/messages.h"
#include "platform/text/strings.h"

namespace dbf::detail {

void StampDate(char* header) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  header[1] = static_cast<char>(tm.tm_year % 256);
  header[2] = static_cast<char>(tm.tm_mon + 1);
  header[3] = static_cast<char>(tm.tm_mday);
}

namespace {

constexpr unsigned char kLdidCp866 = 0x65;
constexpr unsigned char kLdidCp1251 = 0xC9;

// The rows a load reads at once (at least one); the rest wait for their first use.
constexpr std::size_t kFirstBytes = 64u << 10;
// The threads, this one included, that read a large table in.
constexpr unsigned kMostReadThreads = 4;

std::string Errno() { return tx::SystemReason(errno); }

// How long a step waits for other programs: an open for one that has the file alone (a pack
// takes a moment), an exclusive step for a program that is just reading the file (a write
// for another's write: kWriteWaitMs).
constexpr int kOpenWaitMs = 3000;
constexpr int kExclusiveWaitMs = 300;

// The shared write lock while rows are read, so that no append or edit is read half done.
class ReadLock {
 public:
  ReadLock(int fd, const std::string& what, bool take) : fd_(fd), on_(take) {
    if (on_ && !LockWithin(fd_, kWriteLock, false, kWriteWaitMs, what))
      throw InUse(BeingWritten(what));
  }
  ~ReadLock() {
    if (on_) Unlock(fd_, kWriteLock);
  }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  int fd_;
  bool on_;
};

std::uint16_t GetU16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

int NormalWidth(const FieldDef& d) {
  switch (d.type) {
    case FieldType::Date: return 8;
    case FieldType::Logical: return 1;
    case FieldType::Integer:
    case FieldType::ShortInt: return 4;
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::DateTime: return 8;
    case FieldType::Memo: return 10;
    default: return d.width;
  }
}

char FileTypeChar(FieldType t) { return t == FieldType::ShortInt ? 'I' : static_cast<char>(t); }

bool NeedsFoxPro(const Layout& l) {
  return std::any_of(l.defs.begin(), l.defs.end(), [](const FieldDef& d) { return IsBinaryType(d.type); });
}

// An empty record: blanks, and zero bytes in the binary fields.
std::string BlankRecord(const Layout& l) {
  std::string blank(l.recordLength, ' ');
  for (std::size_t i = 0; i < l.defs.size(); ++i)
    if (IsBinaryType(l.defs[i].type)) std::fill_n(blank.begin() + l.offsets[i], l.lengths[i], '\0');
  return blank;
}

std::string BuildHeader(const Layout& l, tx::CodePage cp) {
  bool fox = NeedsFoxPro(l);
  std::size_t n = l.defs.size();
  std::size_t headerLen = 32 + 32 * n + 1 + (fox ? 263 : 0);
  std::string h(headerLen, '\0');
  h[0] = static_cast<char>(fox ? 0x30 : 0x03);
  StampDate(h.data());
  PutU32(&h[4], 0);
  h[8] = static_cast<char>(headerLen & 0xFF);
  h[9] = static_cast<char>(headerLen >> 8);
  h[10] = static_cast<char>(l.recordLength & 0xFF);
  h[11] = static_cast<char>(l.recordLength >> 8);
  h[29] = static_cast<char>(cp == tx::CodePage::Cp1251 ? kLdidCp1251 : kLdidCp866);
  for (std::size_t i = 0; i < n; ++i) {
    char* d = &h[32 + 32 * i];
    const FieldDef& f = l.defs[i];
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = FileTypeChar(f.type);
    if (fox) PutU32(d + 12, static_cast<std::uint32_t>(l.offsets[i]));
    d[16] = static_cast<char>(l.lengths[i]);
    d[17] = static_cast<char>(f.decimals);
  }
  h[32 + 32 * n] = 0x0D;
  return h;
}

// Moves `tmp` to `path` unless a file is there already: 0, EEXIST when one is (`tmp` left),
// or the reason it failed. A file system that knows neither way takes a plain rename.
int RenameNoReplace(const std::filesystem::path& tmp, const std::filesystem::path& path) {
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    if (::link(tmp.c_str(), path.c_str()) == 0) {
      ::unlink(tmp.c_str());
      return 0;
    }
    if (errno == EEXIST) return EEXIST;
  }
  return ::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
}

// Writes header + rows + EOF into a new file beside `path` and renames it over `path`. With
// `keep` the new file's descriptor comes back holding the open lock exclusively (and the
// write lock too when `writeLocked`), taken before the rename so that no other program
// gets between; else -1. With `onlyNew` a file another program put at `path` meanwhile is
// kept, and -2 comes back: it may be open there already.
int WriteWholeFile(const std::filesystem::path& path, const std::string& header, const char* data, std::size_t bytes,
                   bool keep = false, bool writeLocked = false, bool onlyNew = false) {
  std::filesystem::path tmp = path;
  tmp += ".tmp~";
  // Emptied only once held: another program writing the same new copy (two programs making
  // a year's missing tables at once) keeps what it wrote until it has renamed it.
  int fd = WriteStep() ? ::open(tmp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
  // The new file is held alone from here on, so that RemoveLeftRewrites of another program
  // leaves it; one that program holds or took away meanwhile is made again.
  for (int attempt = 0; fd >= 0; ++attempt) {
    struct stat a {}, b {};
    const int rc = TryLock(fd, kOpenLock, true);
    if (rc != EAGAIN && (rc != 0 || (::fstat(fd, &a) == 0 && ::stat(tmp.c_str(), &b) == 0 &&
                                     a.st_ino == b.st_ino && a.st_dev == b.st_dev)))
      break;
    ::close(fd);
    if (attempt >= 5000) {
      fd = -1;
      errno = EBUSY;
      break;
    }
    ::usleep(1000);
    fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd < 0) throw Error("Не удается записать новую копию таблицы " + path.string() + ": " + Errno() + ".");
  if (keep && writeLocked) TryLock(fd, kWriteLock, true);
  bool ok = ::ftruncate(fd, 0) == 0 && WriteStep() && WriteAllAt(fd, header.data(), header.size(), 0) &&
            (bytes == 0 || WriteAllAt(fd, data, bytes, static_cast<off_t>(header.size())));
  char eof = 0x1A;
  ok = ok && WriteAllAt(fd, &eof, 1, static_cast<off_t>(header.size() + bytes));
  std::string err = ok ? "" : Errno();
  if (ok && os::Fsync(fd) != 0) ok = false, err = Errno();
  if (ok && !WriteStep()) ok = false, err = Errno();
  if (ok && onlyNew) {
    if (const int rc = RenameNoReplace(tmp, path); rc == EEXIST) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return -2;
    } else if (rc != 0) {
      ok = false, err = tx::SystemReason(rc);
    }
  } else {
    if (ok) NoteReplacing(path);  // the file there stays for the command until it ends
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false, err = Errno();
  }
  if (!ok) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw Error("Не удается записать таблицу " + path.string() + ": " + err + ".");
  }
  FsyncFolder(path.parent_path());
  NoteReplaced(path, fd, header);
  if (keep) return fd;
  ::close(fd);
  return -1;
}

// Opens a table file and takes its open lock shared, waiting a little for a program that
// has it alone; a file that a pack replaced meanwhile is opened again.
int OpenShared(const std::filesystem::path& path, bool readOnlyOk, bool& readOnly) {
  const std::string what = path.string();
  for (int attempt = 0;; ++attempt) {
    readOnly = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && readOnlyOk) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      readOnly = true;
    }
    if (fd < 0) {
      if (errno == ENOENT) throw Error("Не найдена таблица " + what + ".");
      if (errno == EISDIR) throw Error("Вместо таблицы " + what + " найдена папка.");
      throw Error("Не удается открыть таблицу " + what + ": " + Errno() + ".");
    }
    if (!LockWithin(fd, kOpenLock, false, kOpenWaitMs, what)) {
      ::close(fd);
      throw InUse("Таблица " + what +
                  " занята другой программой. Дождитесь, когда та программа закончит работу с таблицей, и повторите.");
    }
    struct stat a {}, b {};
    if (attempt < 5 && ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 &&
        (a.st_ino != b.st_ino || a.st_dev != b.st_dev)) {
      ::close(fd);
      continue;
    }
    return fd;
  }
}

// Room for rows added after a table is read in or a tag filled: a card added to a year of
// 100 000 then copies no row or key the year already has. Untouched room is only address
// space.
std::size_t WithRoomToGrow(std::size_t rows) { return rows + rows / 16 + 64; }

// The number a numeric key stands for (its eight bytes read big-endian): NumberKey undone.
double NumberOfKey(std::uint64_t bits) {
  bits = (bits & (std::uint64_t{1} << 63)) ? bits & ~(std::uint64_t{1} << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

// Asks the kernel to map a large new buffer in one go: a table of hundreds of megabytes
// otherwise costs a page fault per 4 KB as it is filled. No other hint is given: one that
// changes the pages' kind (huge pages) splits the mapping and a later growth of it fails.
void PrepareForFill(char* p, std::size_t n) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (n < (std::size_t{2} << 20) || page == 0) return;
  std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
  if (e <= a) return;
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
  ::madvise(reinterpret_cast<void*>(a), e - a, MADV_POPULATE_WRITE);
}

}  // namespace

std::string CannotRead(const std::string& what, const std::string& reason) {
  return "Не удается прочитать таблицу " + what + ": " + reason + ".";
}

std::string CannotWriteRow(const std::string& what, const std::string& reason) {
  return "Не удается записать строку в таблицу " + what + ": " + reason + ". Строка не сохранена.";
}

std::string NotATable(const std::string& what, const std::string& reason) {
  return "Файл " + what + " не является таблицей DBF (" + reason + "). Восстановите таблицу из архива года или другой копии.";
}

std::string Damaged(const std::string& what, const std::string& fault) {
  return "Таблица " + what + " повреждена: " + fault + ". Восстановите ее из архива года или другой копии.";
}

std::string ReadOnly(const std::string& what) {
  return "Таблица " + what + " открыта только для чтения, изменения не записаны: снимите с файла защиту от записи или "
         "проверьте права на папку.";
}

std::string BeingWritten(const std::string& what) {
  return "Таблица " + what + " сейчас записывается другой программой. Повторите действие чуть позже.";
}

std::string ToDisk(const std::string& what, const std::string& reason) {
  return "Не удается записать таблицу " + what + " на диск: " + reason + ". Последние изменения могут быть не сохранены.";
}

std::string JournalFault(const std::string& journal, const std::string& reason) {
  return "Не удается записать журнал изменений " + journal + ": " + reason + ". Изменение таблиц не внесено.";
}

std::string InUseFor(const std::string& what, const std::string& step) {
  return "Таблица " + what + " открыта в другой программе, поэтому ее нельзя " + step +
         ". Закройте таблицу в той программе (или дождитесь конца ее работы) и повторите.";
}

namespace {

const char* TypeWord(FieldType t) {
  switch (t) {
    case FieldType::Character: return "C";
    case FieldType::Numeric: return "N";
    case FieldType::Float: return "F";
    default: return "";
  }
}

}  // namespace

bool IsBinaryType(FieldType t) {
  return t == FieldType::Integer || t == FieldType::ShortInt || t == FieldType::Double || t == FieldType::Currency ||
         t == FieldType::DateTime;
}

// ---------------------------------------------------------------------------------------

Layout Layout::FromDefs(std::vector<FieldDef> defs, const std::string& what) {
  Layout l;
  if (defs.empty()) throw Error("Таблица " + what + ": у таблицы должно быть хотя бы одно поле.");
  int off = 1;
  for (auto& d : defs) {
    std::string up = tx::Upper(d.name);
    bool okName = !up.empty() && up.size() <= 10 && std::isalpha(static_cast<unsigned char>(up[0]));
    for (char c : up) okName = okName && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!okName) throw Error("Таблица " + what + ": недопустимое имя поля \"" + d.name + "\".");
    for (const auto& prev : l.defs)
      if (prev.name == up) throw Error("Таблица " + what + ": поле " + up + " объявлено дважды.");
    d.name = up;
    if (d.type == FieldType::Memo) throw Error("Таблица " + what + ": поля типа M не поддерживаются (поле " + up + ").");
    int w = NormalWidth(d);
    if ((d.type == FieldType::Character && (w < 1 || w > 254)) ||
        ((d.type == FieldType::Numeric || d.type == FieldType::Float) && (w < 1 || w > 20)))
      throw Error("Таблица " + what + ": недопустимая ширина " + std::to_string(d.width) + " поля " + up + " типа " +
                  TypeWord(d.type) + ".");
    if (d.type == FieldType::Numeric || d.type == FieldType::Float) {
      if (d.decimals < 0 || d.decimals > 15 || (d.decimals > 0 && d.decimals > w - 2))
        throw Error("Таблица " + what + ": недопустимое число знаков после точки у поля " + up + ".");
    } else if (d.type == FieldType::Currency) {
      d.decimals = 4;
    } else if (d.type != FieldType::Double) {
      d.decimals = 0;
    }
    d.width = w;
    l.defs.push_back(d);
    l.offsets.push_back(off);
    l.lengths.push_back(w);
    off += w;
  }
  if (off > 65535) throw Error("Таблица " + what + ": слишком длинная строка таблицы.");
  l.recordLength = off;
  l.blank = BlankRecord(l);
  l.IndexNames();
  return l;
}

namespace {
// FNV-1a over the bytes of an upper-case name.
inline std::uint32_t NameHashStep(std::uint32_t h, char c) { return (h ^ static_cast<unsigned char>(c)) * 16777619u; }
constexpr std::uint32_t kNameHashSeed = 2166136261u;
}  // namespace

void Layout::IndexNames() {
  std::size_t n = 8;
  while (n < defs.size() * 2) n *= 2;
  slots_.assign(n, -1);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    std::uint32_t h = kNameHashSeed;
    for (char c : defs[i].name) h = NameHashStep(h, c);
    for (std::size_t k = h & (n - 1);; k = (k + 1) & (n - 1)) {
      if (slots_[k] < 0) {
        slots_[k] = static_cast<int>(i);
        break;
      }
      if (defs[slots_[k]].name == defs[i].name) break;  // a second field of one name: the first wins
    }
  }
}

int Layout::Find(std::string_view name) const {
  // Field names are stored upper case; an ASCII name of usual length is upper-cased on
  // the stack and looked up, which is what nearly every lookup is.
  char up[32];
  if (name.size() <= sizeof up && !slots_.empty()) {
    bool ascii = true;
    std::uint32_t h = kNameHashSeed;
    for (std::size_t k = 0; k < name.size() && ascii; ++k) {
      char c = name[k];
      ascii = static_cast<unsigned char>(c) < 0x80;
      up[k] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      h = NameHashStep(h, up[k]);
    }
    if (ascii) {
      const std::string_view key(up, name.size());
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t k = h & mask;; k = (k + 1) & mask) {
        const int i = slots_[k];
        if (i < 0) return -1;
        if (defs[i].name == key) return i;
      }
    }
  }
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (tx::EqualsNoCase(defs[i].name, name)) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------

namespace {

// memcmp of keys; the 8-byte number and date keys compare as big-endian words.
inline int KeyCompare(const char* a, const char* b, std::size_t n) {
  if (n == 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    x = __builtin_bswap64(x);
    y = __builtin_bswap64(y);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return n ? std::memcmp(a, b, n) : 0;
}

}  // namespace

bool Tag::Less(std::uint32_t a, std::uint32_t b) const {
  int c = KeyCompare(KeyOf(a), KeyOf(b), width);
  if (def.descending) c = -c;
  if (c != 0) return c < 0;
  return a < b;
}

std::size_t Tag::LowerPosIn(std::uint32_t row) const {
  return std::lower_bound(order_.begin(), order_.end(), row, [&](std::uint32_t a, std::uint32_t b) { return Less(a, b); }) -
         order_.begin();
}

std::size_t Tag::LowerPos(std::uint32_t row) const {
  Order();
  return LowerPosIn(row);
}

bool Tag::KeyBetween(std::uint32_t row, std::string_view lo, std::string_view hi) const {
  const char* k = KeyOf(row);
  return KeyCompare(k, lo.data(), std::min<std::size_t>(width, lo.size())) >= 0 &&
         KeyCompare(k, hi.data(), std::min<std::size_t>(width, hi.size())) <= 0;
}

std::pair<std::size_t, std::size_t> Tag::Range(std::string_view lo, std::string_view hi) const {
  const auto& order = Order();
  auto cmp = [&](std::uint32_t r, std::string_view s) {
    return KeyCompare(KeyOf(r), s.data(), std::min<std::size_t>(width, s.size()));
  };
  // The end of the range is looked for from its start on, in steps that double: a range is
  // mostly a few rows (one person's), whose keys lie beside those just compared.
  auto endFrom = [&](std::size_t from, auto inside) {
    // Every place before `known` is inside; `probe` is the next one looked at.
    std::size_t step = 1, known = from, probe = from;
    while (probe < order.size() && inside(order[probe])) {
      known = probe + 1;
      probe = std::min(order.size(), probe + step);
      step *= 2;
    }
    return static_cast<std::size_t>(std::partition_point(order.begin() + static_cast<std::ptrdiff_t>(known),
                                                         order.begin() + static_cast<std::ptrdiff_t>(probe), inside) -
                                    order.begin());
  };
  std::size_t first, last;
  if (!def.descending) {
    first = std::partition_point(order.begin(), order.end(), [&](std::uint32_t r) { return cmp(r, lo) < 0; }) - order.begin();
    last = endFrom(first, [&](std::uint32_t r) { return cmp(r, hi) <= 0; });
  } else {
    first = std::partition_point(order.begin(), order.end(), [&](std::uint32_t r) { return cmp(r, hi) > 0; }) - order.begin();
    last = endFrom(first, [&](std::uint32_t r) { return cmp(r, lo) >= 0; });
  }
  return {first, last};
}

namespace {

std::uint64_t NewTagId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

}  // namespace

namespace {

// The key bytes [at, at+8) of a row as one number that sorts as they do (zeros past the
// key's width).
inline std::uint64_t KeyWord(const Tag& t, std::uint32_t row, int at) {
  unsigned char b[8] = {};
  if (at < t.width) std::memcpy(b, t.KeyOf(row) + at, static_cast<std::size_t>(std::min(8, t.width - at)));
  std::uint64_t v;
  std::memcpy(&v, b, 8);
  v = __builtin_bswap64(v);
  return t.def.descending ? ~v : v;
}

struct SortEntry {
  std::uint64_t word;
  std::uint32_t row;
};

// Orders entries that are in row order by their words, keeping the row order among equal
// words: a byte-wise radix sort, skipping the bytes in which all entries agree.
void RadixByWord(SortEntry* first, SortEntry* last, std::vector<SortEntry>& spare) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  std::vector<std::array<std::uint32_t, 256>> count(8);
  for (SortEntry* e = first; e != last; ++e)
    for (int b = 0; b < 8; ++b) ++count[b][(e->word >> (8 * b)) & 0xFF];
  spare.resize(n);
  SortEntry* src = first;
  SortEntry* dst = spare.data();
  for (int b = 0; b < 8; ++b) {
    auto& c = count[b];
    if (std::any_of(c.begin(), c.end(), [n](std::uint32_t k) { return k == n; })) continue;
    std::uint32_t sum = 0;
    for (auto& k : c) sum += std::exchange(k, sum);
    for (SortEntry* e = src; e != src + n; ++e) dst[c[(e->word >> (8 * b)) & 0xFF]++] = *e;
    std::swap(src, dst);
  }
  if (src != first) std::copy(src, src + n, first);
}

// Sorts by the key 8 bytes at a time: the entries by their word at `at` (then by row),
// each run of equal words again by the next word, until the key ends. Whole numbers are
// compared throughout, which is much quicker than comparing key texts, and keys that
// agree (many rows share a first name or a code) cost one pass per 8 bytes. The entries
// come in row order, and each run stays so.
void SortByWords(const Tag& t, SortEntry* first, SortEntry* last, int at, std::vector<SortEntry>& spare) {
  for (SortEntry* e = first; e != last; ++e) e->word = KeyWord(t, e->row, at);
  auto less = [](const SortEntry& a, const SortEntry& b) { return a.word != b.word ? a.word < b.word : a.row < b.row; };
  if (std::is_sorted(first, last, less)) {
  } else if (last - first >= 4096) {
    RadixByWord(first, last, spare);
  } else {
    std::sort(first, last, less);
  }
  if (at + 8 >= t.width) return;
  for (SortEntry* run = first; run != last;) {
    SortEntry* end = run + 1;
    while (end != last && end->word == run->word) ++end;
    if (end - run > 1) SortByWords(t, run, end, at + 8, spare);
    run = end;
  }
}

}  // namespace

void Tag::SortAll() {
  const auto rows = static_cast<std::uint32_t>(in.size());
  std::vector<SortEntry> e;
  e.reserve(rows);
  for (std::uint32_t i = 0; i < rows; ++i)
    if (in[i]) e.push_back({0, i});
  std::vector<SortEntry> spare;
  SortByWords(*this, e.data(), e.data() + e.size(), 0, spare);
  order_.clear();
  order_.reserve(WithRoomToGrow(e.size()));
  for (const SortEntry& x : e) order_.push_back(x.row);
  // With the same room as the order: the first row added after a fill would otherwise copy
  // the marks of every row the table has.
  placed_.clear();
  placed_.reserve(WithRoomToGrow(rows));
  placed_.assign(in.begin(), in.end());
  pending_.clear();
  read_ = true;
  id = NewTagId();
  stamp = logBase = 0;
  changed.clear();
}

bool Tag::Take(std::uint32_t row, const std::string& key, bool newIn, bool isNew) {
  if (placed_.size() < in.size()) placed_.resize(in.size(), 0);
  const bool sameKey = !isNew && std::memcmp(KeyOf(row), key.data(), width) == 0;
  if (!isNew && sameKey && static_cast<bool>(in[row]) == newIn) return false;
  ++stamp;
  changed.push_back(row);
  if (changed.size() > std::max<std::size_t>(1024, in.size() / 4)) {
    changed.clear();
    logBase = stamp;
  }
  if (pending_.empty() && read_) {
    // The order is read between changes (a walk on this tag): put the row in place now.
    if (placed_[row] & 1) {
      std::size_t pos = LowerPosIn(row);  // by the old key
      if (pos < order_.size() && order_[pos] == row) order_.erase(order_.begin() + pos);
      placed_[row] = 0;
    }
    in[row] = newIn;
    std::memcpy(keys.data() + static_cast<std::size_t>(row) * width, key.data(), width);
    if (newIn) {
      order_.insert(order_.begin() + LowerPosIn(row), row);
      placed_[row] = 1;
    }
    read_ = false;
    return true;
  }
  in[row] = newIn;
  std::memcpy(keys.data() + static_cast<std::size_t>(row) * width, key.data(), width);
  if (!(placed_[row] & 2)) {
    placed_[row] |= 2;
    pending_.push_back(row);
  }
  return true;
}

void Tag::Settle() const {
  if (pending_.size() <= 8) {
    for (std::uint32_t row : pending_) {
      if (placed_[row] & 1) {
        auto it = std::find(order_.begin(), order_.end(), row);
        if (it != order_.end()) order_.erase(it);
      }
      placed_[row] = 0;
    }
    for (std::uint32_t row : pending_)
      if (in[row]) {
        order_.insert(order_.begin() + LowerPosIn(row), row);
        placed_[row] = 1;
      }
  } else {
    order_.erase(std::remove_if(order_.begin(), order_.end(), [&](std::uint32_t r) { return (placed_[r] & 2) != 0; }),
                 order_.end());
    std::vector<std::uint32_t> add;
    for (std::uint32_t row : pending_) {
      placed_[row] = in[row] ? 1 : 0;
      if (in[row]) add.push_back(row);
    }
    auto less = [&](std::uint32_t a, std::uint32_t b) { return Less(a, b); };
    std::sort(add.begin(), add.end(), less);
    const std::size_t mid = order_.size();
    order_.insert(order_.end(), add.begin(), add.end());
    std::inplace_merge(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(mid), order_.end(), less);
  }
  pending_.clear();
}

// ---------------------------------------------------------------------------------------

std::filesystem::path ResolveCaseInsensitive(const std::filesystem::path& folder, const std::string& name) {
  // Names may come with Windows separators ("OLD\\OLD_STG.dbf"); each part is looked up.
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  std::filesystem::path dir = folder;
  auto parts = tx::Split(n, '/');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == ".") continue;
    std::filesystem::path direct = dir / part;
    std::error_code ec;
    if (!std::filesystem::exists(direct, ec)) {
      for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (tx::EqualsNoCase(it->path().filename().string(), part)) {
          direct = dir / it->path().filename();
          break;
        }
      }
    }
    dir = direct;
  }
  return dir;
}

// The writer thread of a walk's edits (see HoldHeader). It is woken by a few dozen edits at
// once, or when the store waits for it, so that handing an edit over costs the walk no
// system call either.
struct EditWriter {
  explicit EditWriter(int fd) : fd_(fd) {}
  ~EditWriter() {
    {
      std::lock_guard l(m_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  EditWriter(const EditWriter&) = delete;
  EditWriter& operator=(const EditWriter&) = delete;

  // False when no thread can be started: the caller writes the edit itself.
  bool Put(off_t off, const char* p, std::size_t n) {
    std::unique_lock l(m_);
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    queue_.push_back({off, std::string(p, n)});
    ++put_;
    if (queue_.size() == kWakeAt) {
      l.unlock();
      wake_.notify_one();
    }
    return true;
  }

  // Waits for every edit given; how many reached the file before the first that did not
  // (all when none failed), with the errno of the fault. Starts the count anew.
  std::size_t Wait(int& err) {
    std::unique_lock l(m_);
    urgent_ = true;
    wake_.notify_one();
    done_.wait(l, [&] { return handled_ == put_; });
    urgent_ = false;
    const std::size_t written = failedAt_.value_or(put_);
    err = err_;
    put_ = handled_ = 0;
    failedAt_.reset();
    err_ = 0;
    return written;
  }

 private:
  static constexpr std::size_t kWakeAt = 64;
  struct Chunk {
    off_t off;
    std::string bytes;
  };

  void Run() {
    std::unique_lock l(m_);
    for (;;) {
      wake_.wait(l, [&] { return stop_ || (!queue_.empty() && (urgent_ || queue_.size() >= kWakeAt)); });
      if (queue_.empty()) return;  // stopped
      std::deque<Chunk> work;
      work.swap(queue_);
      const std::size_t base = handled_;
      bool failed = failedAt_.has_value();
      l.unlock();
      std::optional<std::size_t> failedAt;
      int err = 0;
      for (std::size_t k = 0; k < work.size() && !failed; ++k) {
        if (!WriteStep() || !WriteAllAt(fd_, work[k].bytes.data(), work[k].bytes.size(), work[k].off)) {
          err = errno;
          failedAt = base + k;
          failed = true;  // the later edits stay out of the file too
        }
      }
      l.lock();
      if (failedAt && !failedAt_) failedAt_ = failedAt, err_ = err;
      handled_ += work.size();
      done_.notify_all();
    }
  }

  const int fd_;
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::deque<Chunk> queue_;
  std::size_t put_ = 0, handled_ = 0;
  std::optional<std::size_t> failedAt_;
  int err_ = 0;
  bool urgent_ = false, stop_ = false;
  std::thread thread_;
};

void Store::DrainEdits() {
  FlushGathered();
  if (editUndo_.empty()) return;
  int err = 0;
  const std::size_t written = editWriter_->Wait(err);
  if (written < editUndo_.size()) {
    // What did not reach the file leaves memory too, the latest edit first.
    const std::size_t recLen = layout_.recordLength;
    std::string row;
    for (std::size_t k = editUndo_.size(); k-- > written;) {
      const EditUndo& u = editUndo_[k];
      row.assign(Row(u.row), recLen);
      row.replace(u.from, u.old.size(), u.old);
      ReplaceInMemory(u.row, row.data());
    }
    if (editFault_.empty()) editFault_ = CannotWriteRow(path_.string(), tx::SystemReason(err));
  }
  editUndo_.clear();
}

namespace {
// Gathered edits on the same or on neighbouring pages of the file go in one write: the bytes
// between them, as the file holds them, lie on pages an edit makes dirty anyway, so the write
// costs the disk no page more than the edits one by one.
constexpr std::size_t kPageBytes = 4096;
// A walk holds the write lock for its gathered edits about this long before it writes them
// and lets the lock go for a moment.
constexpr std::chrono::milliseconds kGatherTurn{1000};
}  // namespace

void Store::FlushGathered() {
  if (gathered_.empty()) return;
  std::vector<Gathered> edits;
  edits.swap(gathered_);
  const std::size_t recLen = layout_.recordLength;
  struct Span {
    std::size_t from, to;  // bytes of the rows, from the first row's start
    std::size_t edit;      // its place among the edits as they came
  };
  std::vector<Span> spans;
  spans.reserve(edits.size());
  for (std::size_t k = 0; k < edits.size(); ++k) {
    const std::size_t at = static_cast<std::size_t>(edits[k].row) * recLen + edits[k].from;
    spans.push_back({at, at + edits[k].old.size(), k});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
  // Runs of spans on pages next to each other, one write each.
  const std::size_t base = header_.size();
  auto page = [&](std::size_t at) { return (base + at) / kPageBytes; };
  std::size_t failedFrom = spans.size();
  int err = 0;
  for (std::size_t a = 0; a < spans.size() && failedFrom == spans.size();) {
    std::size_t to = spans[a].to, b = a + 1;
    while (b < spans.size() && page(spans[b].from) <= page(to - 1) + 1) to = std::max(to, spans[b++].to);
    const std::size_t from = spans[a].from;
    if (!WriteStep() || !WriteAllAt(fd_, data_.data() + from, to - from, static_cast<off_t>(base + from))) {
      err = errno;
      failedFrom = a;
    }
    a = b;
  }
  // No writeback is started here: the pages stay dirty until the command's sync. The next
  // walk of the command (the marks of the next tax office's file, the next turn of a long
  // walk) lands on the same pages of the table, and a page the disk has already taken would
  // then be written once more each time.
  if (failedFrom == spans.size()) return;
  // What did not reach the file leaves memory too: the file holds those bytes as they were
  // (a failed write may have written part of a run, put back by the command's record).
  std::vector<std::uint8_t> lost(edits.size(), 0);
  for (std::size_t k = failedFrom; k < spans.size(); ++k) lost[spans[k].edit] = 1;
  std::string row;
  for (std::size_t k = edits.size(); k-- > 0;) {
    if (!lost[k]) continue;
    const Gathered& g = edits[k];
    row.assign(Row(g.row), recLen);
    row.replace(g.from, g.old.size(), g.old);
    ReplaceInMemory(g.row, row.data());
  }
  if (editFault_.empty()) editFault_ = CannotWriteRow(path_.string(), tx::SystemReason(err));
}

void Store::EndGather() {
  if (gather_ > 0 && --gather_ == 0) ReleaseGather();
}

void Store::GatherTurn() {
  if (gatherLocked_ && std::chrono::steady_clock::now() - gatherSince_ >= kGatherTurn) ReleaseGather();
}

void Store::ReleaseGather() {
  if (!gatherLocked_) return;
  gatherLocked_ = false;
  struct Unlock {
    Store& s;
    ~Unlock() { s.UnlockWrites(); }
  } unlock{*this};
  ReleaseHeader();
}

void Store::ThrowEditFault() {
  if (editFault_.empty()) return;
  std::string fault;
  fault.swap(editFault_);
  throw Error(fault);
}

Store::~Store() {
  editWriter_.reset();  // its last edits first
  if (fd_ >= 0) {
    if (dirty_) os::Fsync(fd_);
    ::close(fd_);
  }
}

std::string Store::Describe() const { return inMemory_ ? std::string("в памяти") : path_.string(); }

std::shared_ptr<Store> Store::Memory(const std::vector<FieldDef>& defs, tx::CodePage cp) {
  std::shared_ptr<Store> s(new Store());
  s->inMemory_ = true;
  s->data_.SetHugeOnGrowth(true);
  s->cp_ = cp;
  s->layout_ = Layout::FromDefs(defs, "в памяти");
  return s;
}

void Store::Create(const std::filesystem::path& p, const std::vector<FieldDef>& defs, tx::CodePage cp,
                   bool othersMayHaveIt) {
  std::filesystem::path path = ResolveCaseInsensitive(p.parent_path(), p.filename().string());
  Layout l = Layout::FromDefs(defs, path.string());
  // A file another program has open would go on living for it alone: refuse instead.
  int old = othersMayHaveIt ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
  if (old >= 0 && TryLock(old, kOpenLock, true) == EAGAIN) {
    ::close(old);
    throw InUse("Таблица " + path.string() +
                " открыта в другой программе, поэтому ее нельзя создать заново. Закройте таблицу в той программе и повторите.");
  }
  try {
    WriteWholeFile(path, BuildHeader(l, cp), nullptr, 0);
  } catch (...) {
    if (old >= 0) ::close(old);
    throw;
  }
  if (old >= 0) ::close(old);
}

namespace {

[[noreturn]] void RefuseNotATable(const std::string& what, const std::string& reason) {
  throw DamagedTable(NotATable(what, reason), "файл не является таблицей DBF (" + reason + ")");
}

[[noreturn]] void RefuseDamaged(const std::string& what, const std::string& fault) {
  throw DamagedTable(Damaged(what, fault), fault);
}

}  // namespace

std::string RowMarkFault(const char* rows, std::uint64_t count, std::size_t recLen, std::uint64_t first) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const unsigned char mark = static_cast<unsigned char>(rows[i * recLen]);
    if (mark == ' ' || mark == '*') continue;
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%02X", mark);
    return "строка " + std::to_string(first + i + 1) + " начинается байтом " + shown +
           ", а не признаком удаления: строки в файле сдвинуты";
  }
  return {};
}

std::string FileRowMarkFault(int fd, std::uint64_t headerLen, std::size_t recLen, std::uint64_t count,
                             const std::string& what) {
  const std::uint64_t step = std::max<std::uint64_t>(1, (std::size_t{1} << 20) / recLen);
  std::string rows;
  for (std::uint64_t first = 0; first < count; first += step) {
    const std::uint64_t n = std::min<std::uint64_t>(step, count - first);
    rows.resize(static_cast<std::size_t>(n * recLen));
    ReadAllAt(fd, rows.data(), rows.size(), static_cast<off_t>(headerLen + first * recLen), what);
    if (std::string fault = RowMarkFault(rows.data(), n, recLen, first); !fault.empty()) return fault;
  }
  return {};
}

void CheckRowMarks(const char* rows, std::uint64_t count, std::size_t recLen, std::uint64_t first,
                   const std::string& what) {
  if (std::string fault = RowMarkFault(rows, count, recLen, first); !fault.empty()) RefuseDamaged(what, fault);
}

FileHeader ReadFileHeader(int fd, const std::string& what) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw Error(CannotRead(what, Errno()));
  if (S_ISDIR(st.st_mode)) throw Error("Вместо таблицы " + what + " найдена папка.");
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (size < 32) RefuseNotATable(what, "файл слишком короткий");
  char h32[32];
  if (::pread(fd, h32, 32, 0) != 32) throw Error(CannotRead(what, Errno()));
  const unsigned char version = static_cast<unsigned char>(h32[0]);
  static const unsigned char kVersions[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63,
                                            0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};
  if (std::find(std::begin(kVersions), std::end(kVersions), version) == std::end(kVersions))
    RefuseNotATable(what, "неизвестный байт версии");
  const bool visualFoxPro = version == 0x30 || version == 0x31 || version == 0x32;
  const std::uint32_t count = GetU32(h32 + 4);
  const std::uint32_t headerLen = GetU16(h32 + 8);
  const std::uint32_t recLen = GetU16(h32 + 10);
  if (headerLen < 33 + 32) RefuseNotATable(what, "неверная длина заголовка");
  if (recLen < 2) RefuseNotATable(what, "неверная длина строки");

  // The field list is read up to its end mark whatever the header length says: the length is
  // then held against it, so that no row is ever read from a place the header had wrong.
  std::string header;
  auto have = [&](std::size_t n) {
    if (n <= header.size()) return true;
    if (n > size) return false;
    const std::size_t from = header.size();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, std::max<std::size_t>(n, headerLen)));
    header.resize(want);
    if (::pread(fd, header.data() + from, want - from, static_cast<off_t>(from)) != static_cast<ssize_t>(want - from))
      throw Error(CannotRead(what, Errno()));
    return true;
  };

  // Field descriptors until 0x0D.
  Layout l;
  int off = 1;
  std::size_t pos = 32;
  while (true) {
    if (!have(pos + 1) || pos > 0xFFFF) RefuseNotATable(what, "список полей не завершен");
    if (header[pos] == 0x0D) break;
    if (!have(pos + 32)) RefuseNotATable(what, "список полей не завершен");
    const char* d = header.data() + pos;
    std::size_t nameLen = 0;
    while (nameLen < 11 && d[nameLen] != '\0') ++nameLen;
    FieldDef f;
    f.name = tx::Upper(tx::TrimRightView(std::string_view(d, nameLen)));
    char type = d[11];
    int len = static_cast<unsigned char>(d[16]);
    int dec = static_cast<unsigned char>(d[17]);
    if (f.name.empty()) RefuseDamaged(what, "в списке полей есть поле без имени");
    bool okLen = true;
    switch (type) {
      case 'C': f.type = FieldType::Character;
        if (!visualFoxPro && dec > 0) len += dec * 256;  // Clipper long text
        dec = 0;
        okLen = len >= 1;
        break;
      case 'N': f.type = FieldType::Numeric; okLen = len >= 1 && len <= 32; break;
      case 'F': f.type = FieldType::Float; okLen = len >= 1 && len <= 32; break;
      case 'D': f.type = FieldType::Date; okLen = len == 8; break;
      case 'L': f.type = FieldType::Logical; okLen = len == 1; break;
      case 'I': f.type = FieldType::Integer; okLen = len == 4; break;
      case 'B': f.type = FieldType::Double; okLen = len == 8; break;
      case 'Y': f.type = FieldType::Currency; okLen = len == 8; break;
      case 'T': f.type = FieldType::DateTime; okLen = len == 8; break;
      case 'M': f.type = FieldType::Memo; okLen = len == 4 || len == 10; break;
      default: {
        std::string shown = std::isprint(static_cast<unsigned char>(type)) ? std::string(1, type)
                                                                              : "0x" + std::to_string(static_cast<unsigned char>(type));
        RefuseDamaged(what, "поле " + f.name + " неизвестного типа '" + shown + "'");
      }
    }
    if (!okLen) RefuseDamaged(what, "неверная длина " + std::to_string(len) + " поля " + f.name);
    f.width = len;
    f.decimals = dec;
    for (const auto& prev : l.defs)
      if (prev.name == f.name) RefuseDamaged(what, "поле " + f.name + " встречается дважды");
    l.defs.push_back(f);
    l.offsets.push_back(off);
    l.lengths.push_back(len);
    off += len;
    pos += 32;
  }
  if (l.defs.empty()) RefuseNotATable(what, "в нем нет полей");
  // The rows begin after the field list's end mark and, in a Visual FoxPro table, its
  // 263-byte backlink; they are as long as their fields and the deletion mark.
  const std::size_t rowsAt = pos + 1 + (visualFoxPro ? 263 : 0);
  if (headerLen != rowsAt)
    RefuseDamaged(what, "в заголовке указана длина заголовка " + std::to_string(headerLen) + " байт, а по списку полей она " +
                            std::to_string(rowsAt) + " байт");
  if (static_cast<std::uint32_t>(off) != recLen)
    RefuseDamaged(what, "в заголовке указана длина строки " + std::to_string(recLen) + " байт, а по списку полей она " +
                            std::to_string(off) + " байт");
  if (!have(headerLen)) RefuseNotATable(what, "файл короче заголовка");
  header.resize(headerLen);
  l.recordLength = static_cast<int>(recLen);
  l.blank = BlankRecord(l);
  l.IndexNames();

  const std::uint64_t need = static_cast<std::uint64_t>(headerLen) + static_cast<std::uint64_t>(count) * recLen;
  if (size < need) {
    std::uint64_t held = (size - headerLen) / recLen;
    RefuseDamaged(what, "в заголовке указано строк " + std::to_string(count) + ", а в файле их " + std::to_string(held));
  }
  return {std::move(l), std::move(header), count};
}

namespace {

// A table file opened to be read, closed when it goes; its absence or a refusal named.
struct ReadOnlyFile {
  int fd;
  ReadOnlyFile(const std::filesystem::path& path, const std::string& what)
      : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd >= 0) return;
    if (errno == ENOENT) throw Error("Не найдена таблица " + what + ".");
    throw Error("Не удается открыть таблицу " + what + ": " + Errno() + ".");
  }
  ~ReadOnlyFile() { ::close(fd); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
};

}  // namespace

Layout Store::ReadLayout(const std::filesystem::path& path) {
  const std::string what = path.string();
  const ReadOnlyFile file(path, what);
  return ReadFileHeader(file.fd, what).layout;
}

void Store::CheckFile(const std::filesystem::path& path) {
  const std::string what = path.string();
  const ReadOnlyFile file(path, what);
  const int fd = file.fd;
  // No lock, as the header alone was read: the marks of the counted rows stay in place
  // while another program writes, and what it appends is counted only once written.
  const FileHeader h = ReadFileHeader(fd, what);
  const std::string fault =
      FileRowMarkFault(fd, h.bytes.size(), static_cast<std::size_t>(h.layout.recordLength), h.count, what);
  if (!fault.empty()) RefuseDamaged(what, fault);
}

namespace {

// A number or date of a live row that reads as none ("*****", the 31st of June) is refused
// as a damaged row is: the copy would carry it on under another name, to be refused there
// only when read (a new year made with it, half carried over).
void CheckValues(const char* rows, std::uint64_t count, const Layout& l, const std::string& what) {
  std::vector<std::size_t> checked;
  for (std::size_t f = 0; f < l.defs.size(); ++f) {
    const FieldType type = l.defs[f].type;
    if (type == FieldType::Numeric || type == FieldType::Float || type == FieldType::Date) checked.push_back(f);
  }
  if (checked.empty()) return;
  const std::size_t recLen = static_cast<std::size_t>(l.recordLength);
  for (std::uint64_t i = 0; i < count; ++i) {
    const char* row = rows + i * recLen;
    if (row[0] == '*') continue;
    for (const std::size_t f : checked) {
      const FieldDef& def = l.defs[f];
      const std::string_view raw(row + l.offsets[f], static_cast<std::size_t>(l.lengths[f]));
      const bool readable = def.type == FieldType::Date ? ReadStoredDate(raw, def.type).has_value()
                                                        : ReadStoredNumber(raw, def.type).has_value();
      if (!readable) RefuseUnreadable(what, static_cast<std::int64_t>(i + 1), def.name, def.type, raw);
    }
  }
}

}  // namespace

bool Store::CopyCounted(const std::filesystem::path& from, const std::filesystem::path& to, bool lock, bool onlyNew) {
  const std::string what = from.string();
  const ReadOnlyFile file(from, what);
  const int fd = file.fd;
  std::string header, rows;
  {
    ReadLock reading(fd, what, lock);  // not half of another program's write
    FileHeader h = ReadFileHeader(fd, what);
    const std::size_t recLen = static_cast<std::size_t>(h.layout.recordLength);
    header = std::move(h.bytes);
    rows.resize(static_cast<std::size_t>(h.count) * recLen);
    ReadAllAt(fd, rows.data(), rows.size(), static_cast<off_t>(header.size()), what);
    CheckRowMarks(rows.data(), h.count, recLen, 0, what);
    CheckValues(rows.data(), h.count, h.layout, what);
  }
  return WriteWholeFile(to, header, rows.data(), rows.size(), false, false, onlyNew) != -2;
}

std::shared_ptr<Store> Store::Load(const std::filesystem::path& path, std::optional<tx::CodePage> cp, bool readOnlyOk) {
  const std::string what = path.string();
  bool readOnly = false;
  int fd = OpenShared(path, readOnlyOk, readOnly);
  std::shared_ptr<Store> s(new Store());
  s->fd_ = fd;  // closed by the destructor on every error below
  s->readOnly_ = readOnly;
  s->path_ = path;
  s->checkedGen_ = CommandGeneration();
  ReadLock reading(fd, what, true);
  FileHeader h = ReadFileHeader(fd, what);
  const std::uint32_t count = h.count;
  const std::size_t recLen = static_cast<std::size_t>(h.layout.recordLength);
  const std::size_t headerLen = h.bytes.size();

  // The memory of every row is reserved (only address space until it is filled); the
  // first rows are read now, the rest at their first use (LoadRest).
  s->header_ = std::move(h.bytes);
  s->layout_ = std::move(h.layout);
  s->data_.reserve(WithRoomToGrow(count) * recLen);
  const std::uint32_t first = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(std::max<std::size_t>(1, kFirstBytes / recLen)));
  s->ReadInto(fd, headerLen, 0, first, what);
  s->rows_ = count;
  s->loaded_ = first;
  s->complete_ = first == count;
  for (std::uint32_t i = 0; i < first; ++i)
    if (s->IsDeleted(i)) ++s->deleted_;
  // A file that says windows-1251 is read and written so (another tool saved it so); any other
  // mark leaves the caller's code page, as DOS tools mark theirs in many ways or not at all.
  // Some tools mark DOS text windows-1251 as well, so where the caller expects DOS (or says
  // nothing, as for most year tables) the text of the first rows decides: DOS stays where more
  // of its bytes are DOS letters (0x80-0xAF, 0xE0-0xF1) than windows-1251 ones (0xC0-0xFF,
  // Ё, ё); the capitals names are mostly in fall apart (0x80-0x9F against 0xC0-0xDF). Text
  // with no letter beyond ASCII goes by the mark, so the tool that wrote the file reads the
  // rows we add.
  s->cp_ = cp.value_or(tx::CodePage::Cp866);
  if (static_cast<unsigned char>(s->header_[29]) == kLdidCp1251) {
    std::size_t dos = 0, windows = 0;
    if (s->cp_ == tx::CodePage::Cp866) {
      const Layout& l = s->layout_;
      for (std::uint32_t i = 0; i < first; ++i)
        for (std::size_t f = 0; f < l.defs.size(); ++f) {
          if (l.defs[f].type != FieldType::Character) continue;
          const char* p = s->Row(i) + l.offsets[f];
          for (const char* e = p + l.lengths[f]; p < e; ++p) {
            const unsigned c = static_cast<unsigned char>(*p);
            if (c < 0x80) continue;
            if (c <= 0xAF || (c >= 0xE0 && c <= 0xF1)) ++dos;
            if (c >= 0xC0 || c == 0xA8 || c == 0xB8) ++windows;
          }
        }
    }
    if (windows >= dos) s->cp_ = tx::CodePage::Cp1251;
  }
  return s;
}

void ReadAllAt(int fd, char* p, std::size_t n, off_t off, const std::string& what) {
  std::size_t done = 0;
  while (done < n) {
    const std::size_t step = std::min(n - done, std::size_t{1} << 20);
    ssize_t r = ::pread(fd, p + done, step, off + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) throw Error(CannotRead(what, r == 0 ? std::string("файл короче, чем указано в заголовке") : Errno()));
    done += static_cast<std::size_t>(r);
  }
}

void Store::ReadInto(int fd, std::size_t headerLen, std::uint32_t from, std::uint32_t to, const std::string& what) const {
  // Straight into the rows' own memory: no zero-filling of the whole table first, and the
  // file bytes are touched once. Nothing counts as read unless all of it is: a later try
  // then reads the rows into their own places again.
  const std::size_t recLen = static_cast<std::size_t>(layout_.recordLength);
  const std::size_t bytes = static_cast<std::size_t>(to - from) * recLen;
  const off_t start = static_cast<off_t>(headerLen + static_cast<std::size_t>(from) * recLen);
  data_.reserve(data_.size() + bytes);
  char* const base = data_.data() + data_.size();
  // A large table is read in pieces on the threads the machine has free: its new memory is
  // the dearest part of an opening (the system zeroes every page before the rows are
  // copied in), and pieces of it are made ready side by side. The pieces begin at 2 MB
  // boundaries of the memory, so that no huge page is shared by two of them.
  constexpr std::size_t kPiece = std::size_t{16} << 20;
  if (bytes >= 2 * kPiece) {
    const auto addr = reinterpret_cast<std::uintptr_t>(base);
    const std::size_t firstEnd = ((addr + kPiece) & ~(std::uintptr_t{2 << 20} - 1)) - addr;
    const std::size_t pieces = 1 + (bytes - firstEnd + kPiece - 1) / kPiece;
    os::ParallelFor(pieces, kMostReadThreads, [&](std::size_t i, unsigned) {
      const std::size_t begin = i == 0 ? 0 : firstEnd + (i - 1) * kPiece;
      const std::size_t end = std::min(bytes, i == 0 ? firstEnd : begin + kPiece);
      PrepareForFill(base + begin, end - begin);
      ReadAllAt(fd, base + begin, end - begin, start + static_cast<off_t>(begin), what);
    });
  } else {
    PrepareForFill(base, bytes);
    ReadAllAt(fd, base, bytes, start, what);
  }
  CheckRowMarks(base, to - from, recLen, from, what);
  data_.commit(bytes);
}

void Store::LoadRest() const {
  if (complete_) return;
  const std::size_t recLen = layout_.recordLength;
  // Under the write lock of a change this process makes, the file is as it reads it.
  ReadLock reading(fd_, path_.string(), writeDepth_ == 0 && exclusiveDepth_ == 0);
  ReadInto(fd_, header_.size(), loaded_, rows_, path_.string());
  for (std::uint32_t i = loaded_; i < rows_; ++i)
    if (data_[static_cast<std::size_t>(i) * recLen] == '*') ++deleted_;
  loaded_ = rows_;
  complete_ = true;
}

void Store::ReadAllFrom(int fd) {
  FileHeader h = ReadFileHeader(fd, path_.string());
  if (h.bytes.size() != header_.size() || h.layout.recordLength != layout_.recordLength)
    throw Error("Другая программа изменила состав полей таблицы " + path_.string() + ". Закройте год и откройте его заново.");
  editWriter_.reset();  // it wrote to the file this one replaces
  editUndo_.clear();
  headerOwed_ = false;
  pendingFrom_.reset();
  const std::size_t recLen = layout_.recordLength;
  RowBuffer().swap(data_);
  data_.reserve(WithRoomToGrow(h.count) * recLen);
  ReadInto(fd, h.bytes.size(), 0, h.count, path_.string());
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
  header_ = std::move(h.bytes);
  rows_ = loaded_ = h.count;
  complete_ = true;
  deleted_ = 0;
  for (std::uint32_t i = 0; i < rows_; ++i)
    if (IsDeleted(i)) ++deleted_;
  RebuildTags();
}

// ---------------------------------------------------------------------------------------
// Writes

void Store::WriteHeader32() {
  FlushAppends();
  if (!PutHeader()) throw Error("Не удается записать заголовок таблицы " + path_.string() + ": " + Errno() + ".");
}

bool Store::PutHeader() {
  if (!WriteStep() || !WriteAllAt(fd_, header_.data(), 32, 0)) return false;
  NoteHeader();
  return true;
}

void Store::MarkDirty() {
  if (dirty_ || inMemory_) return;
  dirty_ = true;
  NoteDirty(shared_from_this());
}

void Store::FailRowWrite(const std::string& savedHeader) {
  std::string err = Errno();
  header_.replace(0, 32, savedHeader);
  throw Error(CannotWriteRow(path_.string(), err));
}

void Store::WriteRowToFile(std::uint32_t i, const char* rec, bool appended) {
  if (inMemory_) return;
  if (readOnly_) throw Error(ReadOnly(path_.string()));
  FlushAppends();  // rows go to the file in their order
  const std::size_t recLen = layout_.recordLength;
  const off_t off = static_cast<off_t>(header_.size() + static_cast<std::size_t>(i) * recLen);
  const std::string saved = header_.substr(0, 32);
  auto fail = [&] { FailRowWrite(saved); };
  MarkDirty();
  if (!appended) {
    // Only the bytes that change: a mark set on every account of a large table writes a few
    // bytes a row, not the row (memory holds the row as the file has it).
    const char* was = Row(i);
    const auto [from, to] = DifferingSpan(rec, was, recLen);
    if (from == to) return;
    NoteEdit(i, from, to, was, rec);
    if (gatherLocked_) {
      // A walk's edit: written with the others of its turn (see BeginGather).
      gathered_.push_back({i, static_cast<std::uint32_t>(from), std::string(was + from, to - from)});
      PutU32(&header_[kChangeCounterAt], GetU32(&header_[kChangeCounterAt]) + 1);
      StampDate(header_.data());
      headerOwed_ = true;
      return;
    }
    if (headerHeld_ > 0 && writeDepth_ > 0) {
      // A walk's edit: the writer thread takes it (see HoldHeader).
      if (!editWriter_) editWriter_ = std::make_unique<EditWriter>(fd_);
      std::string old(was + from, to - from);
      if (editWriter_->Put(off + static_cast<off_t>(from), rec + from, to - from)) {
        editUndo_.push_back({i, static_cast<std::uint32_t>(from), std::move(old)});
        PutU32(&header_[kChangeCounterAt], GetU32(&header_[kChangeCounterAt]) + 1);
        StampDate(header_.data());
        headerOwed_ = true;
        return;
      }
    }
    if (!WriteStep() || !WriteAllAt(fd_, rec + from, to - from, off + static_cast<off_t>(from))) fail();
    PutU32(&header_[kChangeCounterAt], GetU32(&header_[kChangeCounterAt]) + 1);
    StampDate(header_.data());
    if (!PutHeader()) fail();
    return;
  }
  // The row behind the old end mark, then deleted, then counted, then live: a reader of any
  // kind sees no half-written row at any moment.
  NoteAppend(i, 1);
  std::string body(rec + 1, recLen - 1);
  body += '\x1A';
  // A row a full disk cuts short is cut off again at once: until the put-back every write
  // would take the half row behind the end mark for another program's data.
  struct stat st {};
  const off_t sizeBefore = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  if (!WriteStep() || !WriteAllAt(fd_, body.data(), body.size(), off + 1)) {
    const int err = errno;
    const off_t keep = std::max<off_t>(sizeBefore, off + 1);
    if (sizeBefore >= 0 && ::fstat(fd_, &st) == 0 && st.st_size > keep && ::ftruncate(fd_, keep) != 0) {
      // The half row stays for the put-back, which cuts it as well.
    }
    errno = err;  // the write's reason, not the cut's
    fail();
  }
  const char star = '*';
  if (!WriteStep() || !WriteAllAt(fd_, &star, 1, off)) fail();
  PutU32(&header_[4], i + 1);
  StampDate(header_.data());
  if (!PutHeader()) fail();
  if (rec[0] != '*' && (!WriteStep() || !WriteAllAt(fd_, rec, 1, off))) {
    // The file counts the row, deleted: memory takes it so, and the append fails.
    const std::string err = Errno();
    if (i < rows_) {
      std::string deleted(rec, recLen);
      deleted[0] = '*';
      ReplaceInMemory(i, deleted.data());
    }
    throw Error(CannotWriteRow(path_.string(), err));
  }
}

void Store::ReleaseHeader() {
  if (headerHeld_ > 0) --headerHeld_;
  if (headerHeld_ > 0) return;
  DrainEdits();
  if (!headerOwed_ || inMemory_ || fd_ < 0) return;
  // Owed until written: a release that cannot write it leaves it to the walk's end.
  if (!PutHeader()) throw Error(CannotWriteRow(path_.string(), Errno()));
  headerOwed_ = false;
}

namespace {
// The write lock for the length of one change (file stores only).
class WriteScope {
 public:
  explicit WriteScope(Store& s) : s_(s) { s_.LockWrites(); }
  ~WriteScope() { s_.UnlockWrites(); }
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;

 private:
  Store& s_;
};
}  // namespace

double Store::StoredNumber(const char* row, std::size_t field) const {
  const std::string_view raw(row + layout_.offsets[field], layout_.lengths[field]);
  return ParseStoredNumber(raw, layout_.defs[field].type);
}

double Store::LargestOf(std::size_t field) {
  for (const Largest& l : largest_)
    if (l.field == field && l.version == version_) return l.value;
  EnsureRows();
  double value = 0;
  // A tag whose key is the field alone holds every row's number as key bytes, deleted rows
  // and rows its condition leaves out included: the largest key is found in those few bytes
  // a row instead of a walk over the rows themselves.
  const Tag* keyed = nullptr;
  auto consider = [&](const Tag& t) {
    if (!keyed && t.built && t.numeric && t.width == 8 && t.key.SoleField() == static_cast<int>(field) &&
        t.keys.size() == static_cast<std::size_t>(rows_) * 8)
      keyed = &t;
  };
  for (const auto& t : tags_) consider(*t);
  for (const auto& t : fieldIndexes_)
    if (t) consider(*t);
  if (keyed) {
    std::uint64_t top = 0;
    const char* k = keyed->keys.data();
    for (std::uint32_t i = 0; i < rows_; ++i, k += 8) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, k, 8);
      top = std::max(top, be64toh(bits));
    }
    if (rows_ > 0) value = std::max(value, NumberOfKey(top));
  } else {
    for (std::uint32_t i = 0; i < rows_; ++i) value = std::max(value, StoredNumber(Row(i), field));
  }
  auto it = std::find_if(largest_.begin(), largest_.end(), [&](const Largest& l) { return l.field == field; });
  if (it == largest_.end()) it = largest_.insert(largest_.end(), Largest{field, 0, 0});
  it->value = value;
  it->version = version_;
  return value;
}

// Which fields a replacement of row i by `rec` touches (into changedFields_), so that only
// the tags reading them are worked out again.
void Store::MarkChangedFields(std::uint32_t i, const char* rec) {
  const char* row = Row(i);
  changedFields_.resize(layout_.defs.size());
  for (std::size_t f = 0; f < layout_.defs.size(); ++f) {
    const std::size_t o = layout_.offsets[f];
    changedFields_[f] = std::memcmp(row + o, rec + o, layout_.lengths[f]) != 0;
  }
}

std::vector<Store::TagRowChange> Store::TagChangesOf(std::uint32_t i, const char* rec) {
  EnsureRows();
  MarkChangedFields(i, rec);
  const bool wasDel = IsDeleted(i), isDel = rec[0] == '*';
  std::vector<TagRowChange> changes;
  ForEachLiveTag([&](Tag& t) {
    bool touched = wasDel != isDel;
    for (std::size_t k = 0; k < t.uses.size() && !touched; ++k) touched = changedFields_[t.uses[k]] != 0;
    if (!touched) return;
    TagRowChange c{&t, {}, false};
    c.in = TagRowKey(t, rec, i, c.key);
    changes.push_back(std::move(c));
  });
  return changes;
}

void Store::ReplaceInMemory(std::uint32_t i, const char* rec) {
  // The new keys are worked out before anything changes: a value that reads as none refuses
  // the row with the table in memory as it was, not half of its tags moved.
  std::vector<TagRowChange> changes = TagChangesOf(i, rec);
  ReplaceInMemory(i, rec, changes);
}

void Store::ReplaceInMemory(std::uint32_t i, const char* rec, std::vector<TagRowChange>& changes) {
  EnsureRows();
  const std::size_t recLen = layout_.recordLength;
  char* row = data_.data() + static_cast<std::size_t>(i) * recLen;
  const bool wasDel = IsDeleted(i), isDel = rec[0] == '*';
  MarkChangedFields(i, rec);
  // A kept largest value stays good unless the row that held it now holds less.
  for (Largest& l : largest_) {
    if (l.version != version_ || !changedFields_[l.field]) continue;
    const double now = StoredNumber(rec, l.field);
    if (now >= l.value) l.value = now;
    else if (StoredNumber(row, l.field) >= l.value) l.version = 0;
  }
  std::memcpy(row, rec, recLen);
  if (wasDel != isDel) isDel ? ++deleted_ : --deleted_;
  for (TagRowChange& c : changes) SetTagRow(*c.tag, i, c.key, c.in, false);
  for (Largest& l : largest_)
    if (l.version == version_) ++l.version;
  ++version_;
}

long g_rowsToRefusal = 0;

void Store::AppendToMemory(const char* rec) {
  EnsureRows();
  const std::uint32_t i = rows_;
  if (g_rowsToRefusal > 0 && --g_rowsToRefusal == 0) throw std::bad_alloc();
  data_.append(rec, layout_.recordLength);  // a refusal here changes nothing
  ++rows_;
  if (IsDeleted(i)) ++deleted_;
  try {
    ForEachLiveTag([&](Tag& t) {
      t.keys.resize(static_cast<std::size_t>(rows_) * t.width, ' ');
      t.in.push_back(0);
      UpdateTagRow(t, i, true);
    });
  } catch (...) {
    DropRowsFrom(i);  // the row and the tags as they were
    throw;
  }
  for (Largest& l : largest_)
    if (l.version == version_) {
      l.value = std::max(l.value, StoredNumber(Row(i), l.field));
      ++l.version;
    }
  ++version_;
}

void Store::DropRowsFrom(std::uint32_t first) {
  EnsureRows();
  if (first >= rows_) return;
  data_.resize(static_cast<std::size_t>(first) * layout_.recordLength);
  rows_ = first;
  deleted_ = 0;
  for (std::uint32_t i = 0; i < rows_; ++i)
    if (IsDeleted(i)) ++deleted_;
  if (pendingFrom_ && *pendingFrom_ >= rows_) pendingFrom_.reset();
  RebuildTags();
  ++version_;
}

bool Store::Update(std::uint32_t i, const char* recIn, const char* base) {
  const std::size_t recLen = layout_.recordLength;
  // The caller changed nothing: whatever the file holds now stays, so neither the lock nor
  // a write is needed (a walk posting rows it only read costs no system calls).
  if (base && std::memcmp(recIn, base, recLen) == 0) return true;
  if (gather_ > 0 && !gatherLocked_ && !inMemory_ && fd_ >= 0 && !ActiveTx()) {
    // A walk's first edit: the lock for its edits to come.
    LockWrites();
    HoldHeader();
    gatherLocked_ = true;
    gatherSince_ = std::chrono::steady_clock::now();
  }
  WriteScope w(*this);  // reads in other programs' changes first
  Enroll();
  const char* rec = recIn;
  std::string merged;
  if (base && std::memcmp(Row(i), base, recLen) != 0) {
    // Deleted under the caller, who left the mark alone: the edit would land in a row no
    // view shows, and so be lost without a word.
    if (Row(i)[0] == '*' && base[0] != '*' && recIn[0] == base[0]) return false;
    // The row changed under the caller: keep those changes in the fields it did not touch.
    merged.assign(Row(i), recLen);
    if (recIn[0] != base[0]) merged[0] = recIn[0];
    for (std::size_t f = 0; f < layout_.defs.size(); ++f) {
      const std::size_t o = layout_.offsets[f], n = layout_.lengths[f];
      if (std::memcmp(recIn + o, base + o, n) != 0) std::memcpy(merged.data() + o, recIn + o, n);
    }
    rec = merged.data();
  }
  if (std::memcmp(Row(i), rec, recLen) == 0) return true;
  // A key the row cannot give (a value that reads as none) refuses it before it is written.
  std::vector<TagRowChange> changes = TagChangesOf(i, rec);
  const std::uint64_t seen = version_;
  if (inTx_) {
    if (i < txRows_ && !txBefore_.count(i)) txBefore_.emplace(i, std::string(Row(i), recLen));
  } else if (!pendingFrom_ || i < *pendingFrom_) {
    WriteRowToFile(i, rec, false);
  }
  // A row a batch gathered and has not written yet reaches the file with the batch, as it
  // is by then.
  if (version_ != seen) changes = TagChangesOf(i, rec);  // rows the write put back meanwhile
  ReplaceInMemory(i, rec, changes);
  GatherTurn();
  return true;
}

namespace {
// A batch writes its rows in blocks of about this size.
constexpr std::size_t kAppendBlockBytes = 4u << 20;
}  // namespace

void Store::FlushAppends() {
  if (!pendingFrom_ || inMemory_) return;
  const std::uint32_t first = *pendingFrom_;
  if (first >= rows_) {
    pendingFrom_.reset();
    return;
  }
  const std::size_t recLen = layout_.recordLength;
  const std::size_t bytes = static_cast<std::size_t>(rows_ - first) * recLen;
  const off_t off = static_cast<off_t>(header_.size() + static_cast<std::size_t>(first) * recLen);
  const std::string saved = header_.substr(0, 32);
  // Rows that did not reach the file leave memory too, so that memory and file agree and
  // a later write never lands on another program's rows (the lock goes with the batch).
  auto fail = [&] {
    const int err = errno;
    pendingFrom_.reset();
    DropRowsFrom(first);
    errno = err;
    FailRowWrite(saved);
  };
  MarkDirty();
  NoteAppend(first, rows_ - first);
  // In the order of a single append: the rows as deleted behind the old end mark, the
  // count, then the rows' own deletion marks. For the first write the rows are marked
  // deleted in place, with the end mark just past them, and get their own marks back after
  // it: the block is never copied.
  data_.reserve(data_.size() + 1);
  char* block = data_.data() + static_cast<std::size_t>(first) * recLen;
  std::string marks(rows_ - first, ' ');
  bool anyLive = false;
  for (std::size_t k = 0, o = 0; o < bytes; ++k, o += recLen) {
    marks[k] = block[o];
    anyLive = anyLive || block[o] != '*';
    block[o] = '*';
  }
  block[bytes] = '\x1A';
  const bool written = WriteStep() && WriteAllAt(fd_, block, bytes + 1, off);
  for (std::size_t k = 0, o = 0; o < bytes; ++k, o += recLen) block[o] = marks[k];
  if (!written) fail();
  PutU32(&header_[4], rows_);
  StampDate(header_.data());
  if (!PutHeader()) fail();
  pendingFrom_.reset();
  if (anyLive && (!WriteStep() || !WriteAllAt(fd_, Row(first), bytes, off))) {
    const std::string err = Errno();
    // The file counts the rows as deleted: so does memory.
    for (std::uint32_t i = first; i < rows_; ++i) {
      if (IsDeleted(i)) continue;
      std::string rec(Row(i), recLen);
      rec[0] = '*';
      ReplaceInMemory(i, rec.data());
    }
    throw Error(CannotWriteRow(path_.string(), err));
  }
}

void Store::BeginAppendBatch() {
  LockWrites();
  ++batchDepth_;
}

void Store::EndAppendBatch() {
  struct Release {
    Store& s;
    ~Release() { s.UnlockWrites(); }
  } release{*this};
  if (--batchDepth_ == 0) FlushAppends();
}

std::uint32_t Store::Append(const char* rec) {
  WriteScope w(*this);  // the true end: rows other programs added come in first
  Enroll();
  if (rows_ == UINT32_MAX - 1) throw Error("В таблице " + Describe() + " слишком много строк.");
  const std::uint32_t i = rows_;
  if (batchDepth_ > 0 && !inTx_ && !inMemory_) {
    if (readOnly_) throw Error(ReadOnly(path_.string()));
    if (!pendingFrom_) pendingFrom_ = i;
    AppendToMemory(rec);
    if (static_cast<std::size_t>(rows_ - *pendingFrom_) * layout_.recordLength >= kAppendBlockBytes) FlushAppends();
    return i;
  }
  // Memory first: a refused allocation then leaves the file as it was. A row the file did
  // not take leaves memory again; one it counts as deleted stays so.
  if (!inTx_) FlushAppends();
  AppendToMemory(rec);
  if (!inTx_) {
    try {
      WriteRowToFile(i, rec, true);
    } catch (...) {
      if (!inMemory_ && GetU32(&header_[4]) <= i) DropRowsFrom(i);
      throw;
    }
  }
  return i;
}

void Store::SetDeleted(std::uint32_t i, bool deleted) {
  if (IsDeleted(i) == deleted) return;
  std::string base(Row(i), layout_.recordLength);
  std::string rec = base;
  rec[0] = deleted ? '*' : ' ';
  Update(i, rec.data(), base.data());
}

std::string Store::HeaderFor(std::uint32_t rows) const {
  std::string h = header_;
  PutU32(&h[4], rows);
  PutU32(&h[kChangeCounterAt], GetU32(&h[kChangeCounterAt]) + 1);
  h[kPendingMarkAt] = 0;
  StampDate(h.data());
  return h;
}

void Store::Rewrite(const RowBuffer& data, std::uint32_t rows) {
  if (inMemory_) return;
  if (readOnly_) throw Error(ReadOnly(path_.string()));
  SettleEdits();
  RefuseForeignTail();
  editWriter_.reset();  // it writes to the old file
  std::string h = HeaderFor(rows);
  // The new file comes with the locks this store holds, so no other program slips in
  // between the rename and the locking.
  int fd = WriteWholeFile(path_, h, data.data(), static_cast<std::size_t>(rows) * layout_.recordLength, true,
                          writeDepth_ > 0);
  ::close(fd_);
  fd_ = fd;
  noteFrame_ = 0;  // a new file for the command's record
  dirty_ = false;
  pendingFrom_.reset();  // the new file holds every row
  header_ = std::move(h);
  if (exclusiveDepth_ == 0) TryLock(fd_, kOpenLock, false);
}

bool Store::FileHoldsNothing() {
  if (inMemory_ || dirty_ || pendingFrom_ || !gathered_.empty()) return false;
  SettleEdits();
  // The header this table has, fields and all: a file another program laid out anew since
  // is rewritten as this table's.
  std::string h(header_.size(), '\0');
  struct stat st;
  if (h.size() < 33 || ::pread(fd_, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size()) || ::fstat(fd_, &st) != 0)
    return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  return GetU32(&h[4]) == 0 && h[kPendingMarkAt] == 0 && GetU16(&h[8]) == h.size() &&
         h.compare(32, std::string::npos, header_, 32, std::string::npos) == 0 &&
         (size == h.size() || size == h.size() + 1);
}

void Store::Zap() {
  if (inTx_) throw Error("Таблицу " + Describe() + " нельзя очистить во время изменения нескольких таблиц.");
  ExclusiveScope alone(*this, "очистить");
  RowBuffer none;
  // A file already without rows (a print table emptied by the run before) is left as it is:
  // its rewrite would change its date alone, at the cost of a sync. It is still asked for
  // alone, as every zap is.
  if (!FileHoldsNothing()) Rewrite(none, 0);
  data_.clear();
  // Emptied to be filled again within the command (a print table): its rows, growing, take
  // huge pages.
  data_.SetHugeOnGrowth(true);
  // A table held in memory keeps its pages for the rows that come next.
  if (!inMemory_) data_.shrink_to_fit();
  rows_ = 0;
  deleted_ = 0;
  complete_ = true;
  RebuildTags();
}

void Store::Pack() {
  // Inside a transaction the deleted rows stay (hidden as always) for a later pack: the
  // rename of a packed file cannot be part of the journal.
  if (inTx_) return;
  ExclusiveScope alone(*this, "сжать");
  PackRows();
}

bool Store::PackIfAlone() {
  if (inTx_ || !TryTakeExclusive()) return false;
  struct Drop {
    Store& s;
    ~Drop() { s.DropExclusive(); }
  } drop{*this};
  // A pack would drop rows another tool left past the count: they wait for the next opening.
  if (ForeignTailLeft()) return false;
  PackRows();
  return true;
}

void Store::PackRows() {
  Refresh();  // what other programs wrote before they closed the file
  EnsureRows();
  const std::size_t recLen = layout_.recordLength;
  RowBuffer kept;
  kept.SetHugeOnGrowth(data_.HugeOnGrowth());
  kept.reserve(static_cast<std::size_t>(rows_ - deleted_) * recLen);
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < rows_; ++i) {
    if (IsDeleted(i)) continue;
    kept.append(Row(i), recLen);
    ++n;
  }
  Rewrite(kept, n);
  data_ = std::move(kept);
  rows_ = n;
  deleted_ = 0;
  RebuildTags();
}

void Store::Reorder(const std::vector<std::uint32_t>& newOrder) {
  if (inTx_) throw Error("Таблицу " + Describe() + " нельзя отсортировать во время изменения нескольких таблиц.");
  ExclusiveScope alone(*this, "отсортировать");
  if (newOrder.size() != rows_) throw Error("Таблицу " + Describe() + " изменила другая программа во время сортировки. Повторите действие.");
  EnsureRows();
  const std::size_t recLen = layout_.recordLength;
  RowBuffer d;
  d.SetHugeOnGrowth(data_.HugeOnGrowth());
  d.reserve(data_.size());
  for (std::uint32_t i : newOrder) d.append(Row(i), recLen);
  Rewrite(d, rows_);
  data_ = std::move(d);
  RebuildTags();
}

void Store::RebuildTags() {
  std::vector<Tag*> live;
  ForEachLiveTag([&](Tag& t) { live.push_back(&t); });
  Fill(live);
  ++version_;
  ++tagsVersion_;
}

// ---------------------------------------------------------------------------------------
// Tags

namespace {

void KeyBytes(const Tag& t, const RecordAccess& r, Scalar& s, std::string& out) {
  out.clear();
  t.key.Eval(r, s);
  AppendKeyBytes(s, out);
}

void Widen(Tag& t, int w, std::uint32_t rows) {
  std::vector<char> k(static_cast<std::size_t>(rows) * w, ' ');
  for (std::uint32_t i = 0; i < rows; ++i) std::memcpy(k.data() + static_cast<std::size_t>(i) * w, t.KeyOf(i), t.width);
  t.keys = std::move(k);
  t.width = w;
}

}  // namespace

void Store::Fill(const std::vector<Tag*>& tags) const {
  if (tags.empty()) return;
  Scalar s;
  std::string key;
  RowAccess blank(layout_, layout_.blank.data(), 0);
  // Tags of one condition ("Deleted()!=true" on every tag of a table) test it once a row;
  // a key that is one character field is copied from the row as it stands.
  std::vector<const Expression*> conds;
  std::vector<int> condOf(tags.size(), -1), textField(tags.size(), -1);
  for (std::size_t k = 0; k < tags.size(); ++k) {
    Tag* t = tags[k];
    KeyBytes(*t, blank, s, key);
    t->keyType = t->key.Type();
    t->numeric = t->keyType == ExprType::Number;
    t->width = std::max<int>(1, static_cast<int>(key.size()));
    const std::size_t bytes = static_cast<std::size_t>(rows_) * t->width;
    t->keys.clear();
    t->keys.shrink_to_fit();
    t->keys.reserve(WithRoomToGrow(rows_) * t->width);
    PrepareForFill(t->keys.data(), bytes);
    t->keys.assign(bytes, ' ');
    t->in.clear();
    t->in.reserve(WithRoomToGrow(rows_));
    t->in.assign(rows_, 0);
    int f = t->key.SoleField();
    if (f >= 0 && layout_.defs[f].type == FieldType::Character && layout_.lengths[f] == t->width) textField[k] = f;
    if (t->cond.Empty()) continue;
    for (std::size_t c = 0; c < conds.size() && condOf[k] < 0; ++c)
      if (conds[c]->Text() == t->cond.Text()) condOf[k] = static_cast<int>(c);
    if (condOf[k] < 0) {
      condOf[k] = static_cast<int>(conds.size());
      conds.push_back(&t->cond);
    }
  }
  std::vector<std::uint8_t> holds(conds.size());
  // One pass over the rows for all the tags. Every row gets its key, also one the
  // condition leaves out, so that a cursor standing on such a row still knows its place
  // in the order.
  for (std::uint32_t i = 0; i < rows_; ++i) {
    RowAccess r(layout_, Row(i), i + 1, this);
    for (std::size_t c = 0; c < conds.size(); ++c) holds[c] = conds[c]->Test(r);
    for (std::size_t k = 0; k < tags.size(); ++k) {
      Tag* t = tags[k];
      char* dst = t->keys.data() + static_cast<std::size_t>(i) * t->width;
      if (textField[k] >= 0) {
        std::memcpy(dst, Row(i) + layout_.offsets[textField[k]], t->width);
        std::replace(dst, dst + t->width, '\0', ' ');
      } else {
        KeyBytes(*t, r, s, key);
        if (static_cast<int>(key.size()) > t->width) {
          Widen(*t, static_cast<int>(key.size()), rows_);
          dst = t->keys.data() + static_cast<std::size_t>(i) * t->width;
        }
        std::memcpy(dst, key.data(), key.size());
      }
      t->in[i] = condOf[k] < 0 || holds[condOf[k]];
    }
  }
  for (Tag* t : tags) t->SortAll();
}

bool Store::TagRowKey(const Tag& t, const char* rec, std::uint32_t row, std::string& key) const {
  RowAccess r(layout_, rec, row + 1, this);
  const bool in = t.cond.Empty() || t.cond.Test(r);
  Scalar s;
  KeyBytes(t, r, s, key);
  return in;
}

void Store::SetTagRow(Tag& t, std::uint32_t row, std::string& key, bool in, bool isNew) {
  if (static_cast<int>(key.size()) > t.width) Widen(t, static_cast<int>(key.size()), rows_);
  key.resize(t.width, ' ');
  t.Take(row, key, in, isNew);
}

void Store::UpdateTagRow(Tag& t, std::uint32_t row, bool isNew) {
  std::string key;
  const bool in = TagRowKey(t, Row(row), row, key);
  SetTagRow(t, row, key, in, isNew);
}

std::shared_ptr<Tag> Store::ParseTag(const IndexDef& def, bool hidden) const {
  auto t = std::make_shared<Tag>();
  t->def = def;
  t->hidden = hidden;
  try {
    t->key = Expression::Parse(def.expression, layout_.defs, cp_);
    if (!tx::TrimView(def.condition).empty()) {
      t->cond = Expression::Parse(def.condition, layout_.defs, cp_);
      if (t->cond.Type() != ExprType::Logical)
        throw Error("условие \"" + def.condition + "\" не является логическим выражением");
    }
    t->uses = t->key.FieldsUsed();
    for (int f : t->cond.FieldsUsed())
      if (std::find(t->uses.begin(), t->uses.end(), f) == t->uses.end()) t->uses.push_back(f);
  } catch (const Error& e) {
    throw Error("Таблица " + Describe() + ", тег индекса " + def.name + ": " + e.what());
  }
  return t;
}

std::shared_ptr<Tag> Store::BuildTag(const IndexDef& def, bool hidden) const {
  auto t = ParseTag(def, hidden);
  Fill({t.get()});
  return t;
}

std::shared_ptr<Tag> Store::DeclareTag(const IndexDef& def) const {
  auto t = ParseTag(def, false);
  t->built = false;
  return t;
}

void Store::PutTag(std::shared_ptr<Tag> t) {
  for (auto& old : tags_) {
    if (tx::EqualsNoCase(old->def.name, t->def.name)) {
      old = std::move(t);
      ++tagsVersion_;
      TagsChanged();
      return;
    }
  }
  tags_.push_back(std::move(t));
  ++tagsVersion_;
  TagsChanged();
}

void Store::TagsChanged() {
  // The rows are as they were: a kept largest value stays good.
  for (Largest& l : largest_)
    if (l.version == version_) ++l.version;
  ++version_;
}

void Store::DropTag(std::string_view name) {
  auto it = std::remove_if(tags_.begin(), tags_.end(), [&](const auto& t) { return tx::EqualsNoCase(t->def.name, name); });
  if (it == tags_.end()) return;
  tags_.erase(it, tags_.end());
  ++tagsVersion_;
  TagsChanged();
}

std::shared_ptr<Tag> Store::PeekTag(std::string_view name) const {
  for (const auto& t : tags_)
    if (tx::EqualsNoCase(t->def.name, name)) return t;
  return nullptr;
}

std::shared_ptr<Tag> Store::FindTag(std::string_view name) {
  auto t = PeekTag(name);
  if (t && !t->built) {
    Fill({t.get()});
    t->built = true;
  }
  return t;
}

Tag* Store::FieldIndex(int field) {
  if (field < 0 || field >= static_cast<int>(layout_.defs.size())) return nullptr;
  if (fieldIndexes_.size() < layout_.defs.size()) fieldIndexes_.resize(layout_.defs.size());
  if (!fieldIndexes_[field]) {
    if (layout_.defs[field].type == FieldType::Memo) return nullptr;
    IndexDef def;
    def.name = "#" + layout_.defs[field].name;
    def.expression = layout_.defs[field].name;
    try {
      auto t = BuildTag(def, true);
      auto used = t->key.FieldsUsed();
      if (used.size() != 1 || used[0] != field) return nullptr;
      fieldIndexes_[field] = std::make_unique<Tag>(std::move(*t));
    } catch (const Error&) {
      return nullptr;
    }
  }
  return fieldIndexes_[field].get();
}

bool WriteAllAt(int fd, const char* p, std::size_t n, off_t off) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    off += w;
  }
  return true;
}

}  // namespace dbf::detail

namespace dbf {

std::string detail::RowAccess::Where() const { return store_ ? store_->Describe() : std::string("в памяти"); }

void RefuseUnreadable(const std::string& what, std::int64_t row, const std::string& field, FieldType type,
                      std::string_view raw) {
  std::string shown(detail::TrimPadding(tx::TrimView(raw)));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  const bool date = type == FieldType::Date || type == FieldType::DateTime;
  const std::string fault = "в строке " + std::to_string(row) + " поле " + field + " содержит \"" + shown + "\", а это не " +
                            (date ? "дата" : "число");
  throw DamagedTable(detail::Damaged(what, fault), fault);
}

}  // namespace dbf
