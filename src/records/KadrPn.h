#pragma once
// The personnel card ("Кадровые данные") of the current account of the main window. Most
// controls edit the account row directly; the address parts, the retirement date, the sex,
// the resident status, the state-service kind and the subdivision are filled when the card
// shows and written back when it closes. The caller posts the row on mrOk and cancels it
// otherwise, so nothing the card writes survives "Отказаться".
//
// The card's address edits also carry address parts for the rest of the program: see
// SplitJoinAddress.
#include <array>
#include <string>

#include "core/appform.h"
#include "platform/text/date.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"

class TKadrPn : public core::AppForm {
 public:
  TKadrPn();
  ~TKadrPn() override;

  // --- header -------------------------------------------------------------------------------
  vcl::DBComboBox* DBComboBox4;  // OTDEL
  vcl::Label* Label69;           // the department's name
  vcl::DBEdit* DBEdit7;          // TN
  vcl::DBEdit* DBEdit1;          // FAM
  vcl::DBEdit* DBEdit2;          // IMA
  vcl::DBEdit* DBEdit3;          // OTCH
  vcl::DBEdit* DBEdit15;         // STR_NOM
  vcl::DBEdit* DBEdit19;         // INN
  vcl::DBEdit* DBEdit14;         // NAME_PF
  vcl::DBEdit* DBEdit13;         // DOLG
  vcl::DBEdit* DBEdit16;         // TELEF
  vcl::DBDateEdit* DBDateEdit1;  // DAT_BORN
  vcl::DBDateEdit* DBDateEdit3;  // DATE_POST
  vcl::DBDateEdit* DBDateEdit5;  // DATE_UVOL
  vcl::DateEdit* DatePens;       // PR_SUM4 as a date
  vcl::DBDateEdit* DBDateEdit7;  // DATA_DBR
  vcl::RadioGroup* RadioGroup1;  // SEX: "мужской", "женский"

  vcl::PageControl* PageControl1;
  std::array<vcl::TabSheet*, 10> Pages{};
  // 0 "Паспорт"
  vcl::LookupComboBox* DBLookupComboBox5;  // TYPE_DOC over the document types
  vcl::DBText* DBText1;                    // the document type's code
  vcl::Label* Label45;                     // "Название(для ИНОЕ)"
  vcl::DBEdit* DBEdit17;                   // NM_DOC
  vcl::DBEdit* DBEdit8;                    // SERIA
  vcl::DBEdit* DBEdit9;                    // NOMER
  vcl::DBEdit* DBEdit10;                   // KOMM_PASP
  vcl::DBDateEdit* DBDateEdit2;            // DATA_PASP
  // 1 "Адрес рег."
  vcl::Edit *CntrEd, *OblEd, *RaiEd, *TownEd, *NasEd, *StrEd, *HousEd, *KrpEd, *FltEd;
  vcl::Label* RegLab;  // region code of the registration address
  vcl::DBEdit* IndEd;  // IND_REG
  // 2 "Адрес прож."
  vcl::Edit *CntrEd1, *OblEd1, *RaiEd1, *TownEd1, *NasEd1, *StrEd1, *HousEd1, *KrpEd1, *FltEd1;
  vcl::DBEdit* Ind2;  // IND_PRG
  // 3 "Место рождения"
  vcl::DBComboBox* DBComboBox1;  // TYPE_BORN
  vcl::DBEdit* DBEdit20;         // CONT_BRN
  vcl::DBEdit* DBEdit21;         // OBL_BRN
  vcl::DBEdit* DBEdit22;         // RYN_BRN
  vcl::DBEdit* DBEdit23;         // PNK_BRN
  // 4 "Гражданство"
  vcl::LookupComboBox* DBLookupComboBox1;  // GRAGD over the countries
  vcl::DBCheckBox* DBCheckBox1;            // REZ
  vcl::DBEdit* DBEdit24;                   // ADR_IN
  vcl::RadioGroup* RezGroup;               // resident status, stored in TP_NDFL
  // 5 "Данные для ПФ"
  vcl::LookupComboBox* DBLookupComboBox2;  // TYPE_FORM
  vcl::LookupComboBox* DBLookupComboBox3;  // KAT_PAY over the year's payer categories
  vcl::DBComboBox* DBComboBox2;            // MONEY
  vcl::DBComboBox* DBComboBox3;            // DOP_TAR
  vcl::DBCheckBox* DBCheckBox2;            // PRZ
  vcl::DBEdit* DBEdit25;                   // ACT_DEAF
  vcl::Label* Label74;
  vcl::ComboBox* GosBox;                   // state or municipal service, stored in BL_D
  // 6 "Договорники"
  vcl::DBEdit* DBEdit26;         // NOM_DOC
  vcl::DBDateEdit* DBDateEdit4;  // DATA_DOC
  vcl::DBComboBox* DBComboBox5;  // TYPE_PAY
  // 7 "Периоды"
  vcl::DBEdit* DBEdit27;  // BL_M
  vcl::DBEdit* DBEdit28;  // BL_D
  vcl::DBEdit* DBEdit29;  // SX_M
  vcl::DBEdit* DBEdit30;  // SX_D
  // 8 "Имущ.вычет"
  vcl::DBEdit* DBEdit31;         // N_UV
  vcl::DBDateEdit* DBDateEdit6;  // DATA_UV
  vcl::DBEdit* DBEdit32;         // N_NAL
  // 9 "Подразделение"
  vcl::ButtonEdit* OktmoEdit;  // the subdivision's running number (or an older code)
  vcl::Label* LabelKpp;
  vcl::Label* LabelIFNS;
  vcl::Label* LabelOKTMO;

