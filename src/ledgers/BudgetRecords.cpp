#include "ledgers/BudgetRecords.h"

#include <cstdio>
#include <cstdlib>

#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormSprav.h"

namespace ledgers {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotDeleted = "Deleted()!=true";

void OpenWithTag(dbf::Table& t, const fs::path& folder, const std::string& fileName,
                 const std::string& tag, const std::string& key) {
  core::CopyTemplateIfMissing(fileName, folder);
  core::PointAt(t, folder, fileName);
  t.SetExclusive(false);
  // The form's own tag, declared on the closed table: made again at every opening (a missing
  // index file is rebuilt this way too).
  t.AddIndex(dbf::IndexDef{tag, key, kNotDeleted});
  t.SetIndexName(tag);
  try {
    t.Open();
  } catch (...) {
    // A table that cannot take the tag is said by the caller; the tag is not kept for the
    // next opening.
    t.SetIndexName("");
    t.DeleteIndex(tag);
    throw;
  }
}

}  // namespace

void FilterBudgetRows(dbf::Table& rows, double ident, int month, int position) {
  if (position < 1)
    rows.SetFilter(tx::Format("Ident==%15.2f and month==%i", ident, month));
  else
    rows.SetFilter(tx::Format("Ident==%15.2f and month==%i and poz==%i", ident, month, position));
  rows.SetFiltered(true);
}

void FilterRecordRows(dbf::Table& rows, double ident, int month, int position) {
  rows.SetFilter(tx::Format("Ident==%15.2f and month==%i and poz==%i", ident, month, position));
  rows.SetFiltered(true);
}

void DeleteShownRows(dbf::Table& t) {
  if (!t.Active()) return;
  if (t.State() != dbf::TableState::Browse) t.Cancel();
  while (!t.IsEmpty()) {
    t.First();
    t.Delete();
  }
}

void MoveRecordLines(dbf::Table& lines, double ident, int fromMonth, int fromPosition, int toMonth,
                     int toPosition) {
  if (!lines.Active() || (fromMonth == toMonth && fromPosition == toPosition)) return;
  const std::string filter = lines.Filter();
  const bool filtered = lines.Filtered();
  auto restore = [&] {
    if (lines.State() != dbf::TableState::Browse) lines.Cancel();
    lines.SetFilter(filter);
    lines.SetFiltered(filtered);
  };
  try {
    FilterRecordRows(lines, ident, fromMonth, fromPosition);
    // Each row leaves the view when it is posted under the new key.
    while (!lines.IsEmpty()) {
      lines.First();
      lines.Edit();
      lines.FieldByName("MONTH").SetAsInteger(toMonth);
      lines.FieldByName("POZ").SetAsInteger(toPosition);
      lines.Post();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

bool OpenBudgetRecords(dbf::Table& budg, int year, const fs::path& yearDir, const fs::path& programDir) {
  OpenWithTag(budg, yearDir, "sps_bud.dbf", "sps_bd1", "Data_n");
  const core::OlderLayout* older = core::FindOlderLayout("sps_bud.dbf", budg.FieldDefs());
  if (!older || older->upgrade != core::UpgradeKind::ReplaceFromYear || year < older->fromYear) return true;

  // The old layout in a year of the new one. Never drop the old table for a template that
  // cannot take its place: that would only repeat the replacement at every opening.
  const fs::path tmpl = os::ResolveName(programDir, "sps_bud.dbf");
  if (!os::FileExists(tmpl) || core::LooksOlder("sps_bud.dbf", dbf::Table::ReadFieldDefs(tmpl))) {
    vcl::MessageBox(tx::Format("Шаблон %s отсутствует или имеет старый формат!", tmpl.string().c_str()),
                    "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
    return true;
  }
  if (!budg.IsEmpty()) {
    vcl::MessageBox("Старый формат данных по ЕФС-1 р.1.3 необходимо повторить сброс данных из Тескарон!",
                    "Подтверждение", vcl::MB_OK);
    fs::path bak = os::ResolveName(yearDir, "BAK");
    if (!os::FolderExists(bak)) bak = yearDir / "BAK";
    os::CreateFolder(bak);
    os::CopyFile(budg.FilePath(), bak / "sps_bud.dbf");
  }
  const fs::path file = budg.FilePath();
  budg.Close();
  // The empty template is copied over the old table in one step: the year never lacks it.
  core::CopyTableFile(tmpl, file);
  const fs::path cdx = os::ResolveName(yearDir, "sps_bud.cdx");
  if (os::FileExists(cdx)) os::DeleteFile(cdx);
  OpenWithTag(budg, yearDir, "sps_bud.dbf", "sps_bd1", "Data_n");
  return true;
}

void OpenBudgetLines(dbf::Table& t, const std::string& fileName, const std::string& tag) {
  OpenWithTag(t, core::State().YearDir, fileName, tag, "kod");
}

int NextFreePosition(dbf::Table& budg, int month, int copiedPosition) {
  int poz = copiedPosition + 1;
  const dbf::Field* mf = budg.FindField("MONTH");
  const dbf::Field* pf = budg.FindField("POZ");
  if (!mf || !pf || !budg.Active()) return poz;
  const int mi = mf->Index(), pi = pf->Index();
  auto number = [](const dbf::Value& v) { return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0; };
  for (bool taken = true; taken;) {
    taken = false;
    for (std::int64_t r = 0; r < budg.ViewCount() && !taken; ++r)
      taken = static_cast<int>(number(budg.ViewCellValue(r, mi))) == month &&
              static_cast<int>(number(budg.ViewCellValue(r, pi))) == poz;
    if (taken) ++poz;
  }
  return poz;
}

std::string HarmClassText(double v) {
  // The shortest text that reads back as the same number: 3.1 stays "3.1", 2 is "2".
  char buf[40];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

std::optional<double> ParseHarmClass(const std::string& text) { return tx::ParseDouble(text); }

std::optional<std::string> PickBudgetCode(const std::string& caption, const std::string& fileName) {
  if (!FormSprav) return std::nullopt;
  return FormSprav->PickCode(caption, fileName);
}

void AppendBudgetLine(dbf::Table& lines, dbf::Table& budg) {
  if (!lines.Active() || !budg.Active() || budg.IsEmpty()) return;
  const double ident = budg.FieldByName("IDENT").AsFloat();
  const int month = budg.FieldByName("MONTH").AsInteger();
  const int poz = budg.FieldByName("POZ").AsInteger();
  lines.Append();
  lines.FieldByName("IDENT").SetAsFloat(ident);
  lines.FieldByName("MONTH").SetAsInteger(month);
  lines.FieldByName("POZ").SetAsInteger(poz);
}

}  // namespace ledgers
