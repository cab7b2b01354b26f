#pragma once
// "Бюджетные данные ЕФС-1 1.3": the editor of one budget-sphere pay record, loaded from and
// saved to the current row of FormSpsBudg's Budg. "Продолжить" (OK, Enter) saves,
// "Отказаться" (Cancel, Esc) leaves the record as it was. The code edits open the code
// picker by their button or F3.
#include "core/appform.h"
#include "platform/vcl/controls.h"

class TFormAddBudg : public core::AppForm {
 public:
  TFormAddBudg();

  vcl::SpinEdit* SpinMonth;        // "Месяц" 1..12
  vcl::DateEdit* DateStart;        // "Дата" (DATA_N)
  vcl::DateEdit* DateEnd;          // "Дата" (DATA_F)
  vcl::ComboBox* EditPodrazd;      // "Стр.подразделение": the department number, typed
  vcl::Label* LabelOtdel;          // the department's name
  vcl::ButtonEdit* EditDolg;       // "Код наименования должности ЕФС" (kod_prf.dbf)
  vcl::ButtonEdit* EditKatP;       // "Код категории персонала(С)" (pers_b.dbf)
  vcl::RadioGroup* RadioZvan;      // " Ученая степень"
  vcl::ButtonEdit* EditZvanN;      // academic title (zvan.dbf)
  vcl::ButtonEdit* EditZvanP;      // honorary title (poch_zvr.dbf)
  vcl::ComboBox* ComboSpecU;       // "Специальные отраслевые условия"
  vcl::SpinEdit* SpinSpecN;        // its value 0..4
  vcl::RadioGroup* RadioDog;       // " Вид договора"
  vcl::RadioGroup* RadioDogD;      // " Срок договора"
  vcl::ButtonEdit* EditKval;       // "Профессиональная квалификационная группа" (prof_grp.dbf)
  vcl::SpinEdit* SpinKvalU;        // "Квалификационный уровень" 0..11
  vcl::RadioGroup* RadioKvalK;     // " Квалификационная категория"
  vcl::ComboBox* ComboVred;        // "Степень вредности (опасности)"
  vcl::RadioGroup* RadioTrud;      // "  Оплата труда"
  vcl::CalcEdit* CalcStvk;         // "Штатная еденица" (3 decimals, at most 1)
  vcl::CalcEdit* CalcBase;         // "Размер фиксированной части по договору"
  vcl::CalcEdit* CalcChas;         // "Количество рабочих часов" норма
  vcl::CalcEdit* CalcChasR;        // факт
  vcl::CheckBox* CheckNStg;        // from 2024: not counted in the average headcount
  vcl::Button* Button1;            // "Продолжить"
  vcl::Button* Button2;            // "Отказаться"

  void FormShow();
  // Mode 1 changes the current Budg row, mode 0 saves the dialog's values as a new row
  // (a copy) with the next free position of the account and month. A record changed into
  // another month keeps its position there when free, else takes the next free one, and its
  // payments and hours move with it, all written together. Nothing is changed when the
  // dialog is not left with "Продолжить".
  void EditBudgetRecord(int mode);
  // "Продолжить": a harm class that is no number is refused with the editor still open,
  // the focus on it and the rest of the typing kept.
  void Button1Click();
  // Shows the department of the typed number.
  void EditPodrazdChange();
  // The picker of a code edit (button or F3).
  void PickCode(vcl::ButtonEdit* edit);
};

extern TFormAddBudg* FormAddBudg;
