// "СЗВ-СТАЖ (ОДВ-1)/Создать отчет": the check pass, the file (validated against the
// published schema), the print forms and the archive.
#include <gtest/gtest.h>

#include "core/enterprise_card.h"
#include "core/layouts.h"
#include "pfr/FormProvStag.h"
#include "pfr/Szv_stag.h"
#include "pfr_fixture.h"
#include "platform/report/preview.h"
#include "reportout/FormKorPer.h"

namespace {

using namespace pfr;
using pfr_test::PfrFixture;
using pfr_test::ValidatePublished;
using testsupport::Row;
namespace fs = std::filesystem;

tx::Date D(int y, int m, int d) { return *tx::Date::FromYmd(y, m, d); }

Row Months(const char* stem, double ident, const std::vector<double>& v) {
  Row r{{"IDENT", ident}};
  for (std::size_t m = 0; m < v.size(); ++m) r[tx::Format("%s%i", stem, int(m) + 1)] = v[m];
  return r;
}

class SzvStag : public PfrFixture {
 protected:
  void SetUp() override {
    PfrFixture::SetUp();
    tx::Date::SetToday(D(2022, 2, 10));
    out = Dir() / "out";
    fs::create_directories(out);
  }
  struct Person {
    std::string fam;
    std::vector<Row> periods;  // without IDENT and POZ
    std::vector<double> ns;    // bs2017 NS1.., empty: no row
    bool selected = true;
    Row account = {};          // fields of the account over the defaults
  };
  int year = 2021;  // the reporting year Open starts
  void Open(const std::vector<Person>& people, std::vector<Row> extraLedger = {}) {
    WriteCard();
    InstallTemplates({"stg_err.frf", "stg2017.frf", "stg2018.frf", "krr2017.frf", "odv.frf", "odv1.frf"});
    std::vector<Row> accounts, service, ledger;
    for (std::size_t i = 0; i < people.size(); ++i) {
      const Person& p = people[i];
      const double ident = (i + 1) * 0.01;
      Row fields = {{"PRIZ", p.selected},
                    {"IMA", "Имя"},
                    {"OTCH", "Отчество"},
                    {"STR_NOM", Snils(int(i) + 1)},
                    {"COUNT_STG", double(p.periods.size())}};
      for (const auto& [k, v] : p.account) fields[k] = v;
      accounts.push_back(Account(p.fam, Tn(int(i) + 1), ident, fields));
      int poz = 0;
      for (Row r : p.periods) {
        r["IDENT"] = ident;
        r["POZ"] = double(++poz);
        service.push_back(r);
      }
      if (!p.ns.empty()) ledger.push_back(Months("NS", ident, p.ns));
    }
    WriteTable(YearFolder(year), "sps_ls.dbf", accounts);
    WriteTable(YearFolder(year), "SPS_STG.DBF", service);
    WriteTable(YearFolder(year), "bs2017.dbf", ledger);
    for (const Row& r : extraLedger) {
      const std::string file = std::get<std::string>(r.at("FILE"));
      Row row = r;
      row.erase("FILE");
      WriteTable(YearFolder(year), file, {row});
    }
    StartYear(year);
  }
  static Row Period(tx::Date from, tx::Date to, const std::string& code = "") {
    return {{"DATA_N", from}, {"DATA_E", to}, {"STAG3", code}};
  }
  void Queue(int type, const std::string& folder = "") {
    H().QueueDialog("FormSpkStag", vcl::DialogAnswer::Ok({{"ComboBox2.ItemIndex", std::to_string(type)},
                                                          {"DirectoryEdit1.Text", folder.empty() ? out.string() : folder},
                                                          {"CheckBox1.Checked", "False"}}));
  }
  std::vector<fs::path> Files(const std::string& form = "СЗВ-СТАЖ") {
    return FilesMatching(out, "ПФР_087-001-012345_087001_" + form + "_20220210_.*\\.XML");
  }
  std::vector<fs::path> Archives() { return FilesMatching(YearFolder(2021) / "stag", "2022-02-10-.*"); }
  int Rows(const char* file, std::vector<Row>* rows = nullptr) {
    dbf::Table t("check");
    t.SetDatabaseName(Dir() / "report");
    t.SetTableName(file);
    t.Open();
    int n = 0;
    for (t.First(); !t.Eof(); t.Next(), ++n)
      if (rows) {
        Row r;
        for (int k = 0; k < t.DataFieldCount(); ++k) r[t.FieldAt(k).Name()] = t.FieldAt(k).AsValue();
        rows->push_back(r);
      }
    return n;
  }
  std::vector<std::string> Previewed() {
    std::vector<std::string> out;
    for (const auto& p : report::PreviewLog()) out.push_back(p.templateName);
    return out;
  }
  fs::path out;
  const std::vector<double> every = std::vector<double>(12, 1000.0);
};

TEST_F(SzvStag, AccountsWithoutServiceLeaveTheReport) {
  Open({{"Андреев", {}, {}},
        {"Борисов", {}, every},
        {"Яковлев", {Period(D(2021, 1, 1), D(2021, 12, 31))}, every}});
  Queue(0);
  MainWindow->N125Click();

  ASSERT_EQ(H().Boxes().size(), 3u);
  EXPECT_EQ(H().Boxes()[0].text, "ЛС ТН: 2 Борисов есть суммы но нет стажа для ПФ!ЛС не будет выбран!");
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
  // Who was left out, also without sums, and at the end where the file went.
  EXPECT_EQ(H().Boxes()[1].text, "В СЗВ-СТАЖ не включены ЛС:\nТН 1 Андреев - нет периодов стажа\n"
                                 "ТН 2 Борисов - нет периодов стажа, а суммы начислены");
  EXPECT_EQ(H().Boxes()[1].caption, "Сообщение");
  EXPECT_EQ(H().Boxes()[2].text, FileNotice(Files()));
  EXPECT_EQ(Spisok_ls->SelectedCount, 1);
  EXPECT_EQ(Selected(), std::vector<std::string>{"3"});
  std::vector<Row> findings;
  ASSERT_EQ(Rows("stg_err.DBF", &findings), 1);
  EXPECT_EQ(std::get<std::string>(findings[0]["FAM"]), "БОРИСОВ");
  EXPECT_EQ(std::get<std::string>(findings[0]["STR2"]), "1,");
  EXPECT_EQ(std::get<bool>(findings[0]["PRZ"]), false);

  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ЭДПФР xmlns:СЗВ-СТАЖ=", 0), 0u);
  EXPECT_NE(bytes.find("<КоличествоЗЛ>1</КоличествоЗЛ>"), std::string::npos);
  EXPECT_NE(bytes.find("</ОДВ-1>\r\n<СЗВ-СТАЖ>\r\n<Страхователь>"), std::string::npos);
  EXPECT_NE(bytes.find("<Тип>0</Тип>\r\n<ОтчетныйПериод>\r\n<Код>0</Код>\r\n<Год>2021</Год>"), std::string::npos);
  EXPECT_EQ(bytes.find("Борисов"), std::string::npos);
  EXPECT_EQ(bytes.find("ОснованияДНП"), std::string::npos);
  auto v = ValidatePublished(files[0], "СЗВ-СТАЖ");
  EXPECT_TRUE(v.valid) << v.errors << bytes;

  auto archives = Archives();
  ASSERT_EQ(archives.size(), 1u);
  for (const char* f : {"1.frp", "2.frp"}) EXPECT_TRUE(fs::exists(archives[0] / f)) << f;
  EXPECT_EQ(os::ReadFile(archives[0] / files[0].filename()), bytes);
  EXPECT_EQ(os::ReadFile(archives[0] / "1.amb"), "      3\r\n");
  EXPECT_NE(os::ReadFile(archives[0] / "1.frp").find("ЯКОВЛЕВ"), std::string::npos);
  EXPECT_EQ(Previewed(), (std::vector<std::string>{"stg_err.frf", "stg2018.frf", "odv.frf"}));
  EXPECT_EQ(Rows("stg2017.DBF"), 0);
  std::vector<Row> odv;
  ASSERT_EQ(Rows("odv.DBF", &odv), 1);
  EXPECT_EQ(std::get<double>(odv[0]["POZ"]), 0.0);
  EXPECT_EQ(std::get<std::string>(odv[0]["KOD_RBD"]), "087-001-012345");
}

TEST_F(SzvStag, FindingsAskTheUserUnlessSilenced) {
  const std::vector<double> short_ = {1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0};
  Open({{"Андреев", {Period(D(2021, 1, 1), D(2021, 6, 30))}, short_},
        {"Борисов", {Period(D(2021, 1, 1), D(2021, 6, 30))}, short_},
        {"Волков", {Period(D(2021, 1, 1), D(2021, 6, 30))}, short_}});
  Queue(0);
  H().QueueDialog("FormProvStag", vcl::DialogAnswer::Cancel());
  H().QueueDialog("FormProvStag", vcl::DialogAnswer::Ok({{"CheckBox1.Checked", "True"}}));
  MainWindow->N125Click();

  EXPECT_EQ(std::count(H().ModalForms().begin(), H().ModalForms().end(), "FormProvStag"), 2);
  EXPECT_EQ(FormProvStag->Label4->Caption(), ",9");
  EXPECT_EQ(FormProvStag->Label6->Caption(), ",6");
  EXPECT_TRUE(FormProvStag->Label3->Visible());
  EXPECT_EQ(Selected(), (std::vector<std::string>{"2", "3"}));
  std::vector<Row> findings;
  ASSERT_EQ(Rows("stg_err.DBF", &findings), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::get<std::string>(findings[i]["STR1"]), ",6");
    EXPECT_EQ(std::get<std::string>(findings[i]["STR2"]), ",9");
    EXPECT_EQ(std::get<bool>(findings[i]["PRZ"]), i > 0);
  }
  auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(os::ReadFile(files[0]).find("<КоличествоЗЛ>2</КоличествоЗЛ>"), std::string::npos);

