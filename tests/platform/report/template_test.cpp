#include <gtest/gtest.h>

#include "platform/report/template.h"
#include "platform/report/value.h"
#include "support/tempdir.h"

namespace {

TEST(ReportTemplate, ReadsPageBandsAndObjects) {
  auto t = report::ParseTemplate(R"(tolmarix-report 1
# comment
title "Список \"лицевых\" счетов"
page size=A4 orientation=landscape left=20 top=5 right=5 bottom=8
font family="Times New Roman" size=10

band GroupHeader name=G key="[IndsTable.OTDEL]" height=6 newpage repeat
band MasterData name=Data dataset=IndsTable height=5 if="IndsTable.PRIZ"
  text x=1.5 y=0 w=30 h=5 bold size=8 align=right valign=center frame=lrb framewidth=0.5 wrap format="%.2f" hidezero "[IndsTable.SUMMA]"
  line x=0 y=5 w=100 h=0 width=0.3
band GroupFooter group=G height=4
band PageHeader height=3 firstpage=no
)",
                                 "x.frf");
  EXPECT_EQ(t.name, "x.frf");
  EXPECT_EQ(t.title, "Список \"лицевых\" счетов");
  EXPECT_DOUBLE_EQ(t.page.width, 297);
  EXPECT_DOUBLE_EQ(t.page.height, 210);
  EXPECT_DOUBLE_EQ(t.page.left, 20);
  ASSERT_EQ(t.bands.size(), 4u);
  const auto& g = t.bands[0];
  EXPECT_EQ(g.kind, report::BandKind::GroupHeader);
  EXPECT_EQ(g.key, "IndsTable.OTDEL");
  EXPECT_TRUE(g.newPage);
  EXPECT_TRUE(g.repeat);
  const auto& d = t.bands[1];
  EXPECT_EQ(d.dataset, "IndsTable");
  EXPECT_EQ(d.condition, "IndsTable.PRIZ");
  ASSERT_EQ(d.objects.size(), 2u);
  const auto& o = d.objects[0];
  EXPECT_DOUBLE_EQ(o.x, 1.5);
  EXPECT_EQ(o.font.family, "Times New Roman");
  EXPECT_DOUBLE_EQ(o.font.size, 8);
  EXPECT_TRUE(o.font.bold);
  EXPECT_EQ(o.align, report::HAlign::Right);
  EXPECT_EQ(o.valign, report::VAlign::Center);
  EXPECT_TRUE(o.frame.left && o.frame.right && o.frame.bottom && !o.frame.top);
  EXPECT_DOUBLE_EQ(o.frame.width, 0.5);
  EXPECT_TRUE(o.wrap && o.hideZero);
  EXPECT_EQ(o.format, "%.2f");
  EXPECT_EQ(o.sourceLine, 9);
  EXPECT_EQ(d.objects[1].kind, report::TemplateObject::Kind::Line);
  EXPECT_EQ(t.bands[2].group, "G");
  EXPECT_FALSE(t.bands[3].onFirstPage);
}

TEST(ReportTemplate, RefusesFaultsNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "не является шаблоном"},
      {"\x01\x02binary", "не является шаблоном"},
      {"tolmarix-report 2\n", "версии 2"},
      {"tolmarix-report 1\nbogus x=1\n", "строка 2: неизвестное ключевое слово 'bogus'"},
      {"tolmarix-report 1\ntext x=0 y=0 w=1 h=1 \"a\"\n", "строка 2: объект до первого бэнда"},
      {"tolmarix-report 1\nband Middle height=5\n", "строка 2: после band"},
      {"tolmarix-report 1\nband MasterData height=5\n", "строка 2: у бэнда данных нет dataset="},
      {"tolmarix-report 1\nband MasterData dataset=T height=5\n text x=0 y=0 w=5 h=5 \"[T.A\"\n", "строка 3: Нет закрывающей"},
      {"tolmarix-report 1\nband MasterData dataset=T height=5\n text x=0 y=0 w=5 h=5 \"[T.A +]\"\n", "строка 3: Ошибка в выражении"},
      {"tolmarix-report 1\nband MasterData dataset=T height=5\n text x=0 y=0 w=5 h=5 colour=red \"a\"\n", "строка 3: неизвестный атрибут 'colour'"},
      {"tolmarix-report 1\nband MasterData dataset=T height=abc\n", "неверное число 'abc'"},
      {"tolmarix-report 1\nband DetailData dataset=T height=5\n", "нет главного бэнда"},
      {"tolmarix-report 1\nband MasterData dataset=T height=5\nband GroupFooter group=Nope height=5\n", "нет бэнда GroupHeader Nope"},
      {"tolmarix-report 1\npage left=150 right=100\n", "поля не помещаются"},
      {"tolmarix-report 1\ntitle \"open\n", "незакрытая кавычка"},
  };
  for (const auto& c : cases) {
    try {
      report::ParseTemplate(c.text, "t.frf");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const report::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ReportTemplate, FindsTheFileWhateverTheCaseOfItsName) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "SZV_M.FRF", "tolmarix-report 1\ntitle \"СЗВ-М\"\n");
  auto t = report::LoadTemplateFile(dir / "szv_m.frf");
  EXPECT_EQ(t.title, "СЗВ-М");
  EXPECT_EQ(t.name, "szv_m.frf");
  EXPECT_THROW(report::LoadTemplateFile(dir / "szv_m2.frf"), report::Error);
  EXPECT_THROW(report::LoadTemplateFile(dir.path()), report::Error);
}

}  // namespace

namespace {

// The example of the format documentation is a working template.
TEST(ReportTemplate, TheDocumentedExampleParses) {
  std::string doc = testsupport::ReadFileBytes(std::filesystem::path(TX_SOURCE_DIR) / "install/report/README.md");
  std::size_t b = doc.find("```\ntolmarix-report");
  ASSERT_NE(b, std::string::npos);
  b += 4;
  std::size_t e = doc.find("```", b);
  auto t = report::ParseTemplate(doc.substr(b, e - b), "example.frf");
  EXPECT_EQ(t.bands.size(), 6u);
  EXPECT_NO_THROW(report::LoadTemplateFile(std::filesystem::path(TX_SOURCE_DIR) / "install/report/spisok_ls.frf"));
}

}  // namespace
