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
  dbf::Table& Accounts() { return *Spisok_ls->AdsSpsLs; }

  // Moves the account list to the account with this Ident (the service table follows).
  void GoToAccount(double ident) {
    ASSERT_TRUE(Accounts().Locate("IDENT", {ident}));
  }
};

}  // namespace recordstest