  // The box stays ticked for the rest of the run: a second report asks nothing.
  Queue(0);
  MainWindow->N125Click();
  EXPECT_EQ(std::count(H().ModalForms().begin(), H().ModalForms().end(), "FormProvStag"), 2);
  EXPECT_TRUE(H().PendingAnswers().empty());
}

TEST_F(SzvStag, CancellingCorrectionFiledInALaterYear) {
  Open({{"Андреев", {Period(D(2021, 1, 1), D(2021, 12, 31))}, every}});
  Queue(4);
  H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2023"}}));
  MainWindow->N125Click();
  EXPECT_EQ(FormKorPer->YearOnlyMode, 0);
  auto files = Files("СЗВ-КОРР");
  ASSERT_EQ(files.size(), 1u) << (H().Boxes().empty() ? "" : H().Boxes()[0].text);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("<КоличествоЗЛ>1</КоличествоЗЛ>"), std::string::npos);
  EXPECT_NE(bytes.find("<ОДВ-1>\r\n<Тип>0</Тип>"), std::string::npos);
  EXPECT_NE(bytes.find("<Код>0</Код>\r\n<Год>2023</Год>\r\n</ОтчетныйПериод>\r\n<КоличествоЗЛ>"), std::string::npos);
  EXPECT_NE(bytes.find("<Тип>1</Тип>\r\n<КорректируемыйПериод>"), std::string::npos);
  EXPECT_EQ(bytes.find("<СЗВ-СТАЖ>"), std::string::npos);
  EXPECT_EQ(bytes.find("СтажевыйПериод"), std::string::npos);
  auto v = ValidatePublished(files[0], "СЗВ-КОРР");
  EXPECT_TRUE(v.valid) << v.errors << bytes;
  EXPECT_EQ(Previewed(), (std::vector<std::string>{"krr2017.frf", "odv1.frf"}));
  ASSERT_EQ(Archives().size(), 1u);
  // The form has no rows: its heading comes as the file gives it, the persons it cancels counted.
  const std::string form = os::ReadFile(Archives()[0] / "1.frp");
  for (const char* text : {"\"Отчетный год 2023, корректируемый год 2021\"", "\"Тип сведений: ОТМН\"",
                           "\"Всего застрахованных лиц: 1\""})
    EXPECT_NE(form.find(text), std::string::npos) << text << "\n" << form;
}

