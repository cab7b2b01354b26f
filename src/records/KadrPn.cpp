#include "records/KadrPn.h"

#include "core/account_list.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/dbf/expr.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "records/FormPodrazd.h"
#include "records/FormSprav.h"
#include "records/Otdel.h"
#include "records/PersonalData.h"

TKadrPn* KadrPn = nullptr;

namespace {

dbf::Table* Account() {
  if (!Spisok_ls || !Spisok_ls->AdsSpsLs->Active()) return nullptr;
  return Spisok_ls->AdsSpsLs;
}

void BeginEdit(dbf::Table& t) {
  if (t.State() == dbf::TableState::Browse) t.Edit();
}

std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

const char* const kTooLong = records::kAddressTooLong;

}  // namespace

TKadrPn::~TKadrPn() {
  if (FormSprav) FormSprav->CardAddress = nullptr;
}

TKadrPn::TKadrPn() : AppForm("KadrPn", "Кадровые данные") {
  SetHelpTopic(10);
  // The address classifier writes a picked level into this card's edits.
  if (FormSprav)
    FormSprav->CardAddress = [this](int address) {
      return records::AddressControls{AddressEdits(address), address == 0 ? RegLab : nullptr,
                                      address == 0 ? IndEd : Ind2};
    };
  vcl::DataSource* src = Spisok_ls ? Spisok_ls->DataSource1 : nullptr;
  int labels = 0;
  auto label = [&](vcl::Container* parent, const char* caption) {
    return Add<vcl::Label>(parent, "LabelK" + std::to_string(++labels), caption);
  };
  auto bind = [&](vcl::DataLink* c, const char* field) {
    c->SetDataSource(src);
    c->SetDataField(field);
  };
  auto edit = [&](vcl::Container* parent, const char* name, const char* caption, const char* field,
                  bool upper = false, int maxLength = 0) {
    if (caption) label(parent, caption);
    auto* e = Add<vcl::DBEdit>(parent, name);
    bind(e, field);
    if (upper) e->SetCharCase(vcl::CharCase::Upper);
    e->SetMaxLength(maxLength);
    return e;
  };
  auto date = [&](vcl::Container* parent, const char* name, const char* caption, const char* field) {
    label(parent, caption);
    auto* d = Add<vcl::DBDateEdit>(parent, name);
    bind(d, field);
    return d;
  };
  auto lookup = [&](vcl::Container* parent, const char* name, const char* caption, const char* field,
                    vcl::DataSource* list, const char* key) {
    label(parent, caption);
    auto* l = Add<vcl::LookupComboBox>(parent, name);
    bind(l, field);
    l->SetListSource(list);
    l->SetKeyField(key);
    l->SetListField("NAME");
    return l;
  };
  auto combo = [&](vcl::Container* parent, const char* name, const char* caption, const char* field,
                   std::vector<std::string> items) {
    label(parent, caption);
    auto* c = Add<vcl::DBComboBox>(parent, name);
    bind(c, field);
    c->SetItems(std::move(items));
    c->SetStyle(vcl::ComboStyle::DropDownList);
    return c;
  };

  // --- header -------------------------------------------------------------------------------
  auto* top = Add<vcl::Panel>("Panel1");
  top->SetAlign(vcl::Align::Top);
  auto* head = Add<vcl::Panel>(top, "Panel3");
  head->SetAlign(vcl::Align::Left);
  head->SetWidth(400);
  auto* head2 = Add<vcl::Panel>(top, "Panel4");
  head2->SetAlign(vcl::Align::Client);
  label(head, "Отдел");
  DBComboBox4 = Add<vcl::DBComboBox>(head, "DBComboBox4");
  bind(DBComboBox4, "OTDEL");
  Label69 = Add<vcl::Label>(head, "Label69", "");
  DBEdit7 = edit(head, "DBEdit7", "Табельный номер", "TN");
  DBEdit1 = edit(head, "DBEdit1", "Фамилия", "FAM", true);
  DBEdit2 = edit(head, "DBEdit2", "Имя", "IMA", true);
  DBEdit3 = edit(head, "DBEdit3", "Отчество", "OTCH", true);
  DBEdit15 = edit(head, "DBEdit15", "Страховой номер", "STR_NOM");
  DBEdit19 = edit(head, "DBEdit19", "ИНН", "INN");
  DBEdit14 = edit(head2, "DBEdit14", "Наименование ТО ПФР", "NAME_PF", true);
  DBEdit13 = edit(head2, "DBEdit13", "Должность", "DOLG", true);
  DBEdit16 = edit(head2, "DBEdit16", "Телефон", "TELEF", true);
  DBDateEdit1 = date(head2, "DBDateEdit1", "Дата рождения", "DAT_BORN");
  DBDateEdit3 = date(head2, "DBDateEdit3", "Дата поступления", "DATE_POST");
  DBDateEdit5 = date(head2, "DBDateEdit5", "Дата увольнения", "DATE_UVOL");
  label(head2, "Дата выхода на пенсию");
  DatePens = Add<vcl::DateEdit>(head2, "DatePens");
  DBDateEdit7 = date(head2, "DBDateEdit7", "Дата заполнения заявления на уплату дополнительных взносов", "DATA_DBR");
  RadioGroup1 = Add<vcl::RadioGroup>(head, "RadioGroup1", "Пол");
  RadioGroup1->SetItems({"мужской", "женский"});
  RadioGroup1->SetColumns(2);

  auto* bottom = Add<vcl::Panel>("Panel2");
  bottom->SetAlign(vcl::Align::Bottom);
  Button1 = Add<vcl::Button>(bottom, "Button1", "Сохранить");
  Button1->SetModalResult(vcl::mrOk);
  Button1->OnClick = [this] { Button1Click(); };
  Button2 = Add<vcl::Button>(bottom, "Button2", "Отказаться");
  Button2->SetModalResult(vcl::mrCancel);
  Button2->SetCancel(true);

  PageControl1 = Add<vcl::PageControl>("PageControl1");
  PageControl1->SetAlign(vcl::Align::Client);
  const char* captions[10] = {"Паспорт",  "Адрес рег.", "Адрес прож.", "Место рождения", "Гражданство",
                              "Данные для ПФ", "Договорники", "Периоды", "Имущ.вычет", "Подразделение"};
  for (int i = 0; i < 10; ++i)
    Pages[i] = Add<vcl::TabSheet>(PageControl1, "TabSheet" + std::to_string(i + 1), captions[i]);

  vcl::DataSource* docs = Otdel ? Otdel->DocsSource : nullptr;
  vcl::DataSource* countries = Otdel ? Otdel->CntrSource : nullptr;
  vcl::DataSource* forms = Otdel ? Otdel->FormSource : nullptr;
  vcl::DataSource* pay = Otdel ? Otdel->PlatSource : nullptr;

  // 0 Паспорт
  DBLookupComboBox5 = lookup(Pages[0], "DBLookupComboBox5", "Тип документа", "TYPE_DOC", docs, "KOD_DOC");
  DBText1 = Add<vcl::DBText>(Pages[0], "DBText1");
  bind(DBText1, "TYPE_DOC");
  Label45 = Add<vcl::Label>(Pages[0], "Label45", "Название(для ИНОЕ)");
  DBEdit17 = edit(Pages[0], "DBEdit17", nullptr, "NM_DOC", true);
  DBEdit8 = edit(Pages[0], "DBEdit8", "Серия", "SERIA");
  DBEdit9 = edit(Pages[0], "DBEdit9", "Номер", "NOMER");
  DBEdit10 = edit(Pages[0], "DBEdit10", "Кем выдан", "KOMM_PASP", true);
  DBDateEdit2 = date(Pages[0], "DBDateEdit2", "Дата выдачи", "DATA_PASP");

  // 1 and 2: the two addresses
  auto addressPage = [&](vcl::TabSheet* page, const std::string& suffix, std::array<vcl::Edit*, 9>& out) {
    const char* parts[9] = {"Код страны", "Регион (F3)", "Район (F3)", "Город (F3)", "Нас.пункт (F3)",
                            "Улица (F3)", "Дом", "Корпус", "Квартира"};
    const char* names[9] = {"CntrEd", "OblEd", "RaiEd", "TownEd", "NasEd", "StrEd", "HousEd", "KrpEd", "FltEd"};
    for (int k = 0; k < 9; ++k) {
      label(page, parts[k]);
      out[k] = Add<vcl::Edit>(page, names[k] + suffix);
      if (k > 0) out[k]->SetCharCase(vcl::CharCase::Upper);
    }
    // The flat is a part of five characters in the stored text.
    out[8]->SetMaxLength(static_cast<int>(records::kFlatWidth));
  };
  std::array<vcl::Edit*, 9> reg{}, prg{};
  addressPage(Pages[1], "", reg);
  RegLab = Add<vcl::Label>(Pages[1], "RegLab", "");
  IndEd = edit(Pages[1], "IndEd", "Индекс", "IND_REG");
  addressPage(Pages[2], "1", prg);
  Ind2 = edit(Pages[2], "Ind2", "Индекс", "IND_PRG");
  CntrEd = reg[0], OblEd = reg[1], RaiEd = reg[2], TownEd = reg[3], NasEd = reg[4];
  StrEd = reg[5], HousEd = reg[6], KrpEd = reg[7], FltEd = reg[8];
  CntrEd1 = prg[0], OblEd1 = prg[1], RaiEd1 = prg[2], TownEd1 = prg[3], NasEd1 = prg[4];
  StrEd1 = prg[5], HousEd1 = prg[6], KrpEd1 = prg[7], FltEd1 = prg[8];

  // 3 Место рождения
  DBComboBox1 = combo(Pages[3], "DBComboBox1", "Тип", "TYPE_BORN", {"СТАНДАРТ", "ОСОБОЕ"});
  DBEdit20 = edit(Pages[3], "DBEdit20", "Страна", "CONT_BRN", true, 33);
  DBEdit21 = edit(Pages[3], "DBEdit21", "Область", "OBL_BRN", true, 33);
  DBEdit22 = edit(Pages[3], "DBEdit22", "Район", "RYN_BRN", true, 33);
  DBEdit23 = edit(Pages[3], "DBEdit23", "Город", "PNK_BRN", true, 33);

  // 4 Гражданство
  DBLookupComboBox1 = lookup(Pages[4], "DBLookupComboBox1", "Гражданство", "GRAGD", countries, "KOD");
  DBCheckBox1 = Add<vcl::DBCheckBox>(Pages[4], "DBCheckBox1", "Резидент");
  bind(DBCheckBox1, "REZ");
  DBEdit24 = edit(Pages[4], "DBEdit24", "Адрес в стране проживания(для нерезидентов)", "ADR_IN");
  RezGroup = Add<vcl::RadioGroup>(Pages[4], "RezGroup", " Резидент ");
  RezGroup->SetItems({"Не резидент", "Резидент", "Высококвалиф.специалист не резидент",
                      "Программа по переселению не резидент", "Беженец(убежище) не резидент",
                      "Работа по патенту"});
  RezGroup->OnClick = [this] { RezGroupClick(); };

  // 5 Данные для ПФ
  DBLookupComboBox2 = lookup(Pages[5], "DBLookupComboBox2", "Тип формы", "TYPE_FORM", forms, "KOD");
  DBLookupComboBox3 = lookup(Pages[5], "DBLookupComboBox3", "Категория плательщика", "KAT_PAY", pay, "KOD");
  DBComboBox2 = combo(Pages[5], "DBComboBox2", "Вид валюты", "MONEY", {"РУБ", "ДОЛ", "ДМ"});
  DBComboBox3 = combo(Pages[5], "DBComboBox3", "Код доп.тарифа", "DOP_TAR", {"", "АВИА"});
  DBCheckBox2 = Add<vcl::DBCheckBox>(Pages[5], "DBCheckBox2", "Пенсионеры буд.года");
  bind(DBCheckBox2, "PRZ");
  DBEdit25 = edit(Pages[5], "DBEdit25", "N акта о смерти", "ACT_DEAF");
  Label74 = Add<vcl::Label>(Pages[5], "Label74", "Государственная (муниципальная) служба");
  GosBox = Add<vcl::ComboBox>(Pages[5], "GosBox");
  GosBox->SetStyle(vcl::ComboStyle::DropDownList);
  GosBox->SetItems({"Нет", "Замещения лицом гос.должности субъекта РФ,на постоянной основе",
                    "Замещения лицом государственной должности РФ",
                    "Замещения лицом должности гос.гражданской службы РФ",
                    "Замещения лицом должности муниципальной службы",
                    "Замещения лицом муницип.должности, заменяемой на пост.основе"});

  // 6 Договорники
  DBEdit26 = edit(Pages[6], "DBEdit26", "Номер договора", "NOM_DOC", true);
  DBDateEdit4 = date(Pages[6], "DBDateEdit4", "Дата договора", "DATA_DOC");
  DBComboBox5 = combo(Pages[6], "DBComboBox5", "Вид выплаты", "TYPE_PAY", {"АВАНС", "ПРОЧЕЕ"});

  // 7 Периоды
  label(Pages[7], "По временной нетрудоспособности:");
  DBEdit27 = edit(Pages[7], "DBEdit27", "Месяцев", "BL_M", false, 2);
  DBEdit28 = edit(Pages[7], "DBEdit28", "Дней", "BL_D");
  label(Pages[7], "Отпуск без сохранения заработной платы:");
  DBEdit29 = edit(Pages[7], "DBEdit29", "Месяцев", "SX_M");
  DBEdit30 = edit(Pages[7], "DBEdit30", "Дней", "SX_D");

  // 8 Имущ.вычет
  DBEdit31 = edit(Pages[8], "DBEdit31", "N уведомления", "N_UV");
  DBDateEdit6 = date(Pages[8], "DBDateEdit6", "Дата выдачи", "DATA_UV");
  DBEdit32 = edit(Pages[8], "DBEdit32", "Код ИФНС", "N_NAL");

  // 9 Подразделение
  label(Pages[9], "ОКАТО/ОКТМО");
  OktmoEdit = Add<vcl::ButtonEdit>(Pages[9], "OktmoEdit");
  OktmoEdit->SetReadOnly(true);
  OktmoEdit->OnButtonClick = [this] { OktmoEditButtonClick(); };
  OktmoEdit->OnChange = [this] { OktmoEditChange(); };
  label(Pages[9], "КПП");
  LabelKpp = Add<vcl::Label>(Pages[9], "LabelKpp", "");
  label(Pages[9], "ИФНС");
  LabelIFNS = Add<vcl::Label>(Pages[9], "LabelIFNS", "");
  label(Pages[9], "ОКТМО");
  LabelOKTMO = Add<vcl::Label>(Pages[9], "LabelOKTMO", "");
  PageControl1->SetActivePageIndex(9);

  DBEdit7->OnExit = [this] { DBEdit7Change(); };
  DBEdit15->OnExit = [this] { DBEdit15Exit(); };
  DBComboBox4->OnChange = [this] { DBComboBox4Change(); };
  DBLookupComboBox5->OnCloseUp = [this] { DBLookupComboBox5CloseUp(); };
  OblEd->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { OblEdKeyDown(k, s); };
  RaiEd->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { RaiEdKeyDown(k, s); };
  TownEd->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { TownEdKeyDown(k, s); };
  NasEd->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { NasEdKeyDown(k, s); };
  StrEd->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { StrEdKeyDown(k, s); };
  OblEd1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { OblEd1KeyDown(k, s); };
  RaiEd1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { RaiEd1KeyDown(k, s); };
  TownEd1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { TownEd1KeyDown(k, s); };
  NasEd1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { NasEd1KeyDown(k, s); };
  StrEd1->OnKeyDown = [this](vcl::Word& k, vcl::ShiftState s) { StrEd1KeyDown(k, s); };

  SetBounds(0, 0, 980, 640);
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](vcl::CloseAction& a) { FormClose(a); };
}

