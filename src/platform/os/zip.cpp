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
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/internal.h"
#include "platform/text/codepage.h"

namespace os {

namespace fs = std::filesystem;

namespace {

// Files are deflated here, several at a time, and libzip copies the result as it is. Their
// data stays in memory until written, so they are taken in groups of about this much.
constexpr zip_uint64_t kGroupBytes = 32u << 20;
// A bigger file goes through libzip's own streaming deflate.
constexpr zip_uint64_t kOwnDeflateLimit = 32u << 20;
constexpr int kDeflateLevel = 1;
// General-purpose bits 1-2 say "fast" for deflate level 1 (what libzip writes for it), and the
// bits a data source may set.
constexpr zip_uint16_t kFastDeflateBits = 2 << 1;
constexpr zip_uint16_t kSourceBitMask = 0x0836;
constexpr zip_uint8_t kDeflateVersionNeeded = 20;

// A file added to the archive, deflated when libzip first asks for it.
struct PendingFile {
  std::vector<std::unique_ptr<PendingFile>>* list = nullptr;  // the archive's files
  std::size_t order = 0;                                       // place in `list`
  fs::path file;
  time_t mtime = 0;
  zip_uint64_t expected_size = 0;
  zip_file_attributes_t attributes{};
  bool alive = true;      // libzip still holds the entry
  bool deflated = false;  // size, crc and data below are known
  bool failed = false;
  bool written = false;   // libzip has read the data, which is let go
  zip_uint64_t size = 0;
  zip_uint32_t crc = 0;
  std::vector<unsigned char> data;
  std::size_t pos = 0;
  zip_error_t error{};
};

}  // namespace

struct ZipArchive::Impl {
  fs::path path;
  ZipNames names = ZipNames::Oem;
  zip_t* za = nullptr;
  std::unordered_map<std::string, zip_uint64_t> index;  // stored (raw) name -> entry

  // Files deflated ahead of libzip, in the order they were added, which is the order
  // zip_close writes them.
  std::vector<std::unique_ptr<PendingFile>> pending;

  std::string Raw(std::string_view utf8) const {
    return names == ZipNames::Oem ? tx::ToCp866(utf8) : std::string(utf8);
  }
  zip_flags_t EncodingFlag() const { return names == ZipNames::Oem ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8; }

  [[noreturn]] void Fail(const std::string& what) const {
    std::string reason = za != nullptr ? zip_strerror(za) : "archive is closed";
    throw Error("ZIP archive " + path.string() + ": " + what + ": " + reason);
  }
  void RequireOpen() const {
    if (za == nullptr) throw Error("ZIP archive " + path.string() + " is already closed");
  }
};

namespace {

void DeflateGroupFrom(PendingFile& first);

void DeflateFile(PendingFile& p, std::vector<unsigned char>& in) {
  int fd = ::open(p.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    zip_error_set(&p.error, ZIP_ER_OPEN, errno);
    p.failed = true;
    return;
  }
  in.resize(static_cast<std::size_t>(p.expected_size) + 1);
  std::size_t n = 0;
  for (;;) {
    if (n == in.size()) in.resize(in.size() * 2);
    ssize_t r = ::read(fd, in.data() + n, in.size() - n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      zip_error_set(&p.error, ZIP_ER_READ, errno);
      p.failed = true;
      ::close(fd);
      return;
    }
    if (r == 0) break;
    n += static_cast<std::size_t>(r);
  }
  ::close(fd);

  p.size = n;
  p.crc = static_cast<zip_uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), in.data(), n));
  // The same stream libzip makes: raw deflate, 32K window, the largest memory level.
  z_stream zs{};
  if (deflateInit2(&zs, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) {
    zip_error_set(&p.error, ZIP_ER_ZLIB, 0);
    p.failed = true;
    return;
  }
  p.data.resize(deflateBound(&zs, static_cast<uLong>(n)));
  zs.next_out = p.data.data();
  std::size_t done_in = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    const std::size_t chunk = std::min<std::size_t>(n - done_in, UINT_MAX / 2);
    zs.next_in = in.data() + done_in;
    zs.avail_in = static_cast<uInt>(chunk);
    const std::size_t room = p.data.size() - zs.total_out;
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(room, UINT_MAX / 2));
    const bool last = done_in + chunk == n;
    rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
    done_in += chunk - zs.avail_in;
    if (rc == Z_OK && zs.avail_out == 0 && room <= UINT_MAX / 2) rc = Z_BUF_ERROR;  // bound broken
  }
  const std::size_t out = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    zip_error_set(&p.error, ZIP_ER_ZLIB, rc);
    p.failed = true;
    p.data = {};
    return;
  }
  p.data.resize(out);
}

