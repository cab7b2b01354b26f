#include "ledgers/FormAddBudg.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/account_list.h"
#include "core/program_state.h"
#include "ledgers/BudgetRecords.h"
#include "ledgers/FormSpsBudg.h"
#include "platform/dbf/sharing.h"
#include "platform/text/format.h"
#include "platform/vcl/application.h"
#include "records/Otdel.h"

TFormAddBudg* FormAddBudg = nullptr;

namespace {

struct Picker {
  const char* caption;
  const char* file;
};

// The code lists of the spr folder behind each code edit.
const std::map<std::string, Picker>& Pickers() {
  static const std::map<std::string, Picker> p = {
      {"EditDolg", {"Код профессии ЕФС1", "kod_prf.dbf"}},
      {"EditKatP", {"Код категории персонала", "pers_b.dbf"}},
      {"EditKval", {"Квалификационная группа", "prof_grp.dbf"}},
      {"EditZvanN", {"Звания", "zvan.dbf"}},
      {"EditZvanP", {"Почетные Звания", "poch_zvr.dbf"}}};
  return p;
}

}  // namespace

TFormAddBudg::TFormAddBudg() : AppForm("FormAddBudg", "Бюджетные данные ЕФС-1 1.3") {
  SetCentered(true);
  SetBounds(0, 0, 720, 760);
  auto* body = Add<vcl::Panel>("PanelBody");
  body->SetAutoLayout(false);
  int y = 8;
  auto label = [&](const std::string& name, const std::string& text, int x, int w) {
    Add<vcl::Label>(body, name, text)->SetBounds(x, y + 2, w, 20);
  };
  auto codeEdit = [&](const std::string& name, int x, int w) {
    auto* e = Add<vcl::ButtonEdit>(body, name);
    e->SetMaxLength(40);
    e->SetBounds(x, y, w, 22);
    return e;
  };
  auto radio = [&](const std::string& name, const std::string& caption, std::vector<std::string> items,
                   int x, int w, int columns) {
    auto* r = Add<vcl::RadioGroup>(body, name, caption);
    r->SetItems(std::move(items));
    r->SetColumns(columns);
    r->SetBounds(x, y, w, 58);
    return r;
  };

  label("LabelMonth", "Месяц", 10, 60);
  SpinMonth = Add<vcl::SpinEdit>(body, "SpinMonth");
  SpinMonth->SetRange(1, 12);
  SpinMonth->SetBounds(70, y, 60, 22);
  label("LabelDate", "Дата", 150, 40);
  DateStart = Add<vcl::DateEdit>(body, "DateStart");
  DateStart->SetBounds(195, y, 110, 22);
  label("LabelDateTo", "Дата", 320, 40);
  DateEnd = Add<vcl::DateEdit>(body, "DateEnd");
  DateEnd->SetBounds(365, y, 110, 22);
  y += 32;
  label("LabelPodrazd", "Стр.подразделение", 10, 130);
  EditPodrazd = Add<vcl::ComboBox>(body, "EditPodrazd");
  EditPodrazd->SetBounds(145, y, 90, 22);
  LabelOtdel = Add<vcl::Label>(body, "LabelOtdel", "");
  LabelOtdel->SetBounds(245, y + 2, 450, 20);
  y += 32;
  label("LabelDolg", "Код наименования должности ЕФС", 10, 240);
  EditDolg = codeEdit("EditDolg", 255, 200);
  y += 32;
  label("LabelKatP", "Код категории персонала(С)", 10, 240);
  EditKatP = codeEdit("EditKatP", 255, 200);
  y += 32;
  RadioZvan = radio("RadioZvan", " Ученая степень", {"нет", "кандидат наук", "доктор наук"}, 10, 380, 3);
  EditZvanN = codeEdit("EditZvanN", 400, 140);
  EditZvanN->SetBounds(400, y + 24, 140, 22);
  EditZvanP = codeEdit("EditZvanP", 550, 140);
  EditZvanP->SetBounds(550, y + 24, 140, 22);
  y += 66;
  label("LabelSpecU", "Специальные отраслевые условия", 10, 240);
  ComboSpecU = Add<vcl::ComboBox>(body, "ComboSpecU");
  ComboSpecU->SetItems({"0", "ПС", "ФМП", "РМБ", "РСМП", "ФАП"});
  ComboSpecU->SetBounds(255, y, 90, 22);
  SpinSpecN = Add<vcl::SpinEdit>(body, "SpinSpecN");
  SpinSpecN->SetRange(0, 4);
  SpinSpecN->SetBounds(355, y, 60, 22);
  y += 32;
  RadioDog = radio("RadioDog", " Вид договора",
                   {"Основной", "Внутр. совместительство", "Внешнее совместительство"}, 10, 480, 3);
  y += 66;
  RadioDogD = radio("RadioDogD", " Срок договора", {"неопределенный срок", "срочный"}, 10, 300, 2);
  y += 66;
  label("LabelKval", "Профессиональная квалификационная группа", 10, 300);
  EditKval = codeEdit("EditKval", 315, 200);
  y += 32;
  label("LabelKvalU", "Квалификационный уровень", 10, 200);
  SpinKvalU = Add<vcl::SpinEdit>(body, "SpinKvalU");
  SpinKvalU->SetRange(0, 11);
  SpinKvalU->SetBounds(215, y, 60, 22);
  y += 32;
  RadioKvalK = radio("RadioKvalK", " Квалификационная категория", {"нет", "первая", "вторая", "высшая"}, 10, 400, 4);
  y += 66;
  label("LabelVred", "Степень вредности (опасности)", 10, 220);
  ComboVred = Add<vcl::ComboBox>(body, "ComboVred");
  ComboVred->SetItems({"1", "2", "3.1", "3.2", "3.3", "3.4", "4"});
  ComboVred->SetBounds(235, y, 70, 22);
  y += 32;
  RadioTrud = radio("RadioTrud", "  Оплата труда",
                    {"Сдельная", "Повременная (оклад)", "Повременная (час.ставка)", "Иное"}, 10, 690, 4);
  y += 66;
  label("LabelStvk", "Штатная еденица", 10, 130);
  CalcStvk = Add<vcl::CalcEdit>(body, "CalcStvk");
  CalcStvk->SetDecimals(3);
  CalcStvk->SetRange(0, 1);
  CalcStvk->SetBounds(145, y, 80, 22);
  label("LabelBase", "Размер фиксированной части по договору", 240, 280);
  CalcBase = Add<vcl::CalcEdit>(body, "CalcBase");
  CalcBase->SetBounds(525, y, 110, 22);
  y += 32;
  label("LabelChas", "Количество рабочих часов", 10, 200);
  label("LabelChasN", "норма", 215, 50);
  CalcChas = Add<vcl::CalcEdit>(body, "CalcChas");
  CalcChas->SetBounds(265, y, 80, 22);
  label("LabelChasF", "факт", 360, 40);
  CalcChasR = Add<vcl::CalcEdit>(body, "CalcChasR");
  CalcChasR->SetBounds(400, y, 80, 22);
  y += 32;
  CheckNStg = Add<vcl::CheckBox>(body, "CheckNStg",
                                 "Работники, не включаемые в расчет среднесписочной численности");
  CheckNStg->SetBounds(10, y, 500, 22);

  Button1 = Add<vcl::Button>("Button1", "Продолжить");
  Button1->SetModalResult(vcl::mrOk);
  Button1->SetDefault(true);
  Button2 = Add<vcl::Button>("Button2", "Отказаться");
  Button2->SetModalResult(vcl::mrCancel);
  Button2->SetCancel(true);

  for (vcl::ButtonEdit* e : {EditDolg, EditKatP, EditZvanN, EditZvanP, EditKval}) {
    e->OnButtonClick = [this, e] { PickCode(e); };
    e->OnKeyDown = [this, e](vcl::Word& key, vcl::ShiftState) {
      if (key != vcl::VK_F3) return;
      key = 0;
      PickCode(e);
    };
  }
  Button1->OnClick = [this] { Button1Click(); };
  EditPodrazd->OnCloseUp = [this] { EditPodrazdChange(); };
  EditPodrazd->OnChange = [this] { EditPodrazdChange(); };
  OnShow = [this] { FormShow(); };
}