void TKadrPn::FormCreate() {}

std::array<vcl::Edit*, 9> TKadrPn::AddressEdits(int address) const {
  if (address == 0) return {CntrEd, OblEd, RaiEd, TownEd, NasEd, StrEd, HousEd, KrpEd, FltEd};
  return {CntrEd1, OblEd1, RaiEd1, TownEd1, NasEd1, StrEd1, HousEd1, KrpEd1, FltEd1};
}

void TKadrPn::FormShow() {
  dbf::Table* acc = Account();
  if (!acc) return;
  const int year = core::State().ReportYear;
  RadioGroup1->SetItemIndex(acc->FieldByName("SEX").AsBoolean() ? 0 : 1);
  SplitJoinAddress(this, 0);
  SplitJoinAddress(this, 1);
  FillDepartmentList();
  RegLab->SetCaption(acc->FieldByName("KD_REG").AsString());
  DatePens->SetDate(TransferPensionDate(0));
  Label69->SetCaption(FindDepartmentName(tx::Trim(acc->FieldByName("OTDEL").AsString())));
  RezGroup->SetItemIndex(acc->FieldByName("TP_NDFL").AsInteger());
  if (year < 2017) {
    Label74->Hide();
    GosBox->Hide();
  } else {
    Label74->Show();
    GosBox->Show();
    GosBox->SetItemIndex(acc->FieldByName("BL_D").AsInteger());
  }
  OktmoEdit->SetText(acc->FieldByName("OKATO").AsString());
  ShowCardSubdivision();
  Pages[6]->SetTabVisible(year < 2014);
  Pages[7]->SetTabVisible(year < 2014);
  if (PageControl1->ActivePage() && !PageControl1->ActivePage()->TabVisible())
    PageControl1->SetActivePageIndex(9);
  if (year < 2015) {
    RezGroup->Hide();
    DBCheckBox1->SetReadOnly(false);
  } else {
    RezGroup->Show();
    DBCheckBox1->SetReadOnly(true);
  }
  UpdateDocumentNameState();
  if (Spisok_ls) Spisok_ls->ApplyModernFont(this);

  // What the card showed, so that closing it leaves an untouched address exactly as stored.
  for (int a = 0; a < 2; ++a) {
    auto edits = AddressEdits(a);
    for (int k = 0; k < 9; ++k) shownAddress_[a][k] = edits[k]->Text();
  }
  shownRegion_ = RegLab->Caption();
  const char* what[2] = {"регистрации", "проживания"};
  const char* fields[2] = {"ADR_REG", "ADR_PRG"};
  for (int a = 0; a < 2; ++a) {
    std::string lost = tx::Trim(records::SplitAddress(acc->FieldByName(fields[a]).AsString()).lost);
    if (!lost.empty())
      vcl::MessageBox(tx::Format("Часть адреса %s не помещается в поля карточки: \"%s\"!", what[a], lost),
                      "Предупреждение", vcl::MB_OK);
  }
}

