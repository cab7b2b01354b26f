#pragma once
// The enterprise card: the one-row table TUNING.DBF of the spr folder (AdsTun) and the
// dialog "Данные на предприятие" that edits it together with the program settings of the
// main window. Created at every opening of a year; its creation converts a card of an
// older layout, opens the card and loads the settings files (see app/Settings.h).
#include <filesystem>
#include <functional>
#include <string>

#include "core/appform.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/data.h"

class TFrmPrd : public core::AppForm {
 public:
  TFrmPrd();
  ~TFrmPrd() override;

  // --- tables -----------------------------------------------------------------------------
  dbf::Table* AdsTun;         // TUNING.DBF of the spr folder, open for the run
  vcl::DataSource* DataSource1;  // over AdsTun

  // --- controls ---------------------------------------------------------------------------
  vcl::PageControl* PageControl1;
  vcl::TabSheet* TabOrg;       // "Данные организации"
  vcl::TabSheet* TabSign;      // "Подписи"
  vcl::TabSheet* TabOptions;   // "Настройки"
  vcl::TabSheet* TabPaths;     // "Настройка путей"
  vcl::TabSheet* TabReorg;     // "Реорг.организация"
  vcl::TabSheet* TabOld;       // "Данные организации для корректировок"
  vcl::TabSheet* TabCodes;     // "Коды"

  // Card fields.
  vcl::DBEdit* DBName;
  vcl::DBEdit* DBRegion;
  vcl::DBEdit* DBRaion;
  vcl::DBEdit* DBNomer;
  vcl::DBEdit* DBInn;
  vcl::DBEdit* DBKpp;
  vcl::DBEdit* DBOkato;
  vcl::DBEdit* DBNamePf;
  vcl::DBEdit* DBNameNl;
  vcl::DBEdit* DBNNal;
  vcl::DBEdit* DBTel;
  vcl::GroupBox* GroupOwner;   // "Сведения о владельце физическом лице"
  vcl::DBEdit* DBFamf;
  vcl::DBEdit* DBImaf;
  vcl::DBEdit* DBOtchf;
  vcl::DBEdit* DBDolg;
  vcl::DBEdit* DBFio;
  vcl::DBEdit* DBBuhg;
  vcl::DBEdit* DBDlOthet;
  vcl::DBEdit* DBOthet;
  vcl::DirectoryEdit* DirImport;
  vcl::DirectoryEdit* DirExport;
  vcl::FileEdit* FilePathPf;
  vcl::FileEdit* FilePathNl;
  vcl::DBCalcEdit* DBRk;
  vcl::DBCheckBox* DBPrTar;
  vcl::DBEdit* DBNmPchk;

  // Settings.
  vcl::Edit* EditShortName;
  vcl::Edit* EditOgrn;
  vcl::ComboBox* ComboKbk;
  vcl::Edit* EditEmail;
  vcl::RadioGroup* RadioSigner;
  vcl::Edit* EditRepDoc;
  vcl::Edit* EditRepOrg;
  vcl::CheckBox* CheckDismissed;
  vcl::CheckBox* CheckMonthlyNdfl;
  vcl::CheckBox* CheckFullRsv;
  vcl::CheckBox* CheckBold;
  vcl::CheckBox* CheckWinHelp;
  vcl::CheckBox* CheckAutoFonts;
  vcl::CheckBox* CheckDividends;
  vcl::Edit* EditReorgInn;
  vcl::Edit* EditReorgKpp;
  vcl::RadioGroup* RadioReorg;
  vcl::MaskEdit* MaskReorgReg;
  vcl::Edit* EditReorgName;
  vcl::Edit* EditOldInn;
  vcl::Edit* EditOldKpp;
  vcl::MaskEdit* MaskOldReg;
  vcl::Edit* EditOldName;
  vcl::Edit* EditOKFS;
  vcl::Edit* EditOKGU;
  vcl::Edit* EditOKPO;
  vcl::Edit* EditOKVD;
  vcl::ButtonEdit* KodBud;
  vcl::ButtonEdit* KodIp;

  vcl::Button* Button1;  // "Сохранить"
  vcl::Button* Button2;  // "Отказаться"
  vcl::Button* Button3;  // "Данные из Тескарон"

  // --- events -------------------------------------------------------------------------------
  void FormCreate();
  void FormShow();
  void FormClose(vcl::CloseAction& action);
  void AdsTunBeforeOpen();
  void Button3Click();
  void KodBudButtonClick();
  void KodIpButtonClick();

  // --- routines -------------------------------------------------------------------------------
  // Converts a TUNING.DBF of an older layout (27 fields or fewer) into the current one,
  // keeping the values of its first row field by field. Works on the closed card.
  void UpgradeEnterpriseCard();
  // The loading of the settings at the opening of a year (FormCreate after the card is open).
  void LoadSettings();
  // Takes the payroll program's requisites over: mode 0 at the opening of a year (asks only
  // when the card's registration number is incomplete, silent when tn_zp.amb is missing),
  // mode 1 at the user's request.
  void LoadPayrollSettings(int mode);
  // Writes tuning.amb, tunold.amb and tunbud.amb from the settings members and shows or
  // hides the main menu's dividends item. Returns 1; 0 (after a message) when a file could
  // not be written. With `orFail` a file that cannot be written throws instead (the write's
  // error, naming the file and why): the user's save fails whole, its command putting back
  // the card and the files.
  int SaveSettingsFiles(bool orFail = false);
  // Takes the settings members as they stand and returns what puts them back (and the
  // dividends item with them): a save whose card cannot be written leaves the files as they
  // were, and the members must not go on with what was typed.
  std::function<void()> KeepSettings();
  // " NAME INN REGION-RAION-NOMER" of the card, for the main window's caption line.
  std::string CaptionLine();
  // Shows that caption line on the main window.
  void ShowCaptionLine();

 private:
  // Picks a code from a list of the spr folder into `target`.
  void PickCode(const std::string& caption, const std::string& fileName, vcl::ButtonEdit* target);
};

extern TFrmPrd* FrmPrd;

// Shows or hides the main menu's "Сброс в декларацию о прибыли  (Приложение 2)" by the
// setting SeparateDividends.
void ApplyDividendsMenu();
