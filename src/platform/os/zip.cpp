#include "platform/os/zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/os/deflate.h"
#include "platform/os/disk_wait.h"
#include "platform/os/files.h"
#include "platform/os/internal.h"
#include "platform/os/threads.h"
#include "platform/os/zip_names.h"
#include "platform/text/codepage.h"
#include "platform/text/messages.h"

namespace os {

namespace fs = std::filesystem;

namespace {

// The reason of libzip's last fault: the system's, in Russian, when it was one (a full disk),
// else libzip's own words in quotes.
std::string ZipReason(zip_t* za) {
  zip_error_t* e = zip_get_error(za);
  if (e != nullptr && zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0)
    return tx::SystemReason(zip_error_code_system(e));
  return std::string("сообщение библиотеки: «") + zip_strerror(za) + "»";
}

// The name of entry `i` in UTF-8: as stored when it is marked UTF-8 (or plain ASCII), else
// read as cp866, the code page Russian archivers of DOS and Windows wrote.
std::string StoredName(zip_t* za, zip_uint64_t i) {
  const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
  if (raw == nullptr) return "#" + std::to_string(i);
  const std::string bytes = raw;
  const char* strict = zip_get_name(za, i, ZIP_FL_ENC_STRICT);
  if (strict != nullptr && bytes == strict) return bytes;
  return tx::FromCp866(bytes);
}

}  // namespace

namespace {

// Files are deflated here, ahead of libzip and on several cores (ISA-L, many times quicker
// than libzip's zlib at its fastest level), and libzip copies the result as it is. A
// file is cut into blocks deflated apart and left open on a byte boundary, so that the
// blocks joined are one deflate stream (os::Deflater); a block that is compressed already
// is stored. Blocks wait in memory until written, so they are deflated a group at a time.
constexpr std::size_t kBlockBytes = 256u << 10;
constexpr std::size_t kGroupBytes = 16u << 20;
constexpr std::size_t kGroupBlocks = 256;  // so many files open at most
constexpr unsigned kMaxThreads = 8;        // each keeps about 1 MB of buffers
// General-purpose bits 1-2 say "fast" for deflate level 1 (what libzip writes for it), and the
// bits a data source may set.
constexpr zip_uint16_t kFastDeflateBits = 2 << 1;
constexpr zip_uint16_t kSourceBitMask = 0x0836;
constexpr zip_uint8_t kDeflateVersionNeeded = 20;

struct Deflating;
class BlockDeflater;

struct DeflatedBlock {
  bool ready = false;
  std::vector<unsigned char> data;
  zip_uint32_t crc = 0;
  std::size_t length = 0;  // bytes of the file
};

// A file added to the archive, deflated when libzip comes to it.
struct PendingFile {
  Deflating* all = nullptr;  // the archive's files
  std::size_t order = 0;     // place in all->files
  fs::path file;
  time_t mtime = 0;
  zip_uint64_t size = 0;  // when it was added, then when deflating started
  zip_file_attributes_t attributes{};
  bool alive = true;  // libzip still holds the entry
  bool failed = false;
  zip_error_t error{};

  int fd = -1;  // open while blocks are left to deflate
  std::vector<DeflatedBlock> blocks;  // empty until deflating starts
  std::size_t next_to_deflate = 0;
  bool opened = false;  // libzip has started reading
  std::size_t next_to_read = 0;
  std::size_t pos = 0;  // in blocks[next_to_read]
  zip_uint32_t crc = 0;
  zip_uint64_t comp_size = 0;

