#pragma once
// A program folder in a temporary folder, with the empty templates the build writes, as the
// current folder of a headless run of the program. Tests start the program, open a year and
// drive its windows through the headless backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/vcl/headless.h"
#include "support/tempdir.h"

namespace testsupport {

using Row = std::map<std::string, dbf::Value>;

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The start window and the dialogs of program start, shown (as the program's main does).
  // `args` are the command-line arguments 2, 3, 4 ... (argument 1 is unused).
  void Start(std::vector<std::string> args = {});
  // Types the year into the start window and presses "Продолжить".
  void OpenYear(int year);
  // Start() then OpenYear().
  void StartYear(int year, std::vector<std::string> args = {});

  vcl::HeadlessBackend& H();
  const std::filesystem::path& Dir() const { return dir_.path(); }
  std::filesystem::path YearFolder(int year) const;

  // Creates (or replaces) the table `fileName` of `folder` with its declared layout and
  // these rows.
  static void WriteTable(const std::filesystem::path& folder, const std::string& fileName,
                         const std::vector<Row>& rows);
  // The rows of the table `fileName` of `folder` as the file holds them now (deleted rows
  // left out), each with the named fields only.
  static std::vector<Row> ReadRows(const std::filesystem::path& folder, const std::string& fileName,
                                   const std::vector<std::string>& fields);
  // Appends rows to an open table.
  static void AppendRows(dbf::Table& t, const std::vector<Row>& rows);
  // Copies the reference tables shipped with the program into the folder's spr, in place of
  // the empty templates (whatever the case of their names).
  void UseShippedSpr();
  // An account row: surname, personnel number and Ident, plus further fields.
  static Row Account(const std::string& fam, const std::string& tn, double ident, Row more = {});
  // A right insurance number, another one for each n of 0..999: "112-233-<n> <control>".
  static std::string Snils(int n) {
    const int digits[9] = {1, 1, 2, 2, 3, 3, n / 100 % 10, n / 10 % 10, n % 10};
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += (9 - i) * digits[i];
    const int control = sum % 101 == 100 ? 0 : sum % 101;
    const std::string number = std::to_string(1000 + n % 1000).substr(1);
    return "112-233-" + number + " " + std::to_string(100 + control).substr(1);
  }
  // The text of the notice (caption "Сообщение") that ends a command which made files: one
  // file "Сформирован файл:", several "Сформированы файлы:", then each path whole, one a line.
  static std::string FileNotice(const std::vector<std::filesystem::path>& files);
  // The texts of the boxes shown so far, in order.
  std::vector<std::string> ShownTexts();
  // Expects `copy` to be a file of its own beside `file` (an archive copy of a file sent):
  // `file` is changed in place three ways in turn (its first bytes rewritten, emptied,
  // appended to), and `copy` must hold what it held before after each.
  static void ExpectCopyOfItsOwn(const std::filesystem::path& file, const std::filesystem::path& copy);

 private:
  TempDir dir_;
  std::filesystem::path savedCwd_;
};

}  // namespace testsupport
