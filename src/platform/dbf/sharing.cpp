#include "platform/dbf/sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "platform/dbf/store.h"
#include "platform/os/disk_wait.h"
#include "platform/text/messages.h"

namespace dbf {

namespace detail {

struct PatientSettings {
  int boundMs = 0;
  std::function<void(const std::string&)> notice;
  PatientSettings* outer = nullptr;
};

namespace {

constexpr off_t kLockBase = 0x7FFFFFF0;
constexpr int kExclusiveWaitMs = 300;

std::string Errno() { return tx::SystemReason(errno); }

std::uint16_t GetU16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

// The PatientWait in force (null: none).
PatientSettings* g_patient = nullptr;
// A wait is told once it has lasted this long.
constexpr int kPatientNoticeMs = 300;

long DieAtFromEnvironment() {
  const char* v = std::getenv("TX_DBF_DIE_AT_WRITE");
  return v ? std::atol(v) : 0;
}

long g_dieAt = DieAtFromEnvironment();
std::atomic<long> g_writes{0};  // the writer thread of edits counts too
// The writes that fail (testing::FailAtWrite): [g_failFrom, g_failTo).
std::atomic<long> g_failFrom{0}, g_failTo{0};
std::uint64_t g_generation = 1;

std::vector<std::weak_ptr<Store>>& DirtyStores() {
  static auto* v = new std::vector<std::weak_ptr<Store>>;
  return *v;
}

}  // namespace

bool WriteStep() {
  const long n = ++g_writes;
  if (g_dieAt > 0 && n >= g_dieAt) ::_exit(86);
  if (n >= g_failFrom.load() && n < g_failTo.load()) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

void KillPoint() {
  const long n = ++g_writes;
  if (g_dieAt > 0 && n >= g_dieAt) ::_exit(86);
  if (n >= g_failFrom.load() && n < g_failTo.load()) {
    if (n == g_failFrom.load()) ++g_failFrom;
    ++g_failTo;
  }
}

int TryLock(int fd, int which, bool exclusive) {
  struct flock fl {};
  fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + which;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return EAGAIN;
    return errno;  // no locks here (ENOLCK, EINVAL, EOPNOTSUPP...): go on unlocked
  }
}

void Unlock(int fd, int which) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + which;
  fl.l_len = 1;
  ::fcntl(fd, F_OFD_SETLK, &fl);
}

bool LockWithin(int fd, int which, bool exclusive, int ms, const std::string& what) {
  if (TryLock(fd, which, exclusive) != EAGAIN) return true;
  const auto start = std::chrono::steady_clock::now();
  // Patience is for reading and writing rows, not for having a table alone: another program
  // may keep a table open for hours.
  const PatientSettings* patient = (which == kWriteLock || !exclusive) ? g_patient : nullptr;
  if (patient) ms = patient->boundMs;
  const auto until = start + std::chrono::milliseconds(ms);
  bool told = false;
  struct Untell {
    const PatientSettings* p;
    bool& told;
    ~Untell() {
      if (told && p->notice) p->notice({});
    }
  } untell{patient, told};
  int pause = 1;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    if (patient && !told && patient->notice && now - start >= std::chrono::milliseconds(kPatientNoticeMs)) {
      told = true;
      patient->notice(what);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    pause = std::min(pause * 2, 25);
    if (TryLock(fd, which, exclusive) != EAGAIN) return true;
  }
}

std::uint64_t CommandGeneration() { return g_generation; }

void NoteDirty(const std::shared_ptr<Store>& s) {
  auto& v = DirtyStores();
  if (v.size() >= 256) v.erase(std::remove_if(v.begin(), v.end(), [](const auto& w) { return w.expired(); }), v.end());
  v.push_back(s);
}

bool FsyncFile(int fd) { return os::Fsync(fd) == 0; }

void FsyncFolder(const std::filesystem::path& dir) {
  int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    os::Fsync(d);
    ::close(d);
  }
}

// ---------------------------------------------------------------------------------------
// The store's side of sharing

void Store::TakeExclusive(const std::string& what) {
  if (inMemory_ || fd_ < 0) return;
  if (exclusiveDepth_++ > 0) return;
  if (TryLock(fd_, kOpenLock, true) != EAGAIN) return;
  // Two programs that both have the table open and both want it alone would each wait for
  // the other to close it, and both give up. The one that finds another already waiting
  // gives up at once instead, so that the other has the table when this one closes it.
  bool got = false;
  if (TryLock(fd_, kAloneLock, true) != EAGAIN) {
    got = LockWithin(fd_, kOpenLock, true, kExclusiveWaitMs);
    Unlock(fd_, kAloneLock);
  }
  if (!got) {
    --exclusiveDepth_;
    throw InUse(InUseFor(path_.string(), what));
  }
}

bool Store::TryTakeExclusive() {
  if (inMemory_ || fd_ < 0) return true;
  if (exclusiveDepth_ > 0) {
    ++exclusiveDepth_;
    return true;
  }
  if (TryLock(fd_, kOpenLock, true) == EAGAIN) return false;
  exclusiveDepth_ = 1;
  return true;
}

void Store::DropExclusive() {
  if (inMemory_ || fd_ < 0 || exclusiveDepth_ == 0) return;
  if (--exclusiveDepth_ == 0) TryLock(fd_, kOpenLock, false);
}

void Store::LockWrites() {
  if (inMemory_ || fd_ < 0) return;
  if (writeDepth_++ > 0) return;
  if (!LockWithin(fd_, kWriteLock, true, kWriteWaitMs, path_.string())) {
    --writeDepth_;
    throw InUse(BeingWritten(path_.string()));
  }
  try {
    Refresh();
    if (!readOnly_) RefuseForeignTail();
    if (header_[kPendingMarkAt] != 0 && !readOnly_) {
      // A transaction was being applied to this table when its program stopped. With its
      // journal still there the rows wait for it; without, the mark is a leftover.
      if (DeadJournalIn(path_.parent_path()))
        throw Error("Другая программа остановилась посреди изменения таблицы " + path_.string() +
                    ". Откройте год заново: изменение будет закончено.");
      header_[kPendingMarkAt] = 0;
      WriteHeader32();
      MarkDirty();
    }
  } catch (...) {
    UnlockWrites();
    throw;
  }
}