zip_int64_t PendingSource(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& p = *static_cast<PendingFile*>(ud);
  auto ensure = [&p]() {
    if (!p.deflated && !p.failed) {
      try {
        DeflateGroupFrom(p);
      } catch (...) {  // nothing may be thrown through libzip
        zip_error_set(&p.error, ZIP_ER_MEMORY, 0);
        p.failed = true;
      }
    }
    return !p.failed;
  };
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    case ZIP_SOURCE_STAT: {
      if (len < sizeof(zip_stat_t)) {
        zip_error_set(&p.error, ZIP_ER_INVAL, 0);
        return -1;
      }
      if (!ensure()) return -1;
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_MTIME | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                  ZIP_STAT_ENCRYPTION_METHOD;
      st->size = p.size;
      st->comp_size = p.data.size();
      st->mtime = p.mtime;
      st->crc = p.crc;
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
      // The data is let go once written; a second reading is refused rather than empty.
      if (!ensure()) return -1;
      if (p.written) {
        zip_error_set(&p.error, ZIP_ER_INTERNAL, 0);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), p.data.size() - p.pos);
      if (n > 0) std::memcpy(data, p.data.data() + p.pos, n);
      p.pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      if (p.pos == p.data.size()) {
        p.data = {};
        p.written = true;
      }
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
      p.data = {};
      return 0;
    default:
      zip_error_set(&p.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Deflates `first` and the live files after it, up to a group's worth, on all cores.
void DeflateGroupFrom(PendingFile& first) {
  const auto& pending = *first.list;
  std::vector<PendingFile*> group{&first};
  zip_uint64_t bytes = first.expected_size;
  for (std::size_t i = first.order + 1; i < pending.size(); ++i) {
    PendingFile& p = *pending[i];
    if (!p.alive || p.deflated || p.failed) continue;
    if (bytes + p.expected_size > kGroupBytes) break;
    bytes += p.expected_size;
    group.push_back(&p);
  }
  std::atomic<std::size_t> next{0};
  auto work = [&]() {
    std::vector<unsigned char> in;
    for (std::size_t i = next++; i < group.size(); i = next++) {
      try {
        DeflateFile(*group[i], in);
      } catch (...) {
        zip_error_set(&group[i]->error, ZIP_ER_MEMORY, 0);
        group[i]->failed = true;
      }
    }
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(cores, group.size()) - 1;
  std::vector<std::thread> threads;
  try {
    for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  } catch (...) {  // no more threads to be had: the ones there are finish the group
  }
  work();
  for (std::thread& t : threads) t.join();
  for (PendingFile* p : group) p->deflated = !p->failed;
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
  if (bad) throw Error("ZIP archive " + archive.string() + ": unsafe entry name \"" + std::string(name) + "\"");
  return out;
}

}  // namespace

ZipArchive::ZipArchive(const fs::path& path, ZipNames names) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  impl_->names = names;
  fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (!FolderExists(folder)) detail::FailErrno("cannot create ZIP archive", path, ENOENT);
  int err = 0;
  impl_->za = zip_open(path.c_str(), ZIP_CREATE, &err);
  if (impl_->za == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string reason = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw Error("cannot open ZIP archive " + path.string() + ": " + reason);
  }
  zip_int64_t n = zip_get_num_entries(impl_->za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(impl_->za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name != nullptr) impl_->index.emplace(name, static_cast<zip_uint64_t>(i));
  }
}

std::string ZipArchive::Check(const fs::path& path) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (za == nullptr) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string reason = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return reason;
  }
  std::string fault;
  std::vector<char> buf(64 * 1024);
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n && fault.empty(); ++i) {
    const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    const std::string name = raw ? tx::FromCp866(raw) : "#" + std::to_string(i);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (f == nullptr) {
      fault = "entry " + name + ": " + zip_strerror(za);
      break;
    }
    for (;;) {
      const zip_int64_t r = zip_fread(f, buf.data(), buf.size());
      if (r == 0) break;
      if (r < 0) {
        fault = "entry " + name + ": " + zip_file_strerror(f);
        break;
      }
    }
    if (zip_fclose(f) != 0 && fault.empty()) fault = "entry " + name + ": " + zip_strerror(za);
  }
  zip_discard(za);
  return fault;
}

ZipArchive::~ZipArchive() {
  if (impl_ && impl_->za != nullptr) zip_discard(impl_->za);
}

