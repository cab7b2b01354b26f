#pragma once
// The generated years of the size tests: a program folder of a real employer's size, with the
// staff an employer really has (foreign employees without insurance number or INN, insurance
// numbers typed as eleven digits, persons without birth date or insurance number, income
// reversals, the small-business category МС, several territory codes, names with ё,
// hyphens, apostrophes, quotes, "&", "<" and Latin letters, dismissals on 31 December,
// accounts without a single sum), in every year a statutory format is filed for.
//
// Person a (1 .. accounts) has Ident a/100 and the personnel number a; what makes a person
// hard is decided by a alone (StaffMember), so that a test knows whom a box may name.
//
//   const fs::path base = sizetest::GeneratedProgramFolder(5000);   // made once, then kept
//   sizetest::CopyProgramFolder(base, work, {2024});                // a case's own copy
#include <filesystem>
#include <string>
#include <vector>

namespace sizetest {

// The years laid out: one at least in the years of every row of the formats table.
const std::vector<int>& GeneratedYears();

struct StaffMember {
  int a = 0;
  double ident = 0;
  std::string tn;                  // right-aligned in 7 characters, as the program writes it
  std::string fam, ima, otch;
  std::string snils;               // as stored ("" none; eleven digits for some)
  std::string inn;
  bool foreign = false;            // no insurance number, no INN, a foreign passport
  bool noSnils = false;            // no insurance number
  bool noBirth = false;            // no birth date
  bool elevenDigits = false;       // the insurance number typed as eleven digits
  bool oddName = false;            // a quote, "&", "<" or Latin letters in the name
  bool zero = false;               // not a single sum, no service
  bool dismissed = false;          // dismissed on 31 December
  bool hiredInMarch = false;       // hired on 1 March
  bool reversal = false;           // part of February's pay taken back in March
  bool smallBusiness = false;      // category МС (2020-2024)
  std::string subdivision;         // "" the enterprise's own territory code, "3" or "9"
  bool labourBook = false;         // an event of March in TR/<tn>.stg (2021 and 2024)
  bool budget = false;             // a budget-sphere record of March (2023, 2024)
  bool voluntary = false;          // voluntary contributions under payment order 15 (2024)
  bool dividends = false;          // dividends in March (rate group 2)
  double wage = 0;                 // monthly pay, from January (or March) to December
  bool coefficient = false;        // territorial conditions РКС with the coefficient 1.4
  // A fault the offices refuse in some file, which the program names: no insurance number,
  // no birth date, a character a name may not hold.
  bool Hard() const { return foreign || noSnils || noBirth || oddName; }
  bool WithoutSnils() const { return foreign || noSnils; }
};

StaffMember StaffOf(int a, int year);
// The two persons an export brings that the year has no account of: accounts+1, and
// accounts+2 a foreign employee without insurance number.
StaffMember NewcomerOf(int a, int accounts, int year);

// Writes a whole program folder: the templates, the shipped report forms and reference
// tables, the card, the subdivisions, the labour books and every year of GeneratedYears()
// for `accounts` persons. With `dbase3` every table is then written anew by python3-dbf in
// dBase III layout, its texts as that tool writes them (left-justified).
void MakeProgramFolder(const std::filesystem::path& dir, int accounts, bool dbase3);

// The program folder of `accounts` persons, made once per build of the test program and kept
// in the build folder (made under a lock, so that the tests running at once wait for the one
// that makes it). The 1 000 accounts' folder is the dBase III one.
std::filesystem::path GeneratedProgramFolder(int accounts);

// Writes the payroll program's export `file` ("pf.dbf", "pf_stg.dbf", "fr01.dbf", "budg.dbf",
// "trd.dbf") of `year` (and `quarter` where it has one) into dir/import, in the layout of
// its era: a row of every person of `accounts` the export is about, as the payroll program
// writes it (personnel numbers right-aligned in the whole field), and two persons the year
// has no account of (ТН accounts+1, and accounts+2 a foreign employee without insurance
// number).
void WriteExport(const std::filesystem::path& dir, const std::string& file, int year, int quarter, int accounts);

// Copies the folder `from` into `to` (made anew) with the year folders of `years` only; the
// schemas stay a link to the installation's.
void CopyProgramFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                       const std::vector<int>& years);

}  // namespace sizetest
