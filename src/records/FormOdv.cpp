#include "records/FormOdv.h"

#include <algorithm>
#include <charconv>

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/dbf/sharing.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"

TFormOdv* FormOdv = nullptr;

namespace records {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Leading decimal whole number, 0 when there is none.
int LeadingInt(std::string_view s) {
  s = SkipBlanks(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() ? v : 0;
}

// Leading decimal fraction with a point, 0 when there is none.
double LeadingDouble(std::string_view s) {
  s = SkipBlanks(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  return r.ec == std::errc() ? v : 0.0;
}

// The lines of a windows-1251 text file as UTF-8, without line ends; empty lines skipped.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> out;
  if (!os::FileExists(file)) return out;
  std::string bytes = os::ReadFile(file);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) out.push_back(tx::FromCp1251(line));
    start = end + 1;
  }
  return out;
}

void WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += tx::ToCp1251(l) + "\r\n";
  os::WriteFile(file, bytes);
}

// Runs `fn` over every row of `t` with its filter off, then restores the filter.
template <class Fn>
void ForEveryRow(dbf::Table& t, Fn fn) {
  if (t.State() != dbf::TableState::Browse) t.Post();
  bool filtered = t.Filtered();
  t.SetFiltered(false);
  try {
    for (t.First(); !t.Eof(); t.Next()) fn();
  } catch (...) {
    t.SetFiltered(filtered);
    throw;
  }
  t.SetFiltered(filtered);
}

std::string Text(dbf::Table& t, const char* field) { return GroundText(t.FieldByName(field).AsString()); }

}  // namespace

std::string GroundText(std::string_view s) {
  std::size_t b = 0, e = s.size();
  auto blankOrControl = [](unsigned char c) { return c == ' ' || IsControl(c); };
  while (b < e && blankOrControl(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && blankOrControl(static_cast<unsigned char>(s[e - 1]))) --e;
  std::string out(s.substr(b, e - b));
  for (char& c : out) {
    if (IsControl(static_cast<unsigned char>(c)))
      c = ' ';
    else if (c == ';')
      c = ',';
  }
  return out;
}

std::vector<std::string> SplitGroundLine(std::string_view line, std::size_t fields) {
  std::vector<std::string> out;
  while (out.size() + 1 < fields) {
    std::size_t p = line.find(';');
    if (p == std::string_view::npos) break;
    out.emplace_back(line.substr(0, p));
    line.remove_prefix(p + 1);
  }
  out.emplace_back(line);
  out.resize(fields);
  return out;
}

void ReadGrounds(const std::filesystem::path& file, dbf::Table& grounds) {
  for (const std::string& line : ReadLines(file)) {
    auto f = SplitGroundLine(line, 7);
    grounds.Append();
    grounds.FieldByName("POZ").SetAsInteger(LeadingInt(f[0]));
    grounds.FieldByName("PODR").SetAsString(f[1]);
    grounds.FieldByName("PROF").SetAsString(f[2]);
    grounds.FieldByName("SHTAT").SetAsFloat(LeadingDouble(f[3]));
    grounds.FieldByName("FACT").SetAsInteger(LeadingInt(f[4]));
    grounds.FieldByName("NAME").SetAsString(f[5]);
    grounds.FieldByName("DOC").SetAsString(f[6]);
    grounds.Post();
  }
}

void ReadGroundCodes(const std::filesystem::path& file, dbf::Table& codes) {
  for (const std::string& line : ReadLines(file)) {
    auto f = SplitGroundLine(line, 4);
    codes.Append();
    codes.FieldByName("POZ").SetAsInteger(LeadingInt(f[0]));
    codes.FieldByName("KOD").SetAsString(f[1]);
    codes.FieldByName("POZ_SPS").SetAsString(f[2]);
    codes.FieldByName("KODOUT").SetAsString(f[3]);
    codes.Post();
  }
}

void WriteGrounds(const std::filesystem::path& file, dbf::Table& grounds) {
  std::vector<std::string> lines;
  ForEveryRow(grounds, [&] {
    lines.push_back(tx::Format("%i;%s;%s;%-12.2f;%i;%s;%s", grounds.FieldByName("POZ").AsInteger(),
                               Text(grounds, "PODR"), Text(grounds, "PROF"),
                               grounds.FieldByName("SHTAT").AsFloat(), grounds.FieldByName("FACT").AsInteger(),
                               Text(grounds, "NAME"), Text(grounds, "DOC")));
  });
  WriteLines(file, lines);
}

void WriteGroundCodes(const std::filesystem::path& file, dbf::Table& codes) {
  std::vector<std::string> lines;
  ForEveryRow(codes, [&] {
    lines.push_back(tx::Format("%i;%s;%s;%s", codes.FieldByName("POZ").AsInteger(), Text(codes, "KOD"),
                               Text(codes, "POZ_SPS"), Text(codes, "KODOUT")));
  });
  WriteLines(file, lines);
}

}  // namespace records