void TFormAddBudg::FormShow() { CheckNStg->SetVisible(core::State().ReportYear >= 2024); }

namespace {
std::string NotANumber(const std::string& text) { return tx::Format("\"%s\" не является числом!", text.c_str()); }
}  // namespace

void TFormAddBudg::Button1Click() {
  if (ledgers::ParseHarmClass(ComboVred->Text())) return;
  vcl::MessageBox(NotANumber(ComboVred->Text()), "Ошибка", vcl::MB_OK | vcl::MB_ICONERROR);
  SetModalResult(vcl::mrNone);
  ComboVred->SetFocus();
}

void TFormAddBudg::EditPodrazdChange() { LabelOtdel->SetCaption(FindDepartmentName(EditPodrazd->Text())); }

void TFormAddBudg::PickCode(vcl::ButtonEdit* edit) {
  auto it = Pickers().find(edit->Name());
  if (it == Pickers().end()) return;
  if (auto code = ledgers::PickBudgetCode(it->second.caption, it->second.file)) edit->SetText(*code);
}

void TFormAddBudg::EditBudgetRecord(int mode) {
  if (!FormSpsBudg || !Spisok_ls) return;
  dbf::Table& b = *FormSpsBudg->Budg;
  if (!b.Active()) return;
  const bool withHeadcount = core::State().ReportYear >= 2024;
  auto text = [&b](const char* f) { return b.FieldByName(f).AsString(); };
  auto integer = [&b](const char* f) { return b.FieldByName(f).AsInteger(); };

  // A code is kept whole: the edits take no more than their field holds.
  const std::pair<vcl::ButtonEdit*, const char*> codes[] = {
      {EditDolg, "DOLG"}, {EditKatP, "KAT_P"}, {EditZvanN, "ZVAN_N"}, {EditZvanP, "ZVAN_P"}, {EditKval, "KVAL"}};
  for (auto [edit, field] : codes) edit->SetMaxLength(std::min(40, b.FieldByName(field).Width()));

  SpinMonth->SetValue(integer("MONTH"));
  DateStart->SetDate(b.FieldByName("DATA_N").AsDate());
  DateEnd->SetDate(b.FieldByName("DATA_F").AsDate());
  EditPodrazd->SetText(text("PODRAZD"));
  LabelOtdel->SetCaption(text("OTDEL"));
  EditDolg->SetText(text("DOLG"));
  EditKatP->SetText(text("KAT_P"));
  RadioZvan->SetItemIndex(integer("ZVAN"));
  EditZvanN->SetText(text("ZVAN_N"));
  EditZvanP->SetText(text("ZVAN_P"));
  ComboSpecU->SetText(text("SPEC_U"));
  SpinSpecN->SetValue(integer("SPEC_N"));
  RadioDog->SetItemIndex(integer("DOG"));
  RadioDogD->SetItemIndex(integer("DOG_D"));
  EditKval->SetText(text("KVAL"));
  SpinKvalU->SetValue(integer("KVALU"));
  RadioKvalK->SetItemIndex(integer("KVALK"));
  ComboVred->SetText(ledgers::HarmClassText(b.FieldByName("VRED").AsFloat()));
  RadioTrud->SetItemIndex(integer("TRUD"));
  CalcStvk->SetValue(b.FieldByName("STVK").AsFloat());
  CalcBase->SetValue(b.FieldByName("BASE").AsFloat());
  CalcChas->SetValue(b.FieldByName("CHAS").AsFloat());
  CalcChasR->SetValue(b.FieldByName("CHAS_R").AsFloat());
  if (withHeadcount) CheckNStg->SetChecked(integer("N_STG") == 1);

  if (ShowModal() != vcl::mrOk) return;

  // "Продолжить" has refused a harm class that is not a number; should one come here all
  // the same, nothing is written rather than half a record.
  const std::optional<double> vred = ledgers::ParseHarmClass(ComboVred->Text());
  if (!vred) throw std::runtime_error(NotANumber(ComboVred->Text()));

  const int month = static_cast<int>(SpinMonth->Value());
  const double ident = b.FieldByName("IDENT").AsFloat();
  const int oldMonth = integer("MONTH");
  const int oldPoz = integer("POZ");
  // A record changed into another month keeps its position there when it is free and takes
  // the next free one otherwise: two records of one key would share their payments and hours.
  const bool moved = mode == 1 && month != oldMonth;
  const int poz = mode == 1 ? (moved ? ledgers::NextFreePosition(b, month, oldPoz - 1) : oldPoz)
                            : ledgers::NextFreePosition(b, month, oldPoz);
  try {
    // The record and the payments and hours that go with it are written together.
    dbf::Transaction tx(core::State().YearDir);
    if (mode == 1) {
      b.Edit();
    } else {
      b.Append();
      b.FieldByName("IDENT").SetAsFloat(Spisok_ls->AdsSpsLs->FieldByName("IDENT").AsFloat());
    }
    auto set = [&b](const char* f, const std::string& v) { b.FieldByName(f).SetAsString(v); };
    auto setInt = [&b](const char* f, long long v) { b.FieldByName(f).SetAsInteger(static_cast<int>(v)); };
    setInt("MONTH", month);
    setInt("POZ", poz);
    b.FieldByName("DATA_N").SetAsDate(DateStart->Date());
    b.FieldByName("DATA_F").SetAsDate(DateEnd->Date());
    set("PODRAZD", EditPodrazd->Text());
    set("DOLG", EditDolg->Text());
    set("KAT_P", EditKatP->Text());
    setInt("ZVAN", std::max(0, RadioZvan->ItemIndex()));
    set("ZVAN_N", EditZvanN->Text());
    set("ZVAN_P", EditZvanP->Text());
    set("SPEC_U", ComboSpecU->Text());
    setInt("SPEC_N", SpinSpecN->Value());
    setInt("DOG", std::max(0, RadioDog->ItemIndex()));
    setInt("DOG_D", std::max(0, RadioDogD->ItemIndex()));
    set("KVAL", EditKval->Text());
    setInt("KVALU", SpinKvalU->Value());
    setInt("KVALK", std::max(0, RadioKvalK->ItemIndex()));
    b.FieldByName("VRED").SetAsFloat(*vred);
    setInt("TRUD", std::max(0, RadioTrud->ItemIndex()));
    b.FieldByName("STVK").SetAsFloat(CalcStvk->Value());
    b.FieldByName("BASE").SetAsFloat(CalcBase->Value());
    b.FieldByName("CHAS").SetAsFloat(CalcChas->Value());
    b.FieldByName("CHAS_R").SetAsFloat(CalcChasR->Value());
    set("OTDEL", LabelOtdel->Caption());
    if (withHeadcount) setInt("N_STG", CheckNStg->Checked() ? 1 : 0);
    if (moved)
      for (dbf::Table* t : {FormSpsBudg->SumBud, FormSpsBudg->ChsBud})
        ledgers::MoveRecordLines(*t, ident, oldMonth, oldPoz, month, poz);
    b.Post();
    tx.Commit();
  } catch (...) {
    // The transaction has put the rows back; the record is left as it was shown.
    if (b.State() != dbf::TableState::Browse) b.Cancel();
    throw;
  }
}
