#include "records/FormSprav.h"

#include "core/account_list.h"
#include "core/layouts.h"
#include "core/program_state.h"
#include "core/tables.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Otdel.h"

TFormSprav* FormSprav = nullptr;

namespace {

const char* const kCaptions[5] = {"РЕГИОНЫ", "РАЙОНЫ", "ГОРОДА", "НАСЕЛЕННЫЕ ПУНКТЫ", "УЛИЦЫ"};

// Splits "NAME TYPE" at its last blank; false when the text has no blank.
bool SplitNameType(const std::string& text, std::string& name, std::string& type) {
  auto blank = text.rfind(' ');
  if (blank == std::string::npos) return false;
  name = tx::TrimRight(text.substr(0, blank));
  type = text.substr(blank + 1);
  return true;
}

}  // namespace

TFormSprav::TFormSprav() : AppForm("FormSprav", "") {
  RegTable = AddTable("RegTable");
  RaiTable = AddTable("RaiTable");
  TownTable = AddTable("TownTable");
  NasPunktTable = AddTable("NasPunktTable");
  StreetTable = AddTable("StreetTable");
  NalSprav = AddTable("NalSprav");
  SpravSource = Add<vcl::DataSource>("SpravSource");

  DBGridEh1 = Add<vcl::DBGrid>("DBGridEh1");
  DBGridEh1->SetAlign(vcl::Align::Client);
  DBGridEh1->SetDataSource(SpravSource);
  DBGridEh1->AddColumn("NAME", "Название", 320);
  DBGridEh1->AddColumn("TIP", "Тип", 90);
  DBGridEh1->SetReadOnly(true);
  DBGridEh1->SetRowSelect(true);
  DBGridEh1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { DBGridEh1KeyDown(k, s); };
  DBGridEh1->OnKeyPress = [this](char32_t& k) { DBGridEh1KeyPress(k); };
  DBGridEh1->OnDblClick = [this] { DBGridEh1DblClick(); };

  SetBounds(0, 0, 480, 520);
  NalSprav->BeforeOpen = [this](dbf::Table&) { NalSpravBeforeOpen(); };
  OnCreate = [this] { FormCreate(); };
}

void TFormSprav::FormCreate() {
  vcl::Splash splash("Подключение справочников!");
  struct Level {
    dbf::Table* table;
    const char* file;
    const char* tag;
    const char* key;
    std::uint8_t* flag;
  };
  const Level levels[5] = {
      {RegTable, "k1reg.dbf", "tag_reg1", "Name+Tip", &HasRegions},
      {RaiTable, "k2rai.dbf", "tag_rai2", "Kodreg+Name+Tip", &HasDistricts},
      {TownTable, "k3tow.dbf", "tag_tow3", "Kodreg+Kodrai+Name+Tip", &HasTowns},
      {NasPunktTable, "k4nas.dbf", "tag_nas4", "Kodreg+Kodrai+Kodtow+Name+Tip", &HasSettlements},
      {StreetTable, "k5str.dbf", "tag_str4", "Kodreg+Kodrai+Kodtow+Kodnas+Name+Tip", &HasStreets},
  };
  for (auto* f : {&HasRegions, &HasDistricts, &HasTowns, &HasSettlements, &HasStreets}) *f = 0;
  const auto& spr = core::State().SprDir;
  for (const Level& l : levels) {
    core::PointAt(*l.table, spr, l.file);
    // A missing level makes it and every level under it unusable.
    if (!os::FileExists(os::ResolveName(spr, l.file))) break;
    *l.flag = 1;
    l.table->AddIndex(dbf::IndexDef{l.tag, l.key, "Deleted()!=true"});
    l.table->SetIndexName(l.tag);
    l.table->Open();
  }
}

void TFormSprav::NalSpravBeforeOpen() {
  auto& st = core::State();
  const std::string table = tx::Trim(NalSprav->TableName());
  // A year whose list changed brings its own copy in spr\<year>; the others read spr.
  NalSprav->SetDatabaseName(records::YearCodeListFolder(st.ProgramDir, st.ReportYear, table));
  if (const core::TableLayout* l = core::FindLayout(table)) NalSprav->SetCodePage(l->codePage);
}

