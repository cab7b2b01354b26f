#include "platform/os/files.h"

#include <fcntl.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <unordered_map>

#include "platform/os/disk_wait.h"
#include "platform/os/internal.h"
#include "platform/text/codepage.h"
#include "platform/text/messages.h"
#include "platform/text/strings.h"

namespace os {

namespace detail {

void Fail(std::string_view what, const fs::path& p, const std::error_code& ec) {
  throw Error(std::string(what) + (p.empty() ? "" : " " + p.string()) + ": " + tx::SystemReason(ec) + ".");
}

void FailErrno(std::string_view what, const fs::path& p, int err) {
  Fail(what, p, std::error_code(err, std::generic_category()));
}

bool LockedAsNamed(int fd, const fs::path& name) {
  struct stat a {}, b {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK && errno != EAGAIN;  // no locks here
  return ::fstat(fd, &a) == 0 && ::lstat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int CreateTempBeside(const fs::path& target, TempFile& out) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  struct stat existing;
  bool keep_mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  std::string base = "." + target.filename().string() + ".tmp-";
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = base;
    for (int i = 0; i < 8; ++i) name += kDigits[rng() % 36];
    fs::path tmp = folder / name;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Locked from here on; a RemoveLeftovers that came between the name and the lock
      // holds the lock or took the name away: another name then.
      if (!LockedAsNamed(fd, tmp)) {
        ::close(fd);
        continue;
      }
      if (keep_mode) ::fchmod(fd, existing.st_mode & 07777);
      out = TempFile{fd, tmp};
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

namespace {

// Armed number of DieAtWrite (0: off) and the writes counted so far.
std::atomic<long> die_at{-1};
std::atomic<long> writes_done{0};

long ArmedFromEnvironment() {
  const char* v = std::getenv("TX_DIE_AT_WRITE");
  if (v == nullptr || *v == '\0') return 0;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return end != nullptr && *end == '\0' && n > 0 ? n : 0;
}

}  // namespace

void WritePoint() {
  long done = writes_done.fetch_add(1) + 1;
  long armed = die_at.load(std::memory_order_relaxed);
  if (armed < 0) {
    long expected = -1;
    die_at.compare_exchange_strong(expected, ArmedFromEnvironment());
    armed = die_at.load();
  }
  if (armed > 0 && done >= armed) {
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);  // not reached
  }
}

int WriteAll(int fd, std::string_view data) {
  if (!data.empty()) WritePoint();
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void CommitTemp(int fd, const fs::path& tmp, const fs::path& target) {
  int err = 0;
  if (os::Fsync(fd) != 0) err = errno;
  if (err == 0) WritePoint();
  if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  // Closed only now: the lock on the temporary file keeps RemoveLeftovers away until the
  // rename is done.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    FailErrno("Не удается записать файл", target, err);
  }
  SyncFolder(target.parent_path());
}

void DiscardTemp(int fd, const fs::path& tmp) noexcept {
  if (!tmp.empty()) ::unlink(tmp.c_str());
  if (fd >= 0) ::close(fd);
}

// The folders a FolderSyncBatch of this thread owes a sync, in the order first named.
thread_local std::vector<fs::path>* t_owedSyncs = nullptr;

// The folders synced, kept once a test asks for them.
std::atomic<bool> g_keepSynced{false};
std::mutex g_syncedMutex;
std::vector<fs::path> g_synced;

void SyncFolderNow(const fs::path& dir) noexcept {
  if (t_owedSyncs) std::erase(*t_owedSyncs, dir);
  if (g_keepSynced.load()) try {
      std::lock_guard lock(g_syncedMutex);
      g_synced.push_back(dir);
    } catch (...) {
    }
  int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  os::Fsync(d);
  ::close(d);
}

void SyncFolder(const fs::path& dir) noexcept {
  if (t_owedSyncs) {
    try {
      if (std::find(t_owedSyncs->begin(), t_owedSyncs->end(), dir) == t_owedSyncs->end()) t_owedSyncs->push_back(dir);
      return;
    } catch (...) {
      // No memory to note it: synced now.
    }
  }
  SyncFolderNow(dir);
}

}  // namespace detail

std::vector<fs::path> FolderSyncsForTesting() {
  detail::g_keepSynced.store(true);
  std::lock_guard lock(detail::g_syncedMutex);
  return detail::g_synced;
}

FolderSyncBatch::FolderSyncBatch() {
  if (detail::t_owedSyncs) return;  // the outer batch syncs them
  detail::t_owedSyncs = &owed_;
  owner_ = true;
}

FolderSyncBatch::~FolderSyncBatch() {
  if (!owner_) return;
  detail::t_owedSyncs = nullptr;
  for (const fs::path& dir : owed_) detail::SyncFolderNow(dir);
}

void DieAtWrite(long n) {
  detail::writes_done.store(0);
  detail::die_at.store(n > 0 ? n : 0);
}

long WritesCounted() { return detail::writes_done.load(); }

using detail::Fail;
using detail::FailErrno;

namespace {

bool Lexists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

bool IsDriveComponent(std::string_view c) {
  return c.size() == 2 && c[1] == ':' &&
         ((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z'));
}

// What `p` names, following links; not_found when nothing is there.
fs::file_type TypeOf(const fs::path& p) {
  std::error_code ec;
  fs::file_status st = fs::status(p, ec);
  if (ec && st.type() != fs::file_type::not_found) Fail("Не удается проверить файл", p, ec);
  return st.type();
}

}  // namespace

bool FileExists(const fs::path& p) { return TypeOf(p) == fs::file_type::regular; }

bool FolderExists(const fs::path& p) { return TypeOf(p) == fs::file_type::directory; }

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    if (std::strchr("/\\:<>\"|?*", ch) != nullptr) return false;
  }
  return true;
}

namespace {

// Upper-cased names of one folder, kept while the folder's modification time stays the
// same: a walk over the accounts looks up one file per person in folders of thousands.
struct FolderNames {
  struct timespec mtime {};
  bool settled = false;  // listed long enough after mtime that a later change moves mtime
  std::unordered_map<std::string, std::string> by_upper;  // upper case -> first name in byte order
};

class FolderNameCache {
 public:
  // The stored spelling of `name` in `folder`, or "" when none matches.
  std::string Find(const fs::path& folder, const std::string& name) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::string upper = tx::Upper(name);
    Key key{st.st_dev, st.st_ino};
    std::lock_guard<std::mutex> lock(mu_);
    auto it = cache_.find(key);
    if (it == cache_.end() || !Same(it->second.mtime, st.st_mtim) || !it->second.settled) {
      FolderNames fresh;
      fresh.mtime = st.st_mtim;
      fresh.settled = Settled(folder, st.st_mtim);
      if (!Scan(folder, fresh)) return {};
      if (cache_.size() >= kMaxFolders) cache_.clear();
      it = cache_.insert_or_assign(key, std::move(fresh)).first;
    }
    auto found = it->second.by_upper.find(upper);
    return found == it->second.by_upper.end() ? std::string() : found->second;
  }

