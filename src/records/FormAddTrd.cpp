#include "records/FormAddTrd.h"

#include <algorithm>
#include <initializer_list>

#include "core/account_list.h"
#include "core/program_state.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/text/codepage.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormSpsStat.h"
#include "records/FormTrKng.h"
#include "records/Otdel.h"

TFormAddTrd* FormAddTrd = nullptr;

namespace records {

const char* const kFunctionCodeItems[12] = {
    "",
    "ДГПХ (Договор гражданско правового характера)",
    "ДАВТ (Договор авторского заказа)",
    "ДОИП (Договор на отчуждение исключительного права на произведения нуки,искусства,литературы)",
    "'ИЗЛД (Издательский лицензионный договор)",
    "ЛДПИ (Договор на право исрользование произведения нуки,искусства,литературы)",
    "НЕПД  ( неполный рабочий день)",
    "НЕПН   (неполная рабочая неделя)",
    "ДИСТ  ( дистанционная работа)",
    "НДОМ ( надомная работа.)",
    "ДГПХФЛНС  (Договор гражданско правового характера с уплатой травматизма)",
    "ДАВТФЛНС  (Договор авторского заказа с уплатой травматизма)",
};
const char* const kFunctionCodes[12] = {"",     "ДГПХ", "ДАВТ", "ДОИП", "ИЗЛД",     "ЛДПИ",
                                        "НЕПД", "НЕПН", "ДИСТ", "НДОМ", "ДГПХФЛНС", "ДАВТФЛНС"};

namespace {
constexpr std::size_t kStatSlot = 21, kPunktSlot = 21, kUvolSlot = 101;
constexpr std::size_t kReasonSize = kStatSlot + kPunktSlot + kUvolSlot;
}  // namespace

std::filesystem::path DismissalReasonsFile(const std::filesystem::path& programDir) {
  return os::ResolveName(os::ResolveName(programDir, "SPR"), "sps_st.amb");
}

int LoadDismissalReasons(const std::filesystem::path& file, dbf::Table& reasons) {
  if (!os::FileExists(file)) return 0;
  std::string bytes = os::ReadFile(file);
  if (bytes.size() < 4) return 0;
  std::int32_t n = os::LoadInt32(bytes.data());
  std::size_t present = (bytes.size() - 4) / kReasonSize;
  std::size_t count = n <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), present);
  os::BinaryReader r(std::move(bytes), file.string());
  r.Skip(4);
  for (std::size_t i = 0; i < count; ++i) {
    reasons.Append();
    reasons.FieldByName("STAT").SetAsString(tx::Trim(r.Text(kStatSlot)));
    reasons.FieldByName("PUNKT").SetAsString(tx::Trim(r.Text(kPunktSlot)));
    reasons.FieldByName("UVOL").SetAsString(tx::Trim(r.Text(kUvolSlot)));
    reasons.Post();
  }
  return static_cast<int>(count);
}

void SaveDismissalReasons(const std::filesystem::path& file, dbf::Table& reasons) {
  if (reasons.State() != dbf::TableState::Browse) reasons.Post();
  os::BinaryWriter body;
  std::int32_t n = 0;
  for (reasons.First(); !reasons.Eof(); reasons.Next()) {
    body.Text(tx::Trim(reasons.FieldByName("STAT").AsString()), kStatSlot);
    body.Text(tx::Trim(reasons.FieldByName("PUNKT").AsString()), kPunktSlot);
    body.Text(tx::Trim(reasons.FieldByName("UVOL").AsString()), kUvolSlot);
    ++n;
  }
  os::BinaryWriter w;
  w.Int32(n);
  w.Bytes(body.Data());
  os::CreateOutputFolder(file.parent_path());  // goes again when the write fails
  os::WriteFile(file, w.Data());
}

}  // namespace records