namespace {

std::filesystem::path GroundsFile() { return os::ResolveName(core::State().YearDir, "sps_odv.amb"); }
std::filesystem::path CodesFile() { return os::ResolveName(core::State().YearDir, "sps_odv1.amb"); }

// Makes the texts of every row what the files hold, so that the tables and the files agree.
void NormalizeTexts(dbf::Table& t, std::initializer_list<const char*> fields) {
  if (t.State() != dbf::TableState::Browse) t.Post();
  bool filtered = t.Filtered();
  t.SetFiltered(false);
  for (t.First(); !t.Eof(); t.Next()) {
    for (const char* f : fields) {
      std::string was = t.FieldByName(f).AsString();
      std::string now = records::GroundText(was);
      if (now == was) continue;
      if (t.State() == dbf::TableState::Browse) t.Edit();
      t.FieldByName(f).SetAsString(now);
    }
    if (t.State() != dbf::TableState::Browse) t.Post();
  }
  t.SetFiltered(filtered);
}

}  // namespace

TFormOdv::TFormOdv() : AppForm("FormOdv", "Основание для льготных периодов работы") {
  OdvData = AddMemoryTable("OdvData", "OdvData");
  DataOs = AddMemoryTable("DataOs", "DataOs");
  DataOs->SetFilterCountsRows(false);
  DataSource1 = Add<vcl::DataSource>("DataSource1", OdvData);
  DataSource2 = Add<vcl::DataSource>("DataSource2", DataOs);

  Panel2 = Add<vcl::Panel>("Panel2");
  Panel2->SetAlign(vcl::Align::Bottom);
  Panel4 = Add<vcl::Panel>(Panel2, "Panel4");
  Panel4->SetAlign(vcl::Align::Top);
  Button5 = Add<vcl::Button>(Panel4, "Button5", "Добавить");
  Button6 = Add<vcl::Button>(Panel4, "Button6", "Удалить");
  DBGridEh2 = Add<vcl::DBGrid>(Panel2, "DBGridEh2");
  DBGridEh2->SetAlign(vcl::Align::Client);
  DBGridEh2->SetDataSource(DataSource2);
  DBGridEh2->AddColumn("KOD", "Код", 120);
  DBGridEh2->AddColumn("POZ_SPS", "Позиция списка", 220);
  DBGridEh2->AddColumn("KODOUT", "КодОУТ", 90);

  Panel5 = Add<vcl::Panel>("Panel5");
  Panel5->SetAlign(vcl::Align::Bottom);
  Button1 = Add<vcl::Button>(Panel5, "Button1", "Продолжить");
  Button1->SetModalResult(vcl::mrOk);
  Button2 = Add<vcl::Button>(Panel5, "Button2", "Отказаться");
  Button2->SetModalResult(vcl::mrCancel);
  Button2->SetCancel(true);
  Button1->OnClick = [this] { Button1Click(); };

  Panel1 = Add<vcl::Panel>("Panel1");
  Panel1->SetAlign(vcl::Align::Client);
  Panel3 = Add<vcl::Panel>(Panel1, "Panel3");
  Panel3->SetAlign(vcl::Align::Top);
  Button3 = Add<vcl::Button>(Panel3, "Button3", "Добавить");
  Button4 = Add<vcl::Button>(Panel3, "Button4", "Удалить");
  DBGridEh1 = Add<vcl::DBGrid>(Panel1, "DBGridEh1");
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetDataSource(DataSource1);
  DBGridEh1->AddColumn("PODR", "Подразделение", 180);
  DBGridEh1->AddColumn("PROF", "Должность", 180);
  DBGridEh1->AddColumn("SHTAT", "Кол-во|Мест по штату", 100).displayFormat = "#0.00";
  DBGridEh1->AddColumn("FACT", "Кол-во|Факт. работ.", 100);
  DBGridEh1->AddColumn("NAME", "Характер выполняемых работ", 200);
  DBGridEh1->AddColumn("DOC", "Наименование первичных документов", 200);

  Button3->OnClick = [this] { AddGround(); };
  // Rows are added with the buttons only (the cursor then goes to the new row).
  DBGridEh1->SetAppendOnDown(false);
  DBGridEh2->SetAppendOnDown(false);
  Button4->OnClick = [this] { DeleteGround(); };
  Button5->OnClick = [this] { AddGroundCode(); };
  Button6->OnClick = [this] { DeleteGroundCode(); };
  OdvData->AfterScroll = [this](dbf::Table&) { FilterGroundCodes(); };

  SetBounds(0, 0, 980, 600);
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
  FilterGroundCodes();
}

