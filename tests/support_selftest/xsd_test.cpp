#include "support/xsd.h"

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace {

// The validator itself: a schema with Cyrillic imports compiles, a wrong value is caught.
TEST(Xsd, ImportingSchemaCompilesAndRejectsBadValues) {
  testsupport::TempDir dir;
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ЭДПФР xmlns=\"http://пф.рф/СЗВ-ТД/2020-09-26\"/>\n";
  testsupport::WriteFileBytes(dir / "a.xml", head);
  auto r = testsupport::ValidateAgainstSchema(dir / "a.xml", "pfr/СЗВ-ТД_2020-09-26.xsd");
  EXPECT_FALSE(r.valid);
  EXPECT_EQ(r.errors.find("does not compile"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("Missing child element"), std::string::npos) << r.errors;
}

}  // namespace
