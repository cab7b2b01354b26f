// Fixture helpers of the benchmarks that run the program on a folder of their own: DBF
// tables of the declared layouts, a program folder in the temp folder, the enterprise card,
// the accounts of a year, and a year opened as a user opens it.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/Forms.h"
#include "app/Period.h"
#include "core/layouts.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "scenarios/staff_numbers.h"

namespace benchfixture {

namespace fs = std::filesystem;

using Fill = std::function<void(dbf::Table&)>;

// Writes folder/file anew with these fields and the rows `fill` appends.
inline void Write(const fs::path& folder, const char* file, const std::vector<dbf::FieldDef>& fields,
                  tx::CodePage codePage, const Fill& fill) {
  fs::create_directories(folder);
  dbf::Table::CreateFile(folder / file, fields, codePage);
  dbf::Table t("fixture");
  t.SetDatabaseName(folder);
  t.SetTableName(file);
  t.SetCodePage(codePage);
  t.Open();
  fill(t);
  t.Close();
}

// Same, in the layout the program declares for the file.
inline void Write(const fs::path& folder, const char* file, const Fill& fill) {
  const auto& layout = core::LayoutOf(file);
  Write(folder, file, layout.fields, layout.codePage, fill);
}

// A fresh program folder tolmarix-bench-<name> in the temp folder, with the templates the
// program itself writes and the published schemas the installation ships, so that every
// statutory file is checked after writing as in the user's folder.
inline fs::path NewProgramFolder(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("tolmarix-bench-" + name);
  fs::remove_all(dir);
  core::WriteTemplates(dir);
  fs::create_directory_symlink(fs::absolute(fs::path(__FILE__)).parent_path().parent_path().parent_path() / "install/schemas",
                               dir / "schemas");
  return dir;
}

// Report templates are not written by the program: they come with the installation.
inline void CopyReports(const fs::path& dir, std::initializer_list<const char*> files) {
  const fs::path shipped = fs::path(__FILE__).parent_path().parent_path().parent_path() / "install/report";
  for (const char* f : files) fs::copy_file(shipped / f, dir / "report" / f);
}

constexpr const char* kInn = "7701234567";
constexpr const char* kKpp = "770101001";

using CardFields = std::vector<std::pair<const char*, std::string>>;

// The enterprise card: the one row of spr/TUNING.DBF.
inline void WriteEnterpriseCard(const fs::path& dir, const CardFields& fields) {
  Write(dir / "spr", "TUNING.DBF", [&fields](dbf::Table& t) {
    t.Append();
    for (const auto& [name, value] : fields) t.FieldByName(name).SetAsString(value);
    t.Post();
  });
}

inline CardFields Join(CardFields fields, const CardFields& more) {
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

// What the pension-fund documents take from the card: the insurer and its registration;
// `more` for a program's own fields.
inline CardFields PensionFundCard(const char* name, const CardFields& more = {}) {
  return Join({{"NAME", name},
               {"REGION", "087"},
               {"RAION", "001"},
               {"NOMER", "012345"},
               {"INN", kInn},
               {"KPP", kKpp},
               {"DOLG", "Директор"},
               {"FIO", "Ёлкина Анна-Мария Петровна"}},
              more);
}

// What the income-tax documents take from the card: the tax agent and its tax office.
inline CardFields TaxCard(const CardFields& more = {}) {
  return Join({{"NAME", "ООО Ромашка"}, {"INN", kInn}, {"KPP", kKpp}, {"N_NAL", "7701"}}, more);
}

// Surnames in an order other than the accounts', so that the surname order is not the
// natural one.
// Surnames hold letters only, as the offices' formats want: the number is spelled with
// the letters А…К, in order.
inline std::string Lettered(int n) {
  static const char* const letters[] = {"А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "К"};
  std::string out;
  for (int div = 10000; div > 0; div /= 10) out += letters[(n / div) % 10];
  return out;
}
inline std::string MixedSurname(int i, int accounts) {
  static const char* const names[] = {"ИВАНОВ", "ПЕТРОВ", "СИДОРОВА", "КУЗНЕЦОВ", "СМИРНОВА", "ЁЛКИН"};
  return names[i % 6] + Lettered((i * 7919) % accounts);
}
inline std::string NumberedSurname(int i, int accounts) { return "ФАМИЛИЯ" + Lettered((i * 7919) % accounts); }

inline std::string Tn(int i) { return tx::Format("%7i", i); }
// A valid insurance number of its own for each account (the offices refuse a wrong control
// number), as the size tests and the working-day benchmark make them.
inline std::string InsuranceNumber(int i) { return scenariotest::InsuranceNumberOf(i); }

// Accounts 1..accounts of a year folder (IDENT i/100), each with a surname, first name,
// personnel and insurance number; `more` sets a program's own fields of account i.
inline void WriteAccounts(const fs::path& year, int accounts, std::string (*surname)(int i, int accounts),
                          const std::function<void(dbf::Table&, int i)>& more) {
  Write(year, "sps_ls.dbf", [&](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("FAM").SetAsString(surname(i, accounts));
      t.FieldByName("IMA").SetAsString("ИМЯ");
      t.FieldByName("TN").SetAsString(Tn(i));
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("STR_NOM").SetAsString(InsuranceNumber(i));
      t.FieldByName("DAT_BORN").SetAsDate(*tx::Date::FromYmd(1960 + i % 40, 1 + i % 12, 1 + i % 28));
      more(t, i);
      t.Post();
    }
  });
}

// A program folder whose 2024 holds `accounts` accounts ("НР"), each with one service
// period of the whole year: the year the card's commands work on.
inline fs::path ProgramFolderOfPeriods(const std::string& name, int accounts) {
  fs::path dir = NewProgramFolder(name);
  WriteAccounts(dir / "2024", accounts, MixedSurname, [](dbf::Table& t, int) {
    t.FieldByName("KAT_PAY").SetAsString("НР");
    t.FieldByName("COUNT_STG").SetAsInteger(1);
  });
  Write(dir / "2024", "SPS_STG.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("POZ").SetAsInteger(1);
      t.FieldByName("DATA_N").SetAsDate(*tx::Date::FromYmd(2024, 1, 1));
      t.FieldByName("DATA_E").SetAsDate(*tx::Date::FromYmd(2024, 12, 31));
      t.Post();
    }
  });
  return dir;
}