 private:
  static constexpr std::size_t kMaxFolders = 64;

  // By identity, not by path: a relative path names another folder after a change of
  // the current folder.
  struct Key {
    dev_t dev;
    ino_t ino;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<ino_t>()(k.ino) * 31 + std::hash<dev_t>()(k.dev); }
  };

  static bool Same(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
  // A folder may change again without its time moving while that time is within the
  // file system's timestamp step of now: two seconds on FAT and network shares, a clock
  // tick on the local Linux file systems (their nanosecond times advance by at most a
  // scheduler tick; a tenth of a second is a wide margin). A listing taken (it starts
  // after this check) within that step is not trusted by later lookups.
  static bool Settled(const fs::path& folder, const struct timespec& t) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long ageNs = (static_cast<long long>(now.tv_sec) - t.tv_sec) * 1000000000LL + (now.tv_nsec - t.tv_nsec);
    struct statfs fsInfo;
    bool fine = false;
    if (::statfs(folder.c_str(), &fsInfo) == 0) {
      switch (static_cast<unsigned long>(fsInfo.f_type)) {
        case 0xEF53:      // ext2/3/4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0x794C7630:  // overlayfs
          fine = true;
          break;
        default: break;
      }
    }
    return ageNs >= (fine ? 100000000LL : 2000000000LL);
  }
  static bool Scan(const fs::path& folder, FolderNames& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) return false;
      std::string candidate = it->path().filename().string();
      if (!tx::IsValidUtf8(candidate)) continue;
      auto [pos, inserted] = out.by_upper.try_emplace(tx::Upper(candidate), candidate);
      if (!inserted && candidate < pos->second) pos->second = candidate;
    }
    return true;
  }

  std::mutex mu_;
  std::unordered_map<Key, FolderNames, KeyHash> cache_;
};

FolderNameCache& NameCache() {
  static FolderNameCache cache;
  return cache;
}

}  // namespace

fs::path ResolveName(const fs::path& folder, std::string_view name) {
  if (!IsPlainName(name)) throw Error("Недопустимое имя файла \"" + std::string(name) + "\": нужно имя без папок.");
  fs::path exact = folder / std::string(name);
  if (Lexists(exact)) return exact;
  // Matching without regard to case needs valid UTF-8 names: every invalid byte decodes to
  // the same replacement character, which would make unrelated names equal.
  if (!tx::IsValidUtf8(name)) return exact;
  std::string found = NameCache().Find(folder.empty() ? fs::path(".") : folder, std::string(name));
  // The listing may be older than the file system: trust it only when the name still exists.
  if (found.empty() || !Lexists(folder / found)) return exact;
  return folder / found;
}

