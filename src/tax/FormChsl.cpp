#include "tax/FormChsl.h"

#include <cmath>

#include "core/program_state.h"
#include "platform/dbf/sharing.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"

TFormChsl* FormChsl = nullptr;

TFormChsl::TFormChsl() : AppForm("FormChsl", "Численность") {
  SetCentered(true);
  Label1 = Add<vcl::Label>("Label1", "Среднесписочная численность");
  RxCalcEdit1 = Add<vcl::CalcEdit>("RxCalcEdit1");
  RxCalcEdit1->SetDecimals(0);
  Button1 = Add<vcl::Button>("Button1", "Сохранить");
  Button1->SetDefault(true);
  Button1->SetModalResult(vcl::mrOk);
  Button2 = Add<vcl::Button>("Button2", "Отказаться");
  Button2->SetCancel(true);
  Button2->SetModalResult(vcl::mrCancel);
  Button1->OnClick = [this] { Button1Click(); };
}

void TFormChsl::Button1Click() {
  const double v = RxCalcEdit1->Value();
  const double clamped = std::fmax(-2147483648.0, std::fmin(2147483647.0, std::trunc(v)));
  tax::WriteHeadcountFile(core::State().YearDir, static_cast<std::int32_t>(clamped));
}

namespace tax {

namespace {
constexpr const char* kHeadcountFile = "chisl.amb";
}

int HeadcountMonths(tx::Date hired, tx::Date dismissed, int year) {
  int hy = 0, hm = 0, hd = 0, dy = 10000, dm = 0, dd = 0;
  if (!hired.IsEmpty()) hired.ToYmd(hy, hm, hd);
  if (!dismissed.IsEmpty()) dismissed.ToYmd(dy, dm, dd);
  int months = 0;
  for (int m = 1; m <= 12; ++m) {
    const int days = tx::DaysInMonth(year, m);
    const long here = year * 12L + m;
    const long start = hy * 12L + hm;
    const long end = dy * 12L + dm;
    if (here < start || here > end) continue;
    if (here == start) {
      const int last = here == end ? dd : days;
      months += (last - hd + 1) / days;
    } else if (here == end) {
      months += dd / days;
    } else {
      months += 1;
    }
  }
  return months;
}

std::int32_t ReadHeadcountFile(const std::filesystem::path& yearDir) {
  const auto p = os::ResolveName(yearDir, kHeadcountFile);
  if (!os::FileExists(p)) return 0;
  const std::string bytes = os::ReadFile(p);
  if (bytes.size() < 4) return 0;
  return os::LoadInt32(bytes.data());
}

void WriteHeadcountFile(const std::filesystem::path& yearDir, std::int32_t value) {
  os::BinaryWriter w;
  w.Int32(value);
  const std::filesystem::path file = os::ResolveName(yearDir, kHeadcountFile);
  // Saved from the report's dialog: a report that fails puts the earlier count back.
  dbf::NoteFileOfCommand(file);
  os::WriteFile(file, w.Data());
}

}  // namespace tax
