// The version check, the update download and the about box, against a local HTTP server.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "app/AboutBox.h"
#include "app/Period.h"
#include "app/Spisok_ls.h"
#include "app/Update.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/headless.h"
#include "support/http_server.h"
#include "support/tempdir.h"
#include "support_app/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFixture;
using testsupport::RunCommand;
using testsupport::WriteFileBytes;

using Files = std::map<std::string, std::string>;

// A local server answering GET from a table of paths; anything else 404.
class Server : public testsupport::LocalHttpServer {
 public:
  explicit Server(Files files)
      : LocalHttpServer([files = std::move(files)](const std::string& path) {
          auto it = files.find(path);
          if (it == files.end()) return Reply{"404 Not Found", "", "not here"};
          return Reply{"200 OK", "", it->second};
        }) {}
  std::string Base() const { return Url("/dl/"); }
};

// A port nobody listens on.
std::string ClosedAddress() {
  return "http://127.0.0.1:" + std::to_string(testsupport::LocalHttpServer::ClosedPort()) + "/";
}

class Update : public ProgramFixture {
 protected:
  void UseServer(const std::string& address, const std::string& site = "") {
    std::string ini = "[Update]\r\nServer=" + address + "\r\n";
    if (!site.empty()) ini += "Site=" + site + "\r\n";
    WriteFileBytes(Dir() / "Tolmarix.ini", ini);
  }
  std::string Label4() { return Period->Label4->Caption(); }
  bool Ended() { return !Period->Visible(); }
};

// --- version check ---------------------------------------------------------------------------

TEST_F(Update, SameVersionAsksForNothing) {
  Server server(Files{{"/dl/Program/ver_pf.new", std::string(core::kVersion) + "\r\nignored\r\n"}});
  UseServer(server.Base());
  Start();
  Period->Button7->UserClick();
  EXPECT_EQ(Label4(), "Текущая версия: " + std::string(core::kVersion) + " Последняя версия: " + core::kVersion);
  EXPECT_FALSE(os::FileExists(Dir() / "ver_pf.new"));
  EXPECT_EQ(H().SplashTexts().back(), "Подождите!Идет обновление данных!");
  EXPECT_TRUE(H().Boxes().empty());
  EXPECT_FALSE(Ended());
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string req = server.Requests()[0];
  EXPECT_NE(req.find("GET /dl/Program/ver_pf.new "), std::string::npos) << req;
  EXPECT_NE(req.find("Accept: text/html, */*\r\n"), std::string::npos) << req;
  EXPECT_NE(req.find("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"), std::string::npos) << req;
}

TEST_F(Update, OtherVersionAsksForTheUpdate) {
  Server server(Files{{"/dl/Program/ver_pf.new", "  12.17.0.1  \n"}});
  UseServer(server.Base());
  Start();
  Period->Button7->UserClick();
  EXPECT_EQ(Label4(), "Текущая версия: " + std::string(core::kVersion) + " Последняя версия: 12.17.0.1 Обновите программу!");
}

TEST_F(Update, VersionCheckWithoutServerOrWithAnErrorLeavesTheLine) {
  Start();
  Period->Button7->UserClick();  // no address set
  UseServer(ClosedAddress());
  Period->Button7->UserClick();  // nobody answers
  EXPECT_EQ(Label4(), "");
  EXPECT_TRUE(H().Boxes().empty());

  Server server(Files{});
  UseServer(server.Base());
  Period->Button7->UserClick();  // 404: the standard error box
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(Label4(), "");
  EXPECT_FALSE(os::FileExists(Dir() / "ver_pf.new"));
  EXPECT_FALSE(Ended());
}

// --- update ----------------------------------------------------------------------------------

// The package: bytes that would do harm if they were ever run.
const std::string kPackage = "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n";

TEST_F(Update, VerifiedPackageIsKeptAndTheUserToldHowToInstallIt) {
  Server server(Files{{"/dl/Program/tolmarix.deb", kPackage},
                 {"/dl/Program/tolmarix.deb.sha256", update::Sha256Hex(kPackage) + "  tolmarix_12.17_amd64.deb\n"}});
  UseServer(server.Base());
  Start();
  Period->Button5->UserClick();
  fs::path package = os::CurrentFolder() / "tolmarix_upd.deb";
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Сообщение");
  EXPECT_EQ(H().Boxes()[0].text, "Обновление загружено и проверено: " + package.string() +
                                     "\n\nУстановите его командой\n" + update::InstallCommand(package) +
                                     "\nи запустите программу снова.");
  EXPECT_EQ(H().SplashTexts().back(), "Подождите!Идет поиск и загрузка обновления программы!");
  EXPECT_EQ(testsupport::ReadFileBytes(package), kPackage);
  // Nothing is run, and the start window stays for the user to go on.
  EXPECT_FALSE(Ended());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(os::FileExists(Dir() / "started.txt"));
  EXPECT_EQ(fs::status(package).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(UpdateRules, InstallCommandIsOneShellWord) {
  EXPECT_EQ(update::InstallCommand("/home/anna/Tolmarix/tolmarix_upd.deb"),
            "sudo apt install /home/anna/Tolmarix/tolmarix_upd.deb");
  EXPECT_EQ(update::InstallCommand("/home/anna/Мои документы/it's/tolmarix_upd.deb"),
            "sudo apt install '/home/anna/Мои документы/it'\\''s/tolmarix_upd.deb'");
  // The quoted form is read back by a real shell as the one path.
  const fs::path odd = "/tmp/a b'$(x) \"c\"/tolmarix_upd.deb";
  std::string cmd = update::InstallCommand(odd);
  std::string word = cmd.substr(std::string("sudo apt install ").size());
  testsupport::CommandResult r = RunCommand("printf %s " + word);
  EXPECT_EQ(r.output, odd.string());
}

TEST_F(Update, PackageThatFailsItsChecksumIsDeleted) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* caption;
  };
  const std::string other = update::Sha256Hex("something else");
  const Case cases[] = {
      {"wrong checksum", {{"/dl/Program/tolmarix.deb", kPackage}, {"/dl/Program/tolmarix.deb.sha256", other}}, "Ошибка"},
      {"not a checksum", {{"/dl/Program/tolmarix.deb", kPackage}, {"/dl/Program/tolmarix.deb.sha256", "<html>"}}, "Ошибка"},
      {"no checksum published", {{"/dl/Program/tolmarix.deb", kPackage}}, "Ошибка"},
  };
  Start();
  for (const Case& c : cases) {
    Server server(c.files);
    UseServer(server.Base());
    H().ClearBoxes();
    Period->Button5->UserClick();
    ASSERT_EQ(H().Boxes().size(), 1u) << c.name;
    EXPECT_EQ(H().Boxes()[0].caption, c.caption) << c.name;
    EXPECT_FALSE(os::FileExists(Dir() / "tolmarix_upd.deb")) << c.name;
    EXPECT_FALSE(Ended()) << c.name;
  }
}

