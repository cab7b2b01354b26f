#pragma once
// The notice a command gives at its end when it has made something the user takes elsewhere
// (a statutory file, a fragment for the payroll program, a packet, the year's archive): one
// "Сообщение" box saying what was made and where, so that nobody has to hunt for it.
//
//   core::TellFilesMade({path});                 // "Сформирован файл:\n/home/.../ПФР_....XML"
//   core::TellFilesMade({a, b});                 // "Сформированы файлы:" and one path a line
//   core::TellMade("Архив данных года сохранен", {zip});
//
// A path is shown whole: absolute, with "." and ".." resolved. At most kMadeListLimit
// paths are listed, then "и еще N". Nothing is shown for an empty list.
//
// A command whose files are completed deep inside (one pack after another) collects them:
//
//   core::MadeFiles made;          // the collector of this command
//   ... core::NoteFileMade(path) ... // where each file is completed; no collector: nothing
//   made.Tell();                   // one notice naming them all (none noted: nothing)
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr std::size_t kMadeListLimit = 10;

// The text of the notice: the heading, ":" and the paths one a line.
std::string MadeText(std::string_view heading, const std::vector<std::filesystem::path>& paths);

// Shows MadeText under "Сообщение" (OK only).
void TellMade(std::string_view heading, const std::vector<std::filesystem::path>& paths);

// TellMade with "Сформирован файл" or, for several, "Сформированы файлы".
void TellFilesMade(const std::vector<std::filesystem::path>& files);

// A path as the notices show it.
std::string ShownPath(const std::filesystem::path& p);

// The collector of the files one command makes. While it lives it is the current one (a
// collector made inside another takes over until it ends); a path noted twice counts once.
class MadeFiles {
 public:
  MadeFiles();
  ~MadeFiles();
  MadeFiles(const MadeFiles&) = delete;
  MadeFiles& operator=(const MadeFiles&) = delete;

  void Note(const std::filesystem::path& file);
  const std::vector<std::filesystem::path>& Files() const { return files_; }
  // TellFilesMade of the files noted.
  void Tell() const { TellFilesMade(files_); }

 private:
  MadeFiles* outer_;
  std::vector<std::filesystem::path> files_;
};

// Notes `file` in the current collector; without one it does nothing.
void NoteFileMade(const std::filesystem::path& file);

// Runs `command` with a collector of its own and then tells what it noted. A command that
// fails (throws) tells nothing: its error is said instead.
template <class F>
void RunTellingFiles(F&& command) {
  MadeFiles made;
  command();
  made.Tell();
}

}  // namespace core
