// The complex-service settings: eleven flags in spr\stg_tun.amb, edited in FormTunStg.
#include <gtest/gtest.h>

#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/vcl/application.h"
#include "records/FormTunStg.h"
#include "service_fixture.h"

namespace {

using namespace servicetest;
using records::ComplexServiceFlagSet;
using vcl::DialogAnswer;

class ComplexSettings : public ServiceFixture {
 protected:
  fs::path File() { return Dir() / "spr" / "stg_tun.amb"; }
  void WriteInts(std::vector<std::int32_t> values) {
    os::BinaryWriter w;
    for (auto v : values) w.Int32(v);
    fs::create_directories(File().parent_path());
    os::WriteFile(File(), w.Data());
  }
  ComplexServiceFlagSet FileFlags() {
    std::string bytes = os::ReadFile(File());
    EXPECT_EQ(bytes.size(), 44u);
    ComplexServiceFlagSet f{};
    for (std::size_t i = 0; i < 11 && (i + 1) * 4 <= bytes.size(); ++i) f[i] = os::LoadInt32(bytes.data() + i * 4);
    return f;
  }
  std::vector<bool> Ticks() {
    std::vector<bool> out;
    for (vcl::CheckBox* b : {FormTunStg->CheckBox1, FormTunStg->CheckBox3, FormTunStg->CheckBox4,
                             FormTunStg->CheckBox2, FormTunStg->CheckBox5, FormTunStg->CheckBox6,
                             FormTunStg->CheckBox7, FormTunStg->CheckBox8, FormTunStg->CheckBox9,
                             FormTunStg->CheckBox10, FormTunStg->CheckBox11})
      out.push_back(b->Checked());
    return out;
  }
};

TEST_F(ComplexSettings, WithoutAFileTheStandardHoldsAndCancelKeepsIt) {
  StartYear(2024);
  EXPECT_EQ(FormTunStg->ComplexServiceFlags, records::kStandardComplexServiceFlags);
  EXPECT_FALSE(fs::exists(File()));
  H().QueueDialog("FormTunStg", DialogAnswer::Cancel({{"CheckBox1.Checked", "False"}, {"CheckBox4.Checked", "True"}}));
  ShowComplexServiceSettings();
  EXPECT_EQ(FormTunStg->Caption(), "Настройка выбора сложного стажа");
  EXPECT_EQ(FormTunStg->ComplexServiceFlags, records::kStandardComplexServiceFlags);
  EXPECT_FALSE(fs::exists(File()));

  // The next showing ticks the members again, not what was left in the boxes.
  H().QueueDialog("FormTunStg", DialogAnswer::Ok({{"CheckBox11.Checked", "False"}}));
  ShowComplexServiceSettings();
  ComplexServiceFlagSet want = records::kStandardComplexServiceFlags;
  want[10] = 0;
  EXPECT_EQ(FileFlags(), want);
  EXPECT_EQ(FormTunStg->ComplexServiceFlags, want);
  EXPECT_FALSE(FormTunStg->TestsField("VSL3"));
  EXPECT_TRUE(FormTunStg->TestsField("os_usl"));
}

TEST_F(ComplexSettings, StandardButtonSavesThePreset) {
  WriteInts({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  StartYear(2024);
  EXPECT_TRUE(FormTunStg->TestsField("TERR_USL"));
  for (const char* f : records::kComplexServiceFields)
    if (std::string_view(f) != "TERR_USL") {
      EXPECT_FALSE(FormTunStg->TestsField(f)) << f;
    }
  H().QueueDialog("FormTunStg", DialogAnswer::Click("Button4"));
  ShowComplexServiceSettings();
  EXPECT_EQ(FileFlags(), records::kStandardComplexServiceFlags);
  EXPECT_EQ(FormTunStg->ComplexServiceFlags, records::kStandardComplexServiceFlags);
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, false, true, true, true, false, true, true, true, true}));
}

// A short file gives zeros beyond its end; a value other than 0 and 1 shows unticked and
// does not count, and saving writes 0 for it.
TEST_F(ComplexSettings, ShortFilesAndOddValues) {
  WriteInts({1, 7});
  StartYear(2024);
  EXPECT_EQ(FormTunStg->ComplexServiceFlags, (ComplexServiceFlagSet{1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(FormTunStg->TestsField("OS_USL"));
  EXPECT_FALSE(FormTunStg->TestsField("POZ_SPS"));
  H().QueueDialog("FormTunStg", DialogAnswer::Ok());
  ShowComplexServiceSettings();
  EXPECT_EQ(FileFlags(), (ComplexServiceFlagSet{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