fs::path Join(const fs::path& base, std::string_view fragment) {
  if (fragment.find('\0') != std::string_view::npos)
    throw Error("Недопустимый путь: в нем нулевой байт.");
  fs::path result = base;
  std::size_t start = 0;
  while (start <= fragment.size()) {
    std::size_t end = fragment.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = fragment.size();
    std::string_view comp = fragment.substr(start, end - start);
    start = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") throw Error("Недопустимый путь \"" + std::string(fragment) + "\": он выходит за пределы своей папки.");
    if (IsDriveComponent(comp))
      throw Error("Недопустимый путь \"" + std::string(fragment) + "\": в нем указан диск.");
    if (IsPlainName(comp)) {
      result = ResolveName(result, comp);
    } else {
      result /= std::string(comp);  // odd characters are Linux-legal; only lookup is skipped
    }
  }
  return result;
}

namespace {

std::mutex g_ownMutex;
std::vector<fs::path> g_ownFolders;  // as spelled, absolute

// `p` made absolute, with "." and empty components left out; ".." stays, so that a path
// that climbs out of a folder is still spelled inside it.
fs::path Spelled(const fs::path& p) {
  std::error_code ec;
  const fs::path abs = p.is_absolute() ? p : fs::current_path(ec) / p;
  fs::path out;
  for (const fs::path& c : abs) {
    if (c == "." || c.empty()) continue;
    out /= c;
  }
  return out;
}

// Whether `inner` is `outer` or lies below it, component by component.
bool Within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

void AddOwnFolder(const fs::path& folder) {
  const fs::path spelled = Spelled(folder);
  std::lock_guard<std::mutex> lock(g_ownMutex);
  if (std::find(g_ownFolders.begin(), g_ownFolders.end(), spelled) == g_ownFolders.end())
    g_ownFolders.push_back(spelled);
}

void RefuseLinkOut(const fs::path& folder) {
  std::vector<fs::path> own;
  {
    std::lock_guard<std::mutex> lock(g_ownMutex);
    own = g_ownFolders;
  }
  if (own.empty()) return;
  const fs::path spelled = Spelled(folder.empty() ? fs::path(".") : folder);
  // The deepest own folder that holds the path by its spelling judges it: a folder chosen for
  // reports inside the program folder is the user's, wherever a link of theirs leads it.
  std::sort(own.begin(), own.end(), [](const fs::path& a, const fs::path& b) {
    return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
  });
  for (const fs::path& root : own) {
    if (!Within(spelled, root)) continue;
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) continue;  // not there: the folder that holds it judges
    const fs::path real = fs::weakly_canonical(spelled, ec);
    if (ec) FailErrno("Не удается проверить папку", folder, ec.value());
    if (!Within(real, realRoot))
      throw Error("Папка " + folder.string() + " лежит не в папке " + root.string() + ", а в " + real.string() +
                  ": путь к ней проходит через символическую ссылку или \"..\". Программа ничего не записывает и не "
                  "удаляет вне своей папки и папки, выбранной для отчетов. Замените ссылку обычной папкой.");
    return;
  }
}

void CreateFolder(const fs::path& p) {
  RefuseLinkOut(p);
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) Fail("Не удается создать папку", p, ec);
  if (!FolderExists(p)) FailErrno("Не удается создать папку", p, ENOTDIR);
}

namespace {

int g_outputScopes = 0;
std::vector<fs::path>& MadeOutputFolders() {
  static std::vector<fs::path> made;
  return made;
}

}  // namespace

OutputFolderScope::OutputFolderScope() { ++g_outputScopes; }

OutputFolderScope::~OutputFolderScope() {
  if (--g_outputScopes > 0) return;
  std::vector<fs::path> made;
  made.swap(MadeOutputFolders());
  // Made parents first: the deepest go first, so a parent emptied by them goes too.
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    std::error_code ec;
    if (fs::is_directory(*it, ec) && fs::is_empty(*it, ec) && !ec) fs::remove(*it, ec);
  }
}

void CreateOutputFolder(const fs::path& p) {
  if (g_outputScopes == 0) {
    CreateFolder(p);
    return;
  }
  std::vector<fs::path> missing;
  for (fs::path f = p; !f.empty() && !FolderExists(f); f = f.parent_path()) {
    missing.push_back(f);
    if (f == f.parent_path()) break;
  }
  CreateFolder(p);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) MadeOutputFolders().push_back(*it);
}

bool CreateNewOutputFolder(const fs::path& p) {
  RefuseLinkOut(p.parent_path());
  if (::mkdir(p.c_str(), 0755) != 0) {
    if (errno == EEXIST) return false;
    FailErrno("Не удается создать папку", p, errno);
  }
  if (g_outputScopes > 0) MadeOutputFolders().push_back(p);
  return true;
}