// The monthly contribution bases of the year (bs2017.dbf): `base` in every month of every
// account.
inline void WriteMonthlyBases(const fs::path& year, int accounts, double base) {
  Write(year, "bs2017.dbf", [accounts, base](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      for (int m = 1; m <= 12; ++m) t.FieldByName(tx::Format("NS%i", m)).SetAsFloat(base);
      t.Post();
    }
  });
}

// Income of the first quarter for the income-tax documents: wages of each account in three
// months (every seventh with PRZ 3) and a deduction for every other account.
inline void WriteIncomeOfFirstQuarter(const fs::path& year, int accounts) {
  Write(year, "NAL_SUM.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; ++i)
      for (int m = 1; m <= 3; ++m) {
        t.Append();
        t.FieldByName("IDENT").SetAsFloat(i * 0.01);
        t.FieldByName("MES").SetAsInteger(m);
        t.FieldByName("DOXOD").SetAsString("2000");
        t.FieldByName("SUM_DOX").SetAsFloat(30000 + i);
        t.FieldByName("PRZ").SetAsInteger(i % 7 == 0 ? 3 : 0);
        t.Post();
      }
  });
  Write(year, "SPS_VCH.DBF", [accounts](dbf::Table& t) {
    for (int i = 1; i <= accounts; i += 2) {
      t.Append();
      t.FieldByName("IDENT").SetAsFloat(i * 0.01);
      t.FieldByName("KOD_VCH").SetAsString("126");
      t.FieldByName("SUM_VCH").SetAsFloat(1400);
      t.Post();
    }
  });
}

// Opens a year of the program folder as a user does: start forms, the year in the period
// window, OK.
inline void OpenYear(const fs::path& dir, int year) {
  fs::current_path(dir);
  vcl::App().UseHeadless();
  CreateStartForms();
  vcl::App().Run();
  Period->ComboBox1->SetText(std::to_string(year));
  Period->Button1->UserClick();
}

// A benchmark times a command doing its work, not a refusal: Check marks the run failed
// (SkipWithError, with the box's text) when the command showed an error or warning box,
// or, given a folder, when no new file appeared in it.
class CommandWatch {
 public:
  explicit CommandWatch(fs::path folder = {})
      : folder_(std::move(folder)), boxes_(vcl::App().Headless()->Boxes().size()), files_(Files()) {}
  void Check(benchmark::State& state) const {
    const auto& boxes = vcl::App().Headless()->Boxes();
    for (std::size_t i = boxes_; i < boxes.size(); ++i)
      if (boxes[i].IsError() || boxes[i].caption == "Предупреждение") {
        state.SkipWithError(("the command said: " + boxes[i].caption + ": " + boxes[i].text).c_str());
        return;
      }
    if (!folder_.empty() && Files() <= files_) state.SkipWithError("the command wrote no file");
  }

 private:
  std::size_t Files() const {
    std::size_t n = 0;
    if (!folder_.empty() && fs::exists(folder_))
      for (const auto& e : fs::recursive_directory_iterator(folder_)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  fs::path folder_;
  std::size_t boxes_;
  std::size_t files_;
};

// A year open for the life of a benchmark; at the end the forms go, the working folder is
// the one before, and the program folder is removed.
class OpenedYear {
 public:
  OpenedYear(fs::path dir, int year) : saved_(fs::current_path()), dir_(std::move(dir)) { OpenYear(dir_, year); }
  ~OpenedYear() {
    vcl::App().DestroyForms();
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  OpenedYear(const OpenedYear&) = delete;
  OpenedYear& operator=(const OpenedYear&) = delete;

  const fs::path& Dir() const { return dir_; }

 private:
  fs::path saved_, dir_;
};

}  // namespace benchfixture
