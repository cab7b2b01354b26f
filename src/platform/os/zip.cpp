#include "platform/os/zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/internal.h"
#include "platform/text/codepage.h"

namespace os {

namespace fs = std::filesystem;

struct ZipArchive::Impl {
  fs::path path;
  ZipNames names = ZipNames::Oem;
  zip_t* za = nullptr;
  std::unordered_map<std::string, zip_uint64_t> index;  // stored (raw) name -> entry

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