namespace {

bool AddressChanged(const TKadrPn& card, int address, const std::array<std::string, 9>& shown,
                    const std::string& shownRegion) {
  auto edits = card.AddressEdits(address);
  for (int k = 0; k < 9; ++k)
    if (edits[k]->Text() != shown[k]) return true;
  return address == 0 && card.RegLab->Caption() != shownRegion;
}

records::AddressParts PartsOf(const TKadrPn& card, int address) {
  records::AddressParts parts;
  auto edits = card.AddressEdits(address);
  for (int k = 0; k < 9; ++k) parts[k] = edits[k]->Text();
  return parts;
}

}  // namespace

void TKadrPn::Button1Click() {
  for (int a = 0; a < 2; ++a) {
    if (!AddressChanged(*this, a, shownAddress_[a], shownRegion_)) continue;
    if (tx::CharCount(records::JoinAddress(PartsOf(*this, a))) > records::kAddressWidth) {
      vcl::MessageBox(kTooLong, "Ошибка", vcl::MB_OK);
      PageControl1->SetActivePageIndex(a + 1);
      // The longest part is the one to shorten.
      auto edits = AddressEdits(a);
      vcl::Edit* longest = edits[0];
      for (vcl::Edit* e : edits)
        if (tx::CharCount(e->Text()) > tx::CharCount(longest->Text())) longest = e;
      longest->SetFocus();
      SetModalResult(vcl::mrNone);
      return;
    }
  }
}