  bool Started() const { return !blocks.empty(); }
  bool Finished() const { return Started() && next_to_read == blocks.size(); }
  void Fail(int zipError, int sysError) {
    if (!failed) zip_error_set(&error, zipError, sysError);
    failed = true;
  }
  void CloseFile() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  ~PendingFile() {
    CloseFile();
    zip_error_fini(&error);
  }
};

void DeflateGroupFrom(PendingFile& first);

struct BlockError {
  int zip = ZIP_ER_OK;
  int sys = 0;
};

// A buffer that is not cleared when it grows: it is always written before it is read.
class RawBuffer {
 public:
  unsigned char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  void Grow(std::size_t n) {
    if (n <= size_) return;
    auto bigger = std::unique_ptr<unsigned char[]>(new unsigned char[n]);
    if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
    bytes_ = std::move(bigger);
    size_ = n;
  }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  std::size_t size_ = 0;
};

// What one deflating thread keeps from block to block.
class BlockDeflater {
 public:
  // Deflates block `index` of `p`. Runs beside other blocks of the same file, so it
  // touches only its own block.
  BlockError Run(const PendingFile& p, std::size_t index) {
    DeflatedBlock& block = const_cast<DeflatedBlock&>(p.blocks[index]);
    const zip_uint64_t offset = static_cast<zip_uint64_t>(index) * kBlockBytes;
    in_.Grow(block.length);
    std::size_t got = 0;
    while (got < block.length) {
      ssize_t r = ::pread(p.fd, in_.data() + got, block.length - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return {ZIP_ER_READ, errno};
      if (r == 0) return {ZIP_ER_READ, EIO};  // the file shrank since it was added
      got += static_cast<std::size_t>(r);
    }
    const unsigned char* data = in_.data();
    block.crc = Crc32(0, data, block.length);
    // A block that is compressed already (the deflated pages of a print form) is stored as
    // it is, not searched for repeats it does not have.
    block.data.clear();
    deflater_.Deflate(data, block.length, index + 1 == p.blocks.size(), LooksCompressed(data, block.length),
                      block.data);
    block.ready = true;
    return {};
  }

 private:
  // Whether the bytes look compressed already: a sample of their start uses the byte values
  // about evenly (more than 7.8 bits of information a byte), as no table or text does.
  static bool LooksCompressed(const unsigned char* data, std::size_t length) {
    constexpr std::size_t kSample = 4096;
    if (length < 2 * kSample) return false;
    unsigned counts[256] = {};
    for (std::size_t i = 0; i < kSample; ++i) ++counts[data[i]];
    double bits = 0;
    for (unsigned c : counts)
      if (c != 0) {
        const double p = static_cast<double>(c) / kSample;
        bits -= p * std::log2(p);
      }
    return bits > 7.8;
  }

  Deflater deflater_;
  RawBuffer in_;
};

// The files the archive deflates itself, and the deflaters of its threads (kept, with their
// buffers, from group to group).
struct Deflating {
  std::vector<std::unique_ptr<PendingFile>> files;
  std::vector<std::unique_ptr<BlockDeflater>> deflaters;
  bool gone = false;  // a file was deleted before it could be read
};

}  // namespace

struct ZipArchive::Impl {
  fs::path path;
  ZipNames names = ZipNames::Oem;
  zip_t* za = nullptr;
  std::unordered_map<std::string, zip_uint64_t> index;  // stored (raw) name -> entry

  // Files deflated ahead of libzip, in the order they were added, which is the order
  // zip_close writes them.
  Deflating deflating;

  zip_uint64_t openedEntries = 0;  // entries below this index were in the archive when opened
  std::unordered_set<std::string> named;  // raw names added or kept since opening
  std::unordered_map<std::string, zip_uint32_t> checksums;  // of files, by path, read ahead
  // MirrorFolder's files whose earlier entries stay, and those that stayed.
  std::function<bool(const fs::path&)> keepEarlier;
  std::function<bool(const std::string&)> earlierReads;
  std::vector<fs::path> keptEarlier;

  std::string Raw(std::string_view utf8) const {
    return names == ZipNames::Oem ? tx::ToCp866(utf8) : std::string(utf8);
  }
  zip_flags_t EncodingFlag() const { return names == ZipNames::Oem ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8; }

  // Gives entry `entry`, kept from the archive as opened, the name `raw` in the archive's
  // encoding when it is stored otherwise (a cp866 name of an older archive takes its UTF-8
  // spelling and flag). Its data stays as it is.
  void StoreNameAs(zip_uint64_t entry, const std::string& raw);

  // Keeps the entry `name` the archive held when opened instead of adding `file` over it,
  // when keepEarlier asks so for the file. False when the file is to be added.
  bool KeepEarlierEntry(const fs::path& file, const std::string& name);
  // The data of entry `entry` as it reads back; false when it does not.
  bool ReadEntry(zip_uint64_t entry, std::string& out);

  // Whether entry `entry`, there since opening, holds `file` as it is now (`now` and
  // `attributes` are what libzip's source of the file gives).
  bool Unchanged(zip_uint64_t entry, const fs::path& file, const zip_stat_t& now,
                 const zip_file_attributes_t& attributes);

