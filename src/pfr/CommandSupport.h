#pragma once
// Pieces every report command of the Pension Fund files shares: keeping the account table's
// place while a walk moves it, removing a half-written output file, preparing a print table
// of the report folder.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dbf/table.h"

namespace pfr {

inline constexpr const char* kSplashText = "Подождите!Идет обработка Лицевых счетов!";

// Keeps the account table's current account and index for the length of a command and
// stops its grid from following the walk; gives both back once, at the latest when it ends.
class AccountTableHold {
 public:
  explicit AccountTableHold(dbf::Table& t);
  ~AccountTableHold();
  AccountTableHold(const AccountTableHold&) = delete;
  AccountTableHold& operator=(const AccountTableHold&) = delete;
  void Release();

 private:
  dbf::Table& t_;
  dbf::Bookmark mark_;
  std::string index_;
  bool released_ = false;
};

// The output file of one run: closed and removed unless the run finished writing it, so a
// failed command never leaves a half file in the output folder.
class OutputFileHold {
 public:
  OutputFileHold(std::ofstream& f, std::filesystem::path path) : f_(f), path_(std::move(path)) {}
  ~OutputFileHold();
  OutputFileHold(const OutputFileHold&) = delete;
  OutputFileHold& operator=(const OutputFileHold&) = delete;
  void Keep() { kept_ = true; }

 private:
  std::ofstream& f_;
  std::filesystem::path path_;
  bool kept_ = false;
};

// Points `t` at the print table `fileName` of the report folder (made from its layout when
// the installation lacks it), opens it without an index and empties it.
void OpenEmptyPrintTable(dbf::Table& t, const std::string& fileName);

// Opens `file` as the output stream (replacing an open one). False, with the message
// "Не удалось создать файл сброса ..." shown, when it cannot be created.
bool OpenOutputFile(std::ofstream& out, const std::filesystem::path& file);

// Closes the output stream; false, with the message shown, when the written bytes did not
// all reach the disk.
bool CloseOutputFile(std::ofstream& out, const std::filesystem::path& file);

// A message box with only an OK button.
void Say(const std::string& text, const char* caption);

// True when the report folder holds `templateName`; otherwise says so ("Не найден шаблон
// печатной формы ...") and returns false.
bool TemplateAvailable(const std::string& templateName);

}  // namespace pfr