// The head signs the form: a card without the head's post is named before writing.
TEST_F(SzvStag, ACardWithoutTheHeadsPostWritesNothing) {
  Open({{"Андреев", {{{"DATA_N", D(2021, 1, 1)}, {"DATA_E", D(2021, 12, 31)}}}, std::vector<double>(12, 1000.0)}});
  dbf::Table& card = *core::EnterpriseCard();
  card.First();
  card.Edit();
  card.FieldByName("DOLG").SetAsString("");
  card.Post();
  Queue(2);
  MainWindow->N125Click();
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(Archives().empty());
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  EXPECT_NE(H().Boxes().back().text.find("Данные предприятия: Должность руководителя - не заполнено"),
            std::string::npos)
      << H().Boxes().back().text;
  EXPECT_EQ(H().Boxes().back().text.find("ФИО руководителя"), std::string::npos);
}

TEST_F(SzvStag, GroundsOfPreferentialWorkAndTheAccrualBlock) {
  Open({{"Андреев",
         {{{"DATA_N", D(2021, 1, 1)}, {"DATA_E", D(2021, 12, 31)}, {"OS_USL", "27-1"}, {"POZ_SPS", "1010100а"}}},
         every}},
       {{{"FILE", std::string("pn2012.dbf")}, {"IDENT", 0.01}, {"NLS1", 220.0}},
        {{"FILE", std::string("lg2017.dbf")}, {"IDENT", 0.01}, {"S3111", 90.0}}});
  os::WriteFile(YearFolder(2021) / "sps_odv.amb",
                tx::ToCp1251("1;Цех № 1;Сварщик;2.50        ;2;Сварка;Штатное расписание\r\n"
                             "2;Цех № 2;Литейщик;1.00        ;1;Литье;Приказ\r\n"));
  // The second ground has no code of its conditions: the schema asks for one, so the file
  // would be refused as a whole. The command names the ground and writes nothing.
  os::WriteFile(YearFolder(2021) / "sps_odv1.amb", tx::ToCp1251("1;27-1;1010100а;\r\n1;27-2;;\r\n"));
  Queue(2);
  H().QueueDialog("FormOdv", vcl::DialogAnswer::Ok());
  MainWindow->N125Click();
  EXPECT_TRUE(Files().empty());
  ASSERT_FALSE(H().Boxes().empty());
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  EXPECT_NE(H().Boxes().back().text.find("Основание ДНП 2 (Цех № 2): Код условий - не указан"), std::string::npos)
      << H().Boxes().back().text;
  EXPECT_EQ(H().Boxes().back().text.find("Основание ДНП 1"), std::string::npos);
  EXPECT_TRUE(Archives().empty());

  os::WriteFile(YearFolder(2021) / "sps_odv1.amb",
                tx::ToCp1251("1;27-1;1010100а;\r\n1;27-2;;\r\n2;27-3;;\r\n"));
  const std::size_t boxes = H().Boxes().size();
  Queue(2);
  H().QueueDialog("FormOdv", vcl::DialogAnswer::Ok());
  MainWindow->N125Click();

  auto files = Files();
  ASSERT_EQ(files.size(), 1u) << (H().Boxes().size() == boxes ? "" : H().Boxes().back().text);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("<ИС5:КоличествоШтат>2.50</ИС5:КоличествоШтат>"), std::string::npos);
  EXPECT_NE(bytes.find("<ОУТ>\r\n<Код>27-1</Код>\r\n<ПозицияСписка>1010100а</ПозицияСписка>\r\n</ОУТ>\r\n"
                       "<ОУТ>\r\n<Код>27-2</Код>\r\n</ОУТ>\r\n</Основание>"),
            std::string::npos);
  EXPECT_NE(bytes.find("<ИС5:ВсегоШтат>3.50</ИС5:ВсегоШтат>\r\n<ИС5:ВсегоФакт>3</ИС5:ВсегоФакт>"), std::string::npos);
  EXPECT_NE(bytes.find("<СВ>\r\n<НачисленыНаОПС>1</НачисленыНаОПС>\r\n<НачисленыПоДТ>1</НачисленыПоДТ>\r\n</СВ>"),
            std::string::npos);
  EXPECT_NE(bytes.find("<ИС5:ОУТ>\r\n<ИС5:Код>27-1</ИС5:Код>"), std::string::npos);
  auto v = ValidatePublished(files[0], "СЗВ-СТАЖ");
  EXPECT_TRUE(v.valid) << v.errors;

  std::vector<Row> odv;
  ASSERT_EQ(Rows("odv.DBF", &odv), 3);
  EXPECT_EQ(std::get<double>(odv[0]["POZ"]), 2.0);
  EXPECT_EQ(std::get<std::string>(odv[1]["KOD"]), "27-2");
  EXPECT_EQ(std::get<std::string>(odv[2]["PROF"]), "Литейщик");
  EXPECT_EQ(std::get<std::string>(odv[2]["KOD"]), "27-3");
  std::vector<Row> print;
  EXPECT_EQ(Rows("stg2017.DBF", &print), 0);
}