void TKadrPn::FormClose(vcl::CloseAction&) {
  dbf::Table* acc = Account();
  if (!acc) return;
  const int year = core::State().ReportYear;
  BeginEdit(*acc);
  acc->FieldByName("SEX").SetAsBoolean(RadioGroup1->ItemIndex() == 0);
  if (year >= 2015 && RezGroup->ItemIndex() >= 0) {
    acc->FieldByName("TP_NDFL").SetAsInteger(RezGroup->ItemIndex());
    acc->FieldByName("REZ").SetAsBoolean(RezGroup->ItemIndex() != 0);
  }
  if (year >= 2017 && GosBox->ItemIndex() >= 0) acc->FieldByName("BL_D").SetAsInteger(GosBox->ItemIndex());
  // An address the user did not touch keeps its stored text; the caller cancels anything
  // else written here unless the card was saved.
  if (GetModalResult() == vcl::mrOk) {
    if (AddressChanged(*this, 0, shownAddress_[0], shownRegion_)) SplitJoinAddress(this, 2);
    if (AddressChanged(*this, 1, shownAddress_[1], shownRegion_)) SplitJoinAddress(this, 3);
  }
  TransferPensionDate(1);
  acc->FieldByName("OKATO").SetAsString(OktmoEdit->Text());
}

