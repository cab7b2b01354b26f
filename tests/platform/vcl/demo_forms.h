/*
 * Builds three forms entirely in their constructors: controls are added, set up and wired to
 * handlers there, so a test can show a form, act on its controls and read back what happened. The
 * start form keeps its outcome in two numbers, while the dialog and the main window append event
 * or control names to a list in firing order. Handlers capture the form's own pointer, so a form
 * has to stay at one address while its controls can still fire.
 */
#pragma once
// A small set of demo windows that use every plain control kind, shared by the headless
// tests and the Qt smoke test.
#include <string>
#include <vector>

#include "platform/text/strings.h"
#include "platform/vcl/vcl.h"

namespace demo {

// A start window in the manner of the program's: a year, a default and a cancel button.
class TStart : public vcl::Form {
 public:
  TStart() : Form("Start", "Работа с отчетностью в ПФ и НДФЛ") {
    Label1 = Add<vcl::Label>("Label1", "Отчетный год");
    Label2 = Add<vcl::Label>("Label2");
    Label2->SetBold(true);
    ComboBox1 = Add<vcl::ComboBox>("ComboBox1");
    // Offers 35 years, 1996 to 2030, each as a four-character string that fits the length limit
    // set next.
    for (int y = 1996; y <= 2030; ++y) ComboBox1->AddItem(std::to_string(y));
    ComboBox1->SetMaxLength(4);
    ComboBox1->SetVisible(false);
    Button6 = Add<vcl::Button>("Button6", "Выбрать другой год");
    // The box is hidden but already holds a year; this only reveals it, so continuing without a
    // click here uses the year set on show.
    Button6->OnClick = [this] { ComboBox1->SetVisible(true); };
    Button1 = Add<vcl::Button>("Button1", "Продолжить");
    Button1->SetDefault(true);
    Button1->OnClick = [this] { Button1Click(); };
    Button2 = Add<vcl::Button>("Button2", "Отказаться");
    Button2->SetCancel(true);
    Button2->OnClick = [this] { Close(); };
    Button4 = Add<vcl::Button>("Button4", "Установка\nсправочников");
    OnShow = [this] { FormShow(); };
  }

  // Runs on each show, so a year picked during an earlier showing is replaced by 2024. The label
  // copies the text once and does not follow later changes in the box.
  void FormShow() {
    ++shows;
    ComboBox1->SetText("2024");
    Label2->SetCaption(ComboBox1->Text());
  }
  void Button1Click() {
    // The fallback 0 lies under the limit below, so text that gives no number ends in the same
    // refusal as an early year.
    int year = tx::ParseIntOr(ComboBox1->Text(), 0);
    if (year <= 1996) {
      vcl::MessageBox("Установите отчетный год!", "Ошибка", vcl::MB_OK);
      return;
    }
    // Records the accepted year and leaves the window open. With 2024 in the box, opened becomes
    // 2024; a refused year returns earlier and leaves the previous value.
    opened = year;
  }