namespace {

const char* const kKinds[] = {"Прием на работу",
                              "Перевод",
                              "Переименование работодателя",
                              "Установление",
                              "Увольнение",
                              "Запрет занимать должность",
                              "ПРИОСТАНОВЛЕНИЕ",
                              "ВОЗОБНОВЛЕНИЕ",
                              "НАЧАЛО ДОГОВОРА ГПХ",
                              "ОКОНЧАНИЕ ДОГОВОРА ГПХ"};
constexpr int kHiring = 0, kDismissal = 4;  // item indexes

dbf::Table* Account() {
  if (!Spisok_ls || !Spisok_ls->AdsSpsLs->Active() || Spisok_ls->AdsSpsLs->IsEmpty()) return nullptr;
  return Spisok_ls->AdsSpsLs;
}

// A date the editor stores: day numbers up to 9 (before 09.01.1900) mean none.
tx::Date StoredDate(tx::Date d) { return d.Serial() > 9 ? d : tx::Date(); }

// The text as the reasons list holds it: trimmed and cut to the field.
std::string ReasonText(std::string_view s, std::size_t width) {
  return std::string(tx::LeftChars(tx::Trim(s), width));
}

vcl::Edit* AddEdit(TFormAddTrd& f, vcl::Container* parent, const char* name, int maxLength) {
  auto* e = f.Add<vcl::Edit>(parent, name);
  e->SetMaxLength(maxLength);
  return e;
}

}  // namespace

