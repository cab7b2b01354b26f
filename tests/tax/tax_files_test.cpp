// What the tax-office files have in common: names, the signer block, the folder.
#include <sstream>

#include "core/program_state.h"
#include "tax/TaxFiles.h"
#include "tax_fixture.h"

namespace {

using taxtest::TaxFixture;
namespace fs = std::filesystem;

std::string Lines(const std::function<void(std::ostream&)>& write) {
  std::ostringstream out;
  write(out);
  return tx::ReplaceAll(tx::FromCp1251(out.str()), "\r\n", "\n");
}

TEST(FormatFioAttributes, SplitAtTheFirstTwoBlanks) {
  struct Case {
    const char* name;
    const char* attributes;
  } cases[] = {
      {"Иванов Иван Иванович", "Фамилия=\"Иванов\" Имя=\"Иван\" Отчество=\"Иванович\""},
      {"Иванов Иван", "Фамилия=\"Иванов\" Имя=\"Иван\""},
      {"Иванов", "Фамилия=\"Иванов\" Имя=\"\""},
      {"Иванов Иван Оглы Мамед", "Фамилия=\"Иванов\" Имя=\"Иван\" Отчество=\"Оглы Мамед\""},
      // Two blanks are one: the name is not taken for a patronymic, nor a blank for its start.
      {"Иванов  Иван", "Фамилия=\"Иванов\" Имя=\"Иван\""},
      {" Петрова Анна  Сергеевна ", "Фамилия=\"Петрова\" Имя=\"Анна\" Отчество=\"Сергеевна\""},
      {"О'Нил Джон", "Фамилия=\"О'Нил\" Имя=\"Джон\""},
      {"Рога&Копыта \"Ко\"", "Фамилия=\"Рога&amp;Копыта\" Имя=\"&quot;Ко&quot;\""},
  };
  for (const Case& c : cases) EXPECT_EQ(tax::FormatFioAttributes(c.name), c.attributes) << c.name;
  std::string longName;
  for (int i = 0; i < 45; ++i) longName += "Ж";
  EXPECT_EQ(tax::FormatFioAttributes(longName + " Ж"), "Фамилия=\"" + longName.substr(0, 39 * 2) + "\" Имя=\"Ж\"");
}

TEST(DocumentSeriesNumber, BlanksOnlyBetweenSeriesAndNumber) {
  struct Case {
    const char* series;
    const char* number;
    const char* written;
  } cases[] = {
      {"45 01", "123456", "45 01 123456"},
      {"  45 01  ", " 123456 ", "45 01 123456"},  // as a DBF field holds them
      {"", "123456789", "123456789"},             // identity card without a series
      {"   ", "FA1234567", "FA1234567"},
      {"IV-МЮ", "", "IV-МЮ"},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tax::DocumentSeriesNumber(c.series, c.number), c.written) << c.series << "|" << c.number;
}

TEST(TaxSignerBlock, ByKindAndOrganisation) {
  EXPECT_EQ(Lines([](std::ostream& o) { tax::WriteTaxSignerBlock(o, {1, "Петрова Анна Сергеевна", "Доверенность", "ООО"}); }),
            "<Подписант ПрПодп=\"1\" >\n<ФИО Фамилия=\"Петрова\" Имя=\"Анна\" Отчество=\"Сергеевна\"/>\n</Подписант>\n");
  EXPECT_EQ(Lines([](std::ostream& o) { tax::WriteTaxSignerBlock(o, {2, "", " Доверенность 5 ", ""}); }),
            "<Подписант ПрПодп=\"2\" >\n<СвПред НаимДок=\"Доверенность 5\"/>\n</Подписант>\n");
  EXPECT_EQ(Lines([](std::ostream& o) { tax::WriteTaxSignerBlock(o, {2, "Ли Ан", "Доверенность", "ООО \"Аудит\""}); }),
            "<Подписант ПрПодп=\"2\" >\n<ФИО Фамилия=\"Ли\" Имя=\"Ан\"/>\n"
            "<СвПред НаимДок=\"Доверенность\" НаимОрг=\"ООО &quot;Аудит&quot;\"/>\n</Подписант>\n");
}

TEST(TaxLine, Windows1251WithCrLf) {
  std::ostringstream out;
  tax::WriteTaxLine(out, "<Файл>\n");
  tax::WriteTaxLine(out, "</Файл>");
  EXPECT_EQ(out.str(), tx::ToCp1251("<Файл>") + "\r\n" + tx::ToCp1251("</Файл>"));
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"\n", "\r\n"}, {"\n\nа", "\r\n\r\nа"}, {"а\nб\nв\n", "а\r\nб\r\nв\r\n"}, {"ё", "ё"}};
  for (const auto& [text, expected] : cases) {
    std::ostringstream o;
    tax::WriteTaxLine(o, text);
    EXPECT_EQ(o.str(), tx::ToCp1251(expected)) << text;
  }
}