void TFormOdv::PostPending() {
  for (dbf::Table* t : {OdvData, DataOs})
    if (t->Active() && t->State() != dbf::TableState::Browse) t->Post();
}

void TFormOdv::LoadGrounds() {
  for (dbf::Table* t : {OdvData, DataOs}) {
    if (t->State() != dbf::TableState::Browse) t->Cancel();
    t->Close();
    t->Open();
  }
  records::ReadGroundCodes(CodesFile(), *DataOs);
  records::ReadGrounds(GroundsFile(), *OdvData);
  OdvData->First();
  FilterGroundCodes();
}

void TFormOdv::SaveGrounds() {
  PostPending();
  NormalizeTexts(*OdvData, {"PODR", "PROF", "NAME", "DOC"});
  NormalizeTexts(*DataOs, {"KOD", "POZ_SPS", "KODOUT"});
  // The two files go together: one that cannot be written puts the other back.
  dbf::NoteFileOfCommand(GroundsFile());
  dbf::NoteFileOfCommand(CodesFile());
  records::WriteGrounds(GroundsFile(), *OdvData);
  records::WriteGroundCodes(CodesFile(), *DataOs);
  OdvData->First();
  FilterGroundCodes();
}

void TFormOdv::FilterGroundCodes() {
  int poz = OdvData->Active() && !OdvData->IsEmpty() ? OdvData->FieldByName("POZ").AsInteger() : 0;
  DataOs->SetFilter(tx::Format("POZ==%i", poz));
  DataOs->SetFiltered(true);
}

void TFormOdv::AddGround() {
  PostPending();
  // One above the largest number: a number still used by other codes is never given again.
  int last = 0;
  if (!OdvData->IsEmpty()) {
    dbf::Bookmark mark = OdvData->GetBookmark();
    for (OdvData->First(); !OdvData->Eof(); OdvData->Next())
      last = std::max(last, OdvData->FieldByName("POZ").AsInteger());
    OdvData->GotoBookmark(mark);
  }
  OdvData->Append();
  OdvData->FieldByName("POZ").SetAsInteger(last + 1);
  OdvData->Post();
  FilterGroundCodes();
}

void TFormOdv::DeleteGround() {
  PostPending();
  if (OdvData->IsEmpty()) return;
  FilterGroundCodes();
  while (!DataOs->IsEmpty()) {
    DataOs->First();
    DataOs->Delete();
  }
  OdvData->Delete();
  FilterGroundCodes();
}

void TFormOdv::AddGroundCode() {
  PostPending();
  if (OdvData->IsEmpty()) return;
  int poz = OdvData->FieldByName("POZ").AsInteger();
  DataOs->Append();
  DataOs->FieldByName("POZ").SetAsInteger(poz);
  DataOs->Post();
}

void TFormOdv::DeleteGroundCode() {
  PostPending();
  if (DataOs->IsEmpty()) return;
  DataOs->Delete();
}

void TFormOdv::FormShow() {
  LoadGrounds();
  DBGridEh1->SetFocus();
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TFormOdv::FormClose(vcl::CloseAction&) {
  // What was not confirmed is dropped, so that the tables hold what the files hold.
  if (GetModalResult() != vcl::mrOk) LoadGrounds();
}

void TFormOdv::Button1Click() {
  // A failed write keeps the dialog open with what was typed.
  SetModalResult(vcl::mrNone);
  SaveGrounds();
  SetModalResult(vcl::mrOk);
}