  vcl::Label* Label1;
  vcl::Label* Label2;
  vcl::ComboBox* ComboBox1;
  vcl::Button* Button6;
  vcl::Button* Button1;
  vcl::Button* Button2;
  vcl::Button* Button4;
  int shows = 0;
  int opened = 0;
};

// A dialog with one of each edit kind, grouped on pages; "Сохранить" refuses an empty
// surname and keeps the dialog open.
class TCard : public vcl::Form {
 public:
  TCard() : Form("Card", "Кадровые данные") {
    PageControl1 = Add<vcl::PageControl>("PageControl1");
    TabSheet1 = Add<vcl::TabSheet>(PageControl1, "TabSheet1", "Паспорт");
    TabSheet2 = Add<vcl::TabSheet>(PageControl1, "TabSheet2", "Прочее");
    Add<vcl::Label>(TabSheet1, "Label1", "Фамилия");
    Edit1 = Add<vcl::Edit>(TabSheet1, "Edit1");
    Edit1->SetCharCase(vcl::CharCase::Upper);
    Edit1->SetMaxLength(10);
    Edit1->OnChange = [this] { log.push_back("Edit1.Change"); };
    Edit1->OnEnter = [this] { log.push_back("Edit1.Enter"); };
    Edit1->OnExit = [this] { log.push_back("Edit1.Exit"); };
    Add<vcl::Label>(TabSheet1, "Label2", "Рег. номер");
    // In VCL mask notation the part before the first semicolon is the pattern, 1 keeps the dashes
    // in the text, and the underscore marks unfilled places.
    MaskEdit1 = Add<vcl::MaskEdit>(TabSheet1, "MaskEdit1", "999-999-999999;1;_");
    DateEdit1 = Add<vcl::DateEdit>(TabSheet1, "DateEdit1");
    CalcEdit1 = Add<vcl::CalcEdit>(TabSheet1, "CalcEdit1");
    CalcEdit1->SetDecimals(2);
    SpinEdit1 = Add<vcl::SpinEdit>(TabSheet2, "SpinEdit1");
    SpinEdit1->SetRange(1, 60000);
    CheckBox1 = Add<vcl::CheckBox>(TabSheet2, "CheckBox1", "Резидент");
    CheckBox1->OnClick = [this] { log.push_back("CheckBox1.Click"); };
    RadioGroup1 = Add<vcl::RadioGroup>(TabSheet2, "RadioGroup1", "Пол");
    RadioGroup1->SetItems({"мужской", "женский"});
    RadioGroup1->OnClick = [this] { log.push_back("RadioGroup1.Click"); };
    ListBox1 = Add<vcl::ListBox>(TabSheet2, "ListBox1");
    ListBox1->SetItems({"I-е полугодие", "II-е полугодие", "год"});
    OktmoEdit = Add<vcl::ButtonEdit>(TabSheet2, "OktmoEdit");
    OktmoEdit->SetReadOnly(true);
    // The field is read-only to the user, so its text changes through the button, which writes it
    // from code.
    OktmoEdit->OnButtonClick = [this] { OktmoEdit->SetText("45"); };
    DirectoryEdit1 = Add<vcl::DirectoryEdit>(TabSheet2, "DirectoryEdit1");
    // The panel belongs to the form and not to a page, so its buttons stay in reach whichever tab
    // is open.
    StPan = Add<vcl::Panel>("StPan");
    StPan->SetAlign(vcl::Align::Bottom);
    Button5 = Add<vcl::Button>(StPan, "Button5", "Сохранить");
    Button5->SetModalResult(vcl::mrOk);
    Button5->SetDefault(true);
    Button5->OnClick = [this] {
      if (Edit1->Text().empty()) {
        vcl::MessageBox("Введите фамилию!", "Ошибка", vcl::MB_OK);
        // The button carries mrOk, so showing the box is not enough: the form's result must go
        // back to mrNone or the dialog would end as accepted.
        SetModalResult(vcl::mrNone);
      }
    };
    Button6 = Add<vcl::Button>(StPan, "Button6", "Отказаться");
    Button6->SetModalResult(vcl::mrCancel);
    Button6->SetCancel(true);
    OnShow = [this] { log.push_back("Show"); };
    OnActivate = [this] { log.push_back("Activate"); };
    OnClose = [this](vcl::CloseAction&) { log.push_back("Close"); };
  }

