#pragma once
// A program folder with a year open, for the windows of the personal records.
#include <filesystem>
#include <string>

#include "app/Spisok_ls.h"
#include "platform/os/files.h"
#include "support_app/program_fixture.h"

namespace recordstest {

namespace fs = std::filesystem;

class RecordsFixture : public testsupport::ProgramFixture {
 protected:
  // Copies the reference tables shipped with the program into the folder's spr.
  void UseShippedSpr() {
    fs::path from = fs::path(TX_SOURCE_DIR) / "install" / "spr";
    for (const auto& e : fs::recursive_directory_iterator(from)) {
      if (!e.is_regular_file() || e.path().extension() == ".md") continue;
      fs::path to = Dir() / "spr" / fs::relative(e.path(), from);
      fs::create_directories(to.parent_path());
      // Replace the empty template whatever the case of its name.
      fs::path existing = os::ResolveName(to.parent_path(), to.filename().string());
      if (fs::exists(existing)) fs::remove(existing);
      fs::copy_file(e.path(), to);
    }
  }

  dbf::Table& Accounts() { return *Spisok_ls->AdsSpsLs; }

  // Moves the account list to the account with this Ident (the service table follows).
  void GoToAccount(double ident) {
    ASSERT_TRUE(Accounts().Locate("IDENT", {ident}));
  }
};

}  // namespace recordstest