namespace {

// The tails past the count that SetAsideUncountedTail copied whole but could not cut (another
// program had the table open): from where the counted rows ended to the end of the file then,
// kept, so this program's writes may go over them.
struct KeptTail {
  dev_t dev;
  ino_t ino;
  std::uint64_t end, size;
  bool operator<(const KeptTail& o) const {
    return std::tie(dev, ino, end, size) < std::tie(o.dev, o.ino, o.end, o.size);
  }
};
std::mutex g_keptTailsMutex;
std::set<KeptTail>& KeptTails() {
  static auto* s = new std::set<KeptTail>;
  return *s;
}

}  // namespace

UncountedTail ForeignTailOf(const std::string& tail, std::size_t recLen);

bool Store::ForeignTailLeft() {
  if (inMemory_ || fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  const std::size_t recLen = layout_.recordLength;
  const std::uint64_t end = header_.size() + static_cast<std::uint64_t>(GetU32(&header_[4])) * recLen;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size <= end + 1) return false;  // the end mark, or nothing: the usual case
  {
    // Kept whole in a copy: the appends since went over its first rows, and what is left of
    // it lies within it. More than it held is another tool's again.
    std::lock_guard<std::mutex> g(g_keptTailsMutex);
    for (const KeptTail& k : KeptTails())
      if (k.dev == st.st_dev && k.ino == st.st_ino && k.end <= end && size <= k.size) return false;
  }
  std::string tail(size - end, '\0');
  if (::pread(fd_, tail.data(), tail.size(), static_cast<off_t>(end)) != static_cast<ssize_t>(tail.size())) return false;
  return ForeignTailOf(tail, recLen).bytes != 0;
}

void Store::RefuseForeignTail() {
  if (!ForeignTailLeft()) return;
  throw Error("За строками таблицы " + path_.string() +
              ", учтенными в ее заголовке, записаны еще данные, не входящие в таблицу: так их оставляет другая "
              "программа, остановленная во время записи. Изменение таблицы их затерло бы, поэтому оно не выполнено. "
              "Закройте программы, которые пишут в таблицу, и откройте год заново: прежний файл будет сохранен "
              "целиком в папке BAK года.");
}

void Store::UnlockWrites() {
  if (inMemory_ || fd_ < 0 || writeDepth_ == 0) return;
  if (--writeDepth_ > 0) return;
  DrainEdits();  // other programs read nothing half written
  Unlock(fd_, kWriteLock);
}

void Store::ReadRows(std::uint32_t first, std::uint32_t count, std::vector<char>& out) const {
  const std::size_t recLen = layout_.recordLength;
  out.resize(static_cast<std::size_t>(count) * recLen);
  ReadAllAt(fd_, out.data(), out.size(), static_cast<off_t>(header_.size() + static_cast<std::size_t>(first) * recLen),
            path_.string());
  CheckRowMarks(out.data(), count, recLen, first, path_.string());
}

void Store::Refresh() {
  if (inMemory_ || fd_ < 0) return;
  SettleEdits();
  FlushAppends();
  checkedGen_ = CommandGeneration();
  const bool lock = writeDepth_ == 0 && exclusiveDepth_ == 0;
  if (lock && !LockWithin(fd_, kWriteLock, false, kWriteWaitMs, path_.string()))
    throw InUse(BeingWritten(path_.string()));
  struct Release {
    int fd;
    bool on;
    ~Release() {
      if (on) Unlock(fd, kWriteLock);
    }
  } release{fd_, lock};
  char h[32];
  if (::pread(fd_, h, 32, 0) != 32) throw Error(CannotRead(path_.string(), Errno()));
  if (std::memcmp(h, header_.data(), 32) == 0) return;
  EnsureRows();  // the rows as this program read them, to tell what changed
  const std::size_t recLen = layout_.recordLength;
  if (GetU16(h + 8) != header_.size() || GetU16(h + 10) != recLen)
    throw Error("Другая программа изменила состав полей таблицы " + path_.string() + ". Закройте год и откройте его заново.");
  const std::uint32_t count = GetU32(h + 4);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw Error(CannotRead(path_.string(), Errno()));
  if (static_cast<std::uint64_t>(st.st_size) < header_.size() + static_cast<std::uint64_t>(count) * recLen)
    throw Error(Damaged(path_.string(), "в заголовке указано строк " + std::to_string(count) + ", а в файле их меньше"));
  std::vector<char> buf;
  if (count >= rows_ && GetU32(h + kChangeCounterAt) == GetU32(&header_[kChangeCounterAt])) {
    // Only appends since: the new rows.
    const std::uint32_t added = count - rows_;
    ReadRows(rows_, added, buf);
    for (std::uint32_t k = 0; k < added; ++k) AppendToMemory(buf.data() + static_cast<std::size_t>(k) * recLen);
  } else if (count >= rows_) {
    // Rows changed: the file is compared a block at a time, so that the table is never
    // held twice.
    const std::uint32_t had = rows_;
    const std::uint32_t block = static_cast<std::uint32_t>(std::max<std::size_t>(1, (std::size_t{4} << 20) / recLen));
    for (std::uint32_t from = 0; from < count; from += block) {
      const std::uint32_t n = std::min(block, count - from);
      ReadRows(from, n, buf);
      for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t i = from + k;
        const char* rec = buf.data() + static_cast<std::size_t>(k) * recLen;
        if (i >= had) AppendToMemory(rec);
        else if (std::memcmp(Row(i), rec, recLen) != 0) ReplaceInMemory(i, rec);
      }
    }
  } else {
    // Fewer rows: another tool rewrote the file. Everything anew, the old rows let go first.
    RowBuffer().swap(data_);
    data_.reserve(static_cast<std::size_t>(count) * recLen);
    ReadInto(fd_, header_.size(), 0, count, path_.string());
    rows_ = count;
    deleted_ = 0;
    for (std::uint32_t i = 0; i < rows_; ++i)
      if (IsDeleted(i)) ++deleted_;
    RebuildTags();
  }
  std::memcpy(header_.data(), h, 32);
  ++version_;
}

