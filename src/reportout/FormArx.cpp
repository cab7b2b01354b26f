#include "reportout/FormArx.h"

#include <algorithm>
#include <functional>

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

TFormArx* FormArx = nullptr;

namespace reportout {

int ArchiveYearCode(int reportYear) { return reportYear < 2000 ? reportYear - 1900 : reportYear - 2000; }

std::vector<tx::Date> ListYearArchives(const std::filesystem::path& programDir, int reportYear) {
  std::vector<tx::Date> out;
  const std::filesystem::path arc = os::ResolveName(programDir, "arc");
  if (!os::FolderExists(arc)) return out;
  const std::string prefix = tx::Format("%2.2i", ArchiveYearCode(reportYear));
  for (const os::FolderEntry& e : os::ListFolder(arc)) {
    if (e.is_folder || e.is_hidden || !tx::StartsWith(e.name, prefix) || e.name.size() < 8) continue;
    auto two = [&](std::size_t at) -> std::optional<int> {
      std::string_view part = std::string_view(e.name).substr(at, 2);
      if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
      return tx::ParseInt(part);
    };
    auto yy = two(2), mm = two(4), dd = two(6);
    if (!yy || !mm || !dd) continue;
    const int year = *yy < 60 ? 2000 + *yy : 1900 + *yy;
    if (auto d = tx::Date::FromYmd(year, *mm, *dd)) out.push_back(*d);
  }
  std::sort(out.begin(), out.end(), std::greater<>());
  return out;
}

}  // namespace reportout

TFormArx::TFormArx() : AppForm("FormArx", "Список архивов") {
  SetHelpTopic(10);
  SetBounds(0, 0, 300, 400);
  TAbleArx = AddMemoryTable("TAbleArx", "TAbleArx");
  DataSource1 = Add<vcl::DataSource>("DataSource1", TAbleArx);
  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->AddColumn("DATA", "Дата", 120);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetAllowInsert(false);
  DBGridEh1->SetAllowDelete(false);
  OnShow = [this] { FormShow(); };
}

void TFormArx::FormShow() {
  // Reopening a memory table empties it.
  TAbleArx->Close();
  TAbleArx->Open();
  const auto& st = core::State();
  for (tx::Date d : reportout::ListYearArchives(st.ProgramDir, st.ReportYear)) {
    TAbleArx->Append();
    TAbleArx->FieldByName("DATA").SetAsDate(d);
    TAbleArx->Post();
  }
  TAbleArx->First();
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}