TEST_F(SzvStag, RefusalsWriteNothing) {
  Open({{"Андреев", {}, every, false}});
  MainWindow->N125Click();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Не выделен ни один Лицевой счет!");
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");

  // Every selected account dropped.
  dbf::Table& a = *Spisok_ls->AdsSpsLs;
  a.First();
  a.Edit();
  a.FieldByName("PRIZ").SetAsBoolean(true);
  a.Post();
  Spisok_ls->RecountSelection();
  Queue(0);
  MainWindow->N125Click();
  ASSERT_EQ(H().Boxes().size(), 4u);
  EXPECT_EQ(H().Boxes()[2].text, "В СЗВ-СТАЖ не включены ЛС:\nТН 1 Андреев - нет периодов стажа, а суммы начислены");
  EXPECT_EQ(H().Boxes()[3].text, "Отсутствуют выделенные ЛС!");
  EXPECT_EQ(H().Boxes()[3].caption, "Подтверждение");
  EXPECT_EQ(Spisok_ls->SelectedCount, 0);

  // A filing year before the data year.
  a.Edit();
  a.FieldByName("PRIZ").SetAsBoolean(true);
  a.Post();
  Spisok_ls->RecountSelection();
  Queue(3);
  H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2020"}}));
  MainWindow->N125Click();
  EXPECT_EQ(H().Boxes().back().text,
            "Указан неверный отчетный период!Год должен быть больше или равен периоду за который подается отчет!");
  EXPECT_TRUE(FilesMatching(out, ".*").empty());
  EXPECT_TRUE(Archives().empty());
  EXPECT_TRUE(report::PreviewLog().empty());
}