void Store::Sync() {
  SettleEdits();
  FlushAppends();
  if (!dirty_ || fd_ < 0) return;
  if (os::Fsync(fd_) != 0) throw Error(ToDisk(path_.string(), Errno()));
  dirty_ = false;
}

// ---------------------------------------------------------------------------------------
// Transactions

struct TxState {
  std::filesystem::path folder;
  std::vector<std::shared_ptr<Store>> stores;
  int depth = 1;
  // Committed (or failed): what the program changes after it, before the Transaction object
  // ends, is no part of it and goes to the files at once.
  bool over = false;
  std::weak_ptr<Store> lead;  // the table the others' rows refer to (Transaction::Lead)
  std::function<void()> certain;  // Transaction::WhenCertain
};

namespace {
TxState* g_tx = nullptr;
long g_journalSeq = 0;

constexpr char kJournalMagic[8] = {'D', 'B', 'F', 'J', 'R', 'N', 'L', '1'};
// A journal whose first table is the lead of its change (Transaction::Lead).
constexpr char kJournalMagicLead[8] = {'D', 'B', 'F', 'J', 'R', 'N', 'L', 'L'};
constexpr char kJournalEnd[8] = {'D', 'B', 'F', 'J', 'E', 'N', 'D', '!'};

constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;

std::uint64_t Fnv1aMore(std::uint64_t h, const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 1099511628211ull;
  }
  return h;
}

std::uint64_t Fnv1a(const char* p, std::size_t n) { return Fnv1aMore(kFnvBasis, p, n); }

// The body of a journal written as it is made, a megabyte at a time, with its checksum: the
// rows of a change of thousands of accounts are never copied whole into memory.
class JournalBody {
 public:
  explicit JournalBody(int fd) : fd_(fd) {}
  void Put(const char* p, std::size_t n) {
    hash_ = Fnv1aMore(hash_, p, n);
    if (buf_.size() + n > kChunk) Flush();
    if (n >= kChunk) {
      Write(p, n);
      return;
    }
    buf_.append(p, n);
  }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  // Writes what is held; false (errno set) when a write failed, now or before.
  bool Finish() {
    Flush();
    return ok_;
  }
  std::uint64_t Size() const { return at_ + buf_.size(); }
  std::uint64_t Hash() const { return hash_; }

 private:
  static constexpr std::size_t kChunk = 1u << 20;
  void Flush() {
    if (!buf_.empty()) Write(buf_.data(), buf_.size());
    buf_.clear();
  }
  void Write(const char* p, std::size_t n) {
    if (ok_ && !WriteAllAt(fd_, p, n, static_cast<off_t>(at_))) {
      ok_ = false;
      err_ = errno;
    }
    at_ += n;
    if (!ok_) errno = err_;
  }
  int fd_;
  std::string buf_;
  std::uint64_t at_ = 0;
  std::uint64_t hash_ = kFnvBasis;
  bool ok_ = true;
  int err_ = 0;
};

bool IsJournalName(const std::string& n) {
  return n.size() > 7 && n.compare(0, 3, "tx-") == 0 && n.compare(n.size() - 4, 4, ".dbj") == 0;
}

void PutU16s(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void PutU32s(std::string& out, std::uint32_t v) {
  char b[4];
  PutU32(b, v);
  out.append(b, 4);
}


}  // namespace

TxState* ActiveTx() { return g_tx != nullptr && !g_tx->over ? g_tx : nullptr; }


// Private parts of Store that a transaction works on.
struct TxOps {
  static void Enroll(TxState& tx, const std::shared_ptr<Store>& s) {
    // Said at once, in the engine's words: not as a failed header write at the commit.
    if (s->readOnly_ && !s->inMemory_) throw Error(ReadOnly(s->path_.string()));
    s->EnsureRows();
    s->LockWrites();  // held to the end of the transaction
    s->inTx_ = true;
    s->txRows_ = s->rows_;
    s->txBefore_.clear();
    tx.stores.push_back(s);
  }

  static bool Changed(const Store& s) { return !s.txBefore_.empty() || s.rows_ > s.txRows_; }

  static void Rollback(Store& s) {
    const std::size_t recLen = s.layout_.recordLength;
    for (const auto& [i, bytes] : s.txBefore_) std::memcpy(s.data_.data() + static_cast<std::size_t>(i) * recLen, bytes.data(), recLen);
    if (s.rows_ > s.txRows_) {
      s.data_.resize(static_cast<std::size_t>(s.txRows_) * recLen);
      s.rows_ = s.txRows_;
    }
    s.deleted_ = 0;
    for (std::uint32_t i = 0; i < s.rows_; ++i)
      if (s.IsDeleted(i)) ++s.deleted_;
    s.RebuildTags();
    End(s);
  }

  static void End(Store& s) {
    s.inTx_ = false;
    s.txBefore_.clear();
    s.UnlockWrites();
  }

  // The journal's entry of one table: where it is, its shape, and the count of its new rows
  // (their images follow all entries, WriteImages).
  static void Describe(const Store& s, const std::filesystem::path& folder, std::string& out) {
    std::string rel = std::filesystem::absolute(s.path_).lexically_normal().lexically_relative(
        std::filesystem::absolute(folder).lexically_normal()).generic_string();
    if (rel.empty()) rel = std::filesystem::absolute(s.path_).generic_string();
    const std::uint32_t recLen = s.layout_.recordLength;
    std::uint32_t n = static_cast<std::uint32_t>(s.txBefore_.size()) + (s.rows_ - s.txRows_);
    PutU16s(out, static_cast<std::uint16_t>(rel.size()));
    out += rel;
    PutU32s(out, static_cast<std::uint32_t>(s.header_.size()));
    PutU32s(out, recLen);
    PutU32s(out, s.txRows_);
    PutU32s(out, s.rows_);
    PutU32s(out, n);
  }

