/*
 * Builds the dialog in which a person's changed data is confirmed, and checks it when the user
 * agrees. The name, sex, birth data and both addresses are plain edits that the caller reads after
 * ShowModal, while the controls of the "Паспорт" page are bound to the current account and change
 * it directly. Agreeing runs Button5Click, which either lets the form close or shows the first
 * refusal, leads the user to the field and keeps the form open. Sex gives the checks and the
 * caller the same normalized letter.
 */
#include "packets/Chang_date.h"

#include <array>
#include <utility>

#include "core/account_list.h"
#include "packets/CertificateExchange.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/Otdel.h"
#include "records/PersonalData.h"

// Set by packets::WriteChangeApplication for the life of its dialog and null otherwise, so test it
// before use.
TChang_date* Chang_date = nullptr;

TChang_date::TChang_date() : AppForm("Chang_date", "Изменившиеся данные") {
  SetCentered(true);
  auto upper = [](vcl::Edit* e, int maxLength) {
    e->SetCharCase(vcl::CharCase::Upper);
    e->SetMaxLength(maxLength);
    return e;
  };
  Label1 = Add<vcl::Label>("Label1", "Фамилия");
  FAMEdit = upper(Add<vcl::Edit>("FAMEdit"), 40);
  Label2 = Add<vcl::Label>("Label2", "Имя");
  NameEdit = upper(Add<vcl::Edit>("NameEdit"), 40);
  Label3 = Add<vcl::Label>("Label3", "Отчество");
  OtchEdit = upper(Add<vcl::Edit>("OtchEdit"), 40);
  CheckBox1 = Add<vcl::CheckBox>("CheckBox1", "Отмена отчества");
  Label4 = Add<vcl::Label>("Label4", "Пол (м/ж)");
  SexEdit = upper(Add<vcl::Edit>("SexEdit"), 1);
  Label5 = Add<vcl::Label>("Label5", "Дата рождения");
  DateBorn = Add<vcl::DateEdit>("DateBorn");
  GroupBox1 = Add<vcl::GroupBox>("GroupBox1", "Место рождения");
  Label6 = Add<vcl::Label>(GroupBox1, "Label6", "Тип");
  TypeBorn = Add<vcl::ComboBox>(GroupBox1, "TypeBorn");
  TypeBorn->SetItems({"ОСОБОЕ", "СТАНДАРТ"});
  Label7 = Add<vcl::Label>(GroupBox1, "Label7", "Населенный пункт");
  TownBorn = upper(Add<vcl::Edit>(GroupBox1, "TownBorn"), 33);
  Label8 = Add<vcl::Label>(GroupBox1, "Label8", "Райн");
  RaionBorn = upper(Add<vcl::Edit>(GroupBox1, "RaionBorn"), 33);
  Label9 = Add<vcl::Label>(GroupBox1, "Label9", "Область");
  OblBorn = upper(Add<vcl::Edit>(GroupBox1, "OblBorn"), 33);
  Label10 = Add<vcl::Label>(GroupBox1, "Label10", "Страна");
  ContBorn = upper(Add<vcl::Edit>(GroupBox1, "ContBorn"), 33);
  CheckBox2 = Add<vcl::CheckBox>("CheckBox2", "Отмена места рождения");
  Label25 = Add<vcl::Label>("Label25", "Представление сведений работодателем");
  Master = Add<vcl::ComboBox>("Master");
  Master->SetItems({"ПРЕДСТАВЛ", "БУДУТ"});
  // Preset, so that a duplicate application gets its mark about submitted data even when the user
  // does not touch the list.
  Master->SetText("ПРЕДСТАВЛ");

  // The order of the pages matters: Button5Click finds the page of a faulty address by index, 1
  // for registration and 2 for residence.
  PageControl1 = Add<vcl::PageControl>("PageControl1");
  TabSheet1 = Add<vcl::TabSheet>(PageControl1, "TabSheet1", "Паспорт");
  TabSheet2 = Add<vcl::TabSheet>(PageControl1, "TabSheet2", "Адрес регистрации");
  TabSheet3 = Add<vcl::TabSheet>(PageControl1, "TabSheet3", "Адрес проживания");

  // Taken once, while the form is built: without Spisok_ls at that moment the "Паспорт" controls
  // stay unbound for the life of the form.
  vcl::DataSource* account = Spisok_ls ? Spisok_ls->DataSource1 : nullptr;
  auto bind = [&](vcl::DataLink* c, const char* field) {
    c->SetDataSource(account);
    c->SetDataField(field);
  };
  Add<vcl::Label>(TabSheet1, "Label11", "Тип документа");
  // Shows the document's NAME from the list but keeps its KOD_DOC in the account's TYPE_DOC.
  DBLookupComboBox1 = Add<vcl::LookupComboBox>(TabSheet1, "DBLookupComboBox1");
  bind(DBLookupComboBox1, "TYPE_DOC");
  DBLookupComboBox1->SetListSource(Otdel ? Otdel->DocsSource : nullptr);
  DBLookupComboBox1->SetKeyField("KOD_DOC");
  DBLookupComboBox1->SetListField("NAME");
  Add<vcl::Label>(TabSheet1, "Label12", "Серия");
  DBEdit1 = Add<vcl::DBEdit>(TabSheet1, "DBEdit1");
  bind(DBEdit1, "SERIA");
  DBEdit1->SetCharCase(vcl::CharCase::Upper);
  Add<vcl::Label>(TabSheet1, "Label13", "Номер");
  DBEdit2 = Add<vcl::DBEdit>(TabSheet1, "DBEdit2");
  bind(DBEdit2, "NOMER");
  Add<vcl::Label>(TabSheet1, "Label14", "Дата выдачи");
  DBDateEdit1 = Add<vcl::DBDateEdit>(TabSheet1, "DBDateEdit1");
  bind(DBDateEdit1, "DATA_PASP");
  Add<vcl::Label>(TabSheet1, "Label15", "Кем выдан");
  DBEdit3 = Add<vcl::DBEdit>(TabSheet1, "DBEdit3");
  bind(DBEdit3, "KOMM_PASP");
  DBEdit3->SetCharCase(vcl::CharCase::Upper);
  Add<vcl::Label>(TabSheet1, "Label16", "Название(для ИНОЕ)");
  DBEdit4 = Add<vcl::DBEdit>(TabSheet1, "DBEdit4");
  bind(DBEdit4, "NM_DOC");
  DBEdit4->SetCharCase(vcl::CharCase::Upper);

  const char* captions[10] = {"Код страны", "Регион (F3)", "Район (F3)", "Город(F3)", "Нас.пункт(F3)",
                              "Улица(F3)",  "Дом",         "Корпус",     "Квартира",  "Индекс"};
  // Builds the ten captioned edits of one address page and stores each pointer in the member that
  // `edits` names at the same position. The suffix keeps control names apart (OblEd and OblEd1),
  // and so do the label bases: 30 gives Label30 to Label39, 40 gives Label40 to Label49.
  auto address = [&](vcl::TabSheet* page, const char* suffix, const char* indexName, int labelBase,
                     vcl::Edit** edits[10]) {
    const char* names[9] = {"CntrEd", "OblEd", "RaiEd", "TownEd", "NasEd", "StrEd", "HousEd", "KrpEd", "FltEd"};
    for (int i = 0; i < 10; ++i) {
      Add<vcl::Label>(page, "Label" + std::to_string(labelBase + i), captions[i]);
      std::string name = i < 9 ? std::string(names[i]) + suffix : std::string(indexName);
      vcl::Edit* e = Add<vcl::Edit>(page, name);
      // Country code and index are numbers; the names are kept in capitals.
      if (i != 0 && i != 9) e->SetCharCase(vcl::CharCase::Upper);
      *edits[i] = e;
    }
  };
  // Both lists must follow the order of `captions`, country code first and index last; a swapped
  // entry would put a member under the wrong caption.
  vcl::Edit** registered[10] = {&CntrEd, &OblEd, &RaiEd, &TownEd, &NasEd, &StrEd, &HousEd, &KrpEd, &FltEd, &IndEd};
  vcl::Edit** actual[10] = {&CntrEd1, &OblEd1, &RaiEd1, &TownEd1, &NasEd1, &StrEd1, &HousEd1, &KrpEd1, &FltEd1, &Ind2};
  RegLab = Add<vcl::Label>(TabSheet2, "RegLab", "");
  vcl::Font bold = RegLab->GetFont();
  bold.bold = true;
  RegLab->SetFont(bold);
  address(TabSheet2, "", "IndEd", 30, registered);
  address(TabSheet3, "1", "Ind2", 40, actual);

  StPan = Add<vcl::Panel>("StPan");
  StPan->SetAlign(vcl::Align::Bottom);
  Button5 = Add<vcl::Button>(StPan, "Button5", "Согласиться");
  Button5->SetDefault(true);
  // This result alone would close the form, so Button5Click has to take it back when it refuses.
  Button5->SetModalResult(vcl::mrOk);
  Button5->OnClick = [this] { Button5Click(); };
  Button6 = Add<vcl::Button>(StPan, "Button6", "Отказаться");
  Button6->SetCancel(true);
  Button6->SetModalResult(vcl::mrCancel);

  OnActivate = [this] { FormActivate(); };
}