tx::Date TKadrPn::TransferPensionDate(int mode) {
  dbf::Table* acc = Account();
  if (!acc) return tx::Date();
  if (mode == 0) return tx::Date(dbf::DayNumber(acc->FieldByName("PR_SUM4").AsFloat()));
  BeginEdit(*acc);
  acc->FieldByName("PR_SUM4").SetAsFloat(DatePens->Date().Serial());
  return tx::Date();
}

void TKadrPn::FillDepartmentList() {
  DBComboBox4->ClearItems();
  if (!Otdel || !Otdel->Adsotdel->Active()) return;
  dbf::Table& t = *Otdel->Adsotdel;
  for (t.First(); !t.Eof(); t.Next()) DBComboBox4->AddItem(t.FieldByName("NOMER").AsString());
}

void TKadrPn::ShowCardSubdivision() {
  LabelKpp->SetCaption("");
  LabelIFNS->SetCaption("");
  LabelOKTMO->SetCaption("");
  std::string code = tx::Trim(OktmoEdit->Text());
  if (code.empty() || !FormPodrazd) return;
  // Longer texts are a code, shorter ones a running number; a text of exactly seven
  // characters is neither and shows nothing.
  if (tx::CharCount(code) == 7) return;
  if (FormPodrazd->FindSubdivision(code, "", "", 0)) ShowSubdivisionLabels();
}