  // The images of the table's new rows, each after its row number, in the order Describe
  // counted them.
  static void WriteImages(const Store& s, JournalBody& body) {
    const std::uint32_t recLen = s.layout_.recordLength;
    char number[4];
    for (const auto& [i, before] : s.txBefore_) {
      PutU32(number, i);
      body.Put(number, 4);
      body.Put(s.Row(i), recLen);
    }
    for (std::uint32_t i = s.txRows_; i < s.rows_; ++i) {
      PutU32(number, i);
      body.Put(number, 4);
      body.Put(s.Row(i), recLen);
    }
  }

  static void SetMark(Store& s, bool on) {
    s.header_[kPendingMarkAt] = on ? 1 : 0;
    s.WriteHeader32();
    s.MarkDirty();
  }

  // A row the change deletes (live before, marked deleted now).
  static bool Vanishes(const Store& s, std::uint32_t i, const std::string& before) {
    return !before.empty() && before[0] != '*' && s.Row(i)[0] == '*';
  }

  // What the table gains: edited rows and new ones; with `withLosses` also the rows it
  // deletes (else they wait for ApplyLosses).
  static void Apply(Store& s, bool withLosses = true) {
    const std::size_t recLen = s.layout_.recordLength;
    const off_t start = static_cast<off_t>(s.header_.size());
    for (const auto& [i, before] : s.txBefore_) {
      if (!withLosses && Vanishes(s, i, before)) continue;
      if (!WriteStep() || !WriteAllAt(s.fd_, s.Row(i), recLen, start + static_cast<off_t>(i * recLen)))
        throw Error(CannotWriteRow(s.path_.string(), Errno()));
    }
    // New rows in the order of a single append: behind the old end mark as deleted rows, the
    // count, then their own marks. Another DBF tool reading meanwhile sees no row the header
    // does not count.
    const std::size_t bytes = static_cast<std::size_t>(s.rows_ - s.txRows_) * recLen;
    const off_t tailAt = start + static_cast<off_t>(static_cast<std::size_t>(s.txRows_) * recLen);
    bool anyLive = false;
    if (bytes > 0) {
      // Copied a few hundred rows at a time, not all of them at once.
      const std::size_t perPiece = std::max<std::size_t>(1, (std::size_t{1} << 20) / recLen) * recLen;
      std::string tail;
      bool written = WriteStep();
      for (std::size_t from = 0; written && from < bytes; from += perPiece) {
        const std::size_t n = std::min(perPiece, bytes - from);
        tail.assign(s.Row(s.txRows_) + from, n);
        for (std::size_t o = 0; o < n; o += recLen) {
          anyLive = anyLive || tail[o] != '*';
          tail[o] = '*';
        }
        if (from + n == bytes) tail += '\x1A';
        written = WriteAllAt(s.fd_, tail.data(), tail.size(), tailAt + static_cast<off_t>(from));
      }
      if (!written) throw Error(CannotWriteRow(s.path_.string(), Errno()));
    }
    PutU32(&s.header_[4], s.rows_);
    PutU32(&s.header_[kChangeCounterAt], GetU32(&s.header_[kChangeCounterAt]) + 1);
    s.WriteHeader32();
    if (anyLive && (!WriteStep() || !WriteAllAt(s.fd_, s.Row(s.txRows_), bytes, tailAt)))
      throw Error(CannotWriteRow(s.path_.string(), Errno()));
    if (os::Fsync(s.fd_) != 0) throw Error(ToDisk(s.path_.string(), Errno()));
  }

  // The rows the table loses, after Apply(s, false) and the other tables.
  static void ApplyLosses(Store& s) {
    const std::size_t recLen = s.layout_.recordLength;
    const off_t start = static_cast<off_t>(s.header_.size());
    bool any = false;
    for (const auto& [i, before] : s.txBefore_) {
      if (!Vanishes(s, i, before)) continue;
      if (!WriteStep() || !WriteAllAt(s.fd_, s.Row(i), recLen, start + static_cast<off_t>(i * recLen)))
        throw Error(CannotWriteRow(s.path_.string(), Errno()));
      any = true;
    }
    if (any && os::Fsync(s.fd_) != 0) throw Error(ToDisk(s.path_.string(), Errno()));
  }

  static int Fd(const Store& s) { return s.fd_; }
  static const std::filesystem::path& Path(const Store& s) { return s.path_; }
};

void TxEnroll(TxState& tx, const std::shared_ptr<Store>& s) { TxOps::Enroll(tx, s); }
void TxLead(TxState& tx, const std::shared_ptr<Store>& s) { tx.lead = s; }

void Store::Enroll() {
  if (inMemory_ || inTx_) return;
  if (TxState* tx = ActiveTx()) {
    SettleEdits();  // rows before the transaction are in the file
    FlushAppends();
    TxEnroll(*tx, shared_from_this());
  }
}

bool DeadJournalIn(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsJournalName(it->path().filename().string())) continue;
    int fd = ::open(it->path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    bool dead = TryLock(fd, kOpenLock, true) != EAGAIN;
    ::close(fd);
    if (dead) return true;
  }
  return false;
}

}  // namespace detail

// =======================================================================================

using detail::ActiveTx;
using detail::g_tx;
using detail::PutU32;
using detail::PutU64;
using detail::Store;
using detail::TxOps;
using detail::TxState;
using detail::KillPoint;
using detail::WriteStep;

bool InTransaction() { return detail::ActiveTx() != nullptr; }

PatientWait::PatientWait(int boundMs, std::function<void(const std::string& table)> notice)
    : settings_(new detail::PatientSettings{boundMs, std::move(notice), detail::g_patient}) {
  detail::g_patient = settings_;
}

PatientWait::~PatientWait() {
  detail::g_patient = settings_->outer;
  delete settings_;
}

namespace detail {

void NextGeneration() { ++g_generation; }

void SyncWritten() {
  auto& v = DirtyStores();
  std::vector<std::weak_ptr<Store>> list;
  list.swap(v);
  std::string failed;
  for (auto& w : list)
    if (auto s = w.lock()) {
      try {
        s->Sync();
      } catch (const Error& e) {
        if (failed.empty()) failed = e.what();
      }
    }
  if (!failed.empty()) throw Error(failed);
}

}  // namespace detail