class TaxFiles : public TaxFixture {};

TEST_F(TaxFiles, OrganisationNameLosesItsQuotesAndReorganisationLine) {
  WriteCard({{"NAME", std::string("  ООО \"Ромашка\" и \"Лютик\" ")}});
  StartYear(2024);
  EXPECT_EQ(tax::XmlOrgName(), "ООО Ромашка и Лютик");
  Spisok_ls->ReorgInn = " 7700000001 ";
  Spisok_ls->ReorgKpp = "770001001";
  Spisok_ls->ReorganisationCode = 0;
  EXPECT_EQ(Lines([](std::ostream& o) { tax::WriteReorganisationLine(o, *Spisok_ls, 2024); }), "");
  Spisok_ls->ReorganisationCode = 3;
  EXPECT_EQ(Lines([](std::ostream& o) { tax::WriteReorganisationLine(o, *Spisok_ls, 2016); }), "");
  EXPECT_EQ(Lines([](std::ostream& o) { tax::WriteReorganisationLine(o, *Spisok_ls, 2017); }),
            "<СвРеоргЮЛ ФормРеорг=\"2\" ИННЮЛ=\"7700000001\" КПП=\"770001001\"></СвРеоргЮЛ>\n");
  // The list has no code 4: its items "5 - присоединение" and "6 - разделение с одновременным
  // присоединением" are the codes 5 and 6 (they were written as 4 and 5), and "0 - ликвидация"
  // states no successor's INN and KPP, as the layout's control asks.
  const std::pair<int, const char*> items[] = {
      {1, "<СвРеоргЮЛ ФормРеорг=\"0\"></СвРеоргЮЛ>\n"},
      {5, "<СвРеоргЮЛ ФормРеорг=\"5\" ИННЮЛ=\"7700000001\" КПП=\"770001001\"></СвРеоргЮЛ>\n"},
      {6, "<СвРеоргЮЛ ФормРеорг=\"6\" ИННЮЛ=\"7700000001\" КПП=\"770001001\"></СвРеоргЮЛ>\n"}};
  for (const auto& [item, line] : items) {
    Spisok_ls->ReorganisationCode = item;
    EXPECT_EQ(Lines([](std::ostream& o) { tax::WriteReorganisationLine(o, *Spisok_ls, 2019); }), line) << item;
  }
}

TEST_F(TaxFiles, FolderSubfolderAndAFileNamedByTheCard) {
  WriteCard();
  StartYear(2024);
  fs::create_directories(Dir() / "out");
  ASSERT_TRUE(tax::ResolveTaxOutputFolder(*Spisok_ls, (Dir() / "out").string() + "   "));
  EXPECT_EQ(Spisok_ls->OutputFilePath, (Dir() / "out").string() + "/");
  ASSERT_TRUE(tax::ResolveTaxOutputFolder(*Spisok_ls, (Dir() / "out").string() + "/", "psv-03-2023"));
  EXPECT_EQ(Spisok_ls->OutputFilePath, (Dir() / "out" / "psv-03-2023").string() + "/");
  EXPECT_TRUE(fs::is_directory(Dir() / "out" / "psv-03-2023"));

  const tax::TaxFile a = tax::MakeTaxFileId(*Spisok_ls, "PRIB", "7702", D(2024, 3, 5));
  Spisok_ls->OutputFile.close();
  const tax::TaxFile b = tax::MakeTaxFileId(*Spisok_ls, "PRIB", "7702", D(2024, 3, 5));
  Spisok_ls->OutputFile.close();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.guid, b.guid);
  EXPECT_EQ(Spisok_ls->FileGuid, "NO_PRIB_7702_7702_7701234567770101001_20240305_" + b.guid);
  EXPECT_EQ(b.path.filename().string(), Spisok_ls->FileGuid + ".XML");
  EXPECT_TRUE(fs::exists(a.path));

  // The message names the folder it tried: a relative one is taken against the year folder.
  EXPECT_FALSE(tax::ResolveTaxOutputFolder(*Spisok_ls, (Dir() / "нет").string()));
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка: " + (Dir() / "нет").string());
  EXPECT_EQ(LastCaption(), "Предупреждение");
  EXPECT_FALSE(tax::ResolveTaxOutputFolder(*Spisok_ls, "выгрузка"));
  const fs::path year = fs::absolute(core::State().YearDir);
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка: " + (year / "выгрузка").lexically_normal().string());
  EXPECT_FALSE(tax::ResolveTaxOutputFolder(*Spisok_ls, ""));
  EXPECT_EQ(LastBox(), "Неверный путь к файлу сброса!!\nПапка не указана");
}

}  // namespace