std::optional<std::string> TFormSprav::PickCode(const std::string& caption,
                                                const std::string& fileName) {
  dbf::Table& list = *NalSprav;
  list.Close();
  SetCaption(caption);
  list.SetTableName(fileName);
  NalSpravBeforeOpen();
  // An empty window teaches nothing: say which list is missing or empty and where it belongs.
  const std::filesystem::path folder = list.DatabaseName();
  if (!os::FileExists(os::ResolveName(folder, fileName))) {
    vcl::MessageBox(tx::Format("Справочник \"%s\" не найден: в папке %s нет файла %s!", caption,
                               folder.string(), fileName),
                    "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
    return std::nullopt;
  }
  list.Open();
  if (list.IsEmpty()) {
    list.Close();
    vcl::MessageBox(tx::Format("Справочник \"%s\" пуст: в файле %s нет ни одной записи!\n"
                               "Заполните его или положите на его место справочник той же структуры "
                               "(поля NAME и TIP).",
                               caption, os::ResolveName(folder, fileName).string()),
                    "Предупреждение", vcl::MB_OK | vcl::MB_ICONWARNING);
    return std::nullopt;
  }
  SpravSource->SetDataSet(&list);
  // A code is found by typing it (the lists are long, the codes known by heart).
  DBGridEh1->SetSearchField("TIP");
  bool ok = false;
  try {
    ok = ShowModal() == vcl::mrOk;
  } catch (...) {
    DBGridEh1->SetSearchField("");
    list.Close();
    throw;
  }
  DBGridEh1->SetSearchField("");
  std::optional<std::string> code;
  if (ok && !list.IsEmpty()) code = tx::Trim(list.FieldByName("TIP").AsString());
  list.Close();
  return code;
}

void TFormSprav::DBGridEh1KeyDown(vcl::Word& key, vcl::ShiftState) { core::ChooseByKey(*this, key); }

void TFormSprav::DBGridEh1KeyPress(char32_t& key) {
  // Type-ahead by one character, in the street list only.
  if (SpravSource->DataSet() != StreetTable || !StreetTable->Active()) return;
  char32_t ch = key;
  bool cyrillic = ch >= U'А' && ch <= U'я';
  bool digit = ch >= U'1' && ch <= U'9';
  if (!cyrillic && !digit) return;
  key = 0;
  char32_t wanted = tx::UpperChar(ch);
  dbf::Bookmark here = StreetTable->GetBookmark();
  for (StreetTable->First(); !StreetTable->Eof(); StreetTable->Next()) {
    std::string name = StreetTable->FieldByName("NAME").AsString();
    std::size_t p = 0;
    if (!name.empty() && tx::UpperChar(tx::NextCodePoint(name, p)) == wanted) return;
  }
  if (StreetTable->BookmarkValid(here)) StreetTable->GotoBookmark(here);
}

void TFormSprav::DBGridEh1DblClick() { SetModalResult(vcl::mrOk); }

std::string TFormSprav::BuildAddressLevelFilter(int level) {
  if (!CardAddress) return "";
  const int lv = level > 10 ? level - 10 : level;
  auto edits = CardAddress(level > 10 ? 1 : 0).edits;
  std::string name, type;
  if (!RegTable->Active() || !SplitNameType(tx::Trim(edits[1]->Text()), name, type)) return "";
  if (!RegTable->FindKey(tx::Format("%-40s%-10s", name, type))) return "";
  std::string reg = RegTable->FieldByName("KODREG").AsRawString();
  if (lv == 2) return tx::Format("Kodreg='%s'", reg);

  // A lower edit that is not found counts as absent ("000").
  auto code = [&](dbf::Table* t, int editIndex, const std::string& prefix, const char* field) {
    std::string text = tx::Trim(edits[editIndex]->Text());
    std::string n, ty;
    if (tx::CharCount(text) > 3 && t->Active() && SplitNameType(text, n, ty) &&
        t->FindKey(prefix + tx::Format("%-40s%-10s", n, ty)))
      return t->FieldByName(field).AsRawString();
    return std::string("000");
  };
  std::string rai = code(RaiTable, 2, reg, "KODRAI");
  if (lv == 3) return tx::Format("Kodreg='%s' and Kodrai='%s'", reg, rai);
  std::string tow = code(TownTable, 3, reg + rai, "KODTOW");
  if (lv == 4) return tx::Format("Kodreg='%s' and Kodrai='%s' and Kodtow='%s'", reg, rai, tow);
  std::string nas = code(NasPunktTable, 4, reg + rai + tow, "KODNAS");
  return tx::Format("Kodreg='%s' and Kodrai='%s' and Kodtow='%s'and Kodnas='%s'", reg, rai, tow, nas);
}

int TFormSprav::PickAddressLevel(int level) {
  const int lv = level > 10 ? level - 10 : level;
  const int address = level > 10 ? 1 : 0;
  if (lv < 1 || lv > 5) return 0;
  const std::uint8_t flags[5] = {HasRegions, HasDistricts, HasTowns, HasSettlements, HasStreets};
  if (!flags[lv - 1]) return 0;
  dbf::Table* tables[5] = {RegTable, RaiTable, TownTable, NasPunktTable, StreetTable};
  dbf::Table& t = *tables[lv - 1];

  SetCaption(kCaptions[lv - 1]);
  if (lv > 1) {
    std::string filter = BuildAddressLevelFilter(level);
    t.SetFilter(filter);
    t.SetFiltered(!filter.empty());
  }
  t.First();
  SpravSource->SetDataSet(&t);
  auto switchOff = [&] {
    if (lv > 1) t.SetFiltered(false);
  };
  vcl::ModalResult r = vcl::mrNone;
  try {
    r = ShowModal();
  } catch (...) {
    switchOff();
    throw;
  }
  if (r == vcl::mrOk && !t.IsEmpty() && CardAddress) {
    const records::AddressControls card = CardAddress(address);
    std::string text = tx::Trim(t.FieldByName("NAME").AsString()) + " " + tx::Trim(t.FieldByName("TIP").AsString());
    card.edits[lv]->SetText(text);
    if (level == 1 && card.regionCode) card.regionCode->SetCaption(t.FieldByName("KODREG").AsString());
    if (lv == 5) {
      std::string index = tx::Trim(t.FieldByName("INDEX").AsString());
      vcl::DBEdit* shown = card.index;
      if (index != tx::Trim(shown->Text()) &&
          vcl::MessageBox("Заменить индекс?", "Подтверждение", vcl::MB_OKCANCEL) == vcl::IDOK &&
          Spisok_ls) {
        dbf::Table& acc = *Spisok_ls->AdsSpsLs;
        if (acc.State() == dbf::TableState::Browse) acc.Edit();
        acc.FieldByName(address == 0 ? "IND_REG" : "IND_PRG").SetAsInteger(tx::ParseIntOr(index, 0));
      }
    }
  }
  switchOff();
  return 1;
}

std::optional<bool> records::CodeListHas(const std::string& fileName, const std::string& code) {
  const auto& st = core::State();
  const std::filesystem::path folder = records::YearCodeListFolder(st.ProgramDir, st.ReportYear, fileName);
  if (!os::FileExists(os::ResolveName(folder, fileName))) return std::nullopt;
  try {
    dbf::Table list("CodeList");
    list.SetDatabaseName(folder);
    list.SetTableName(fileName);
    if (const core::TableLayout* l = core::FindLayout(fileName)) list.SetCodePage(l->codePage);
    list.Open();
    if (list.IsEmpty()) return std::nullopt;
    const std::string want = tx::Trim(code);
    dbf::Field& tip = list.FieldByName("TIP");
    for (list.First(); !list.Eof(); list.Next())
      if (tx::Trim(tip.AsString()) == want) return true;
    return false;
  } catch (const std::exception&) {
    // A list that cannot be read checks nothing; the picker says what is wrong with it.
    return std::nullopt;
  }
}