namespace testing {
void DieAtWrite(long n) { detail::g_dieAt = n; }
long WritesSoFar() { return detail::g_writes.load(); }
void FailAtWrite(long n, long count) {
  detail::g_failTo = 0;
  detail::g_failFrom = n;
  detail::g_failTo = n > 0 && count > 0 ? (count > LONG_MAX - n ? LONG_MAX : n + count) : 0;
}
void RefuseMemoryAt(long n) { detail::g_rowsToRefusal = n > 0 ? n : 0; }
}  // namespace testing

Transaction::Transaction(const std::filesystem::path& folder) {
  if (g_tx) {
    ++g_tx->depth;
    return;
  }
  g_tx = new TxState{folder, {}, 1, false, {}, {}};
  outer_ = true;
  detail::NextGeneration();  // walks inside read what other programs wrote
}

namespace {

void RollbackAll(TxState& tx) {
  for (auto it = tx.stores.rbegin(); it != tx.stores.rend(); ++it) TxOps::Rollback(**it);
  tx.stores.clear();
}

}  // namespace

Transaction::~Transaction() {
  if (!outer_) {
    --g_tx->depth;
    return;
  }
  if (!done_) RollbackAll(*g_tx);
  delete g_tx;
  g_tx = nullptr;
}

void Transaction::WhenCertain(std::function<void()> step) {
  if (g_tx) g_tx->certain = std::move(step);
}

void Transaction::Commit() {
  if (!outer_ || done_) {
    done_ = true;  // an inner transaction joins the outer one's commit
    return;
  }
  TxState& tx = *g_tx;
  std::vector<std::shared_ptr<Store>> changed;
  for (auto& s : tx.stores)
    if (TxOps::Changed(*s)) changed.push_back(s);
    else TxOps::End(*s);
  std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return TxOps::Path(*a) < TxOps::Path(*b); });
  // The table the others refer to comes first, in the journal as in the files: what it gains
  // is written before the other tables, what it loses after them.
  const std::shared_ptr<Store> lead = tx.lead.lock();
  bool leading = false;
  if (lead) {
    auto it = std::find(changed.begin(), changed.end(), lead);
    if (it != changed.end()) {
      std::rotate(changed.begin(), it, it + 1);
      leading = true;
    }
  }
  tx.stores = changed;
  if (changed.empty()) {
    done_ = true;
    g_tx->over = true;
    return;
  }
  const std::filesystem::path folder = tx.folder.empty() ? TxOps::Path(*changed.front()).parent_path() : tx.folder;

  // The journal: every table's shape and new rows, then an end mark with a checksum.
  std::string head(leading ? detail::kJournalMagicLead : detail::kJournalMagic, 8);
  detail::PutU32s(head, static_cast<std::uint32_t>(changed.size()));
  for (auto& s : changed) TxOps::Describe(*s, folder, head);

  const std::filesystem::path journal =
      folder / ("tx-" + std::to_string(::getpid()) + "-" + std::to_string(++detail::g_journalSeq) + ".dbj");
  int jfd = -1;
  bool complete = false;
  auto closeJournal = [&] {
    if (jfd >= 0) ::close(jfd);
    jfd = -1;
  };
  try {
    jfd = WriteStep() ? ::open(journal.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (jfd < 0) throw Error(detail::JournalFault(journal.string(), detail::Errno()));
    detail::TryLock(jfd, detail::kOpenLock, true);  // tells RecoverFolder this program is alive
    // One write step for the body, however many writes it takes.
    if (!WriteStep()) throw Error(detail::JournalFault(journal.string(), detail::Errno()));
    detail::JournalBody body(jfd);
    body.Put(head);
    for (auto& s : changed) TxOps::WriteImages(*s, body);
    if (!body.Finish() || os::Fsync(jfd) != 0) throw Error(detail::JournalFault(journal.string(), detail::Errno()));
    std::string trailer(detail::kJournalEnd, 8);
    char sum[8];
    PutU64(sum, body.Hash());
    trailer.append(sum, 8);
    detail::FsyncFolder(folder);
    // The marks before the journal is complete: then no program writes a table the journal
    // may still change.
    for (auto& s : changed) {
      TxOps::SetMark(*s, true);
      os::Fsync(TxOps::Fd(*s));
    }
    if (!WriteStep() ||
        !detail::WriteAllAt(jfd, trailer.data(), trailer.size(), static_cast<off_t>(body.Size())) ||
        os::Fsync(jfd) != 0)
      throw Error(detail::JournalFault(journal.string(), detail::Errno()));
    complete = true;
    if (tx.certain) tx.certain();
    // The command's record in the order the tables are written, so that a failed command
    // puts the lead's losses back first and takes its gains back last.
    detail::NoteJournal(journal);
    for (std::size_t k = 0; k < changed.size(); ++k) changed[k]->NoteTransaction(true, !(leading && k == 0));
    if (leading) changed.front()->NoteTransaction(false, true);
    for (std::size_t k = 0; k < changed.size(); ++k) TxOps::Apply(*changed[k], !(leading && k == 0));
    if (leading) TxOps::ApplyLosses(*changed.front());
    KillPoint();
    ::unlink(journal.c_str());
    detail::FsyncFolder(folder);
    for (auto& s : changed) TxOps::SetMark(*s, false);
  } catch (...) {
    if (!complete) {
      // Nothing of the rows reached the tables: take the marks back and forget the journal.
      for (auto& s : changed) {
        try {
          TxOps::SetMark(*s, false);
        } catch (...) {
        }
      }
      ::unlink(journal.c_str());
      closeJournal();
      RollbackAll(tx);
    } else {
      // The journal is whole: the next opening of the year finishes the change. The rows
      // in memory are already the new ones.
      closeJournal();
      for (auto& s : changed) TxOps::End(*s);
      tx.stores.clear();
    }
    done_ = true;
    g_tx->over = true;
    throw;
  }
  closeJournal();
  for (auto& s : changed) TxOps::End(*s);
  tx.stores.clear();
  done_ = true;
  g_tx->over = true;
}

