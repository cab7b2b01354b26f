// The tax-office files whose names are made of values of the enterprise card (ИНН, КПП, the
// tax office's code): a value that would make the name leave its folder or that cannot
// stand in a file name is refused before anything is written, the field named, in every
// format; nothing lands outside the report folder, not even the ".ошибка" of a refused file.
#include <functional>

#include "reportout/PerOtch.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
using testsupport::Row;
namespace fs = std::filesystem;
using Sets = std::vector<std::pair<std::string, std::string>>;

class FileNameValues : public TaxFixture {
 protected:
  void Open(int year, Row card) {
    fs::create_directories(Dir() / "out");
    card["EXPORT"] = (Dir() / "out").string();
    WriteCard(card);
    InstallTemplates();
    WriteTable(YearFolder(year), "sps_ls.dbf",
               {Account("АНДРЕЕВ", "      1", 0.01,
                        {{"PRIZ", true}, {"REZ", true}, {"IMA", std::string("Андрей")}, {"OTCH", std::string("Иванович")},
                         {"DAT_BORN", D(1980, 5, 17)}, {"GRAGD", 643.0}, {"TYPE_DOC", std::string("21")},
                         {"SERIA", std::string("45 01")}, {"NOMER", std::string("123456")}, {"TP_NDFL", 1.0},
                         {"STR_NOM", std::string("112-233-445 95")}, {"INN", std::string("771234567859")},
                         {"DATE_POST", D(2010, 1, 1)}})});
    WriteTable(YearFolder(year), "NAL_SUM.DBF", {Income(0.01, 0, 1, "2000", 10000), Income(0.01, 2, 3, "1010", 1000)});
    if (year >= 2017) WriteTable(YearFolder(year), "bs2017.dbf", {{{"IDENT", 0.01}, {"NS3", 30000.0}, {"NS4", 1.0}}});
    StartYear(year);
    Spisok_ls->Okved = "85.11";
    Spisok_ls->SeparateDividends = 1;
  }
  Sets NdflDialog(int year) {
    return {{"DirectoryEdit1.Text", (Dir() / "out").string()}, {"CSpinEdit1.Value", "5"},
            {"DateEdit1.Text", "20.01." + std::to_string(year + 1)}, {"CheckBox2.Checked", "False"}};
  }
  // Every file below `folder`.
  static std::vector<fs::path> FilesBelow(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) out.push_back(e.path());
    return out;
  }
};

TEST_F(FileNameValues, AValueThatCannotStandInAFileNameIsRefusedInEveryFormat) {
  struct Format {
    const char* what;
    const char* kind;  // NO_<kind>_...
    int year;
    const char* folder;  // where the file would go
    std::function<void()> run;
  };
  const std::vector<Format> formats = {
      {"ПСВ", "PERSSVFL", 2023, "out",
       [this] {
         H().QueueDialog("FormSpkMonth",
                           vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "2"}, {"DateEdit1.Text", "05.04.2023"},
                                                  {"DirectoryEdit1.Text", (Dir() / "out").string()},
                                                  {"CheckBox1.Checked", "False"}}));
         MainWindow->MainMenu1->FindItem("Персонифицированные сведения о физических лицах (ПСВ)/Создать отчет")->UserClick();
       }},
      {"среднесписочная численность", "SRCHIS", 2023, "out",
       [this] {
         PerOtch->DateEdit1->SetDate(D(2024, 1, 20));
         H().QueueDialog("FormChsl", vcl::DialogAnswer::Ok());
         MainWindow->N78Click();
       }},
      {"приложение к декларации по налогу на прибыль", "PRIB", 2018, "out",
       [this] {
         Sets sets = NdflDialog(2018);
         sets.push_back({"DateEdit1.Text", "20.03.2019"});
         H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(sets));
         MainWindow->N221Click();
       }},
      {"2-НДФЛ", "NDFL2", 2019, "out",
       [this] {
         H().QueueDialog("PeriodOtchNdfl", vcl::DialogAnswer::Ok(NdflDialog(2019)));
         MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Подготовка файла")->UserClick();
       }},
      {"6-НДФЛ (приложение 1)", "NDFL2", 2021, "exp_ndfl",
       [this] {
         H().QueueDialog("PeriodOtchNdfl",
                         vcl::DialogAnswer::Ok({{"CSpinEdit1.Value", "5"}, {"DateEdit1.Text", "20.01.2022"}}));
         MainWindow->MainMenu1->FindItem("Отчеты/НДФЛ/Сброс в файл/Приложение 1 НДФЛ6")->UserClick();
       }},
  };
  struct Value {
    const char* field;    // of the card
    const char* caption;  // as the box names it
    std::string value;
    const char* fault;
  };
  const std::vector<Value> values = {
      {"INN", "ИНН", "77/01234567", "знак \"/\""},
      {"KPP", "КПП", "../../../", "знак \"/\""},  // the name would climb out of the report folder
      {"KPP", "КПП", "7701\t01001", "знак с кодом 9"},
      {"N_NAL", "Код налогового органа", "77\\01", "знак \"\\\""},
  };
  for (const Format& f : formats) {
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(f.what) + ", " + v.field + " \"" + v.value + "\"");
      Open(f.year, {{v.field, v.value}});
      // The folders a name with "/" would go through, planted in the report folder.
      const fs::path folder = Dir() / f.folder;
      fs::create_directories(folder / (std::string("NO_") + f.kind + "_7701_7701_7701234567.."));
      fs::create_directories(folder / (std::string("NO_") + f.kind + "_7701_7701_77"));
      f.run();
      EXPECT_TRUE(FilesBelow(folder).empty()) << testing::PrintToString(FilesBelow(folder));
      // Nor in the program folder, nor above it.
      for (const fs::path& above : {Dir(), Dir().parent_path()})
        for (const auto& e : fs::directory_iterator(above))
          EXPECT_EQ(e.path().filename().string().find(".XML"), std::string::npos) << e.path();
      const std::vector<std::string> shown = ShownTexts();
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
      if (std::string(f.folder) == "exp_ndfl" && std::string(v.field) == "N_NAL") {
        // The fragment's own name holds the subdivision's codes: they are named together.
        EXPECT_EQ(shown.back().rfind("Коды подразделения непригодны для имени файла: 77\\0", 0), 0u) << shown.back();
      } else {
        EXPECT_NE(shown.back().find(std::string("поле \"") + v.caption + "\""), std::string::npos) << shown.back();
        EXPECT_NE(shown.back().find(v.fault), std::string::npos) << shown.back();
      }
      CloseProgram();
      fs::remove_all(folder);
    }
  }
}

}  // namespace