  [[noreturn]] void Fail(const std::string& what) const {
    throw Error("Архив ZIP " + path.string() + ": " + what + ": " + (za != nullptr ? ZipReason(za) : "архив закрыт") + ".");
  }
  void RequireOpen() const {
    if (za == nullptr) throw Error("Архив ZIP " + path.string() + " уже закрыт.");
  }
};

namespace {

zip_int64_t ReadDeflated(PendingFile& p, unsigned char* out, std::size_t len) {
  std::size_t done = 0;
  while (done < len && !p.Finished()) {
    DeflatedBlock& block = p.blocks[p.next_to_read];
    if (!block.ready) {
      DeflateGroupFrom(p);
      if (!block.ready) p.Fail(ZIP_ER_INTERNAL, 0);  // keeps an earlier reason
      if (p.failed) return -1;
    }
    const std::size_t n = std::min(len - done, block.data.size() - p.pos);
    std::memcpy(out + done, block.data.data() + p.pos, n);
    done += n;
    p.pos += n;
    if (p.pos == block.data.size()) {
      p.crc = static_cast<zip_uint32_t>(crc32_combine(p.crc, block.crc, static_cast<z_off_t>(block.length)));
      p.comp_size += block.data.size();
      std::vector<unsigned char>().swap(block.data);
      ++p.next_to_read;
      p.pos = 0;
    }
  }
  return static_cast<zip_int64_t>(done);
}

zip_int64_t PendingSource(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& p = *static_cast<PendingFile*>(ud);
  try {  // nothing may be thrown through libzip
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
      case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) {
          zip_error_set(&p.error, ZIP_ER_INVAL, 0);
          return -1;
        }
        // As libzip's own deflate: the compressed size and the checksum once all is read.
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        st->size = p.size;
        st->mtime = p.mtime;
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        if (p.Finished()) {
          st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
          st->comp_size = p.comp_size;
          st->crc = p.crc;
        }
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_OPEN:
        if (p.opened) {  // the data is let go as it is written: it cannot be read twice
          zip_error_set(&p.error, ZIP_ER_INTERNAL, 0);
          return -1;
        }
        p.opened = true;
        if (!p.Started()) DeflateGroupFrom(p);
        return p.failed ? -1 : 0;
      case ZIP_SOURCE_READ:
        if (p.failed) return -1;
        return ReadDeflated(p, static_cast<unsigned char*>(data), static_cast<std::size_t>(std::min<zip_uint64_t>(len, SIZE_MAX)));
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
        if (len < sizeof(zip_file_attributes_t)) {
          zip_error_set(&p.error, ZIP_ER_INVAL, 0);
          return -1;
        }
        std::memcpy(data, &p.attributes, sizeof(zip_file_attributes_t));
        return sizeof(zip_file_attributes_t);
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&p.error, data, len);
      case ZIP_SOURCE_FREE:
        p.alive = false;
        std::vector<DeflatedBlock>().swap(p.blocks);
        p.CloseFile();
        return 0;
      default:
        zip_error_set(&p.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  } catch (...) {
    p.Fail(ZIP_ER_MEMORY, 0);
    return -1;
  }
}

// Deflates the next blocks of `first` and of the live files after it, up to a group's
// worth, on all cores.
void DeflateGroupFrom(PendingFile& first) {
  struct Task {
    PendingFile* file;
    std::size_t block;
  };
  std::vector<Task> tasks;
  std::size_t bytes = 0;
  const auto& files = first.all->files;
  for (std::size_t f = first.order; f < files.size() && bytes < kGroupBytes && tasks.size() < kGroupBlocks; ++f) {
    PendingFile& p = *files[f];
    if (!p.alive || p.failed) continue;
    if (!p.Started()) {
      p.fd = ::open(p.file.c_str(), O_RDONLY | O_CLOEXEC);
      if (p.fd < 0) {
        if (errno == ENOENT) p.all->gone = true;
        p.Fail(ZIP_ER_OPEN, errno);
        continue;
      }
      // The file as it is now is archived, as libzip's own source would read it.
      struct stat now;
      if (::fstat(p.fd, &now) != 0) {
        p.Fail(ZIP_ER_READ, errno);
        p.CloseFile();
        continue;
      }
      p.size = static_cast<zip_uint64_t>(now.st_size);
      const std::size_t count = static_cast<std::size_t>(std::max<zip_uint64_t>(1, (p.size + kBlockBytes - 1) / kBlockBytes));
      p.blocks.resize(count);
      for (std::size_t b = 0; b < count; ++b)
        p.blocks[b].length = static_cast<std::size_t>(std::min<zip_uint64_t>(kBlockBytes, p.size - b * kBlockBytes));
    }
    while (p.next_to_deflate < p.blocks.size() && bytes < kGroupBytes && tasks.size() < kGroupBlocks) {
      tasks.push_back({&p, p.next_to_deflate});
      bytes += p.blocks[p.next_to_deflate++].length + 1;
    }
  }
  if (tasks.empty()) return;
  std::vector<BlockError> errors(tasks.size());
  const std::size_t workers = std::min<std::size_t>(kMaxThreads, tasks.size());
  auto& deflaters = first.all->deflaters;
  while (deflaters.size() < workers) deflaters.push_back(std::make_unique<BlockDeflater>());
  ParallelFor(tasks.size(), static_cast<unsigned>(workers), [&](std::size_t i, unsigned worker) {
    try {
      errors[i] = deflaters[worker]->Run(*tasks[i].file, tasks[i].block);
    } catch (...) {
      errors[i] = {ZIP_ER_MEMORY, 0};
    }
  });
  for (std::size_t i = 0; i < tasks.size(); ++i)
    if (errors[i].zip != ZIP_ER_OK) tasks[i].file->Fail(errors[i].zip, errors[i].sys);
  for (const Task& t : tasks)
    if (t.file->next_to_deflate == t.file->blocks.size() || t.file->failed) t.file->CloseFile();
}

// The time an entry keeps of `t`: the DOS date and time of the local clock (two-second steps,
// nothing before 1980) read back, as libzip writes and reads them.
time_t DosTime(time_t t) {
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return t;
  if (tm.tm_year < 80) tm.tm_year = 80;
  std::tm back{};
  back.tm_isdst = -1;
  back.tm_year = tm.tm_year;
  back.tm_mon = tm.tm_mon;
  back.tm_mday = tm.tm_mday;
  back.tm_hour = tm.tm_hour;
  back.tm_min = tm.tm_min;
  back.tm_sec = tm.tm_sec & ~1;
  return std::mktime(&back);
}

// The CRC-32 of the file, or nothing when it cannot be read.
std::optional<zip_uint32_t> FileChecksum(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<unsigned char> buf(kBlockBytes);
  std::uint32_t crc = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    crc = Crc32(crc, buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return static_cast<zip_uint32_t>(crc);
}

// The file type a Unix tool stored for entry `entry` (S_IFLNK for a link), 0 when none is.
zip_uint32_t EntryFileType(zip_t* za, zip_uint64_t entry) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, entry, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX) return 0;
  return (attributes >> 16) & S_IFMT;
}

// "a\b/c" -> "a/b/c"; refuses names that would unpack outside the target folder.
std::string CleanEntryName(std::string_view name, const fs::path& archive) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  bool bad = out.empty() || out.front() == '/' || out.find('\0') != std::string::npos;
  std::size_t start = 0;
  while (!bad && start <= out.size()) {
    std::size_t end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    std::string_view comp(out.data() + start, end - start);
    if (comp == ".." || (comp.size() == 2 && comp[1] == ':')) bad = true;
    start = end + 1;
  }
  if (bad) throw Error("Архив ZIP " + archive.string() + ": недопустимое имя элемента \"" + std::string(name) + "\".");
  return out;
}

}  // namespace