namespace {

// Copies the whole content of `in` into the empty file `out`: a clone sharing the bytes
// where the file system can (FICLONE), else copy_file_range, else read and write here.
// `in`'s offset is left as it was. Returns 0 or the errno of the failure.
int CopyContent(int in, int out) {
  detail::WritePoint();
  if (::ioctl(out, FICLONE, in) == 0) return 0;
  struct stat st;
  if (::fstat(in, &st) != 0) return errno;
  const long long size = st.st_size;
  long long done = 0, kicked = 0;
  bool kernel = true;
  while (done < size) {
    if (kernel) {
      loff_t from = done;
      const ssize_t n = ::copy_file_range(in, &from, out, nullptr, static_cast<std::size_t>(std::min(size - done, 8LL << 20)), 0);
      if (n > 0) {
        done += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && done == 0 &&
                 (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF)) {
        kernel = false;  // not between these two files: copied here
        continue;
      } else if (n < 0) {
        return errno;
      } else {
        // Nothing copied: a shorter file, or a file system that copies nothing in the kernel
        // (some report 0 rather than an error). Reading says which.
        kernel = false;
      }
    } else {
      char buf[1 << 16];
      const ssize_t n = ::pread(in, buf, sizeof buf, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break;
      if (int err = detail::WriteAll(out, std::string_view(buf, static_cast<std::size_t>(n))); err != 0) return err;
      done += n;
    }
    if (done - kicked >= detail::kWritebackStep) {
      os::StartWriteback(out, static_cast<off_t>(kicked), static_cast<off_t>(done - kicked));
      kicked = done;
    }
  }
  return 0;
}

// Copies the content of `in` into a temporary file beside `to` and renames it over `to`;
// `source` (when given) lends its mode and times. Throws naming `shown`.
void CopyInPlace(int in, const fs::path& shown, const fs::path& to, const struct stat* source) {
  RefuseLinkOut(to.parent_path());
  detail::TempFile tmp;
  if (int terr = detail::CreateTempBeside(to, tmp); terr != 0)
    FailErrno("Не удается скопировать файл " + shown.string() + " в", to, terr);
  const int err = CopyContent(in, tmp.fd);
  if (err == 0 && source != nullptr) {
    ::fchmod(tmp.fd, (source->st_mode & 07777) | S_IWUSR);
    struct timespec times[2] = {source->st_atim, source->st_mtim};
    ::futimens(tmp.fd, times);
  }
  if (err != 0) {
    detail::DiscardTemp(tmp.fd, tmp.path);
    FailErrno("Не удается скопировать файл " + shown.string() + " в", to, err);
  }
  detail::CommitTemp(tmp.fd, tmp.path, to);
}

}  // namespace

void CopyFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::file_status st = fs::status(from, ec);
  if (ec) Fail("Не удается скопировать файл", from, ec);
  if (st.type() != fs::file_type::regular) FailErrno("Не удается скопировать файл", from, EISDIR);
  if (fs::equivalent(from, to, ec) && !ec) return;
  if (FolderExists(to)) FailErrno("Не удается скопировать файл в", to, EISDIR);

  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) FailErrno("Не удается скопировать файл", from, errno);
  struct stat sst;
  const bool known = ::fstat(in, &sst) == 0;
  try {
    CopyInPlace(in, from, to, known ? &sst : nullptr);
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
}

void CopyOpenFile(int fd, const fs::path& shown, const fs::path& to) {
  if (FolderExists(to)) FailErrno("Не удается скопировать файл в", to, EISDIR);
  CopyInPlace(fd, shown, to, nullptr);
}

namespace {

// A name for a new hidden file beside `target` (".<name>.tmp-XXXXXXXX", as CreateTempBeside
// names them), not yet taken when asked.
fs::path TempNameBeside(const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = "." + target.filename().string() + ".tmp-";
  for (int i = 0; i < 8; ++i) name += kDigits[rng() % 36];
  return folder / name;
}

// Links `make` (a call of link/linkat with the name it is given) under a free temporary name
// beside `to` and renames it over `to`. Returns 0, or the errno of a failed link with nothing
// changed; throws when the rename fails.
template <class Link>
int LinkInPlace(const fs::path& to, Link make) {
  RefuseLinkOut(to.parent_path());
  for (int attempt = 0;; ++attempt) {
    const fs::path tmp = TempNameBeside(to);
    if (make(tmp) != 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return errno;
    }
    detail::WritePoint();
    if (::rename(tmp.c_str(), to.c_str()) != 0) {
      const int err = errno;
      ::unlink(tmp.c_str());
      FailErrno("Не удается записать файл", to, err);
    }
    detail::SyncFolder(to.parent_path());
    return 0;
  }
}

}  // namespace