TFormAddTrd::TFormAddTrd() : AppForm("FormAddTrd", "Добавить,заменить запись") {
  StatData = AddMemoryTable("StatData", "StatData");

  Label1 = Add<vcl::Label>("Label1", "Вид мероприятия");
  ComboBox1 = Add<vcl::ComboBox>("ComboBox1");
  ComboBox1->SetStyle(vcl::ComboStyle::DropDownList);
  for (const char* k : kKinds) ComboBox1->AddItem(k);
  Label2 = Add<vcl::Label>("Label2", "Дата");
  DateEdit1 = Add<vcl::DateEdit>("DateEdit1");
  CheckBox1 = Add<vcl::CheckBox>("CheckBox1", "Совместитель");
  Label3 = Add<vcl::Label>("Label3", "Срок трудового договора");
  ComboBox4 = Add<vcl::ComboBox>("ComboBox4");
  ComboBox4->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox4->SetItems({"бессрочный", "до 6 месяцев", "более 6 месяцев"});
  Label4 = Add<vcl::Label>("Label4", "Должность, ");
  Edit1 = AddEdit(*this, this, "Edit1", 80);
  Label5 = Add<vcl::Label>("Label5", "Сведения");
  Edit2 = AddEdit(*this, this, "Edit2", 50);
  Label6 = Add<vcl::Label>("Label6", "Стр.подразделение");
  DBLookupComboBox1 = Add<vcl::LookupComboBox>("DBLookupComboBox1");
  DBLookupComboBox1->SetKeyField("NOMER");
  DBLookupComboBox1->SetListField("NOMER");
  Label7 = Add<vcl::Label>("Label7", "");
  Label8 = Add<vcl::Label>("Label8", "Конкретный вид поручаемой работы");
  Edit3 = AddEdit(*this, this, "Edit3", 200);
  Label9 = Add<vcl::Label>("Label9", "Код выполняемой функции");
  ComboBox2 = Add<vcl::ComboBox>("ComboBox2");
  ComboBox2->SetStyle(vcl::ComboStyle::DropDown);
  for (const char* item : records::kFunctionCodeItems) ComboBox2->AddItem(item);
  Label10 = Add<vcl::Label>("Label10", "Код выполняемой функции по ОКЗ");
  Edit4 = AddEdit(*this, this, "Edit4", 10);
  Label11 = Add<vcl::Label>("Label11", "Наименование документа");
  Edit5 = AddEdit(*this, this, "Edit5", 80);
  Label12 = Add<vcl::Label>("Label12", "Дата");
  DateEdit2 = Add<vcl::DateEdit>("DateEdit2");
  Label13 = Add<vcl::Label>("Label13", "Номер документа");
  Edit6 = AddEdit(*this, this, "Edit6", 30);
  Label14 = Add<vcl::Label>("Label14", "Серия документа");
  Edit7 = AddEdit(*this, this, "Edit7", 30);
  Label15 = Add<vcl::Label>(
      "Label15", "Работа в районах Крайнего Севера/местностях, приравненных к районам Крайнего Севера");
  ComboBox3 = Add<vcl::ComboBox>("ComboBox3");
  ComboBox3->SetStyle(vcl::ComboStyle::DropDownList);
  ComboBox3->SetItems({"", "РКС", "МКС"});

  GroupBox1 = Add<vcl::GroupBox>("GroupBox1", " Увольнение ");
  Label16 = Add<vcl::Label>(GroupBox1, "Label16", "Причина увольнения");
  Edit8 = AddEdit(*this, GroupBox1, "Edit8", 100);
  RadioGroup1 = Add<vcl::RadioGroup>(GroupBox1, "RadioGroup1", " Основание ");
  RadioGroup1->SetItems({"На основании ст. и п. ТК", "Иной норм.акт"});
  RadioGroup1->SetItemIndex(0);
  Label17 = Add<vcl::Label>(GroupBox1, "Label17", "Статья ТК");
  Edit9 = AddEdit(*this, GroupBox1, "Edit9", 20);
  Label18 = Add<vcl::Label>(GroupBox1, "Label18", "Пункт ТК");
  Edit10 = AddEdit(*this, GroupBox1, "Edit10", 20);
  Button3 = Add<vcl::Button>(GroupBox1, "Button3", "Выбор");
  Label19 = Add<vcl::Label>(GroupBox1, "Label19", "Наименование нормативного документа");
  Edit11 = AddEdit(*this, GroupBox1, "Edit11", 50);
  Label20 = Add<vcl::Label>(GroupBox1, "Label20", "Статья ФЗ");
  Edit12 = AddEdit(*this, GroupBox1, "Edit12", 10);
  Label21 = Add<vcl::Label>(GroupBox1, "Label21", "Часть");
  Edit13 = AddEdit(*this, GroupBox1, "Edit13", 10);
  Label22 = Add<vcl::Label>(GroupBox1, "Label22", "Пункт");
  Edit14 = AddEdit(*this, GroupBox1, "Edit14", 10);
  Label23 = Add<vcl::Label>(GroupBox1, "Label23", "Подпункт");
  // The book file keeps ten characters of the sub-clause.
  Edit15 = AddEdit(*this, GroupBox1, "Edit15", 10);

  Button1 = Add<vcl::Button>("Button1", "Продолжить");
  Button1->SetDefault(true);
  Button1->SetModalResult(vcl::mrOk);
  Button2 = Add<vcl::Button>("Button2", "Отказаться");
  Button2->SetCancel(true);
  Button2->SetModalResult(vcl::mrCancel);

  ComboBox1->OnChange = [this] { ComboBox1Change(); };
  ComboBox2->OnChange = [this] { ComboBox2Change(); };
  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  DBLookupComboBox1->OnChange = [this] { DBLookupComboBox1Change(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button3->OnClick = [this] { Button3Click(); };

  SetBounds(0, 0, 760, 640);
  OnShow = [this] { FormShow(); };
}

void TFormAddTrd::EditLabourEvent(int mode) {
  if (!FormTrKng) return;
  dbf::Table& t = *FormTrKng->TrdKng;
  bool add = mode == 0;
  if (!add && (!t.Active() || t.IsEmpty())) return;
  if (Otdel && DBLookupComboBox1->ListSource() != Otdel->OtdSource1)
    DBLookupComboBox1->SetListSource(Otdel->OtdSource1);
  if (add)
    FillForAdd();
  else
    FillForChange();
  if (ShowModal() != vcl::mrOk) return;
  WriteEvent(add);
}

void TFormAddTrd::FillForAdd() {
  dbf::Table* a = Account();
  DBLookupComboBox1->SetKeyValue(a ? tx::Trim(a->FieldByName("OTDEL").AsString()) : "");
  ShowDepartmentName();
  DateEdit1->SetDate({});
  DateEdit2->SetDate({});
  ComboBox1->SetItemIndex(kHiring);
  ComboBox3->SetItemIndex(0);
  Edit1->SetText(a ? a->FieldByName("DOLG").AsString() : "");
  Edit2->SetText("");
  Edit5->SetText("Приказ");
  Edit6->SetText("");
  Edit7->SetText("");
  RadioGroup1->SetItemIndex(0);
  for (vcl::Edit* e : {Edit11, Edit12, Edit13, Edit14, Edit15, Edit8, Edit9, Edit10, Edit3, Edit4})
    e->SetText("");
  ComboBox2->SetText("");
  CheckBox1->SetChecked(false);
  ComboBox4->SetItemIndex(0);
  ApplyEventKindDefaults();
}

void TFormAddTrd::FillForChange() {
  dbf::Table& t = *FormTrKng->TrdKng;
  auto text = [&](const char* f) { return t.FieldByName(f).AsString(); };
  int vid = t.FieldByName("VID").AsInteger();
  ComboBox1->SetItemIndex(vid >= 1 && vid <= 10 ? vid - 1 : -1);
  DateEdit1->SetDate(t.FieldByName("DN").AsDate());
  CheckBox1->SetChecked(t.FieldByName("PR_SOV").AsBoolean());
  int dlit = t.FieldByName("DLIT").AsInteger();
  ComboBox4->SetItemIndex(dlit >= 0 && dlit <= 2 ? dlit : 0);
  Edit1->SetText(text("DOLG"));
  Edit2->SetText(text("SVED"));
  DBLookupComboBox1->SetKeyValue(tx::Trim(text("PODR")));
  ShowDepartmentName();
  Edit3->SetText(text("VID_WORK"));
  ComboBox2->SetText(text("KD_FNK"));
  Edit4->SetText(text("OKZ"));
  Edit5->SetText(text("DOKUM"));
  DateEdit2->SetDate(t.FieldByName("DATA_D").AsDate());
  Edit6->SetText(text("N_DOC"));
  Edit7->SetText(text("S_DOC"));
  ComboBox3->SetText(text("SEVER"));
  Edit8->SetText(text("UVOL"));
  Edit9->SetText(text("STAT"));
  Edit10->SetText(text("PUNKT"));
  Edit11->SetText(text("DOK_UV"));
  Edit12->SetText(text("ST_UVOL"));
  // "Часть", "Пункт", "Подпункт" of the act, as the files and the payroll import read them.
  Edit13->SetText(text("CH_UVOL"));
  Edit14->SetText(text("PN_UVOL"));
  Edit15->SetText(text("PD_UVOL"));
  RadioGroup1->SetItemIndex(tx::Trim(text("DOK_UV")).empty() ? 0 : 1);
  GroupBox1->SetVisible(ComboBox1->ItemIndex() == kDismissal);
}

void TFormAddTrd::WriteEvent(bool add) {
  dbf::Table& t = *FormTrKng->TrdKng;
  if (add)
    t.Append();
  else
    t.Edit();
  auto set = [&](const char* f, const std::string& v) { t.FieldByName(f).SetAsString(v); };
  t.FieldByName("DN").SetAsDate(StoredDate(DateEdit1->Date()));
  t.FieldByName("DATA_D").SetAsDate(StoredDate(DateEdit2->Date()));
  t.FieldByName("VID").SetAsInteger(ComboBox1->ItemIndex() + 1);
  set("DOLG", Edit1->Text());
  set("SVED", Edit2->Text());
  set("STAT", Edit9->Text());
  set("PUNKT", Edit10->Text());
  set("DOKUM", Edit5->Text());
  set("N_DOC", Edit6->Text());
  set("S_DOC", Edit7->Text());
  // The department typed or chosen, also one missing from the list.
  set("PODR", DBLookupComboBox1->KeyValue());
  set("UVOL", Edit8->Text());
  set("VID_WORK", Edit3->Text());
  set("KD_FNK", FunctionCode());
  set("OKZ", Edit4->Text());
  set("ST_UVOL", Edit12->Text());
  set("CH_UVOL", Edit13->Text());
  set("PN_UVOL", Edit14->Text());
  set("PD_UVOL", Edit15->Text());
  set("DOK_UV", Edit11->Text());
  // A dismissal keeps the basis chosen last: the other one's fields, only hidden when the
  // choice changed, would be opened and reported again in its place.
  // Another kind of event has no dismissal: what was typed in the group before the kind
  // changed would be printed as its reason.
  static const std::vector<const char*> otherAct = {"DOK_UV", "ST_UVOL", "PN_UVOL", "PD_UVOL", "CH_UVOL"};
  static const std::vector<const char*> labourCodeFields = {"STAT", "PUNKT"};
  if (ComboBox1->ItemIndex() == kDismissal) {
    for (const char* f : RadioGroup1->ItemIndex() != 1 ? otherAct : labourCodeFields) set(f, "");
  } else {
    for (const auto* fields : {&otherAct, &labourCodeFields})
      for (const char* f : *fields) set(f, "");
    set("UVOL", "");
  }
  t.FieldByName("PR_SOV").SetAsBoolean(CheckBox1->Checked());
  set("SEVER", ComboBox3->Text());
  t.FieldByName("DLIT").SetAsInteger(std::max(0, ComboBox4->ItemIndex()));
  t.Post();
}

std::string TFormAddTrd::FunctionCode() const {
  int i = ComboBox2->ItemIndex();
  if (i >= 1 && i < 12) return records::kFunctionCodes[i];
  return ComboBox2->Text();
}

void TFormAddTrd::ApplyEventKindDefaults() {
  int kind = ComboBox1->ItemIndex();
  GroupBox1->SetVisible(kind == kDismissal);
  dbf::Table* a = Account();
  if (!a) return;
  const char* field = kind == kHiring ? "DATE_POST" : kind == kDismissal ? "DATE_UVOL" : nullptr;
  if (!field) return;
  tx::Date d = a->FieldByName(field).AsDate();
  if (d.IsEmpty()) return;
  DateEdit1->SetDate(d);
  DateEdit2->SetDate(d);
}

void TFormAddTrd::UpdateDismissalControls() {
  bool labourCode = RadioGroup1->ItemIndex() != 1;
  for (vcl::Control* c : std::initializer_list<vcl::Control*>{Label17, Edit9, Label18, Edit10})
    c->SetVisible(labourCode);
  Button3->SetVisible(labourCode && StatData->Active() && !StatData->IsEmpty());
  for (vcl::Control* c : std::initializer_list<vcl::Control*>{Label19, Edit11, Label20, Edit12, Label21,
                                                              Edit13, Label22, Edit14, Label23, Edit15})
    c->SetVisible(!labourCode);
}

bool TFormAddTrd::RememberDismissalReason() {
  std::string stat = ReasonText(Edit9->Text(), 20);
  std::string punkt = ReasonText(Edit10->Text(), 20);
  std::string uvol = ReasonText(Edit8->Text(), 100);
  if (stat.empty() && punkt.empty() && uvol.empty()) return false;
  dbf::Table& r = *StatData;
  if (r.State() != dbf::TableState::Browse) r.Post();
  auto findIt = [&] {
    for (r.First(); !r.Eof(); r.Next()) {
      if (tx::Trim(r.FieldByName("STAT").AsString()) == stat &&
          tx::Trim(r.FieldByName("PUNKT").AsString()) == punkt &&
          tx::Trim(r.FieldByName("UVOL").AsString()) == uvol)
        return true;
    }
    return false;
  };
  if (findIt()) return false;
  r.Append();
  r.FieldByName("STAT").SetAsString(stat);
  r.FieldByName("PUNKT").SetAsString(punkt);
  r.FieldByName("UVOL").SetAsString(uvol);
  r.Post();
  try {
    records::SaveDismissalReasons(records::DismissalReasonsFile(core::State().ProgramDir), r);
  } catch (...) {
    // Not saved: the list offers what its file holds.
    if (findIt()) r.Delete();
    throw;
  }
  return true;
}

void TFormAddTrd::ShowDepartmentName() {
  Label7->SetCaption(Otdel ? FindDepartmentName(DBLookupComboBox1->KeyValue()) : "");
}

// --- handlers ---------------------------------------------------------------------------------

void TFormAddTrd::FormShow() {
  if (!reasonsLoaded_) {
    reasonsLoaded_ = true;
    records::LoadDismissalReasons(records::DismissalReasonsFile(core::State().ProgramDir), *StatData);
  }
  StatData->SortOn("STAT;PUNKT");
  UpdateDismissalControls();
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);
}

void TFormAddTrd::ComboBox1Change() { ApplyEventKindDefaults(); }

// A new function code must not reset the dates of the event being changed.
void TFormAddTrd::ComboBox2Change() { GroupBox1->SetVisible(ComboBox1->ItemIndex() == kDismissal); }

void TFormAddTrd::RadioGroup1Click() { UpdateDismissalControls(); }

void TFormAddTrd::DBLookupComboBox1Change() { ShowDepartmentName(); }

void TFormAddTrd::Button1Click() { RememberDismissalReason(); }

void TFormAddTrd::Button3Click() {
  if (!FormSpsStat || FormSpsStat->ShowModal() != vcl::mrOk) return;
  dbf::Table& r = *StatData;
  if (r.IsEmpty()) return;
  Edit9->SetText(r.FieldByName("STAT").AsString());
  Edit10->SetText(r.FieldByName("PUNKT").AsString());
  Edit8->SetText(r.FieldByName("UVOL").AsString());
}
