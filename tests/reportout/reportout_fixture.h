#pragma once
// A program folder with an enterprise card and a few accounts, the year 2025 open.
#include <filesystem>
#include <string>

#include "app/Spisok_ls.h"
#include "platform/vcl/application.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "support_app/program_fixture.h"

namespace reportout_test {

class ReportoutFixture : public testsupport::ProgramFixture {
 protected:
  // Accounts with TN 17, 4711, 5, 6 and 7; 17 and 4711 selected when `select`.
  void OpenWithAccounts(int year = 2025, bool select = false, const std::string& exportFolder = "") {
    WriteCard(exportFolder);
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account("ИВАНОВ", Tn(17), 0.01, {{"PRIZ", select}, {"IMA", "ИВАН"}, {"OTCH", "ИВАНОВИЧ"}}),
                Account("ПЕТРОВ", Tn(4711), 0.02, {{"PRIZ", select}}),
                Account("СИДОРОВ", Tn(5), 0.03), Account("АНДРЕЕВ", Tn(6), 0.04),
                Account("БОРИСОВ", Tn(7), 0.05)});
    StartYear(year);
  }
  // Ends the run and starts the program again in the program folder.
  void Restart() {
    vcl::App().DestroyForms();
    std::filesystem::current_path(Dir());
  }
  void WriteCard(const std::string& exportFolder = "") {
    WriteTable(Dir() / "spr", "TUNING.DBF",
               {{{"NAME", "ООО Ромашка"},
                 {"REGION", "087"},
                 {"RAION", "001"},
                 {"NOMER", "012345"},
                 {"INN", "7701234567"},
                 {"KPP", "770101001"},
                 {"OKATO", "45000000"},
                 {"N_NAL", "7701"},
                 {"TEL", "123-45-67"},
                 {"DOLG", "Директор"},
                 {"FIO", "Иванов И.И."},
                 {"BUHG", "Петрова П.П."},
                 {"DL_OTHET", "Бухгалтер"},
                 {"OTHET", "Сидорова С.С."},
                 {"EXPORT", exportFolder}}});
  }
  static std::string Tn(int n) { return tx::Format("%7i", n); }
  // Personnel numbers (trimmed) of the selected accounts, in Ident order.
  std::vector<std::string> Selected() {
    std::vector<std::string> out;
    dbf::Table& t = *Spisok_ls->AdsSpsLs;
    auto mark = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("PRIZ").AsBoolean()) out.push_back(tx::Trim(t.FieldByName("TN").AsString()));
    t.GotoBookmark(mark);
    return out;
  }
  std::filesystem::path Artifacts(const std::string& sub) const {
    return std::filesystem::path(TX_BINARY_DIR) / "test-artifacts" / "reportout" / sub;
  }
};

}  // namespace reportout_test