void TKadrPn::ShowSubdivisionLabels() {
  if (!FormPodrazd || !FormPodrazd->OkatoTable->Active()) return;
  dbf::Table& t = *FormPodrazd->OkatoTable;
  LabelKpp->SetCaption(t.FieldByName("KPP").AsString());
  LabelIFNS->SetCaption(t.FieldByName("N_NAL").AsString());
  LabelOKTMO->SetCaption(t.FieldByName("OKATO").AsString());
}

void TKadrPn::UpdateDocumentNameState() {
  Label45->SetEnabled(false);
  DBEdit17->SetEnabled(false);
  std::string code = WithoutBlanks(DBText1->Caption());
  if (code.empty()) return;
  if (code == "91") {
    Label45->SetEnabled(true);
    DBEdit17->SetEnabled(true);
    return;
  }
  dbf::Table* acc = Account();
  if (acc && !acc->FieldByName("NM_DOC").AsString().empty()) {
    BeginEdit(*acc);
    acc->FieldByName("NM_DOC").SetAsString("");
  }
}

void TKadrPn::DBEdit7Change() {
  dbf::Table* acc = Account();
  if (!acc) return;
  std::string tn = tx::Format("%7s", TrimRightSpaces(acc->FieldByName("TN").AsString()));
  BeginEdit(*acc);
  acc->FieldByName("TN").SetAsString(tn);
}

void TKadrPn::DBEdit15Exit() {
  // A refused number is typed again where it was.
  if (CheckInsuranceNumber() < 0) DBEdit15->SetFocus();
}