ZipArchive::ZipArchive(const fs::path& path, ZipNames names) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  impl_->names = names;
  fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (!FolderExists(folder)) detail::FailErrno("Не удается создать архив ZIP", path, ENOENT);
  RefuseLinkOut(folder);
  int err = 0;
  impl_->za = zip_open(path.c_str(), ZIP_CREATE, &err);
  if (impl_->za == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string reason = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw Error("Не удается открыть архив ZIP " + path.string() + " (сообщение библиотеки: «" + reason + "»).");
  }
  zip_int64_t n = zip_get_num_entries(impl_->za, 0);
  impl_->openedEntries = n > 0 ? static_cast<zip_uint64_t>(n) : 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    // Keyed by the name as this archive stores it, whatever encoding the entry was stored in.
    if (zip_get_name(impl_->za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW) != nullptr)
      impl_->index.emplace(impl_->Raw(StoredName(impl_->za, static_cast<zip_uint64_t>(i))), static_cast<zip_uint64_t>(i));
  }
}

bool ZipArchive::Impl::KeepEarlierEntry(const fs::path& file, const std::string& name) {
  if (!keepEarlier || !keepEarlier(file)) return false;
  const std::string raw = Raw(name);
  auto it = index.find(raw);
  if (it == index.end() || it->second >= openedEntries) return false;
  // An entry that holds the file as it is now is no earlier copy: the file is added (and
  // the entry kept as it is).
  zip_stat_t st;
  struct stat now;
  if (zip_stat_index(za, it->second, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_CRC) &&
      ::stat(file.c_str(), &now) == 0 && st.size == static_cast<zip_uint64_t>(now.st_size)) {
    const std::optional<zip_uint32_t> crc = FileChecksum(file);
    if (crc && *crc == st.crc) return false;
  }
  // Only a plain file that reads is a copy to keep: a link of another tool's archive would be
  // restored as a link leading anywhere, and a copy as damaged as the file is no better.
  if (const zip_uint32_t type = EntryFileType(za, it->second); type != 0 && type != S_IFREG) return false;
  if (earlierReads) {
    std::string bytes;
    if (!ReadEntry(it->second, bytes) || !earlierReads(bytes)) return false;
  }
  StoreNameAs(it->second, raw);
  named.insert(raw);
  keptEarlier.push_back(file);
  return true;
}