// A folder that is not there refuses the file whatever the persons: it is named before the
// check of the service and its print (a relative one taken against the year folder), and the
// selection stays as it was.
TEST_F(SzvStag, AMissingFolderIsNamedBeforeTheCheckOfTheService) {
  const std::vector<double> short_ = {1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0};
  Open({{"Андреев", {Period(D(2021, 1, 1), D(2021, 6, 30))}, short_}, {"Борисов", {}, every}});
  struct Case {
    std::string typed, named;
  };
  const fs::path year = fs::absolute(YearFolder(2021));
  for (const Case& c : {Case{(out / "нет").string(), (out / "нет").string()},
                        Case{"выгрузка", (year / "выгрузка").lexically_normal().string()}}) {
    SCOPED_TRACE(c.typed);
    H().ClearBoxes();
    const std::size_t splashes = H().SplashTexts().size();
    Queue(0, c.typed);
    MainWindow->N125Click();
    ASSERT_EQ(H().Boxes().size(), 1u);
    EXPECT_EQ(H().Boxes()[0].text, "Неверный путь к файлу сброса!!\nПапка: " + c.named);
    EXPECT_EQ(H().Boxes()[0].caption, "Предупреждение");
    EXPECT_EQ(H().SplashTexts().size(), splashes) << "the work began";
    EXPECT_FALSE(std::count(H().ModalForms().begin(), H().ModalForms().end(), "FormProvStag"));
    EXPECT_TRUE(report::PreviewLog().empty());
    EXPECT_EQ(Spisok_ls->SelectedCount, 2);
    EXPECT_TRUE(FilesMatching(out, ".*").empty());
    EXPECT_TRUE(Archives().empty());
  }
}

}  // namespace