  vcl::Button* Button1;  // Сохранить
  vcl::Button* Button2;  // Отказаться

  // --- handlers -------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormClose(vcl::CloseAction& action);
  void Button1Click();
  void DBEdit7Change();
  void DBEdit15Exit();
  void DBComboBox4Change();
  void DBLookupComboBox5CloseUp();
  void RezGroupClick();
  void OktmoEditButtonClick();
  void OktmoEditChange();
  void OblEdKeyDown(vcl::Word& key, vcl::ShiftState shift);
  void RaiEdKeyDown(vcl::Word& key, vcl::ShiftState shift);
  void TownEdKeyDown(vcl::Word& key, vcl::ShiftState shift);
  void NasEdKeyDown(vcl::Word& key, vcl::ShiftState shift);
  void StrEdKeyDown(vcl::Word& key, vcl::ShiftState shift);
  void OblEd1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void RaiEd1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void TownEd1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void NasEd1KeyDown(vcl::Word& key, vcl::ShiftState shift);
  void StrEd1KeyDown(vcl::Word& key, vcl::ShiftState shift);

  // --- routines -------------------------------------------------------------------------------
  // Mode 0: the current account's retirement date (PR_SUM4, a day number) as a date; the
  // card is not touched. Mode 1: stores DatePens into PR_SUM4 of the account, which the
  // caller has put into edit state; returns the empty date.
  tx::Date TransferPensionDate(int mode);
  void FillDepartmentList();
  void ShowCardSubdivision();
  // The KPP, tax office and code of FormPodrazd's current subdivision into the labels.
  void ShowSubdivisionLabels();
  void UpdateDocumentNameState();

  // The nine edits of the registration (0) or residence (1) address, in part order.
  std::array<vcl::Edit*, 9> AddressEdits(int address) const;

 private:
  void PickLevel(vcl::Word& key, int level);
  // The parts and region code the card showed, to tell whether the user changed them.
  std::array<std::array<std::string, 9>, 2> shownAddress_{};
  std::string shownRegion_;
};

extern TKadrPn* KadrPn;

// Moves an address between the current account and the card's edits. Mode 0 splits
// ADR_REG into the registration edits, 1 ADR_PRG into the residence edits (every edit of
// the block is set; parts the text lacks are cleared). Mode 2 joins the registration edits
// into ADR_REG (and takes the region code of RegLab into KD_REG when it has two characters
// or more), 3 the residence edits into ADR_PRG; the account is put into edit state. A
// joined text longer than the field is reported and not stored.
void SplitJoinAddress(TKadrPn* card, int mode);

// Checks the control number of the current account's STR_NOM (see InsuranceNumberValid),
// after putting a number typed in another notation (eleven digits) into the stored form
// "NNN-NNN-NNN NN" (StoredSnils; the account is then in edit state). Returns 1 when it is
// right; otherwise shows "Неверный страховой номер! ", empties STR_NOM (the account is left
// in edit state) and returns -1.
int CheckInsuranceNumber();