bool ZipArchive::Impl::ReadEntry(zip_uint64_t entry, std::string& out) {
  out.clear();
  zip_file_t* f = zip_fopen_index(za, entry, 0);
  if (f == nullptr) return false;
  char buf[1 << 16];
  zip_int64_t r;
  while ((r = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(r));
  zip_fclose(f);
  return r == 0;
}

void ZipArchive::Impl::StoreNameAs(zip_uint64_t entry, const std::string& raw) {
  const char* stored = zip_get_name(za, entry, ZIP_FL_ENC_RAW);
  if (stored == nullptr || raw == stored) return;
  if (zip_file_rename(za, entry, raw.c_str(), EncodingFlag()) < 0) Fail("не удается переименовать элемент " + raw);
}

bool ZipArchive::Impl::Unchanged(zip_uint64_t entry, const fs::path& file, const zip_stat_t& now,
                                 const zip_file_attributes_t& attributes) {
  if (entry >= openedEntries) return false;
  zip_stat_t st;
  if (zip_stat_index(za, entry, 0, &st) != 0) return false;
  const zip_uint64_t need = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  if ((st.valid & need) != need || st.size != now.size || st.comp_method != ZIP_CM_DEFLATE) return false;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return false;
  if (st.mtime != DosTime(now.mtime)) return false;
  zip_uint8_t opsys = 0;
  zip_uint32_t external = 0;
  if (zip_file_get_external_attributes(za, entry, 0, &opsys, &external) != 0) return false;
  if (!(attributes.valid & ZIP_FILE_ATTRIBUTES_HOST_SYSTEM) ||
      !(attributes.valid & ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES) || opsys != attributes.host_system ||
      external != attributes.external_file_attributes)
    return false;
  std::optional<zip_uint32_t> crc;
  if (auto it = checksums.find(file.string()); it != checksums.end()) {
    crc = it->second;
    checksums.erase(it);
  } else {
    crc = FileChecksum(file);
  }
  return crc && *crc == st.crc;
}

std::string ZipArchive::Check(const fs::path& path) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (za == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string reason = "«" + std::string(zip_error_strerror(&ze)) + "»";
    zip_error_fini(&ze);
    return reason;
  }
  const zip_int64_t n = zip_get_num_entries(za, 0);
  // The entries are read through on several cores, each thread with the archive open on its
  // own; the fault told is that of the first entry in the archive's order.
  std::vector<std::string> faults(static_cast<std::size_t>(std::max<zip_int64_t>(n, 0)));
  std::atomic<zip_int64_t> next{0};
  std::atomic<zip_int64_t> firstFault{n};
  auto readEntries = [&](zip_t* own) {
    std::vector<char> buf(64 * 1024);
    for (zip_int64_t i = next++; i < n && i < firstFault.load(); i = next++) {
      const std::string name = StoredName(own, static_cast<zip_uint64_t>(i));
      std::string fault;
      zip_file_t* f = zip_fopen_index(own, static_cast<zip_uint64_t>(i), 0);
      if (f == nullptr) {
        fault = "элемент " + name + ": «" + zip_strerror(own) + "»";
      } else {
        for (;;) {
          const zip_int64_t r = zip_fread(f, buf.data(), buf.size());
          if (r == 0) break;
          if (r < 0) {
            fault = "элемент " + name + ": «" + zip_file_strerror(f) + "»";
            break;
          }
        }
        if (zip_fclose(f) != 0 && fault.empty()) fault = "элемент " + name + ": «" + zip_strerror(own) + "»";
      }
      if (!fault.empty()) {
        faults[static_cast<std::size_t>(i)] = std::move(fault);
        for (zip_int64_t seen = firstFault.load(); i < seen && !firstFault.compare_exchange_weak(seen, i);) {
        }
      }
    }
  };
  // Each thread reads through an archive of its own, opened when it starts.
  const unsigned workers = static_cast<unsigned>(std::min<zip_int64_t>(kMaxThreads, std::max<zip_int64_t>(n, 1)));
  std::vector<zip_t*> opened(workers, nullptr);
  opened[0] = za;
  struct Discard {
    std::vector<zip_t*>& opened;
    ~Discard() {
      for (zip_t* own : opened)
        if (own != nullptr) zip_discard(own);
    }
  } discard{opened};
  std::atomic<bool> refused{false};  // another thread could not open the archive: this one reads on
  ParallelFor(static_cast<std::size_t>(workers), workers, [&](std::size_t, unsigned worker) {
    if (opened[worker] == nullptr) {
      int ownErr = 0;
      opened[worker] = zip_open(path.c_str(), ZIP_RDONLY, &ownErr);
      if (opened[worker] == nullptr) {
        refused = true;
        return;
      }
    }
    readEntries(opened[worker]);
  });
  if (refused) readEntries(za);
  const zip_int64_t first = firstFault.load();
  return first < n ? faults[static_cast<std::size_t>(first)] : std::string();
}