// From 2022 the dialog shows its other list of types: the type chosen there is the one the
// file carries, and the type this form does not have writes nothing.
TEST_F(SzvStag, TypeChosenInTheListOf2022ReachesTheFile) {
  year = 2022;
  Open({{"Андреев", {Period(D(2022, 1, 1), D(2022, 12, 31))}, every}});
  auto chooseShown = [&](int index) {
    H().QueueDialog("FormSpkStag", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", std::to_string(index)},
                                                          {"DirectoryEdit1.Text", out.string()},
                                                          {"CheckBox1.Checked", "False"}}));
  };
  chooseShown(1);  // Назначение пенсии
  MainWindow->N125Click();
  auto files = Files();
  ASSERT_EQ(files.size(), 1u) << (H().Boxes().empty() ? "" : H().Boxes().back().text);
  const std::string bytes = os::ReadFile(files[0]);
  EXPECT_NE(bytes.find("<Тип>2</Тип>\r\n<ОтчетныйПериод>\r\n<Код>0</Код>\r\n<Год>2022</Год>"), std::string::npos)
      << bytes;
  auto v = ValidatePublished(files[0], "СЗВ-СТАЖ");
  EXPECT_TRUE(v.valid) << v.errors;
  fs::remove(files[0]);

  const std::size_t boxes = H().Boxes().size();
  chooseShown(4);  // Назначение выплат по ОСС
  MainWindow->N125Click();
  EXPECT_TRUE(Files().empty());
  ASSERT_EQ(H().Boxes().size(), boxes + 1);
  EXPECT_EQ(H().Boxes().back().caption, "Ошибка");
  EXPECT_NE(H().Boxes().back().text.find("не предусмотрен"), std::string::npos) << H().Boxes().back().text;
}

