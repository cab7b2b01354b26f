// Every row of the formats table against the writer of its file: for each row and each end
// of its years, the file the writer makes carries the row's version and namespace, its
// print templates are installed, and where the row's schema is published and the writer's
// part is a whole file, the file is valid against it. A new version of a format is a new row
// (and its schema); this walk then writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "core/statutory_formats.h"
#include "efs1/EfsFile.h"
#include "pfr/Edpfr.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "support/tempdir.h"
#include "support/xsd.h"
#include "tax/FormChsl.h"

namespace {

namespace fs = std::filesystem;
using core::StatutoryFormat;
using core::StatutoryFormatId;

constexpr const char* kBase = "http://пф.рф";

// The years a row is tried in: its first and its last (an open end: 2025; the first year the
// program opens: the first year the row's file was filed in practice, 2005).
std::set<int> YearsOf(const StatutoryFormat& f) {
  return {std::max(f.firstYear, 2005), f.lastYear == core::kOpenEnd ? std::max(f.firstYear, 2025) : f.lastYear};
}

efs1::EfsEmployer Employer() {
  efs1::EfsEmployer e;
  e.region = "087";
  e.raion = "001";
  e.nomer = "012345";
  e.name = "ООО \"Ромашка & Ко\"";
  e.inn = "7701234567";
  e.kpp = "770101001";
  e.fio = "Семёнова Алёна Петровна";
  e.dolg = "директор";
  e.ogrn = "1027700000001";
  return e;
}

bool IsEfs(StatutoryFormatId id) {
  return id == StatutoryFormatId::Efs11 || id == StatutoryFormatId::Efs12 || id == StatutoryFormatId::Efs13 ||
         id == StatutoryFormatId::Efs3;
}

efs1::EfsSection SectionOf(StatutoryFormatId id) {
  switch (id) {
    case StatutoryFormatId::Efs11: return efs1::EfsSection::Labour;
    case StatutoryFormatId::Efs12: return efs1::EfsSection::Service;
    case StatutoryFormatId::Efs13: return efs1::EfsSection::Budget;
    default: return efs1::EfsSection::Voluntary;
  }
}

std::optional<pfr::EdpfrForm> PfrFormOf(StatutoryFormatId id) {
  switch (id) {
    case StatutoryFormatId::Szvm: return pfr::EdpfrForm::Szvm;
    case StatutoryFormatId::SzvStag: return pfr::EdpfrForm::SzvStag;
    case StatutoryFormatId::SzvStagKorr:
    case StatutoryFormatId::SzvKorr: return pfr::EdpfrForm::SzvKorr;
    case StatutoryFormatId::SzvTd:
    case StatutoryFormatId::StdR: return pfr::EdpfrForm::SzvTd;
    default: return std::nullopt;
  }
}

// The file of a row as its writer makes it for `year`; "" for a format whose file only its
// command writes (the income-tax files and fragments, run by their own tests in every year
// of their rows).
std::string WrittenFile(const StatutoryFormat& f, int year) {
  std::ostringstream out;
  if (IsEfs(f.id)) {
    const efs1::EfsSection section = SectionOf(f.id);
    const bool withSzv = section != efs1::EfsSection::Budget;
    efs1::EfsFile file;
    file.section = section;
    file.guid = "0A1B2C3D-0000-4000-8000-00000000000F";
    file.documentDate = *tx::Date::FromYmd(year + 1, 1, 15);
    efs1::WriteEfsHead(out, section, efs1::EfsFormat(section, year), Employer(), withSzv, kBase);
    efs1::WriteEfsTail(out, file, Employer(), withSzv, pfr::LocalClock{9, 5, 7, 180}, "12.16.8.2");
  } else if (const auto form = PfrFormOf(f.id)) {
    pfr::WriteEdpfrHead(out, *form, core::StatutoryFormatOf(f.id, year), kBase);
    pfr::WriteEdpfrLine(out, "</ЭДПФР>");
  } else if (f.id == StatutoryFormatId::Headcount) {
    tax::WriteHeadcountDocument(out, "NO_SRCHIS_7701_7701_7701234567770101001_20060120_1", "1", year, 12,
                                *tx::Date::FromYmd(year + 1, 1, 20));
    return tx::FromCp1251(out.str());
  } else {
    return {};
  }
  return out.str();
}

TEST(FormatsTable, EveryRowWritesItsFile) {
  testsupport::TempDir dir;
  int written = 0;
  for (const StatutoryFormat& f : core::StatutoryFormats()) {
    for (const char* t : {f.printTemplate, f.secondTemplate}) {
      if (!t) continue;
      EXPECT_TRUE(fs::exists(fs::path(TX_SOURCE_DIR) / "install/report" / t)) << f.name << " " << t;
    }
    for (int year : YearsOf(f)) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(year));
      ASSERT_EQ(&core::StatutoryFormatOf(f.id, year), &f);
      const std::string text = WrittenFile(f, year);
      if (text.empty()) continue;
      ++written;
      if (f.xmlNamespace) {
        // The form's own namespace is the row's and ends in its version.
        const std::string ns = std::string(kBase) + "/" + f.xmlNamespace;
        EXPECT_TRUE(ns.ends_with(f.version)) << ns;
        EXPECT_NE(text.find("xmlns=\"" + ns + "\""), std::string::npos) << text;
      } else {
        EXPECT_NE(text.find(std::string("ВерсФорм=\"") + f.version + "\""), std::string::npos) << text;
      }
      if (IsEfs(f.id)) {
        // The types of the form are of its version too.
        EXPECT_NE(text.find(std::string("xmlns:ЕФС=\"") + kBase + "/ВС/ЕФС/" + f.version + "\""), std::string::npos);
        if (f.schema) {
          const fs::path file = dir.path() / "frame.xml";
          os::WriteFile(file, text);
          const auto v = testsupport::ValidateAgainstSchema(file, f.schema);
          EXPECT_TRUE(v.valid) << v.errors << text;
        }
      }
    }
  }
  EXPECT_GT(written, 15);
}

// The two versions the table and the writers once disagreed on, as the files say them.
TEST(FormatsTable, SettledVersions) {
  // ЕФС-1 subsection 1.3 of 2023 is written with the namespaces of the form of 2024.
  const std::string budget2023 = WrittenFile(core::StatutoryFormatOf(StatutoryFormatId::Efs13, 2023), 2023);
  EXPECT_NE(budget2023.find("xmlns=\"http://пф.рф/ЕФС-1/2024-01-01\""), std::string::npos);
  // 2-НДФЛ: 5.01 to 2010, 5.02 2011-2012, 5.03 2013-2014; before 2010 the older file.
  const std::pair<int, const char*> ndfl2[] = {{2009, "4.00001"}, {2010, "5.01"}, {2011, "5.02"}, {2012, "5.02"},
                                               {2013, "5.03"}, {2014, "5.03"}, {2015, "5.04"}, {2017, "5.05"},
                                               {2020, "5.06"}};
  for (const auto& [year, version] : ndfl2)
    EXPECT_STREQ(core::StatutoryFormatOf(StatutoryFormatId::Ndfl2, year).version, version) << year;
  EXPECT_THROW(core::StatutoryFormatOf(StatutoryFormatId::Ndfl2, 2021), std::runtime_error);
}

}  // namespace
