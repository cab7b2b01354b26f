#pragma once
// The labour book of a person as the labour-event reports read it: the file TR\<TN>.stg of
// the program folder (events and the two applications about the book's form). The file
// layout is the personal records' (records/LabourBook.h); this is a plain-value view of it,
// so that the reports never disturb what the labour-book window shows.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/date.h"

namespace pfr {

struct LabourBookApplication {
  double date = 0;  // day number (0 = none)
  bool present = false;
  bool withdrawn = false;
};

struct LabourEvent {
  int vid = 0;
  bool prSov = false;
  std::string sved, dolg, podr, uvol;
  double dn = 0, dk = 0;  // day numbers as stored
  std::string dokum;
  double dataD = 0;
  std::string nDoc, sDoc, dokUv, stUvol, pnUvol, pdUvol, chUvol, stat, punkt, vidWork, kdFnk;
  bool pr = false, otm = false;
  std::string sever, okz;
  int dlit = 0;

  tx::Date Date() const { return tx::Date(static_cast<int>(dn)); }
  // Events of one date in the order they happen: the hiring first, the dismissal last.
  static bool Before(const LabourEvent& a, const LabourEvent& b) {
    const auto rank = [](int vid) { return vid == 1 ? 0 : vid == 5 ? 2 : 1; };
    return a.dn != b.dn ? a.dn < b.dn : rank(a.vid) < rank(b.vid);
  }
  tx::Date DocumentDate() const { return tx::Date(static_cast<int>(dataD)); }
};

struct LabourBook {
  LabourBookApplication paper;       // about continuing the paper book
  LabourBookApplication electronic;  // about information in electronic form
  std::vector<LabourEvent> events;   // sorted by date; events of one date keep the file's order
  int eventCount = 0;                // events the file held
  bool readable = true;              // false: a file that is no labour book of a known layout
};

// The book file of a personnel number: <programDir>/TR/<TN trimmed>.stg. Nothing when the
// number cannot name a file there (empty, or holding a path separator, ":" or only dots),
// so data never steers a path out of the TR folder.
std::optional<std::filesystem::path> LabourBookPath(const std::filesystem::path& programDir, std::string_view tn);

// Reads a book; a missing file is an empty book, and so is one of an unknown layout (then
// `readable` is false and the file must not be written over).
LabourBook ReadLabourBook(const std::filesystem::path& file);

// Writes the book anew as tag "400" (the TR folder is made when missing); texts longer than
// their slots are cut. Throws os::Error when the file cannot be written.
void WriteLabourBook(const std::filesystem::path& file, const LabourBook& book);

}  // namespace pfr