void TKadrPn::DBComboBox4Change() { Label69->SetCaption(FindDepartmentName(tx::Trim(DBComboBox4->Text()))); }

void TKadrPn::DBLookupComboBox5CloseUp() { UpdateDocumentNameState(); }

void TKadrPn::RezGroupClick() {
  dbf::Table* acc = Account();
  if (!acc) return;
  BeginEdit(*acc);
  acc->FieldByName("REZ").SetAsBoolean(RezGroup->ItemIndex() != 0);
}

void TKadrPn::OktmoEditButtonClick() {
  if (!FormPodrazd) return;
  FormPodrazd->EditMode = 0;
  if (FormPodrazd->ShowModal() != vcl::mrOk || FormPodrazd->OkatoTable->IsEmpty()) return;
  OktmoEdit->SetText(std::to_string(FormPodrazd->OkatoTable->FieldByName("NM_PDR").AsInteger()));
  ShowSubdivisionLabels();
}

void TKadrPn::OktmoEditChange() {}

void TKadrPn::PickLevel(vcl::Word& key, int level) {
  if (key != vcl::VK_F3) return;
  key = 0;
  if (FormSprav) FormSprav->PickAddressLevel(level);
}

void TKadrPn::OblEdKeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 1); }
void TKadrPn::RaiEdKeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 2); }
void TKadrPn::TownEdKeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 3); }
void TKadrPn::NasEdKeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 4); }
void TKadrPn::StrEdKeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 5); }
void TKadrPn::OblEd1KeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 11); }
void TKadrPn::RaiEd1KeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 12); }
void TKadrPn::TownEd1KeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 13); }
void TKadrPn::NasEd1KeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 14); }
void TKadrPn::StrEd1KeyDown(vcl::Word& k, vcl::ShiftState) { PickLevel(k, 15); }

void SplitJoinAddress(TKadrPn* card, int mode) {
  dbf::Table* acc = Account();
  if (!card || !acc || mode < 0 || mode > 3) return;
  const int address = mode % 2;
  const char* field = address == 0 ? "ADR_REG" : "ADR_PRG";
  auto edits = card->AddressEdits(address);
  if (mode < 2) {
    records::AddressSplit split = records::SplitAddress(acc->FieldByName(field).AsString());
    for (int k = 0; k < 9; ++k) edits[k]->SetText(split.parts[k]);
    return;
  }
  records::AddressParts parts;
  for (int k = 0; k < 9; ++k) parts[k] = edits[k]->Text();
  std::string text = records::JoinAddress(parts);
  // A text the field cannot hold is refused rather than cut.
  if (tx::CharCount(text) > records::kAddressWidth) {
    vcl::MessageBox(kTooLong, "Ошибка", vcl::MB_OK);
    return;
  }
  BeginEdit(*acc);
  acc->FieldByName(field).SetAsString(text);
  if (mode == 2) {
    std::string region = WithoutBlanks(card->RegLab->Caption());
    if (tx::CharCount(region) >= 2) acc->FieldByName("KD_REG").SetAsString(region);
  }
}

int CheckInsuranceNumber() {
  dbf::Table* acc = Account();
  if (!acc) return 1;
  // Typed as eleven digits (or with a hyphen before the control digits) it is the same
  // number: kept in the one form every report writes.
  const std::string typed = acc->FieldByName("STR_NOM").AsRawString();
  const std::string stored = StoredSnils(typed);
  if (tx::TrimRight(stored) != tx::TrimRight(typed)) {
    BeginEdit(*acc);
    acc->FieldByName("STR_NOM").SetAsString(stored);
  }
  // A number in no notation of it is refused as one whose control digits do not agree: the
  // reports would leave the person out.
  if ((tx::Trim(stored).empty() || SnilsInForm(stored)) && records::InsuranceNumberValid(stored)) return 1;
  vcl::MessageBox("Неверный страховой номер! ", "Ошибка", vcl::MB_OK);
  BeginEdit(*acc);
  acc->FieldByName("STR_NOM").SetAsString("");
  return -1;
}
