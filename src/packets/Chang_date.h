#pragma once
// "Изменившиеся данные": the changed personal data of one person for the exchange (АДВ-2)
// and duplicate (АДВ-3) applications. Made anew for every person and freed after it, so
// nothing entered carries over; an empty edit means the item is not changed. The page
// "Паспорт" edits the identity document on the account itself (DataSource1 of the main
// window).
#include "core/appform.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"

class TChang_date : public core::AppForm {
 public:
  TChang_date();

  vcl::Label* Label1;
  vcl::Edit* FAMEdit;
  vcl::Label* Label2;
  vcl::Edit* NameEdit;
  vcl::Label* Label3;
  vcl::Edit* OtchEdit;
  vcl::CheckBox* CheckBox1;  // "Отмена отчества"
  vcl::Label* Label4;
  vcl::Edit* SexEdit;
  vcl::Label* Label5;
  vcl::DateEdit* DateBorn;
  vcl::GroupBox* GroupBox1;  // "Место рождения"
  vcl::Label* Label6;
  vcl::ComboBox* TypeBorn;
  vcl::Label* Label7;
  vcl::Edit* TownBorn;
  vcl::Label* Label8;
  vcl::Edit* RaionBorn;
  vcl::Label* Label9;
  vcl::Edit* OblBorn;
  vcl::Label* Label10;
  vcl::Edit* ContBorn;
  vcl::CheckBox* CheckBox2;  // "Отмена места рождения"
  vcl::Label* Label25;
  vcl::ComboBox* Master;     // duplicate only: "ПРЕДСТАВЛ" / "БУДУТ"

  vcl::PageControl* PageControl1;
  vcl::TabSheet* TabSheet1;  // "Паспорт"
  vcl::TabSheet* TabSheet2;  // "Адрес регистрации"
  vcl::TabSheet* TabSheet3;  // "Адрес проживания"
  vcl::LookupComboBox* DBLookupComboBox1;  // TYPE_DOC from DOCS.DBF
  vcl::DBEdit* DBEdit1;                    // SERIA
  vcl::DBEdit* DBEdit2;                    // NOMER
  vcl::DBDateEdit* DBDateEdit1;            // DATA_PASP
  vcl::DBEdit* DBEdit3;                    // KOMM_PASP
  vcl::DBEdit* DBEdit4;                    // NM_DOC
  vcl::Label* RegLab;
  // Registration address: country code, region, district, town, settlement, street, house,
  // block, flat, postal index.
  vcl::Edit *CntrEd, *OblEd, *RaiEd, *TownEd, *NasEd, *StrEd, *HousEd, *KrpEd, *FltEd, *IndEd;
  // Actual address.
  vcl::Edit *CntrEd1, *OblEd1, *RaiEd1, *TownEd1, *NasEd1, *StrEd1, *HousEd1, *KrpEd1, *FltEd1, *Ind2;

  vcl::Panel* StPan;
  vcl::Button* Button5;  // "Согласиться"
  vcl::Button* Button6;  // "Отказаться"

  void FormActivate();
  // "Согласиться": a sex other than М or Ж, or an address the account cannot hold as typed
  // (a comma inside a part, a flat longer than the card's, a text over the field's width),
  // is refused with a box and the dialog stays open.
  void Button5Click();
  // The sex typed, as the application writes it: "М", "Ж", another letter as typed, or empty.
  // A Latin M is the Cyrillic one.
  std::string Sex() const;
};

// The instance while one exists.
extern TChang_date* Chang_date;
