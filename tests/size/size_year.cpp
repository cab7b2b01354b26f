#include "size/size_year.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "core/layouts.h"
#include "core/utils.h"
#include "pfr/LabourBook.h"
#include "platform/dbf/table.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "scenarios/staff_numbers.h"
#include "support/tempdir.h"

namespace sizetest {

namespace fs = std::filesystem;

namespace {

// Bumped whenever what is generated changes: a folder made by another version is made anew.
constexpr const char* kGeneratorVersion = "1";

tx::Date Day(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

// Letters only, so that a plain surname is one every format takes: the number spelled with
// the letters А…К.
std::string Lettered(int n) {
  static const char* const letters[] = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к"};
  std::string out;
  for (int div = 1000; div > 0; div /= 10) out += letters[(n / div) % 10];
  return out;
}

using Fill = std::function<void(dbf::Table&)>;

// Writes folder/file anew in the layout the program declares for it.
void Write(const fs::path& folder, const std::string& file, const Fill& fill) {
  const core::TableLayout& layout = core::LayoutOf(file);
  fs::create_directories(folder);
  const fs::path existing = os::ResolveName(folder, file);
  if (fs::exists(existing)) fs::remove(existing);
  dbf::Table::CreateFile(folder / file, layout.fields, layout.codePage);
  dbf::Table t("generated");
  t.SetDatabaseName(folder);
  t.SetTableName(file);
  t.SetCodePage(layout.codePage);
  t.Open();
  fill(t);
  t.Close();
}

void Text(dbf::Table& t, const char* field, const std::string& value) { t.FieldByName(field).SetAsString(value); }
void Number(dbf::Table& t, const std::string& field, double value) { t.FieldByName(field).SetAsFloat(value); }

double Round2(double v) { return std::round(v * 100) / 100; }

void WriteCard(const fs::path& dir) {
  Write(dir / "spr", "TUNING.DBF", [](dbf::Table& t) {
    t.Append();
    Text(t, "NAME", "ООО \"Ромашка\" & сын <Север>");
    Text(t, "INN", "7701234567");
    Text(t, "KPP", "770101001");
    Text(t, "N_NAL", "7701");
    Text(t, "OKATO", "45286575");
    Text(t, "REGION", "087");
    Text(t, "RAION", "001");
    Text(t, "NOMER", "012345");
    Text(t, "DOLG", "Директор");
    Text(t, "FIO", "Иванов Иван Иванович");
    Text(t, "OTHET", "Петрова Анна Сергеевна");
    Text(t, "EXPORT", "..");
    Text(t, "IMPORT", "../import");
    t.FieldByName("NM_PCHK").SetAsInteger(4);
    t.Post();
  });
  // The settings of the card's window: the OGRN, dividends on an appendix of their own (line
  // 15), the OKVED and the kind of budget organisation.
  os::WriteFile(dir / "spr" / "tuning.amb",
                tx::ToCp1251("1027700132195\r\nРомашка\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n1\r\n\r\n\r\n0\r\n\r\n\r\n"
                             "1\r\n"));
  os::WriteFile(dir / "spr" / "tunbud.amb", tx::ToCp1251("\r\n\r\n\r\n85.11\r\n1.01\r\n"));
}

void WriteYear(const fs::path& dir, int year, int accounts) {
  const fs::path y = dir / std::to_string(year);
  std::vector<StaffMember> staff;
  for (int a = 1; a <= accounts; ++a) staff.push_back(StaffOf(a, year));

  // The separate subdivisions 3 and 9, each of its own territory code and tax office.
  Write(y, "pdr2015.dbf", [](dbf::Table& t) {
    static const char* const subdivisions[2][6] = {
        {"3", "45286580", "770102001", "7702", "Филиал <Север>", "Сидоров Петр"},
        {"9", "46000000", "500101001", "5001", "Филиал \"Юг\" & Ко", "Ёлкин Пётр"}};
    for (const auto& d : subdivisions) {
      t.Append();
      t.FieldByName("NM_PDR").SetAsInteger(std::stoi(d[0]));
      Text(t, "OKATO", d[1]);
      Text(t, "KPP", d[2]);
      Text(t, "N_NAL", d[3]);
      Text(t, "PODR", d[4]);
      Text(t, "FIO", d[5]);
      t.Post();
    }
  });

  using Who = std::function<bool(const StaffMember&)>;
  // A row of `file` for each person `who` holds, its Ident set, the rest by `fill`.
  auto Rows = [&](const std::string& file, const Who& who, const std::function<void(dbf::Table&, const StaffMember&)>& fill) {
    Write(y, file, [&](dbf::Table& t) {
      for (const StaffMember& p : staff) {
        if (!who(p)) continue;
        t.Append();
        Number(t, "IDENT", p.ident);
        fill(t, p);
        t.Post();
      }
    });
  };
  const Who withPay = [](const StaffMember& p) { return !p.zero; };

  const bool ledgers = year >= 2017;
  Write(y, "sps_ls.dbf", [&](dbf::Table& t) {
    for (const StaffMember& p : staff) {
      t.Append();
      Number(t, "IDENT", p.ident);
      Text(t, "TN", p.tn);
      Text(t, "FAM", p.fam);
      Text(t, "IMA", p.ima);
      Text(t, "OTCH", p.otch);
      Text(t, "STR_NOM", p.snils);
      Text(t, "INN", p.inn);
      t.FieldByName("SEX").SetAsBoolean(p.a % 2 == 1);
      if (!p.noBirth) t.FieldByName("DAT_BORN").SetAsDate(Day(1960 + p.a % 40, 1 + p.a % 12, 1 + p.a % 28));
      Number(t, "GRAGD", p.foreign ? 860 : 643);
      Text(t, "TYPE_DOC", p.foreign ? "10" : "21");
      Text(t, "SERIA", p.foreign ? "AA" : tx::Format("45 %02d", p.a % 100));
      Text(t, "NOMER", tx::Format("%06d", 100000 + p.a % 900000));
      t.FieldByName("REZ").SetAsBoolean(true);
      t.FieldByName("PRIZ").SetAsBoolean(true);
      t.FieldByName("TP_NDFL").SetAsInteger(1);
      Text(t, "OKATO", p.subdivision);
      Text(t, "KAT_PAY", "НР");
      Text(t, "TYPE_FORM", "ИСХД");
      t.FieldByName("DATE_POST").SetAsDate(p.hiredInMarch ? Day(year, 3, 1) : Day(2015, 1, 12));
      if (p.dismissed) t.FieldByName("DATE_UVOL").SetAsDate(Day(year, 12, 31));
      t.FieldByName("COUNT_STG").SetAsInteger(ledgers && !p.zero ? 1 : 0);
      t.Post();
    }
  });

  Write(y, "NAL_SUM.DBF", [&](dbf::Table& t) {
    auto income = [&t](const StaffMember& p, int month, const char* code, double sum, int group) {
      t.Append();
      Number(t, "IDENT", p.ident);
      t.FieldByName("MES").SetAsInteger(month);
      Text(t, "DOXOD", code);
      Number(t, "SUM_DOX", sum);
      t.FieldByName("PRZ").SetAsInteger(group);
      t.Post();
    };
    for (const StaffMember& p : staff) {
      if (p.zero) continue;
      for (int m = p.hiredInMarch ? 3 : 1; m <= 12; ++m) income(p, m, "2000", p.wage, 0);
      if (p.dividends) income(p, 3, "1010", 1000 + p.a, 2);
      // February's pay partly taken back in March.
      if (p.reversal) income(p, 3, "2000", -Round2(p.wage * 0.3), 0);
    }
  });

  Rows("SPS_VCH.DBF", [](const StaffMember& p) { return !p.zero && p.a % 2 == 1; },
       [](dbf::Table& t, const StaffMember&) {
         Text(t, "KOD_VCH", "126");
         Number(t, "SUM_VCH", 1400);
       });

  if (ledgers) {
    // The base of a month: March less what was taken back of February's pay.
    auto base = [](const StaffMember& p, int m) { return p.reversal && m == 3 ? Round2(p.wage * 0.7) : p.wage; };
    Rows("bs2017.dbf", withPay, [&](dbf::Table& t, const StaffMember& p) {
      for (int m = p.hiredInMarch ? 3 : 1; m <= 12; ++m) {
        Text(t, tx::Format("TP%i", m).c_str(), p.smallBusiness ? "МС" : "НР");
        Number(t, tx::Format("NS%i", m), base(p, m));
        Number(t, tx::Format("SUM%i", m), base(p, m));
      }
    });
    Rows("pn2012.dbf", withPay, [&](dbf::Table& t, const StaffMember& p) {
      for (int m = p.hiredInMarch ? 3 : 1; m <= 12; ++m)
        Number(t, tx::Format("NLS%i", m), Round2(base(p, m) * (p.smallBusiness ? 0.1 : 0.22)));
    });
    // Corrections of February's earnings (СЗВ-КОРР).
    Rows("SPS_kor.DBF", [](const StaffMember& p) { return !p.zero && !p.hiredInMarch && p.a % 6 == 5; },
         [](dbf::Table& t, const StaffMember& p) {
           Number(t, "MONTH", 2);
           Number(t, "SUMMA1", Round2(p.wage / 10));
           Number(t, "SUMMA2", Round2(p.wage / 10));
         });
    Rows("SPS_STG.DBF", withPay, [&](dbf::Table& t, const StaffMember& p) {
      t.FieldByName("POZ").SetAsInteger(1);
      t.FieldByName("DATA_N").SetAsDate(p.hiredInMarch ? Day(year, 3, 1) : Day(year, 1, 1));
      t.FieldByName("DATA_E").SetAsDate(Day(year, 12, 31));
      if (p.coefficient) {
        Text(t, "TERR_USL", "РКС");
        Number(t, "RK", 1.4);
      }
    });
  }

  if (year >= 2023) {
    const Who budget = [](const StaffMember& p) { return p.budget; };
    Rows("sps_bud.dbf", budget, [&](dbf::Table& t, const StaffMember&) {
      Number(t, "MONTH", 3);
      Number(t, "POZ", 1);
      Number(t, "YEAR", year);
      t.FieldByName("DATA_N").SetAsDate(Day(year, 3, 1));
      t.FieldByName("DATA_F").SetAsDate(Day(year, 3, 31));
      Text(t, "OTDEL", "Терапия");
      Text(t, "DOLG", "В0101");
      Text(t, "KAT_P", "101");
      Text(t, "KVAL", "науч-305н");
      Number(t, "STVK", 1);
      Number(t, "CHAS", 168);
      Number(t, "CHAS_R", 168);
    });
    Rows("sum_bud.dbf", budget, [](dbf::Table& t, const StaffMember& p) {
      Number(t, "MONTH", 3);
      Number(t, "POZ", 1);
      Text(t, "KOD", "ОВ-01");
      Number(t, "SUMMA", p.wage);
    });
  }
  if (year >= 2024) {
    double total = 0;
    Rows("dobr.dbf", [](const StaffMember& p) { return p.voluntary; }, [&total](dbf::Table& t, const StaffMember&) {
      Text(t, "NOMER", "15");
      Number(t, "SUM_R", 100);
      Number(t, "SUM_S", 50);
      total += 150;
    });
    Write(y, "plat.dbf", [&](dbf::Table& t) {
      t.Append();
      Text(t, "NOMER", "15");
      t.FieldByName("DATE").SetAsDate(Day(year, 3, 5));
      t.FieldByName("DATE_ISP").SetAsDate(Day(year, 3, 6));
      Number(t, "SUMMA", total);
      t.Post();
    });
  }
}

// The labour books of the persons with events: hired on 4 March of 2021 and of 2024.
void WriteLabourBooks(const fs::path& dir, int accounts) {
  fs::create_directories(dir / "TR");
  for (int a = 1; a <= accounts; ++a) {
    const StaffMember p = StaffOf(a, 2024);
    if (!p.labourBook) continue;
    pfr::LabourBook book;
    for (int year : {2021, 2024}) {
      pfr::LabourEvent e;
      e.vid = 1;
      e.dn = Day(year, 3, 4).Serial();
      e.dolg = p.a % 3 ? "Инженер" : "Инженер-\"технолог\" & <мастер>";
      e.dokum = "Приказ";
      e.dataD = Day(year, 3, 1).Serial();
      e.nDoc = tx::Format("%i-к", a);
      e.pr = true;  // marked for the report
      book.events.push_back(e);
    }
    pfr::WriteLabourBook(dir / "TR" / (tx::Trim(p.tn) + ".stg"), book);
  }
}

std::string Stamp() {
  // The test program itself: a folder made by another build is made anew.
  struct stat st {};
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  if (::stat(self.c_str(), &st) != 0) return kGeneratorVersion;
  return std::string(kGeneratorVersion) + " " + self + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    const fs::path target = to / e.path().filename();
    if (e.is_symlink()) fs::copy_symlink(e.path(), target);
    else if (e.is_directory()) CopyTree(e.path(), target);
    else fs::copy_file(e.path(), target);
  }
}

}  // namespace

const std::vector<int>& GeneratedYears() {
  static const std::vector<int> years = {2009, 2010, 2012, 2014, 2016, 2017, 2019, 2021, 2023, 2024, 2025};
  return years;
}

StaffMember StaffOf(int a, int year) {
  static const char* const surnames[] = {"Иванов", "Петрова", "Сидоров", "Кузнецова", "Смирнов", "Попова",
                                         "Васильев", "Зайцева"};
  static const char* const names[] = {"Иван", "Анна", "Пётр", "Мария", "Олег", "Елена", "Сергей", "Ольга"};
  StaffMember p;
  p.a = a;
  p.ident = a / 100.0;
  p.tn = tx::Format("%7i", a);
  const int k = a % 8;
  p.fam = surnames[k] + Lettered(a);
  p.ima = names[k];
  p.otch = k % 2 ? "Сергеевна" : "Петрович";
  // Names real employers have: all of these the offices take.
  if (a % 13 == 1) p.fam = k % 2 ? "Семёнова" : "Семёнов", p.ima = k % 2 ? "Алёна" : "Артём";
  if (a % 13 == 2) p.fam = "Римская-Корсакова";
  if (a % 13 == 3) p.fam = "О'Нил";
  // ... and of these they take none.
  if (a % 37 == 4) p.fam = "Д\"Артаньян", p.oddName = true;
  if (a % 41 == 5) p.fam = "Смит&Вессон", p.oddName = true;
  if (a % 43 == 6) p.fam = "Ли<Чжэнь", p.oddName = true;
  if (a % 47 == 7) p.fam = "Smith", p.ima = "John", p.otch = "", p.oddName = true;
  p.foreign = a % 20 == 3;
  p.noSnils = a % 20 == 7;
  p.noBirth = a % 20 == 9;
  p.elevenDigits = a % 20 == 5;
  if (!p.WithoutSnils()) {
    p.snils = scenariotest::InsuranceNumberOf(a);
    if (p.elevenDigits) {
      std::string digits;
      for (char c : p.snils)
        if (c >= '0' && c <= '9') digits += c;
      p.snils = digits;
    }
  }
  if (!p.foreign && a % 3 == 0) p.inn = scenariotest::PersonInnOf(a);
  if (p.foreign) p.otch = "";
  p.zero = a % 31 == 30;
  p.coefficient = a % 17 == 1 && !p.zero;
  p.dismissed = a % 15 == 8;
  p.hiredInMarch = a % 9 == 2;
  p.reversal = a % 25 == 9 && !p.hiredInMarch;
  p.smallBusiness = a % 10 == 4 && year >= 2020 && year <= 2024;
  p.subdivision = a % 7 == 0 ? "3" : a % 11 == 0 ? "9" : "";
  p.labourBook = a % 10 == 1;
  p.budget = a % 5 == 2 && !p.zero;
  p.voluntary = a % 4 == 1 && !p.zero;
  p.dividends = a % 50 == 13 && !p.zero;
  p.wage = 20000 + (a * 37) % 30000 + (a % 100) / 100.0;
  // In capitals, as the card and the payroll import keep names.
  p.fam = tx::Upper(p.fam);
  p.ima = tx::Upper(p.ima);
  p.otch = tx::Upper(p.otch);
  return p;
}

StaffMember NewcomerOf(int a, int accounts, int year) {
  StaffMember p = StaffOf(a, year);
  p.fam = a == accounts + 1 ? "НОВИКОВА-ЩУКИНА" : "ТАШКЕНТОВ";
  p.ima = a == accounts + 1 ? "АЛЁНА" : "БАХТИЁР";
  p.otch.clear();
  p.foreign = a == accounts + 2;
  p.noSnils = p.noBirth = p.oddName = false;
  p.snils = p.foreign ? "" : "123-456-789 64";
  p.inn.clear();
  p.zero = false;
  p.budget = p.labourBook = true;
  return p;
}

void MakeProgramFolder(const fs::path& dir, int accounts, bool dbase3) {
  fs::remove_all(dir);
  // What an installation lays out: the program-folder template the build makes.
  CopyTree(fs::path(TX_BINARY_DIR) / "template", dir);
  fs::remove(dir / ".template.sha256");
  for (const char* folder : {"arc", "TR", "insert", "export"}) fs::create_directories(dir / folder);
  WriteCard(dir);
  WriteLabourBooks(dir, accounts);
  for (int year : GeneratedYears()) WriteYear(dir, year, accounts);
  if (dbase3) {
    const auto r = testsupport::RunCommand("/usr/bin/python3 " + std::string(TX_SOURCE_DIR) +
                                           "/tests/scenarios/dbase3_year.py '" + dir.string() +
                                           "' --texts-as-written 2>&1");
    if (r.exitCode != 0) throw std::runtime_error("python3-dbf could not write the tables: " + r.output);
  }
}

fs::path GeneratedProgramFolder(int accounts) {
  const fs::path root = fs::path(TX_BINARY_DIR) / "tests" / "size" / "years";
  fs::create_directories(root);
  const fs::path dir = root / std::to_string(accounts);
  const fs::path stampFile = root / (std::to_string(accounts) + ".made");
  const int lock = ::open((root / (std::to_string(accounts) + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) throw std::runtime_error("cannot lock " + root.string());
  ::flock(lock, LOCK_EX);
  const std::string stamp = Stamp();
  std::string made;
  {
    std::ifstream in(stampFile);
    std::getline(in, made);
  }
  try {
    if (made != stamp || !fs::exists(dir)) {
      fs::remove(stampFile);
      MakeProgramFolder(dir, accounts, accounts == 1000);
      std::ofstream(stampFile) << stamp << "\n";
    }
  } catch (...) {
    ::flock(lock, LOCK_UN);
    ::close(lock);
    throw;
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return dir;
}

void WriteExport(const fs::path& dir, const std::string& file, int year, int quarter, int accounts) {
  const core::TableLayout* layout = core::FindLayout(file, year);
  std::vector<dbf::FieldDef> fields = layout ? layout->fields : core::LayoutOf(file).fields;
  // The income-tax export passes its version gate by its count of fields.
  if (file == "fr01.dbf")
    for (int i = 1; fields.size() < 147; ++i) fields.push_back({tx::Format("RES%i", i), dbf::FieldType::Character, 1, 0});
  const fs::path folder = dir / "import";
  fs::create_directories(folder);
  dbf::Table::CreateFile(folder / file, fields, tx::CodePage::Cp866);
  dbf::Table t("export");
  t.SetDatabaseName(folder);
  t.SetTableName(file);
  t.SetCodePage(tx::CodePage::Cp866);
  t.Open();
  auto set = [&t](const std::string& field, const dbf::Value& v) {
    if (dbf::Field* f = t.FindField(field)) f->SetValue(v);
  };
  const int first = quarter > 0 ? 3 * quarter - 2 : 1;
  for (int a = 1; a <= accounts + 2; ++a) {
    const StaffMember p = a > accounts ? NewcomerOf(a, accounts, year) : StaffOf(a, year);
    if (p.zero) continue;
    if (file == "budg.dbf" && !p.budget) continue;
    if (file == "trd.dbf" && !p.labourBook) continue;
    t.Append();
    set("YEAR", static_cast<double>(year));
    set("KVRT", static_cast<double>(quarter));
    set("INNO", std::string("7701234567"));
    set("TN", tx::Format("%8i", a));
    // The payroll program writes the number in its one notation, also where the account
    // holds it typed as eleven digits.
    set("STR_NOM", StoredSnils(p.snils));
    set("KOD_PENS", StoredSnils(p.snils));
    // The names as the accounts hold them (the accounts were made from the exports).
    set("FAM", p.fam);
    set("IMA", p.ima);
    set("NAME", p.ima);
    set("OTCH", p.otch);
    set("SEX", std::string(a % 2 ? "м" : "ж"));
    set("MON", std::string("РУБ"));
    set("KAT_PAY", std::string("НР"));
    set("DATA_POST", Day(2015, 1, 12));
    if (file == "pf.dbf") {
      for (int m = first; m < first + 3; ++m) {
        set(tx::Format("SUM%i", m), p.wage);
        set(tx::Format("NS%i", m), p.wage);
        set(tx::Format("TP%i", m), std::string("НР"));
        set(tx::Format("NLS%i", m), Round2(p.wage * 0.22));
        set(tx::Format("SUMMA%i", m), p.wage);
      }
    } else if (file == "pf_stg.dbf") {
      set("DATA_N", Day(year, 1, 1));
      set("DATA_F", Day(year, 12, 31));
      set("GOS_SL", 0.0);
    } else if (file == "fr01.dbf") {
      set("PR", 0.0);
      set("DATE_R", Day(1960 + a % 40, 1 + a % 12, 1 + a % 28));
      set("KOD_DOC", std::string(p.foreign ? "10" : "21"));
      set("PSP_SER", std::string(p.foreign ? "AA" : tx::Format("45 %02d", a % 100)));
      set("PSPN", tx::Format("%06d", 100000 + a % 900000));
      set("KOD_STATE", p.foreign ? 860.0 : 643.0);
      set("REZID", 1.0);
      set("INN", p.inn);
      set("KOD_DOX1", std::string("2000"));
      set("MES1", 1.0);
      set("SUM_DOX1", p.wage);
      set("NALOG", Round2(p.wage * 0.13));
    } else if (file == "budg.dbf") {
      set("MONTH", 3.0);
      set("DATA_N", Day(year, 3, 1));
      set("DATA_F", Day(year, 3, 31));
      set("DOG", 0.0);
      set("KOD", std::string("1"));
      set("SUMMA", p.wage);
    } else if (file == "trd.dbf") {
      set("DOLG", std::string("Инженер"));
      set("DATA", Day(year, 5, 31));
      set("VID", 5.0);
      set("DATE_PRIC", Day(year, 5, 31));
      set("NOM_PRIC", tx::Format("%i-у", a));
      set("DOKUM", std::string("Приказ"));
      set("STAT", std::string("77"));
      set("PUNKT", std::string("3"));
    }
    t.Post();
  }
  t.Close();
  // The payroll program's index file lies beside its table.
  os::WriteFile(folder / (fs::path(file).stem().string() + ".cdx"), "cdx");
}

void CopyProgramFolder(const fs::path& from, const fs::path& to, const std::vector<int>& years) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    const std::string name = e.path().filename().string();
    const bool yearFolder = name.size() == 4 && std::all_of(name.begin(), name.end(), ::isdigit);
    if (yearFolder && std::find(years.begin(), years.end(), std::stoi(name)) == years.end()) continue;
    const fs::path target = to / name;
    if (e.is_symlink()) fs::copy_symlink(e.path(), target);
    else if (e.is_directory()) CopyTree(e.path(), target);
    else fs::copy_file(e.path(), target);
  }
}

}  // namespace sizetest