void TChang_date::FormActivate() {
  std::string who;
  if (Spisok_ls && Spisok_ls->AdsSpsLs->Active()) {
    dbf::Table& t = *Spisok_ls->AdsSpsLs;
    // The name comes from the account, not from the edits, so the caption shows who is being
    // changed under the old name.
    who = t.FieldByName("FAM").AsString() + " " + t.FieldByName("IMA").AsString() + " " +
          t.FieldByName("OTCH").AsString();
  }
  SetCaption("Изменившиеся данные: " + who);
  // A cancelled patronymic is erased from the account, so the check has to be made anew whenever
  // the form is activated.
  CheckBox1->SetChecked(false);
}

// Latin M and Cyrillic М look the same on screen, so the Latin one is turned into the Cyrillic
// letter that the comparisons and the application use. Other input comes back trimmed and in
// capitals, blank included.
std::string TChang_date::Sex() const {
  const std::string sex = tx::Upper(tx::Trim(SexEdit->Text()));
  return sex == "M" ? "М" : sex;
}

// Stops at the first fault: sex, then the registration address, then the residence address. A
// blank sex passes, as it means no change.
void TChang_date::Button5Click() {
  std::string refusal;
  int page = -1;
  const std::string sex = Sex();
  vcl::Edit* fault = nullptr;  // the field to mend, the focus goes there after the box
  if (!sex.empty() && sex != "М" && sex != "Ж") {
    refusal = "Пол указывается буквой М или Ж!";
    fault = SexEdit;
  }
  // The account keeps an address as one text of comma-separated parts, split again by
  // position: a comma inside a part would shift every later one, a longer flat or text be cut.
  static const char* const kParts[8] = {"Регион", "Район", "Город", "Населенный пункт",
                                        "Улица",  "Дом",   "Корпус", "Квартира"};
  const std::pair<const char*, std::array<vcl::Edit*, 8>> addresses[2] = {
      {"Адрес регистрации", {OblEd, RaiEd, TownEd, NasEd, StrEd, HousEd, KrpEd, FltEd}},
      {"Адрес проживания", {OblEd1, RaiEd1, TownEd1, NasEd1, StrEd1, HousEd1, KrpEd1, FltEd1}}};
  for (int a = 0; a < 2 && refusal.empty(); ++a) {
    const auto& [name, edits] = addresses[a];
    std::string parts[8];
    for (int k = 0; k < 8; ++k) {
      parts[k] = edits[k]->Text();
      // The loop goes on after a refusal, but the first part with a comma stays the one reported.
      if (refusal.empty() && parts[k].find(',') != std::string::npos) {
        refusal = tx::Format("%s: поле \"%s\" не может содержать запятую!", name, kParts[k]);
        fault = edits[k];
      }
    }
    if (refusal.empty() && tx::CharCount(tx::Trim(parts[7])) > records::kFlatWidth) {
      refusal = tx::Format("%s: поле \"%s\" длиннее %i символов!", name, kParts[7],
                           static_cast<int>(records::kFlatWidth));
      fault = edits[7];
    }
    // Measures the text as it would be stored, so the eight commas count too: eight parts of 10
    // characters make 88. Characters are counted, not bytes.
    if (refusal.empty() && tx::CharCount(packets::BuildAddressText(parts)) > records::kAddressWidth) {
      refusal = records::kAddressTooLong;
      // The longest part is the one to shorten.
      fault = edits[0];
      // The strict comparison keeps the earlier of two equally long parts.
      for (vcl::Edit* e : edits)
        if (tx::CharCount(e->Text()) > tx::CharCount(fault->Text())) fault = e;
    }
    // Address 0 is on page 1 and address 1 on page 2, page 0 being "Паспорт". After a fault in the
    // sex the loop is not entered and `page` stays -1, so the open page is left as it is.
    if (!refusal.empty()) page = a + 1;
  }
  if (refusal.empty()) return;
  vcl::MessageBox(refusal, "Ошибка", vcl::MB_OK);
  // The page is brought forward before the focus is set, since an edit on a hidden page cannot
  // take it.
  if (page >= 0) PageControl1->SetActivePageIndex(page);
  if (fault) fault->SetFocus();
  // Overrides the button's mrOk, so the form stays open with everything typed still in it.
  SetModalResult(vcl::mrNone);
}