// ---------------------------------------------------------------------------------------
// Recovery

namespace {

struct JournalTable {
  std::string rel;
  std::uint32_t headerLen = 0, recLen = 0, rowsBefore = 0, rowsAfter = 0, images = 0;
  std::vector<std::pair<std::uint32_t, std::string>> rows;
};

// Parses the table list (and, when `withRows`, the row images). False when the bytes end
// early or make no sense.
bool ParseJournal(const std::string& b, std::vector<JournalTable>& out, bool withRows, bool* leading = nullptr) {
  std::size_t p = 0;
  auto need = [&](std::size_t n) { return p + n <= b.size(); };
  if (!need(12)) return false;
  const bool lead = std::memcmp(b.data(), detail::kJournalMagicLead, 8) == 0;
  if (!lead && std::memcmp(b.data(), detail::kJournalMagic, 8) != 0) return false;
  if (leading) *leading = lead;
  p = 8;
  std::uint32_t n = detail::GetU32(b.data() + p);
  p += 4;
  if (n > 10000) return false;
  for (std::uint32_t t = 0; t < n; ++t) {
    if (!need(2)) return false;
    std::size_t len = detail::GetU16(b.data() + p);
    p += 2;
    if (!need(len + 20)) return false;
    JournalTable jt;
    jt.rel = b.substr(p, len);
    p += len;
    jt.headerLen = detail::GetU32(b.data() + p);
    jt.recLen = detail::GetU32(b.data() + p + 4);
    jt.rowsBefore = detail::GetU32(b.data() + p + 8);
    jt.rowsAfter = detail::GetU32(b.data() + p + 12);
    jt.images = detail::GetU32(b.data() + p + 16);
    p += 20;
    if (jt.recLen < 2 || jt.headerLen < 33) return false;
    out.push_back(std::move(jt));
  }
  if (!withRows) return true;
  for (auto& jt : out) {
    for (std::uint32_t k = 0; k < jt.images; ++k) {
      if (!need(4 + jt.recLen)) return false;
      std::uint32_t row = detail::GetU32(b.data() + p);
      jt.rows.emplace_back(row, b.substr(p + 4, jt.recLen));
      p += 4 + jt.recLen;
    }
  }
  return true;
}

std::filesystem::path TablePath(const std::filesystem::path& folder, const std::string& rel) {
  std::filesystem::path r(rel);
  return r.is_absolute() ? r : folder / r;
}

// One table file opened and write-locked for recovery.
struct RawTable {
  int fd = -1;
  std::string what;
  char header[32] = {};
  ~RawTable() {
    if (fd >= 0) {
      detail::Unlock(fd, detail::kWriteLock);
      ::close(fd);
    }
  }
  bool Open(const std::filesystem::path& p) {
    what = p.string();
    fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    if (!detail::LockWithin(fd, detail::kWriteLock, true, detail::kWriteWaitMs, what))
      throw InUse(detail::BeingWritten(what));
    if (::pread(fd, header, 32, 0) != 32) throw Error(detail::CannotRead(what, detail::Errno()));
    return true;
  }
  void WriteHeader() {
    if (!WriteStep() || !detail::WriteAllAt(fd, header, 32, 0))
      throw Error("Не удается записать заголовок таблицы " + what + ": " + detail::Errno() + ".");
  }
  void ClearMark() {
    if (header[detail::kPendingMarkAt] == 0) return;
    header[detail::kPendingMarkAt] = 0;
    PutU32(header + detail::kChangeCounterAt, detail::GetU32(header + detail::kChangeCounterAt) + 1);
    WriteHeader();
    os::Fsync(fd);
  }
};

// Why `t` can no longer take the journal's rows of it, or "": another tool changed its
// layout, or shifted its rows (a stray byte), since the journal was written. The rows the
// table had before the change were each written whole, so each still begins with its mark
// as an opening asks; the rows the change appended may be anything a crash left, and the
// journal writes them again. A count past the file's rows is the journal's to mend.
std::string ChangedSinceJournal(const RawTable& t, const JournalTable& jt) {
  if (detail::GetU16(t.header + 8) != jt.headerLen || detail::GetU16(t.header + 10) != jt.recLen)
    return "Таблица " + t.what + " изменилась после незавершенного изменения, и его нельзя закончить.";
  struct stat st {};
  if (::fstat(t.fd, &st) != 0) throw Error(detail::CannotRead(t.what, detail::Errno()));
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t inFile = size > jt.headerLen ? (size - jt.headerLen) / jt.recLen : 0;
  const std::uint64_t had = std::min<std::uint64_t>({detail::GetU32(t.header + 4), jt.rowsBefore, inFile});
  if (const std::string fault = detail::FileRowMarkFault(t.fd, jt.headerLen, jt.recLen, had, t.what); !fault.empty())
    return "Таблица " + t.what + " изменилась после незавершенного изменения (" + fault + "), и его нельзя закончить.";
  return {};
}

}  // namespace