ZipArchive::~ZipArchive() {
  if (impl_ && impl_->za != nullptr) zip_discard(impl_->za);
}

void ZipArchive::AddFile(const fs::path& file, std::string_view entry_name) {
  impl_->RequireOpen();
  std::string name = CleanEntryName(entry_name, impl_->path);
  if (name.back() == '/') throw Error("Архив ZIP " + impl_->path.string() + ": имя файла " + name + " кончается на \"/\".");
  if (!FileExists(file)) detail::FailErrno("Не удается добавить в архив ZIP " + impl_->path.string() + " файл", file, ENOENT);
  std::string raw = impl_->Raw(name);

  zip_source_t* src = zip_source_file(impl_->za, file.c_str(), 0, 0);
  if (src == nullptr) impl_->Fail("не удается прочитать файл " + file.string());
  // The file is deflated here ahead of libzip; the entry keeps what libzip's own source
  // would have given it: time, size, mode.
  zip_stat_t st;
  zip_file_attributes_t attributes;
  if (zip_source_stat(src, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_MTIME) &&
      zip_source_get_file_attributes(src, &attributes) == 0) {
    if (auto it = impl_->index.find(raw);
        it != impl_->index.end() && impl_->Unchanged(it->second, file, st, attributes)) {
      zip_source_free(src);
      impl_->StoreNameAs(it->second, raw);
      impl_->named.insert(raw);
      return;
    }
    auto p = std::make_unique<PendingFile>();
    p->all = &impl_->deflating;
    p->order = impl_->deflating.files.size();
    p->file = file;
    p->mtime = st.mtime;
    p->size = st.size;
    zip_error_init(&p->error);
    // What libzip's deflate layer adds to the file's own attributes.
    attributes.version_needed = (attributes.valid & ZIP_FILE_ATTRIBUTES_VERSION_NEEDED)
                                    ? std::max(attributes.version_needed, kDeflateVersionNeeded)
                                    : kDeflateVersionNeeded;
    const zip_uint16_t lowerMask =
        (attributes.valid & ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS) ? attributes.general_purpose_bit_mask & ~kSourceBitMask : 0;
    attributes.general_purpose_bit_flags = kFastDeflateBits | (attributes.general_purpose_bit_flags & lowerMask);
    attributes.general_purpose_bit_mask = kSourceBitMask | lowerMask;
    attributes.valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
    p->attributes = attributes;
    zip_source_t* own = zip_source_function(impl_->za, PendingSource, p.get());
    if (own == nullptr) {
      zip_source_free(src);
      impl_->Fail("не удается прочитать файл " + file.string());
    }
    zip_source_free(src);
    src = own;
    impl_->deflating.files.push_back(std::move(p));
  }
  // A replaced entry is deleted and added anew: libzip keeps the old compression level of
  // an entry that was deflated before, whatever level is asked for it.
  if (auto it = impl_->index.find(raw); it != impl_->index.end()) {
    if (zip_delete(impl_->za, it->second) < 0) {
      zip_source_free(src);
      impl_->Fail("не удается заменить элемент " + name);
    }
    impl_->index.erase(it);
  }
  zip_int64_t added = zip_file_add(impl_->za, raw.c_str(), src, impl_->EncodingFlag());
  if (added < 0) {
    zip_source_free(src);
    impl_->Fail("не удается добавить элемент " + name);
  }
  zip_uint64_t idx = static_cast<zip_uint64_t>(added);
  impl_->index.emplace(raw, idx);
  impl_->named.insert(raw);
  if (zip_set_file_compression(impl_->za, idx, ZIP_CM_DEFLATE, 1) < 0)
    impl_->Fail("не удается задать сжатие элемента " + name);
}

