#pragma once
// "Выбор пользователя": the catalogue of named saved selections, and the two operations
// every report uses to keep and restore a selection of accounts as a list file.
//
// List file (1.amb of the report archive, insert\list<poz>.amb of the catalogue): one line
// per account, its TN right-aligned in seven (an eight-character number whole), CR LF.
// Catalogue insert\sps_ins.amb of the program folder: "poz;name;day number" lines in
// windows-1251 (day number 0 for no date).
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/appform.h"
#include "platform/text/date.h"
#include "platform/vcl/data.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/menus.h"

class TFormIns : public core::AppForm {
 public:
  TFormIns();

  dbf::Table* InsertData;  // the catalogue: NAME, POZ, DATA
  dbf::Table* InsTable;    // the working list: TN
  vcl::DataSource* DataSource1;
  vcl::DBGrid* DBGridEh1;
  vcl::MainMenu* MainMenu1;
  vcl::MenuItem* N1;  // "Сохранить"
  vcl::MenuItem* N2;  // "Добавить"
  vcl::MenuItem* N3;  // "Установить"
  vcl::MenuItem* N4;  // "Выход"

  void FormCreate();
  void FormClose(vcl::CloseAction& action);
  void N1Click();
  void N2Click();
  void N3Click();
  void N4Click();

  // The list file of the current catalogue entry.
  std::filesystem::path CurrentListPath() const;
};

extern TFormIns* FormIns;

// Writes the list of accounts to `path`: with tableFlag 0 the selected accounts first
// fill InsTable (less those whose Ident is in `leftOut`: the persons a file was written
// without), with 1 the caller filled it. Returns 1 when the file was written; with no row
// says "Не выделено ни одного ЛС!" and returns 0; a file that cannot be written is
// reported and gives 0.
int SaveSelection(TFormIns* form, const std::filesystem::path& path, int tableFlag,
                  const std::set<double>& leftOut = {});
// The same list kept beside a made file in its report-archive folder, but a file that cannot
// be written throws (os::Error), so that the command leaves no file and says so once.
void SaveArchivedSelection(TFormIns* form, const std::filesystem::path& path, int tableFlag,
                           const std::set<double>& leftOut = {});

// Selects exactly the accounts whose TN is in the list file `path`, whatever blanks pad it
// (a blank line: the accounts without a number; the others are unselected), and shows the
// count; returns 1. A missing file says "Нет сохраненного списка!", an empty one "Не
// выделено ни одного ЛС!"; both return 0 and change nothing.
int LoadSelection(TFormIns* form, const std::filesystem::path& path);

namespace reportout {

// The numbers of a list file's text: each line whole (the last line also without a line
// break); blanks around a number do not count when it is matched.
std::vector<std::string> ParseSelectionList(std::string_view text);
// The line of a list file for the TN `tn`: "%7s" of the trimmed number, so that lists of
// earlier versions still read, and all eight characters of a longer one.
std::string SelectionLine(std::string_view tn);

struct CatalogueEntry {
  int poz = 0;
  std::string name;
  tx::Date date;  // empty: never saved
};
// sps_ins.amb (UTF-8 after decoding): the name is what stands between the first and the
// last ";", so a name holding ";" reads back whole.
std::vector<CatalogueEntry> ParseCatalogue(std::string_view text);
std::string FormatCatalogue(const std::vector<CatalogueEntry>& entries);

}  // namespace reportout