std::vector<std::string> RecoverFolder(const std::filesystem::path& folder) {
  detail::RemoveLeftKeptCopies(folder);
  std::vector<std::string> written;
  std::vector<std::filesystem::path> journals;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec))
    if (detail::IsJournalName(it->path().filename().string())) journals.push_back(it->path());
  std::sort(journals.begin(), journals.end());
  for (const auto& jp : journals) {
    int jfd = ::open(jp.c_str(), O_RDWR | O_CLOEXEC);
    if (jfd < 0) continue;
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{jfd};
    if (detail::TryLock(jfd, detail::kOpenLock, true) == EAGAIN) continue;  // a running program's
    std::string bytes;
    {
      char buf[65536];
      off_t off = 0;
      for (;;) {
        ssize_t r = ::pread(jfd, buf, sizeof buf, off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(r));
        off += r;
      }
    }
    bool complete = bytes.size() >= 16 &&
                    std::memcmp(bytes.data() + bytes.size() - 16, detail::kJournalEnd, 8) == 0 &&
                    detail::GetU64(bytes.data() + bytes.size() - 8) == detail::Fnv1a(bytes.data(), bytes.size() - 16);
    std::vector<JournalTable> tables;
    if (!complete) {
      // Stopped before the journal was whole: no row reached a table. Take back the marks.
      if (ParseJournal(bytes, tables, false))
        for (const auto& jt : tables) {
          RawTable t;
          if (t.Open(TablePath(folder, jt.rel))) t.ClearMark();
        }
      KillPoint();
      ::unlink(jp.c_str());
      detail::FsyncFolder(folder);
      continue;
    }
    std::string body = bytes.substr(0, bytes.size() - 16);
    bool leading = false;
    if (!ParseJournal(body, tables, true, &leading))
      throw Error("Журнал изменений " + jp.string() +
                  " не читается: незавершенное изменение таблиц не может быть закончено. Журнал оставлен в папке года; "
                  "сохраните его и обратитесь к администратору.");
    // Every table is looked at before any takes a row: one another tool changed since stops
    // the finishing before it writes anything.
    std::vector<std::unique_ptr<RawTable>> open;
    for (const auto& jt : tables) {
      auto t = std::make_unique<RawTable>();
      if (!t->Open(TablePath(folder, jt.rel)))
        throw Error("Не найдена таблица " + TablePath(folder, jt.rel).string() +
                    ", изменение которой осталось незавершенным. Верните таблицу в папку года и откройте год заново.");
      if (const std::string changed = ChangedSinceJournal(*t, jt); !changed.empty())
        throw Error(changed + " Журнал оставлен в папке года.");
      open.push_back(std::move(t));
    }
    // The first table is the one the others' rows refer to when the change named one: the
    // rows it loses go in after the other tables, as at the change itself.
    std::vector<const std::pair<std::uint32_t, std::string>*> losses;
    off_t lossesStart = 0;
    std::uint32_t lossesLen = 0;
    for (std::size_t ti = 0; ti < tables.size(); ++ti) {
      const JournalTable& jt = tables[ti];
      const bool first = leading && ti == 0;
      RawTable* t = open[ti].get();
      const off_t start = jt.headerLen;
      auto at = [&](std::uint32_t row) { return start + static_cast<off_t>(row) * jt.recLen; };
      auto write = [&](const char* p, std::size_t n, off_t off) {
        if (!WriteStep() || !detail::WriteAllAt(t->fd, p, n, off))
          throw Error(detail::CannotWriteRow(t->what, detail::Errno()));
      };
      // Rows the header does not count yet go in as a single append does: as deleted rows
      // first, then the count, then their own marks.
      const std::uint32_t counted = detail::GetU32(t->header + 4);
      std::vector<const std::pair<std::uint32_t, std::string>*> uncounted;
      for (const auto& r : jt.rows) {
        if (first && r.first < counted && !r.second.empty() && r.second[0] == '*') {
          losses.push_back(&r);
          lossesStart = start;
          lossesLen = jt.recLen;
          continue;
        }
        if (r.first >= counted) {
          uncounted.push_back(&r);
          std::string hidden = r.second;
          hidden[0] = '*';
          write(hidden.data(), hidden.size(), at(r.first));
        } else {
          write(r.second.data(), r.second.size(), at(r.first));
        }
      }
      const char eof = 0x1A;
      WriteStep();
      detail::WriteAllAt(t->fd, &eof, 1, at(jt.rowsAfter));
      PutU32(t->header + 4, jt.rowsAfter);
      PutU32(t->header + detail::kChangeCounterAt, detail::GetU32(t->header + detail::kChangeCounterAt) + 1);
      t->header[detail::kPendingMarkAt] = 1;
      t->WriteHeader();
      for (const auto* r : uncounted)
        if (r->second[0] != '*') write(r->second.data(), 1, at(r->first));
      if (os::Fsync(t->fd) != 0) throw Error(detail::ToDisk(t->what, detail::Errno()));
      written.push_back(std::filesystem::path(jt.rel).filename().string());
    }
    if (!losses.empty()) {
      RawTable& t = *open.front();
      for (const auto* r : losses) {
        if (!WriteStep() || !detail::WriteAllAt(t.fd, r->second.data(), r->second.size(),
                                                lossesStart + static_cast<off_t>(r->first) * lossesLen))
          throw Error(detail::CannotWriteRow(t.what, detail::Errno()));
      }
      if (os::Fsync(t.fd) != 0) throw Error(detail::ToDisk(t.what, detail::Errno()));
    }
    KillPoint();
    ::unlink(jp.c_str());
    detail::FsyncFolder(folder);
    for (auto& t : open) t->ClearMark();
  }
  return written;
}

namespace {
thread_local std::vector<WriteLockInTurns*> t_walkLocks;
thread_local std::vector<EditBatch*> t_editBatches;
}  // namespace

WriteLockInTurns::WriteLockInTurns(Table& table) : table_(table) { t_walkLocks.push_back(this); }

WriteLockInTurns::~WriteLockInTurns() {
  t_walkLocks.erase(std::remove(t_walkLocks.begin(), t_walkLocks.end(), this), t_walkLocks.end());
}

void LetWalkLocksGo() {
  for (WriteLockInTurns* w : t_walkLocks) w->lock_.reset();
  for (EditBatch* b : t_editBatches) {
    Store* s = static_cast<Store*>(b->store_.get());
    try {
      if (s) s->ReleaseGather();
    } catch (const Error& e) {
      // Said at the walk's end (EditBatch::Finish), which fails its command.
      s->KeepEditFault(e.what());
    }
  }
}

void EditBatch::Enlist() { t_editBatches.push_back(this); }

void EditBatch::Turn() {
  if (store_) static_cast<Store*>(store_.get())->GatherTurn();
}

EditBatch::~EditBatch() {
  t_editBatches.erase(std::remove(t_editBatches.begin(), t_editBatches.end(), this), t_editBatches.end());
  try {
    Finish();
  } catch (const Error&) {
  }
}

void EditBatch::Finish() {
  if (!store_) return;
  std::shared_ptr<void> s = std::move(store_);  // ended whatever the outcome
  Store& store = *static_cast<Store*>(s.get());
  store.EndGather();
  store.ThrowEditFault();
}