bool NameOpenFile(int fd, const fs::path& to) {
  struct stat file, folder;
  const fs::path dir = to.parent_path().empty() ? fs::path(".") : to.parent_path();
  if (::fstat(fd, &file) != 0 || ::stat(dir.c_str(), &folder) != 0 || file.st_dev != folder.st_dev) return false;
  if (FolderExists(to)) FailErrno("Не удается записать файл", to, EISDIR);
  // The mode a file written in place of `to` gets (AtomicOutputFile, CopyFile).
  struct stat existing;
  if (::stat(to.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
  if (os::Fsync(fd) != 0) FailErrno("Не удается записать файл", to, errno);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int err = LinkInPlace(
      to, [&](const fs::path& tmp) { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW); });
  return err == 0;
}

bool DeleteFile(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    FailErrno("Не удается удалить файл", p, errno);
  }
  if (S_ISDIR(st.st_mode)) FailErrno("Не удается удалить файл", p, EISDIR);
  RefuseLinkOut(p.parent_path());
  detail::WritePoint();
  if (::unlink(p.c_str()) != 0) FailErrno("Не удается удалить файл", p, errno);
  return true;
}

void RenameFile(const fs::path& from, const fs::path& to) {
  RefuseLinkOut(from.parent_path());
  RefuseLinkOut(to.parent_path());
  detail::WritePoint();
  if (::rename(from.c_str(), to.c_str()) != 0)
    FailErrno("Не удается переименовать файл " + from.string() + " в", to, errno);
}

void ReplaceFile(const fs::path& from, const fs::path& to) {
  int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailErrno("Не удается переименовать файл " + from.string() + " в", to, errno);
  int err = os::Fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  if (err != 0) FailErrno("Не удается переименовать файл " + from.string() + " в", to, err);
  RenameFile(from, to);
  detail::SyncFolder(to.parent_path());
}

namespace {

struct TreeFailures {
  std::string first;
  int count = 0;
  void Add(const fs::path& p, int err) {
    if (count++ == 0) first = p.string() + ": " + tx::SystemReason(err);
  }
};

void DeleteTreeContents(const fs::path& dir, TreeFailures& failures) {
  // A folder without write or search permission cannot give up its entries.
  struct stat dst;
  if (::lstat(dir.c_str(), &dst) == 0 && (dst.st_mode & S_IRWXU) != S_IRWXU)
    ::chmod(dir.c_str(), (dst.st_mode & 07777) | S_IRWXU);
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    failures.Add(dir, ec.value());
    return;
  }
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(it->path());
  }
  if (ec) failures.Add(dir, ec.value());
  for (const fs::path& e : entries) {
    struct stat st;
    if (::lstat(e.c_str(), &st) != 0) {
      if (errno != ENOENT) failures.Add(e, errno);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      DeleteTreeContents(e, failures);
      if (::rmdir(e.c_str()) != 0) failures.Add(e, errno);
    } else if (::unlink(e.c_str()) != 0) {
      failures.Add(e, errno);
    }
  }
}

}  // namespace

void DeleteFolderTree(const fs::path& p) {
  if (p.empty()) throw Error("Не удается удалить папку: путь не указан.");
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    FailErrno("Не удается удалить папку", p, errno);
  }
  RefuseLinkOut(p.parent_path());
  if (S_ISLNK(st.st_mode)) {  // a link to a folder: the link goes, the folder stays
    if (::unlink(p.c_str()) != 0) FailErrno("Не удается удалить файл", p, errno);
    return;
  }
  if (!S_ISDIR(st.st_mode)) FailErrno("Не удается удалить папку", p, ENOTDIR);
  std::error_code ec;
  fs::path target = fs::canonical(p, ec);
  if (ec) Fail("Не удается удалить папку", p, ec);
  if (target == target.root_path()) throw Error("Корневая папка " + p.string() + " не удаляется.");
  fs::path cwd = CurrentFolder();
  auto [mis, _] = std::mismatch(target.begin(), target.end(), cwd.begin(), cwd.end());
  if (mis == target.end())
    throw Error("Папка " + p.string() + " не удаляется: в ней текущая папка программы.");

  TreeFailures failures;
  DeleteTreeContents(target, failures);
  if (::rmdir(target.c_str()) != 0) failures.Add(target, errno);
  if (failures.count > 0) {
    throw Error("Не удается удалить папку " + p.string() + " целиком: " + failures.first +
                (failures.count > 1 ? " (и еще " + std::to_string(failures.count - 1) + ")" : "") + ".");
  }
}

std::vector<FolderEntry> ListFolder(const fs::path& p) {
  std::error_code ec;
  fs::directory_iterator it(p, ec);
  if (ec) Fail("Не удается прочитать папку", p, ec);
  std::vector<FolderEntry> out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) Fail("Не удается прочитать папку", p, ec);
    FolderEntry e;
    e.name = it->path().filename().string();
    struct stat st;
    if (::stat(it->path().c_str(), &st) != 0 && ::lstat(it->path().c_str(), &st) != 0) continue;
    e.is_folder = S_ISDIR(st.st_mode);
    e.is_hidden = !e.name.empty() && e.name[0] == '.';
    e.is_read_only = (st.st_mode & S_IWUSR) == 0;
    e.size = e.is_folder ? 0 : static_cast<std::uintmax_t>(st.st_size);
    out.push_back(std::move(e));
  }
  if (ec) Fail("Не удается прочитать папку", p, ec);
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return out;
}

