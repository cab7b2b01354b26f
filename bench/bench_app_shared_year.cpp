// Deleting and adding accounts in a year of 2 000 accounts, alone and while another program
// has the same year open (a child process that opened the year and waits). A deletion asks
// once whether it may pack the service tables and leaves that for later while the other
// program has them, so a shared year should feel as quick as a lone one.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/Spisok_ls.h"
#include "platform/dbf/sharing.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAccounts = 2000;

fs::path MakeProgramFolder(const char* name) { return benchfixture::ProgramFolderOfPeriods(name, kAccounts); }

// Another program that opens the year and keeps it open until the pipe closes.
struct OtherProgram {
  pid_t pid = -1;
  int release = -1;
  explicit OtherProgram(const fs::path& dir) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);  // else the read below never sees the pipe close
      dbf::testing::AfterFork();
      benchfixture::OpenYear(dir, 2024);
      char c = 'r';
      if (write(ready[1], &c, 1) != 1) _exit(3);
      if (read(go[0], &c, 1) < 0) _exit(4);
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    char c;
    if (read(ready[0], &c, 1) != 1) pid = -1;
    close(ready[0]);
    release = go[1];
  }
  ~OtherProgram() {
    if (release >= 0) close(release);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

// state.range(0): 1 when another program has the year open. Each iteration deletes the first
// account and adds one.
void BM_DeleteAndAddAccount(benchmark::State& state) {
  const fs::path saved = fs::current_path();
  const bool shared = state.range(0) == 1;
  const fs::path dir = MakeProgramFolder(shared ? "shared-year" : "lone-year");
  {
    std::optional<OtherProgram> other;
    if (shared) {
      other.emplace(dir);
      if (other->pid < 0) state.SkipWithError("the other program did not open the year");
    }
    benchfixture::OpenYear(dir, 2024);
    auto& h = *vcl::App().Headless();
    for (auto _ : state) {
      benchfixture::CommandWatch watch;
      MainWindow->AdsSpsLs->First();
      h.QueueReply(vcl::IDOK);
      vcl::Guarded([] { MainWindow->N15Click(); });
      h.QueueDialog("KadrPn", vcl::DialogAnswer::Ok({}));
      vcl::Guarded([] { MainWindow->N17Click(); });
      watch.Check(state);
    }
    vcl::App().DestroyForms();
  }
  fs::current_path(saved);
  fs::remove_all(dir);
}
BENCHMARK(BM_DeleteAndAddAccount)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