int ZipArchive::DropEntriesOutside(std::string_view folder) {
  impl_->RequireOpen();
  const std::string prefix = impl_->Raw(folder);
  int dropped = 0;
  for (auto it = impl_->index.begin(); it != impl_->index.end();) {
    const std::string& raw = it->first;
    bool keep = raw.compare(0, prefix.size(), prefix) == 0;
    if (keep) {
      try {
        keep = CleanEntryName(raw, impl_->path) == raw;  // no "..", no backslash, no drive
      } catch (const Error&) {
        keep = false;
      }
    }
    if (keep && EntryFileType(impl_->za, it->second) == S_IFLNK) keep = false;
    if (keep) {
      ++it;
      continue;
    }
    if (zip_delete(impl_->za, it->second) < 0) impl_->Fail("не удается удалить элемент " + raw);
    it = impl_->index.erase(it);
    ++dropped;
  }
  return dropped;
}

void ZipArchive::AddFolderEntry(std::string_view entry_name) {
  impl_->RequireOpen();
  std::string name = CleanEntryName(entry_name, impl_->path);
  if (name.back() != '/') name += '/';
  std::string raw = impl_->Raw(name);
  impl_->named.insert(raw);
  if (auto it = impl_->index.find(raw); it != impl_->index.end()) {
    if (it->second < impl_->openedEntries) impl_->StoreNameAs(it->second, raw);
    return;
  }
  zip_int64_t added = zip_dir_add(impl_->za, raw.c_str(), impl_->EncodingFlag());
  if (added < 0) impl_->Fail("не удается добавить папку " + name);
  impl_->index.emplace(raw, static_cast<zip_uint64_t>(added));
}

void ZipArchive::AddFolder(const fs::path& folder, const fs::path& base) {
  impl_->RequireOpen();
  std::error_code ec;
  fs::path absFolder = fs::absolute(folder, ec).lexically_normal();
  fs::path absBase = fs::absolute(base, ec).lexically_normal();
  fs::path absArchive = fs::absolute(impl_->path, ec).lexically_normal();
  fs::path rel = absFolder.lexically_relative(absBase);
  if (rel.empty() || *rel.begin() == "..")
    throw Error("Архив ZIP " + impl_->path.string() + ": папка " + folder.string() + " лежит вне папки " +
                base.string() + ".");
  if (!FolderExists(absFolder)) detail::FailErrno("Не удается добавить в архив ZIP " + impl_->path.string() + " папку", folder, ENOENT);

  struct Item {
    std::string name;
    fs::path path;
    bool is_folder;
  };
  std::vector<Item> items;
  const std::string top = rel == "." ? std::string() : rel.generic_string();
  if (!top.empty()) items.push_back({top, absFolder, true});

  fs::recursive_directory_iterator it(absFolder, fs::directory_options::none, ec);
  if (ec) detail::Fail("Не удается прочитать папку", folder, ec);
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) detail::Fail("Не удается прочитать папку", folder, ec);
    const fs::directory_entry& e = *it;
    if (e.is_symlink(ec)) {
      it.disable_recursion_pending();
      continue;
    }
    std::string name = (top.empty() ? "" : top + "/") + e.path().lexically_relative(absFolder).generic_string();
    if (e.is_directory(ec)) {
      items.push_back({name, e.path(), true});
    } else if (e.is_regular_file(ec)) {
      if (e.path().lexically_normal() == absArchive) continue;
      // What a killed run left half written is no data of the year.
      if (IsLeftoverName(e.path().filename().string())) continue;
      items.push_back({name, e.path(), false});
    }
  }
  // The names on disk as entry names: each reads back as it was written, whatever code page
  // its folder's names are in, and no two files share one.
  {
    std::vector<std::string> onDisk;
    onDisk.reserve(items.size());
    for (const Item& item : items) onDisk.push_back(item.name);
    std::vector<std::string> entries = os::EntryNames(onDisk);
    for (std::size_t i = 0; i < items.size(); ++i)
      items[i].name = std::move(entries[i]) + (items[i].is_folder ? "/" : "");
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  // The files that may still be what their entries hold are read through on all cores first.
  std::vector<const Item*> candidates;
  for (const Item& item : items) {
    if (item.is_folder) continue;
    auto it = impl_->index.find(impl_->Raw(item.name));
    if (it == impl_->index.end() || it->second >= impl_->openedEntries) continue;
    zip_stat_t st;
    struct stat now;
    if (zip_stat_index(impl_->za, it->second, 0, &st) != 0 || ::stat(item.path.c_str(), &now) != 0) continue;
    if ((st.valid & ZIP_STAT_SIZE) && st.size == static_cast<zip_uint64_t>(now.st_size) &&
        (st.valid & ZIP_STAT_MTIME) && st.mtime == DosTime(now.st_mtime))
      candidates.push_back(&item);
  }
  if (!candidates.empty()) {
    std::vector<std::optional<zip_uint32_t>> sums(candidates.size());
    ParallelFor(candidates.size(), kMaxThreads,
                [&](std::size_t i, unsigned) { sums[i] = FileChecksum(candidates[i]->path); });
    for (std::size_t i = 0; i < candidates.size(); ++i)
      if (sums[i]) impl_->checksums[candidates[i]->path.string()] = *sums[i];
  }
  for (const Item& item : items) {
    if (item.is_folder)
      AddFolderEntry(item.name);
    else if (!impl_->KeepEarlierEntry(item.path, item.name) && FileExists(item.path))  // not deleted since
      AddFile(item.path, item.name);
  }
}

