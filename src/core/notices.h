#pragma once
// The notice a command gives at its end when it has made something the user takes elsewhere
// (a statutory file, a fragment for the payroll program, a packet, the year's archive): one
// "Сообщение" box saying what was made and where, so that nobody has to hunt for it.
//
//   core::TellFilesMade({path});                 // "Сформирован файл:\n/home/.../ПФР_....XML"
//   core::TellFilesMade({a, b});                 // "Сформированы файлы:" and one path a line
//   core::TellMade("Архив данных года сохранен", {zip});
//
// A path is shown whole: absolute, with "." and ".." resolved. Every path is listed (a long
// list scrolls in the box). Nothing is shown for an empty list. A statutory file made
// without its schema check is marked so (NoteFileUnchecked).
//
// A command whose files are completed deep inside (one pack after another) collects them:
//
//   core::MadeFiles made;          // the collector of this command
//   ... core::NoteFileMade(path) ... // where each file is completed; no collector: nothing
//   made.Tell();                   // one notice naming them all (none noted: nothing)
#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The text of the notice: the heading, ":" and the paths one a line.
std::string MadeText(std::string_view heading, const std::vector<std::filesystem::path>& paths);

// Shows MadeText under "Сообщение" (OK only).
void TellMade(std::string_view heading, const std::vector<std::filesystem::path>& paths);

// TellMade with "Сформирован файл" or, for several, "Сформированы файлы".
void TellFilesMade(const std::vector<std::filesystem::path>& files);

// The notices of a command whose files are followed by the year's archive: while one lives,
// TellMade keeps its notices; Release shows them in order once the archive is made too. A
// command that fails before (a full disk under the archive puts its files back) shows none
// of them: it never says a file is made that it then takes back. Scopes nest; the
// outermost shows.
class HeldNotices {
 public:
  HeldNotices();
  ~HeldNotices();  // drops what Release did not show
  HeldNotices(const HeldNotices&) = delete;
  HeldNotices& operator=(const HeldNotices&) = delete;
  void Release();

 private:
  friend void TellMade(std::string_view heading, const std::vector<std::filesystem::path>& paths);
  HeldNotices* outer_;
  std::vector<std::pair<std::string, std::vector<std::filesystem::path>>> held_;
};

// A path as the notices show it.
std::string ShownPath(const std::filesystem::path& p);

// The message of an output folder ("Путь сброса", a dialog's folder) that is not there: the
// program's words and the folder it tried, whole, a relative one taken against the current
// folder (the open year's): "Неверный путь к файлу сброса!!\nПапка: /home/.../2024/exp";
// for no folder at all "...\nПапка не указана".
std::string WrongOutputFolderText(std::string_view folderText);

// A statutory file made without the check against its schema (the program folder's schema
// could not be loaded): the notice that names it says so, " (не проверен по схеме)" after
// its path, until the file of that name is checked again (NoteFileChecked).
void NoteFileUnchecked(const std::filesystem::path& file);
void NoteFileChecked(const std::filesystem::path& file);

// Why a file could not be written, in the words of the messages, from the system's error
// number: "на диске нет места" (ENOSPC, EDQUOT, EFBIG), "диск доступен только для чтения",
// "нет прав на запись в каталог", "ошибка ввода-вывода диска"; empty for 0 or a number
// that says nothing more.
std::string WriteFailureReason(int err);

// The one message ("Ошибка") of a file that could not be written and is therefore not made
// (none is left under its name): "Ошибка записи файла <path>: <reason>!!" and what the
// user can do.
std::string FileNotWrittenText(const std::filesystem::path& file, int err);
void SayFileNotWritten(const std::filesystem::path& file, int err);

// Why a step of a command failed, for its message: "на диске нет места" when the disk of
// `folder` has next to no room left, and the exception's own text when it is Russian (the
// print forms' are); empty when neither says more.
std::string FailureReason(const std::exception& e, const std::filesystem::path& folder);
// The message of a file not made because its print form or its archive copy could not be
// written: "Файл <path> не сформирован: не удалось записать его печатную форму или архивную
// копию (<reason>)!!" and what the user can do.
std::string FileTakenBackText(const std::filesystem::path& file, const std::string& reason);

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
