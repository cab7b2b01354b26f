// Every income-tax file and print of the years where a rate group's rate, code or file
// changes, against what they were when recorded: the same bytes, GUIDs and the time of day
// aside. The persons cover each rate group: a resident with deductions, notices and advance
// payments (13 %), a non-resident (30 % before 2011), dividends, 35 %, 30 %, 15 % and 15 %
// dividends above five million, and a person of a separate subdivision.
//
// tests/data/tax_outputs.txt holds one line per output: year, command, output name and the
// FNV-1a hash and length of its normalised bytes. A change of the program that changes an
// output on purpose records the list anew:
//   TX_TAX_OUTPUTS_RECORD=1 build/tests/scenarios/test_scenarios --gtest_filter='TaxOutputs.*'
// and TX_TAX_OUTPUTS_DIR=<folder> writes every output there, to compare two trees' outputs
// with diff.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "scenario_support.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

using scenariotest::Output;

const int kYears[] = {2009, 2010, 2015, 2016, 2019, 2021, 2024};

std::string WithoutRunParts(std::string s) {
  static const std::regex guid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  static const std::regex time("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  // The archive folders are named by the day and the time of the run ("2020-01-20-14-05-..."),
  // and a second one of the same minute gets a number ("...-7701-2/").
  static const std::regex stamp("((19|20)[0-9]{2}-[01][0-9]-[0-3][0-9])-[0-2][0-9]-[0-5][0-9](?=-)");
  static const std::regex copy("(-<time>[^/]*)-[0-9]{1,2}(?=/)");
  s = std::regex_replace(s, guid, "<guid>");
  s = std::regex_replace(s, time, "<time>");
  s = std::regex_replace(s, stamp, "$1-<time>");
  s = std::regex_replace(s, copy, "$1");
  // Where a text is placed follows its width, and a GUID's width varies.
  static const std::regex placed("\ntl [0-9.]+ [0-9.]+");
  s = std::regex_replace(s, placed, "\ntl");
  return s;
}

std::string Hash(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return tx::Format("%016llx %zu", static_cast<unsigned long long>(h), bytes.size());
}

// The persons of a year and their income-tax data; `y` is the reporting year. With
// `monthly` the settings say that income tax is kept month by month, that dividends get
// certificates apart and give the КБК of the setting another value.
std::string Head(int y, bool monthly) {
  const std::string Y = std::to_string(y);
  std::string s = "today " + std::to_string(y + 1) + "-01-20;;";
  auto fixture = [&](const std::string& table, const std::string& values) {
    s += "fixture " + Y + "/" + table + " " + values + ";;";
  };
  auto income = [&](const char* ident, int group, int month, const char* code, const char* sum,
                    const std::string& more = "") {
    fixture("NAL_SUM.DBF", tx::Format("IDENT=%s; PRZ=%i; MES=%i; DOXOD=%s; SUM_DOX=%s", ident, group, month, code, sum) +
                               more);
  };
  s += "fixture spr/TUNING.DBF NAME=ООО \"Ромашка\" & сын; INN=7701234567; KPP=770101001; N_NAL=7701; "
       "OKATO=45286575; OTHET=Петрова Анна Сергеевна; DL_OTHET=Главный бухгалтер; FIO=Иванов Иван Иванович; "
       "TEL=4951234567; EXPORT=..; REGION=087; RAION=001; NOMER=012345;;"
       "text spr/tunbud.amb \\n\\n\\n85.11;;";
  if (monthly)
    s += "text spr/tuning.amb 1027700132195\\nРомашка\\n0\\n1\\n0\\n0\\n0\\n0\\n1\\n\\n\\n0\\n\\n\\n1\\n\\n\\n"
         "18210102020011000110;;";
  fixture("pdr2015.dbf", "NM_PDR=9; OKATO=46000000; KPP=500101001; N_NAL=5001; PODR=Филиал <Север>; FIO=Сидоров Петр");
  const std::string person = "TYPE_DOC=21; GRAGD=643; TP_NDFL=1; PRIZ=true; ";
  // A resident of the main group: allowances, standard and property deductions, notices,
  // the fixed advance payments and the tax as computed.
  fixture("sps_ls.dbf", person + "FAM=АНДРЕЕВ; IMA=АНДРЕЙ; OTCH=АНДРЕЕВИЧ; TN=      1; IDENT=0.01; REZ=true; SEX=true; "
                                 "SERIA=45 01; NOMER=123456; DAT_BORN=1980-05-17; INN=771234567859; KD_REG=77; "
                                 "IND_REG=125009; ADR_REG=643,77,,МОСКВА Г,,ТВЕРСКАЯ УЛ,7,,15; "
                                 "PD_NAL1=9336; VZ_NAL1=9336; AVANS_PL1=700; N_UV=12; DATA_UV=" +
                                 Y + "-02-01; N_NAL=7701");
  income("0.01", 0, 1, "2000", "50000");
  income("0.01", 0, 2, "2000", "50000", "; SKIDKA=503; SUM_SKD=3000");
  income("0.01", 0, 3, "2010", "3000");
  income("0.01", 0, 12, "2000", "-1000");
  income("0.01", 0, 12, "2000", "1000");
  fixture("SPS_VCH.DBF", "IDENT=0.01; KOD_VCH=126; SUM_VCH=2800");
  fixture("SPS_VCH.DBF", "IDENT=0.01; KOD_VCH=311; SUM_VCH=20000");
  if (y >= 2015) {
    fixture("doc_vch.dbf", "IDENT=0.01; PRZ=0; N_UV=12; DATA_UV=" + Y + "-02-01; N_NAL=7701");
    fixture("doc_vch.dbf", "IDENT=0.01; PRZ=2; N_UV=15; DATA_UV=" + Y + "-03-01; N_NAL=7701");
  }
  // A non-resident without INN: the main group (30 % before 2011) and the 30 % group with
  // its side file and advance payments.
  fixture("sps_ls.dbf", person + "FAM=Ёлкина-О'Нил; IMA=ЕЛЕНА; TN=      2; IDENT=0.02; REZ=false; GRAGD=398; "
                                 "TYPE_DOC=10; NOMER=N1234567; DAT_BORN=1981-06-18; "
                                 "ADR_IN=Алматы, ул. Абая 5; PD_NAL1=3000; VZ_NAL1=3000; AVANS_PL1=400; TP_NDFL=2");
  income("0.02", 0, 4, "2000", "10000");
  income("0.02", 3, 5, "2000", "20000");
  s += "side " + Y + "/2.rez 6000 6000 0 0 0;;";
  // Dividends and the 35 % group.
  fixture("sps_ls.dbf", person + "FAM=ВЛАСОВ; IMA=ВЛАС; TN=      3; IDENT=0.03; REZ=true; SERIA=45 03; NOMER=111111; "
                                 "DAT_BORN=1982-07-19; PD_NAL2=350; VZ_NAL2=350; PD_NAL3=900; VZ_NAL3=900; "
                                 "ZCH_NAL3=100");
  income("0.03", 2, 6, "1010", "10000");
  income("0.03", 1, 7, "2740", "1000");
  // Above five million: the main group, 15 % and 15 % dividends, each with its side file.
  fixture("sps_ls.dbf", person + "FAM=ГРОМОВА; IMA=ГАЛИНА; TN=      4; IDENT=0.04; REZ=true; SEX=false; "
                                 "SERIA=45 04; NOMER=222222; DAT_BORN=1970-01-02; PD_NAL1=650000; VZ_NAL1=650000; "
                                 "ZCH_NAL2=50");
  income("0.04", 0, 1, "2000", "5000000");
  income("0.04", 4, 9, "2000", "1000000");
  income("0.04", 5, 10, "1010", "200000");
  s += "side " + Y + "/4.15 150000 150000 0 0 0;;";
  s += "side " + Y + "/4.15d 30000 29000 0 0 0;;";
  // A person of the separate subdivision 9, non-resident.
  fixture("sps_ls.dbf", person + "FAM=ДЕНИСОВ; IMA=ДЕНИС; TN=      5; IDENT=0.05; REZ=false; OKATO=9; SERIA=45 05; "
                                 "NOMER=333333; DAT_BORN=1990-03-04; PD_NAL1=900; VZ_NAL1=900");
  income("0.05", 0, 2, "2000", "3000");
  // Not selected: in no output.
  fixture("sps_ls.dbf", "FAM=ЕГОРОВ; IMA=ЕГОР; TN=      6; IDENT=0.06; REZ=true; PRIZ=false");
  income("0.06", 0, 1, "2000", "7000");
  return s;
}

struct Command {
  std::string label;
  std::string lines;
};

std::vector<Command> Commands(int y) {
  const std::string made = ";; expect message \"Сформирован*\" caption \"Сообщение\"";
  std::vector<Command> out{
      {"2-НДФЛ", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/" +
                     std::string(y >= 2018 ? "2-НДФЛ для передачи в налоговую" : "НДФЛ-2")},
      {"Реестр", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/Реестр"},
      {"Реестр (по подразделениям)",
       "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/Реестр (по подразделениям)"},
      {"Проверка", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/Проверка"},
      {"Приложение 1 НДФЛ6", "dialog PeriodOtchNdfl ok CSpinEdit1.Value = 1; CheckBox3.Checked = True;; "
                             "menu Spisok_ls Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6" + made},
      {"Приложение 2", "dialog PeriodOtchNdfl ok DirectoryEdit1.Text = ..; CSpinEdit1.Value = 5;; "
                       "menu Spisok_ls Отчеты/НДФЛ/Сброс в декларацию о прибыли  (Приложение 2)" + made},
  };
  if (y >= 2018)
    out.push_back({"2-НДФЛ для работника", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/2-НДФЛ для работника"});
  if (y >= 2021)
    out.push_back({"6-НДФЛ (2 страница)", "dialog PeriodOtchNdfl ok;; menu Spisok_ls Отчеты/НДФЛ/6-НДФЛ (2 страница)"});
  // ДОХОД_2НДФЛ before 2010, 2-НДФЛ until 2020.
  if (y < 2010)
    out.push_back({"Подготовка файла", "dialog PerOtch ok CSpinEdit1.Value = 42;; "
                                       "menu Spisok_ls Отчеты/НДФЛ/Сброс в файл/Подготовка файла" + made});
  else if (y <= 2020)
    out.push_back({"Подготовка файла", "dialog PeriodOtchNdfl ok CSpinEdit1.Value = 5; CheckBox2.Checked = True;; "
                                       "menu Spisok_ls Отчеты/НДФЛ/Сброс в файл/Подготовка файла" + made});
  return out;
}

// "side FILE W T O N D": the rate side file FILE (relative to the program folder) with its
// five values.
void SideCommand(const std::string& rest) {
  const std::vector<std::string> parts = tx::Split(tx::Trim(rest), ' ');
  os::BinaryWriter w;
  for (std::size_t i = 1; i < parts.size(); ++i) w.Double(tx::ParseDouble(parts[i]).value_or(0));
  const fs::path path = os::Join(fs::current_path(), parts.at(0));
  fs::create_directories(path.parent_path());
  os::WriteFile(path, w.Take());
}

// The outputs of a year's commands, one session, in order: (command, output name) -> bytes.
std::map<std::pair<std::string, std::string>, std::string> RunYear(int y, bool monthly) {
  testsupport::TempDir dir;
  const fs::path saved = fs::current_path();
  scenariotest::MakeProgramFolder(dir.path());
  fs::current_path(dir.path());
  std::map<std::pair<std::string, std::string>, std::string> out;
  {
    scenariotest::OutputRecorder rec(dir.path(), WithoutRunParts);
    vcl::ScenarioHooks hooks = scenariotest::Hooks(dir.path());
    hooks.commands["capture"] = [&rec](const std::string& rest, std::ostream&) { rec.Capture(rest); };
    hooks.commands["side"] = [](const std::string& rest, std::ostream&) { SideCommand(rest); };
    std::string script = scenariotest::Lines(Head(y, monthly)) + "start\nclick Period.Button1\ncapture (start)\n";
    for (const Command& c : Commands(y)) script += scenariotest::Lines(c.lines) + "capture " + c.label + "\n";
    std::ostringstream log;
    EXPECT_EQ(vcl::RunScenarioText(script, hooks, log, "tax outputs " + std::to_string(y)), 0) << log.str();
    for (const auto& [label, outputs] : rec.Captures()) {
      if (label == "(start)") continue;
      EXPECT_FALSE(outputs.empty()) << y << " " << label << " made nothing";
      for (const auto& [name, bytes] : outputs) out[{(monthly ? "помесячно " : "") + label, name}] = bytes;
    }
  }
  fs::current_path(saved);
  return out;
}

fs::path HashFile() { return fs::path(TX_SOURCE_DIR) / "tests/data/tax_outputs.txt"; }

TEST(TaxOutputs, AreThoseRecorded) {
  std::map<std::string, std::string> want;
  {
    std::ifstream in(HashFile());
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t tab = line.rfind('\t');
      want[line.substr(0, tab)] = line.substr(tab + 1);
    }
  }
  const char* dump = std::getenv("TX_TAX_OUTPUTS_DIR");
  std::map<std::string, std::string> got;
  for (int y : kYears) {
    for (bool monthly : {false, true}) {
      for (const auto& [key, bytes] : RunYear(y, monthly)) {
        const auto& [label, name] = key;
        got[std::to_string(y) + "\t" + label + "\t" + name] = Hash(bytes);
        if (dump && *dump) {
          const fs::path to = fs::path(dump) / std::to_string(y) / label / tx::ReplaceAll(name, "/", "_");
          fs::create_directories(to.parent_path());
          os::WriteFile(to, bytes);
        }
      }
    }
  }
  if (const char* record = std::getenv("TX_TAX_OUTPUTS_RECORD"); record && std::string(record) == "1") {
    std::ofstream out(HashFile(), std::ios::binary);
    out << "# The outputs of tests/scenarios/tax_outputs_test.cpp: year, command, output, FNV-1a hash and length.\n";
    for (const auto& [key, hash] : got) out << key << "\t" << hash << "\n";
    GTEST_SKIP() << "recorded " << got.size() << " outputs in " << HashFile();
  }
  ASSERT_FALSE(want.empty()) << HashFile() << " holds no outputs";
  for (const auto& [key, hash] : want) {
    auto it = got.find(key);
    if (it == got.end())
      ADD_FAILURE() << "not made: " << key;
    else
      EXPECT_EQ(it->second, hash) << "changed: " << key;
  }
  for (const auto& [key, hash] : got)
    if (!want.count(key)) ADD_FAILURE() << "made, not recorded: " << key;
}

}  // namespace