TEST_F(Update, NoServerShowsTheAccessErrorAndEnds) {
  UseServer(ClosedAddress());
  Start();
  Period->Button5->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Ошибка:\n Программа не может получить доступ к сайту обновлений!");
  EXPECT_FALSE(os::FileExists(Dir() / "tolmarix_upd.deb"));
  EXPECT_TRUE(Ended());
}

TEST_F(Update, PlainHttpToAnotherMachineIsRefusedBeforeAnyTransfer) {
  UseServer("http://updates.example.invalid/");
  Start();
  Period->Button5->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].caption, "Ошибка");
  EXPECT_NE(H().Boxes()[0].text.find("https"), std::string::npos);
  EXPECT_TRUE(H().SplashTexts().empty());
  EXPECT_FALSE(Ended());
}

TEST_F(Update, WithoutAnAddressNothingIsFetched) {
  Start();
  Period->Button5->UserClick();
  ASSERT_EQ(H().Boxes().size(), 1u);
  EXPECT_EQ(H().Boxes()[0].text, "Ошибка:\n Программа не может получить доступ к сайту обновлений!");
  EXPECT_FALSE(Ended());
}

TEST(UpdateRules, TrustedAddresses) {
  struct Case {
    const char* url;
    bool trusted;
  };
  const Case cases[] = {
      {"https://example.org/Program/Tolmarix_upd.exe", true},
      {"HTTPS://EXAMPLE.ORG/x", true},
      {"http://127.0.0.1:8080/Program/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:99/x", true},
      {"http://example.org/x", false},
      {"http://127.0.0.1.example.org/x", false},
      {"http://127.0.0.1@example.org/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///tmp/x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(update::IsTrustedPackageAddress(c.url), c.trusted) << c.url;
}

TEST(UpdateRules, Sha256AgreesWithSha256sum) {
  EXPECT_EQ(update::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(update::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(update::Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  testsupport::TempDir dir;
  for (std::size_t n : {55u, 56u, 63u, 64u, 65u, 100000u}) {
    std::string body;
    for (std::size_t i = 0; i < n; ++i) body += static_cast<char>((i * 131 + 7) % 256);
    WriteFileBytes(dir / "f", body);
    auto r = RunCommand("sha256sum '" + (dir / "f").string() + "'");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.substr(0, 64), update::Sha256Hex(body)) << n;
  }
}

TEST(UpdateRules, ChecksumAndVersionTexts) {
  const std::string h = update::Sha256Hex("x");
  EXPECT_EQ(update::ParseChecksum(h + "  Tolmarix_upd.exe\n"), h);
  EXPECT_EQ(update::ParseChecksum("  " + tx::Upper(h) + "\r\n"), h);
  EXPECT_FALSE(update::ParseChecksum(h.substr(1)));
  EXPECT_FALSE(update::ParseChecksum(""));
  EXPECT_EQ(update::FirstLine(std::string(300, '9') + "\n"), std::string(254, '9'));
  EXPECT_EQ(update::FirstLine("12.16.8.2"), "12.16.8.2");
}

// --- about box -------------------------------------------------------------------------------

TEST_F(Update, AboutBoxShowsTheVersionAndTheSiteFromTheSettings) {
  UseServer("https://example.org/", "https://example.org/tolmarix");
  StartYear(2025);
  H().QueueDialog("AboutBox", vcl::DialogAnswer::Ok());
  MainWindow->MainMenu1->FindItem("Помощь/О программе")->UserClick();
  EXPECT_EQ(H().ModalForms().back(), "AboutBox");
  EXPECT_EQ(AboutBox, nullptr);  // freed after the showing

  auto box = vcl::MakeForm<TAboutBox>();
  H().QueueDialog("AboutBox", vcl::DialogAnswer::Ok());
  box->ShowModal();
  EXPECT_EQ(box->Version->Caption(), "Версия " + std::string(core::kVersion));
  EXPECT_EQ(box->LinkLabel->Caption(), "https://example.org/tolmarix");
  EXPECT_TRUE(box->LinkLabel->Visible());

  UseServer("https://example.org/");
  H().QueueDialog("AboutBox", vcl::DialogAnswer::Ok());
  box->ShowModal();
  EXPECT_FALSE(box->LinkLabel->Visible());
}

}  // namespace