namespace {

// What past the counted rows is the user's: rows (or bytes) that are neither the engine's own
// unfinished appends (rows marked deleted, or one row still behind the old end mark and
// followed by the new one), nor end marks or zero padding.
UncountedTail ForeignTail(const std::string& tail, std::size_t recLen) {
  UncountedTail out;
  const bool padding = std::all_of(tail.begin(), tail.end(), [](char c) { return c == 0x1A || c == 0; });
  if (padding) return out;
  std::size_t at = 0;
  bool foreign = false;
  while (at < tail.size() && !foreign) {
    const std::size_t left = tail.size() - at;
    const char flag = tail[at];
    if (flag == '*') {
      at += std::min(left, recLen);
      continue;
    }
    if (flag == 0x1A) {
      // The end mark alone, or a single append stopped before its row was marked: the row
      // behind the old end mark, then the new end mark, and nothing after.
      const std::string_view rest(tail.data() + at + 1, left - 1);
      if (rest.empty() || (left == recLen + 1 && rest.back() == 0x1A)) {
        at = tail.size();
        continue;
      }
      foreign = true;
      break;
    }
    foreign = true;
  }
  if (!foreign) return out;
  // The end marks around them are the table's own.
  std::size_t bytes = tail.size();
  if (tail.front() == 0x1A) --bytes;
  if (tail.size() > 1 && tail.back() == 0x1A) --bytes;
  out.bytes = bytes;
  for (std::size_t r = 0; r + recLen <= tail.size(); r += recLen)
    if (tail[r] == ' ') ++out.rows;
  return out;
}

}  // namespace

namespace detail {
UncountedTail ForeignTailOf(const std::string& tail, std::size_t recLen) { return ForeignTail(tail, recLen); }
}  // namespace detail

namespace {

// Where the counted rows end, and the file's bytes: all of them when `whole`, else only
// those past the counted rows. False when it is no table to look at or nothing lies past
// its rows. A header the opening refuses (a record length that does not hold the fields, a
// header length that holds no field list) is damage, not rows past the count: such a table
// is left whole for the opening to refuse.
bool ReadForTail(int fd, const std::filesystem::path& table, bool whole, std::string& bytes, std::uint64_t& end,
                 std::uint64_t& recLen) {
  struct stat st {};
  char h[32];
  if (::fstat(fd, &st) != 0 || ::pread(fd, h, 32, 0) != 32) return false;
  const std::uint64_t headerLen = detail::GetU16(h + 8);
  recLen = detail::GetU16(h + 10);
  const std::uint64_t count = detail::GetU32(h + 4);
  end = headerLen + count * recLen;
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (recLen < 2 || headerLen < 32 || size <= end) return false;  // nothing past, or not a table we read
  try {
    detail::ReadFileHeader(fd, table.string());
  } catch (const Error&) {
    return false;
  }
  // The quick look reads only the tail: opening a year looks at every table.
  const std::uint64_t from = whole ? 0 : end;
  bytes.assign(size - from, '\0');
  for (std::uint64_t done = 0; done < size - from;) {
    ssize_t r = ::pread(fd, bytes.data() + done, size - from - done, static_cast<off_t>(from + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::uint64_t>(r);
  }
  return true;
}

}  // namespace

std::optional<UncountedTail> FindUncountedTail(const std::filesystem::path& table) {
  int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  std::uint64_t end = 0, recLen = 0;
  const bool read = ReadForTail(fd, table, false, bytes, end, recLen);
  ::close(fd);
  if (!read) return std::nullopt;
  UncountedTail found = ForeignTail(bytes, recLen);
  if (found.bytes == 0) return std::nullopt;
  return found;
}

std::optional<UncountedTail> SetAsideUncountedTail(const std::filesystem::path& table, const std::filesystem::path& copy) {
  int fd = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Cut only when alone; while another program has the table open, kept whole all the same
  // (its next append goes where these bytes lie), between its writes.
  const bool alone = detail::TryLock(fd, detail::kOpenLock, true) != EAGAIN;
  if (!detail::LockWithin(fd, detail::kWriteLock, true, detail::kWriteWaitMs, table.string())) return std::nullopt;
  std::string bytes;
  std::uint64_t end = 0, recLen = 0;
  if (!ReadForTail(fd, table, true, bytes, end, recLen)) return std::nullopt;
  // Rows read shifted are damage, not rows past the count: the table is left whole for the
  // opening to refuse.
  const std::uint64_t rowsAt = detail::GetU16(bytes.data() + 8);
  if (!detail::RowMarkFault(bytes.data() + rowsAt, (end - rowsAt) / recLen, recLen, 0).empty()) return std::nullopt;
  UncountedTail found = ForeignTail(bytes.substr(end), recLen);
  if (found.bytes == 0) return std::nullopt;

  // The copy first, on disk, then the cut: a stop in between leaves both whole.
  int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw Error("Не удается записать копию таблицы " + copy.string() + ": " + detail::Errno() + ".");
  const bool written = detail::WriteAllAt(out, bytes.data(), bytes.size(), 0) && os::Fsync(out) == 0;
  const int err = errno;
  ::close(out);
  if (!written) {
    ::unlink(copy.c_str());
    errno = err;
    throw Error("Не удается записать копию таблицы " + copy.string() + ": " + detail::Errno() + ".");
  }
  detail::FsyncFolder(copy.parent_path());
  if (!alone) {
    found.cut = false;
    // Kept whole in the copy: this program's writes may go over it now.
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
      std::lock_guard<std::mutex> g(detail::g_keptTailsMutex);
      detail::KeptTails().insert({st.st_dev, st.st_ino, end, static_cast<std::uint64_t>(st.st_size)});
    }
    return found;
  }
  const char eof = 0x1A;
  WriteStep();
  if (::ftruncate(fd, static_cast<off_t>(end)) != 0 || !detail::WriteAllAt(fd, &eof, 1, static_cast<off_t>(end)) ||
      os::Fsync(fd) != 0)
    throw Error("Не удается записать таблицу " + table.string() + ": " + detail::Errno() + ".");
  return found;
}

}  // namespace dbf