  vcl::PageControl* PageControl1;
  vcl::TabSheet* TabSheet1;
  vcl::TabSheet* TabSheet2;
  vcl::Edit* Edit1;
  vcl::MaskEdit* MaskEdit1;
  vcl::DateEdit* DateEdit1;
  vcl::CalcEdit* CalcEdit1;
  vcl::SpinEdit* SpinEdit1;
  vcl::CheckBox* CheckBox1;
  vcl::RadioGroup* RadioGroup1;
  vcl::ListBox* ListBox1;
  vcl::ButtonEdit* OktmoEdit;
  vcl::DirectoryEdit* DirectoryEdit1;
  vcl::Panel* StPan;
  vcl::Button* Button5;
  vcl::Button* Button6;
  // Handlers on both pages and the form's own events share this list, so it shows their relative
  // order. The form never clears it; a test that shows the form twice sees both runs.
  std::vector<std::string> log;
};

// A main window with a menu, a pop-up menu, a tool bar and a status bar.
class TMain : public vcl::Form {
 public:
  TMain() : Form("Main", "Список лицевых счетов") {
    MainMenu1 = Add<vcl::MainMenu>("MainMenu1");
    auto* n1 = MainMenu1->Add("N1", "&Лицевой счет");
    N4 = n1->Add("N4", "Кадровые данные", "F3");
    N4->OnClick = [this] { clicks.push_back("N4"); };
    N17 = n1->Add("N17", "Добавить", "F7");
    N17->OnClick = [this] { clicks.push_back("N17"); };
    auto* n2 = MainMenu1->Add("N5", "Отчеты");
    auto* szvm = n2->Add("N118", "Помесячный отчет (СЗВ-М)");
    // Sits three levels deep, under N5 and then N118. The double space is part of the caption, so
    // a comparison by text must include it.
    N120 = szvm->Add("N120", "Создать  отчет");
    N120->OnClick = [this] { clicks.push_back("N120"); };
    XML1 = n2->Add("XML1", "Импорт из XML", "Ctrl+I");
    // Hidden, yet given its shortcut and handler, so making it visible needs no further wiring.
    XML1->SetVisible(false);
    XML1->OnClick = [this] { clicks.push_back("XML1"); };
    N43 = MainMenu1->Add("N43", "Выход", "F10");
    // A top-level item that acts by itself instead of opening a submenu. It closes the form and
    // adds nothing to clicks.
    N43->OnClick = [this] { Close(); };
    PopupMenu1 = Add<vcl::PopupMenu>("PopupMenu1");
    P1 = PopupMenu1->Add("P1", "Удалить", "F8");
    P1->OnClick = [this] { clicks.push_back("P1"); };
    ToolBar1 = Add<vcl::ToolBar>("ToolBar1");
    SpeedButton1 = Add<vcl::SpeedButton>(ToolBar1, "SpeedButton1", "ПФ");
    SpeedButton1->SetHint("ПФ");
    SpeedButton1->OnClick = [this] { clicks.push_back("SpeedButton1"); };
    Edit1 = Add<vcl::Edit>("Edit1");
    // The pop-up menu is attached to this edit alone, not to the form.
    Edit1->SetPopupMenu(PopupMenu1);
    Memo1 = Add<vcl::Memo>("Memo1");
    TabControl1 = Add<vcl::TabControl>("TabControl1");
    // The padding spaces belong to the tab captions and count when they are compared.
    TabControl1->SetTabs({"    13%    ", "    35%    "});
    StatusBar1 = Add<vcl::StatusBar>("StatusBar1");
    StatusBar1->AddPanel(200);
    StatusBar1->AddPanel();
    StatusBar1->SetFontColor(vcl::clRed);
  }

  vcl::MainMenu* MainMenu1;
  vcl::MenuItem* N4;
  vcl::MenuItem* N17;
  vcl::MenuItem* N120;
  vcl::MenuItem* XML1;
  vcl::MenuItem* N43;
  vcl::PopupMenu* PopupMenu1;
  vcl::MenuItem* P1;
  vcl::ToolBar* ToolBar1;
  vcl::SpeedButton* SpeedButton1;
  vcl::Edit* Edit1;
  vcl::Memo* Memo1;
  vcl::TabControl* TabControl1;
  vcl::StatusBar* StatusBar1;
  std::vector<std::string> clicks;
};

}  // namespace demo