std::vector<fs::path> ZipArchive::MirrorFolder(const fs::path& folder, const fs::path& base,
                                               std::function<bool(const fs::path&)> keepEarlier,
                                               std::function<bool(const std::string&)> earlierReads) {
  impl_->RequireOpen();
  impl_->named.clear();
  impl_->keepEarlier = std::move(keepEarlier);
  impl_->earlierReads = std::move(earlierReads);
  impl_->keptEarlier.clear();
  struct Forget {
    Impl& impl;
    ~Forget() {
      impl.keepEarlier = nullptr;
      impl.earlierReads = nullptr;
    }
  } forget{*impl_};
  AddFolder(folder, base);
  for (auto it = impl_->index.begin(); it != impl_->index.end();) {
    if (impl_->named.count(it->first) != 0) {
      ++it;
      continue;
    }
    if (zip_delete(impl_->za, it->second) < 0) impl_->Fail("не удается удалить элемент " + it->first);
    it = impl_->index.erase(it);
  }
  return std::move(impl_->keptEarlier);
}

std::vector<std::string> ZipArchive::EntryNames() const {
  impl_->RequireOpen();
  std::vector<std::string> out;
  zip_int64_t n = zip_get_num_entries(impl_->za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    if (zip_get_name(impl_->za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW) == nullptr) continue;
    out.push_back(StoredName(impl_->za, static_cast<zip_uint64_t>(i)));
  }
  return out;
}

void ZipArchive::Close() {
  impl_->RequireOpen();
  struct stat before;
  const bool existed = ::stat(impl_->path.c_str(), &before) == 0;
  if (zip_close(impl_->za) < 0) {
    std::string reason = ZipReason(impl_->za);
    const bool gone = impl_->deflating.gone;
    zip_discard(impl_->za);
    impl_->za = nullptr;
    impl_->deflating = Deflating{};
    const std::string text = "Не удается записать архив ZIP " + impl_->path.string() + ": " + reason + ".";
    if (gone) throw ZipFileGone(text);
    throw Error(text);
  }
  impl_->za = nullptr;
  impl_->deflating = Deflating{};  // libzip has let go of the files and their buffers
  // An archive that already held all it was given is left as it is by libzip; it is still
  // the archive made now.
  struct stat after;
  if (existed && ::stat(impl_->path.c_str(), &after) == 0 && after.st_ino == before.st_ino &&
      after.st_dev == before.st_dev)
    ::utimensat(AT_FDCWD, impl_->path.c_str(), nullptr, 0);
  // libzip renames its finished file into place without syncing it; an archive the user
  // keeps must survive a power cut right after.
  int fd = ::open(impl_->path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    os::Fsync(fd);
    ::close(fd);
  }
  detail::SyncFolder(impl_->path.parent_path());
}

}  // namespace os