fs::path CurrentFolder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  if (ec) Fail("Не удается определить текущую папку", "", ec);
  return p;
}

void SetCurrentFolder(const fs::path& p) {
  std::error_code ec;
  fs::current_path(p, ec);
  if (ec) Fail("Не удается перейти в папку", p, ec);
}

CurrentFolderGuard::CurrentFolderGuard() : saved_(CurrentFolder()) {}

CurrentFolderGuard::~CurrentFolderGuard() {
  std::error_code ec;
  fs::current_path(saved_, ec);
}

std::string ReadFile(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailErrno("Не удается прочитать файл", p, errno);
  std::string out;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      FailErrno("Не удается прочитать файл", p, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

void WriteFile(const fs::path& p, std::string_view bytes) {
  if (FolderExists(p)) FailErrno("Не удается записать файл", p, EISDIR);
  RefuseLinkOut(p.parent_path());
  detail::TempFile tmp;
  if (int terr = detail::CreateTempBeside(p, tmp); terr != 0) FailErrno("Не удается записать файл", p, terr);
  if (int err = detail::WriteAll(tmp.fd, bytes); err != 0) {
    detail::DiscardTemp(tmp.fd, tmp.path);
    FailErrno("Не удается записать файл", p, err);
  }
  detail::CommitTemp(tmp.fd, tmp.path, p);
}

}  // namespace os

namespace os {

namespace {

bool LowerAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }
bool AnyAlnum(char c) { return LowerAlnum(c) || (c >= 'A' && c <= 'Z'); }

bool EndsWithRandom(std::string_view name, std::string_view stem, std::size_t count, bool (*ok)(char),
                    bool fold_stem) {
  if (name.size() <= stem.size() + count) return false;
  std::string_view tail = name.substr(name.size() - count);
  std::string_view before = name.substr(name.size() - count - stem.size(), stem.size());
  for (char c : tail)
    if (!ok(c)) return false;
  if (!fold_stem) return before == stem;
  return tx::Lower(std::string(before)) == stem;
}

// This layer's own temporary files: ".<name>.tmp-" and eight of [0-9a-z].
bool IsOwnTemp(std::string_view name) {
  return name.size() > 1 && name[0] == '.' && EndsWithRandom(name, ".tmp-", 8, LowerAlnum, false);
}

// The file inside a staged folder that its maker keeps locked.
constexpr const char* kStagingLock = ".staging-lock";
// The file inside a folder set aside (FolderAside) that its run keeps locked.
constexpr const char* kAsideLock = ".aside-lock";

// The name a hidden ".<name>.tmp-XXXXXXXX" stands for.
std::string NameBehindOwnTemp(const std::string& hidden) { return hidden.substr(1, hidden.size() - 1 - 13); }

// Puts a folder set aside back in place of what its run made.
void PutAsideBack(const fs::path& aside, const fs::path& folder) {
  if (FolderExists(folder)) DeleteFolderTree(folder);
  ::unlink((aside / kAsideLock).c_str());
  RenameFile(aside, folder);
}

// Puts `aside` back when the run that set it aside is gone (its lock free); true then.
bool PutBackWhenDead(const fs::path& aside) {
  const int fd = ::open((aside / kAsideLock).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool done = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    PutAsideBack(aside, aside.parent_path() / NameBehindOwnTemp(aside.filename().string()));
    done = true;
  }
  ::close(fd);
  return done;
}

}  // namespace

bool HeldFile::TryHold(const fs::path& p) {
  Release();
  int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void HeldFile::Release() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FolderAside::FolderAside(const fs::path& folder) : folder_(folder) {
  // A run killed before this one left the folder's earlier content aside: that goes back
  // first, so the folder is what the last run that ended made.
  std::error_code ec;
  for (fs::directory_iterator it(folder_.parent_path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsOwnTemp(name) && NameBehindOwnTemp(name) == folder_.filename().string() && PutBackWhenDead(it->path())) break;
  }
  if (!FolderExists(folder_)) return;
  // Locked before it moves: once under its hidden name it is never seen without its lock.
  const fs::path lock = folder_ / kAsideLock;
  for (int attempt = 0;; ++attempt) {
    lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lockFd_ < 0) FailErrno("Не удается создать файл", lock, errno);
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      Unlock();
      FailErrno("Не удается открыть файл", lock, err);
    }
    // A lock file a killed run left here is taken away by RemoveLeftovers when free: the
    // one locked must still be the one of that name.
    struct stat a {}, b {};
    if (::fstat(lockFd_, &a) == 0 && ::lstat(lock.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      break;
    Unlock();
    if (attempt >= 100) FailErrno("Не удается открыть файл", lock, ENOENT);
  }
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string hidden = "." + folder_.filename().string() + ".tmp-";
  for (int i = 0; i < 8; ++i) hidden += kDigits[rng() % 36];
  try {
    RenameFile(folder_, folder_.parent_path() / hidden);
  } catch (...) {
    ::unlink(lock.c_str());
    Unlock();
    throw;
  }
  aside_ = folder_.parent_path() / hidden;
}

FolderAside::~FolderAside() { Unlock(); }

void FolderAside::Unlock() noexcept {
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

void FolderAside::Drop() {
  if (aside_.empty()) return;
  // Without its lock file a folder left half deleted is no run's to put back.
  ::unlink((aside_ / kAsideLock).c_str());
  DeleteFolderTree(aside_);
  aside_.clear();
  Unlock();
}

void FolderAside::PutBack() {
  if (aside_.empty()) {
    if (FolderExists(folder_)) DeleteFolderTree(folder_);
    return;
  }
  PutAsideBack(aside_, folder_);
  aside_.clear();
  Unlock();
}

StagingFolder::StagingFolder(const fs::path& parent, std::string_view name) : parent_(parent) {
  if (!IsPlainName(name)) throw Error("Не удается создать папку с именем \"" + std::string(name) + "\".");
  target_ = parent_ / std::string(name);
  RefuseLinkOut(parent_);
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0;; ++attempt) {
    std::string temp = "." + std::string(name) + ".tmp-";
    for (int i = 0; i < 8; ++i) temp += kDigits[rng() % 36];
    fs::path p = parent_ / temp;
    if (::mkdir(p.c_str(), 0755) != 0) {
      if (errno != EEXIST || attempt >= 100) FailErrno("Не удается создать папку", p, errno);
      continue;
    }
    path_ = p;
    lockFd_ = ::open((path_ / kStagingLock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
      const int err = errno;
      Discard();
      if (err == ENOENT && attempt < 100) continue;  // taken away as a leftover: another name
      FailErrno("Не удается создать папку", p, err);
    }
    // Locked from here on; a RemoveLeftovers that came between the lock file and its lock is
    // taking the folder away: another name then.
    if (detail::LockedAsNamed(lockFd_, path_ / kStagingLock)) return;
    ::close(lockFd_);
    lockFd_ = -1;
    path_.clear();
    if (attempt >= 100) FailErrno("Не удается создать папку", p, EEXIST);
  }
}

StagingFolder::~StagingFolder() {
  if (!committed_) Discard();
}

void StagingFolder::Discard() noexcept {
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  if (path_.empty()) return;
  try {
    DeleteFolderTree(path_);
  } catch (...) {
    // Left for RemoveLeftovers.
  }
}

bool StagingFolder::Commit() {
  if (committed_) return true;
  // The lock file has done its work: the folder takes its name whole or not at all.
  detail::WritePoint();
  ::unlink((path_ / kStagingLock).c_str());
  ::close(lockFd_);
  lockFd_ = -1;
  detail::SyncFolderNow(path_);  // the folder's files before its name
  int rc = ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a folder with anything in it is never
    // replaced by rename(2) either, and an empty one holds nothing to lose.
    rc = ::rename(path_.c_str(), target_.c_str());
  }
  if (rc != 0) {
    const int err = errno;
    Discard();
    if (err == EEXIST || err == ENOTEMPTY) return false;
    FailErrno("Не удается переименовать файл " + path_.string() + " в", target_, err);
  }
  committed_ = true;
  path_ = target_;
  detail::SyncFolder(parent_);
  return true;
}

ReplacingFolder::ReplacingFolder(const fs::path& folder)
    : folder_(folder), staged_(std::make_unique<StagingFolder>(folder.parent_path(), folder.filename().string())) {}

void ReplacingFolder::Empty() {
  std::error_code ec;
  for (fs::directory_iterator it(staged_->Path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().filename() != kStagingLock) {
      std::error_code sec;
      if (it->is_directory(sec) && !it->is_symlink(sec)) DeleteFolderTree(it->path());
      else DeleteFile(it->path());
    }
}

void ReplacingFolder::Commit() {
  StagingFolder& s = *staged_;
  if (s.committed_) return;
  detail::SyncFolderNow(s.path_);  // the folder's files before its name
  // Another run may put its folder in place between our setting aside and our rename: it
  // goes aside in turn, and the rename is tried again. The staged folder keeps its lock
  // until it has the name.
  for (int attempt = 0;; ++attempt) {
    try {
      asides_.push_back(std::make_unique<FolderAside>(folder_));
    } catch (const Error&) {
      // Another run was setting the folder aside at the moment: it is gone or locked.
      if (attempt >= 100) throw;
      ::usleep(1000);
      continue;
    }
    detail::WritePoint();
    int rc = ::renameat2(AT_FDCWD, s.path_.c_str(), AT_FDCWD, folder_.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = ::rename(s.path_.c_str(), folder_.c_str());
    if (rc == 0) break;
    const int err = errno;
    if ((err != EEXIST && err != ENOTEMPTY) || attempt >= 100)
      FailErrno("Не удается переименовать файл " + s.path_.string() + " в", folder_, err);
  }
  struct stat st {};
  if (::stat(folder_.c_str(), &st) == 0) {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
  ::unlink((folder_ / kStagingLock).c_str());
  ::close(s.lockFd_);
  s.lockFd_ = -1;
  s.committed_ = true;
  s.path_ = folder_;
  detail::SyncFolder(folder_.parent_path());
}

void ReplacingFolder::Keep() noexcept {
  for (const auto& a : asides_) {
    try {
      a->Drop();
    } catch (...) {
      // A hidden folder left: the next opening of the year takes it away.
    }
  }
  asides_.clear();
}

void ReplacingFolder::TakeBack() noexcept {
  if (!staged_->committed_) {
    staged_->Discard();
    // A commit that failed half way may have set the folder aside already.
    try {
      if (!asides_.empty() && !FolderExists(folder_)) {
        asides_.back()->PutBack();
        asides_.pop_back();
      }
    } catch (...) {
      // Left for the next opening of the year, which puts it back.
      return;
    }
    Keep();
    return;
  }
  struct stat st {};
  const bool ours = ::stat(folder_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
  try {
    if (ours && !asides_.empty()) {
      asides_.back()->PutBack();
      asides_.pop_back();
    } else if (ours) {
      DeleteFolderTree(folder_);
    }
  } catch (...) {
    // Already failing: the run's failure is what the user is told.
  }
  Keep();
}

bool IsLeftoverName(std::string_view name) {
  if (IsOwnTemp(name)) return true;
  // The lock file of a folder a run was killed before it could set aside.
  if (name == kAsideLock) return true;
  if (name.size() > 5 && name.substr(name.size() - 5) == ".tmp~") return true;
  // libzip writes a new archive as "<archive>.XXXXXX" and renames it when complete.
  return EndsWithRandom(name, ".zip.", 6, AnyAlnum, true);
}

int RemoveLeftovers(const fs::path& folder, bool recursive) {
  // A temporary file of this layer is locked by its writer from the moment after it was
  // made, and its writer takes another name when it finds the lock held or the name gone
  // (LockedAsNamed): one whose lock is free is dead, and goes at once while the lock is
  // held here. The others are written without a lock, and only their age tells a dead
  // writer.
  constexpr int kForeignAge = 600;
  std::vector<fs::path> candidates, staged;
  std::error_code ec;
  auto consider = [&](const fs::directory_entry& e) {
    std::error_code sec;
    if (e.is_symlink(sec)) return;
    if (e.is_directory(sec)) {
      if (IsOwnTemp(e.path().filename().string())) staged.push_back(e.path());
      return;
    }
    if (!e.is_regular_file(sec)) return;
    if (IsLeftoverName(e.path().filename().string())) candidates.push_back(e.path());
  };
  if (recursive) {
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      consider(*it);
      // A staged folder is taken away whole, or left whole to its maker.
      std::error_code sec;
      if (it->is_directory(sec) && !it->is_symlink(sec) && IsOwnTemp(it->path().filename().string()))
        it.disable_recursion_pending();
    }
  } else {
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) consider(*it);
  }
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  int removed = 0;
  for (const fs::path& p : staged) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    bool dead = false;
    // A folder set aside by a run: the run still works while it holds the lock; a killed
    // run's earlier folder goes back in place of what that run made.
    if (fs::exists(p / kAsideLock, ec)) {
      try {
        if (PutBackWhenDead(p)) ++removed;
      } catch (const Error&) {
      }
      continue;
    }
    int fd = ::open((p / kStagingLock).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
      dead = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    } else {
      // Killed before its lock file was made, or renamed away meanwhile.
      dead = errno == ENOENT && now.tv_sec - st.st_mtim.tv_sec >= kForeignAge;
    }
    if (dead) {
      try {
        DeleteFolderTree(p);
        ++removed;
      } catch (const Error&) {
      }
    }
    if (fd >= 0) ::close(fd);  // the lock held until the folder is gone
  }
  for (const fs::path& p : candidates) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    bool gone = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (IsOwnTemp(p.filename().string()) || p.filename() == kAsideLock || now.tv_sec - st.st_mtim.tv_sec >= kForeignAge)
        gone = ::unlink(p.c_str()) == 0;
    }
    ::close(fd);
    if (gone) ++removed;
  }
  return removed;
}

}  // namespace os