void ZipArchive::AddFile(const fs::path& file, std::string_view entry_name) {
  impl_->RequireOpen();
  std::string name = CleanEntryName(entry_name, impl_->path);
  if (name.back() == '/') throw Error("ZIP archive " + impl_->path.string() + ": file entry name ends with \"/\": " + name);
  if (!FileExists(file)) detail::FailErrno("cannot add to ZIP archive " + impl_->path.string() + ":", file, ENOENT);
  std::string raw = impl_->Raw(name);

  zip_source_t* src = zip_source_file(impl_->za, file.c_str(), 0, 0);
  if (src == nullptr) impl_->Fail("cannot read " + file.string());
  // Small files are deflated here ahead of libzip (several at once); the entry keeps what
  // libzip's own source would have given it: time, size, mode.
  zip_stat_t st;
  zip_file_attributes_t attributes;
  if (zip_source_stat(src, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_MTIME) &&
      st.size <= kOwnDeflateLimit && zip_source_get_file_attributes(src, &attributes) == 0) {
    auto p = std::make_unique<PendingFile>();
    p->list = &impl_->pending;
    p->order = impl_->pending.size();
    p->file = file;
    p->mtime = st.mtime;
    p->expected_size = st.size;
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
      impl_->Fail("cannot read " + file.string());
    }
    zip_source_free(src);
    src = own;
    impl_->pending.push_back(std::move(p));
  }
  // A replaced entry is deleted and added anew: libzip keeps the old compression level of
  // an entry that was deflated before, whatever level is asked for it.
  if (auto it = impl_->index.find(raw); it != impl_->index.end()) {
    if (zip_delete(impl_->za, it->second) < 0) {
      zip_source_free(src);
      impl_->Fail("cannot replace entry " + name);
    }
    impl_->index.erase(it);
  }
  zip_int64_t added = zip_file_add(impl_->za, raw.c_str(), src, impl_->EncodingFlag());
  if (added < 0) {
    zip_source_free(src);
    impl_->Fail("cannot add entry " + name);
  }
  zip_uint64_t idx = static_cast<zip_uint64_t>(added);
  impl_->index.emplace(raw, idx);
  if (zip_set_file_compression(impl_->za, idx, ZIP_CM_DEFLATE, 1) < 0)
    impl_->Fail("cannot set the compression of " + name);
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
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (keep && zip_file_get_external_attributes(impl_->za, it->second, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
      keep = false;
    if (keep) {
      ++it;
      continue;
    }
    if (zip_delete(impl_->za, it->second) < 0) impl_->Fail("cannot drop entry " + raw);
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
  if (impl_->index.count(raw) != 0) return;
  zip_int64_t added = zip_dir_add(impl_->za, raw.c_str(), impl_->EncodingFlag());
  if (added < 0) impl_->Fail("cannot add folder entry " + name);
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
    throw Error("ZIP archive " + impl_->path.string() + ": folder " + folder.string() +
                " does not lie inside " + base.string());
  if (!FolderExists(absFolder)) detail::FailErrno("cannot add to ZIP archive " + impl_->path.string() + ":", folder, ENOENT);

  struct Item {
    std::string name;
    fs::path path;
    bool is_folder;
  };
  std::vector<Item> items;
  std::string prefix = rel == "." ? std::string() : rel.generic_string() + "/";
  if (!prefix.empty()) items.push_back({prefix, absFolder, true});

  fs::recursive_directory_iterator it(absFolder, fs::directory_options::none, ec);
  if (ec) detail::Fail("cannot read folder", folder, ec);
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) detail::Fail("cannot read folder", folder, ec);
    const fs::directory_entry& e = *it;
    if (e.is_symlink(ec)) {
      it.disable_recursion_pending();
      continue;
    }
    std::string name = prefix + e.path().lexically_relative(absFolder).generic_string();
    if (e.is_directory(ec)) {
      items.push_back({name + "/", e.path(), true});
    } else if (e.is_regular_file(ec)) {
      if (e.path().lexically_normal() == absArchive) continue;
      // What a killed run left half written is no data of the year.
      if (IsLeftoverName(e.path().filename().string())) continue;
      items.push_back({name, e.path(), false});
    }
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  for (const Item& item : items) {
    if (item.is_folder)
      AddFolderEntry(item.name);
    else
      AddFile(item.path, item.name);
  }
}

std::vector<std::string> ZipArchive::EntryNames() const {
  impl_->RequireOpen();
  std::vector<std::string> out;
  zip_int64_t n = zip_get_num_entries(impl_->za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(impl_->za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;
    out.push_back(impl_->names == ZipNames::Oem ? tx::FromCp866(name) : std::string(name));
  }
  return out;
}

void ZipArchive::Close() {
  impl_->RequireOpen();
  if (zip_close(impl_->za) < 0) {
    std::string reason = zip_strerror(impl_->za);
    zip_discard(impl_->za);
    impl_->za = nullptr;
    throw Error("cannot write ZIP archive " + impl_->path.string() + ": " + reason);
  }
  impl_->za = nullptr;
  // libzip renames its finished file into place without syncing it; an archive the user
  // keeps must survive a power cut right after.
  int fd = ::open(impl_->path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  detail::SyncFolder(impl_->path.parent_path());
}

}  // namespace os