// The staff an ordinary employer has, in each year's file the format covers: the schema
// takes it, and every person is in it once with the period the account holds.
TEST_F(SzvStag, EveryKindOfStaffDataGivesAValidFile) {
  for (int y : {2021, 2017, 2022}) {
    SCOPED_TRACE(y);
    if (y != 2021) {
      TearDown();
      fs::remove_all(out);
      SetUp();
    }
    year = y;
    const Row whole = Period(D(y, 1, 1), D(y, 12, 31));
    Open({{"Ли", {whole}, every, true, {{"IMA", ""}, {"OTCH", ""}}},
          {"Сёмина", {whole}, every, true, {{"IMA", "Алёна"}, {"OTCH", "Пётровна"}}},
          {"Римская-Корсакова", {whole}, every, true, {{"IMA", "Анна-Мария"}, {"OTCH", ""}}},
          {"О'Нил \"Младший\"", {whole}, every},
          {"Смит & <Ко>", {whole}, every},
          {"Константинопольская-Кржижановская-Ивано", {whole}, every},
          {"Уволенный", {whole}, every, true, {{"DATE_UVOL", D(y, 12, 31)}}},
          {"Коротков", {Period(D(y, 3, 1), D(y, 12, 31))}, {0, 0, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
           true, {{"INN", "1234567"}}},
          // A foreign employee with an insurance number (the Fund takes Latin letters).
          {"Smith", {whole}, every, true, {{"IMA", "John"}, {"OTCH", ""}, {"GRAGD", 826.0}}},
          {"Цой", {whole}, every, true, {{"STR_NOM", "11223344595"}}},
          {"Иванов", {whole}, every},
          {"Иванов", {whole}, every},
          {"Временный", {Period(D(y, 3, 1), D(y, 3, 31))}, {0, 0, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true,
           {{"DATE_POST", D(y, 3, 1)}, {"DATE_UVOL", D(y, 3, 31)}}},
          {"Високосный", {whole}, every, true, {{"DAT_BORN", D(1984, 2, 29)}}},
          // Refused by the Fund: listed, and left out on "Да".
          {"Brown", {whole}, every, true, {{"IMA", "Ann"}, {"STR_NOM", " "}}},
          {"Опечаткин", {whole}, every, true, {{"STR_NOM", "112-233-445 96"}}},
          {"Нулёв", {whole}, every, true, {{"STR_NOM", "000-000-000 00"}}}});
    auto expectListed = [&] {
      // The question, then the notice of the file made.
      const auto& boxes = H().Boxes();
      ASSERT_GE(boxes.size(), 2u);
      const std::string& text = boxes[boxes.size() - 2].text;
      EXPECT_EQ(boxes[boxes.size() - 2].caption, "Подтверждение");
      EXPECT_EQ(boxes.back().text.rfind("Сформирован файл:\n", 0), 0u) << boxes.back().text;
      EXPECT_NE(text.find("ТН 15 Brown: СНИЛС - не заполнено\n"), std::string::npos) << text;
      EXPECT_NE(text.find("ТН 16 Опечаткин: СНИЛС - \"112-233-445 96\" - неверное контрольное число\n"),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("ТН 17 Нулёв: СНИЛС - \"000-000-000 00\" - состоит из одних нулей\n"), std::string::npos)
          << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;  // the head and three persons
    };
    H().QueueReply(vcl::IDYES);
    if (y == 2022)  // the list of 2022 is the one shown
      H().QueueDialog("FormSpkStag", vcl::DialogAnswer::Ok({{"ComboBox1.ItemIndex", "0"},
                                                            {"DirectoryEdit1.Text", out.string()},
                                                            {"CheckBox1.Checked", "False"}}));
    else
      Queue(0);
    MainWindow->N125Click();
    expectListed();
    auto files = Files();
    ASSERT_EQ(files.size(), 1u) << (H().Boxes().empty() ? "" : H().Boxes().back().text);
    const std::string bytes = os::ReadFile(files[0]);
    auto v = ValidatePublished(files[0], "СЗВ-СТАЖ");
    EXPECT_TRUE(v.valid) << v.errors << bytes;
    EXPECT_EQ(bytes.find("Brown"), std::string::npos);
    EXPECT_EQ(bytes.find("Опечаткин"), std::string::npos);
    EXPECT_EQ(bytes.find("Нулёв"), std::string::npos);
    EXPECT_NE(bytes.find("<УТ2:Фамилия>Smith</УТ2:Фамилия>\r\n<УТ2:Имя>John</УТ2:Имя>"), std::string::npos);
    EXPECT_NE(bytes.find("<СНИЛС>112-233-445 95</СНИЛС>"), std::string::npos);
    EXPECT_NE(bytes.find(tx::Format("<УТ2:С>%i-03-01</УТ2:С>\r\n<УТ2:По>%i-03-31</УТ2:По>", y, y)), std::string::npos)
        << bytes;
    for (const std::string& written :
         {std::string("<УТ2:Фамилия>Ли</УТ2:Фамилия>\r\n</"), std::string("<УТ2:Имя>Алёна</УТ2:Имя>"),
          std::string("<УТ2:Фамилия>Римская-Корсакова</УТ2:Фамилия>"),
          std::string("<УТ2:Фамилия>О'Нил \"Младший\"</УТ2:Фамилия>"),
          std::string("<УТ2:Фамилия>Смит &amp; &lt;Ко&gt;</УТ2:Фамилия>"),
          std::string("<УТ2:Фамилия>Константинопольская-Кржижановская-Ивано</УТ2:Фамилия>"),
          tx::Format("<УТ2:С>%i-03-01</УТ2:С>", y), tx::Format("<Тип>0</Тип>\r\n<ОтчетныйПериод>\r\n<Код>0</Код>\r\n<Год>%i</Год>", y)})
      EXPECT_NE(bytes.find(written), std::string::npos) << written << bytes;
    EXPECT_EQ(bytes.find("<УТ2:Имя></УТ2:Имя>"), std::string::npos);
    EXPECT_EQ(bytes.find(">1234567<"), std::string::npos);
    EXPECT_NE(bytes.find("<КоличествоЗЛ>14</КоличествоЗЛ>"), std::string::npos);
    std::size_t persons = 0;
    for (std::size_t at = bytes.find("<ЗЛ>"); at != std::string::npos; at = bytes.find("<ЗЛ>", at + 1)) ++persons;
    EXPECT_EQ(persons, 14u);

    // The same persons in a correcting form, filed the next year (the list of 2022 has none).
    if (y == 2022) continue;
    Queue(3);
    H().QueueDialog("FormKorPer", vcl::DialogAnswer::Ok({{"ComboBox1.Text", "2022"}}));
    H().QueueReply(vcl::IDYES);
    MainWindow->N125Click();
    expectListed();
    auto korr = Files("СЗВ-КОРР");
    ASSERT_EQ(korr.size(), 1u) << (H().Boxes().empty() ? "" : H().Boxes().back().text);
    const std::string text = os::ReadFile(korr[0]);
    auto checked = ValidatePublished(korr[0], "СЗВ-КОРР");
    EXPECT_TRUE(checked.valid) << checked.errors << text;
    for (const char* written : {"<УТ2:Фамилия>Ли</УТ2:Фамилия>\r\n</", "<УТ2:Фамилия>Смит &amp; &lt;Ко&gt;</УТ2:Фамилия>",
                                "<УТ2:Фамилия>Константинопольская-Кржижановская-Ивано</УТ2:Фамилия>"})
      EXPECT_NE(text.find(written), std::string::npos) << written << text;
    EXPECT_NE(text.find(tx::Format("<УТ2:С>%i-03-01</УТ2:С>", y)), std::string::npos) << text;
    EXPECT_EQ(text.find("<УТ2:Имя></УТ2:Имя>"), std::string::npos);
    EXPECT_NE(text.find("<КоличествоЗЛ>14</КоличествоЗЛ>"), std::string::npos) << text;
    EXPECT_EQ(text.find("Опечаткин"), std::string::npos);
    std::size_t blocks = 0;
    for (auto at = text.find("<СЗВ-КОРР>"); at != std::string::npos; at = text.find("<СЗВ-КОРР>", at + 1)) ++blocks;
    EXPECT_EQ(blocks, 14u);
  }
}
