#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "demo_forms.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/ini.h"
#include "support/tempdir.h"

namespace {

using vcl::App;
using vcl::DialogAnswer;

class VclForms : public ::testing::Test {
 protected:
  void SetUp() override { h = &App().UseHeadless(); }
  void TearDown() override {
    App().DestroyForms();
    App().SetPlacementFile({});
    App().SetArgs(std::vector<std::string>{});
  }
  vcl::HeadlessBackend* h = nullptr;
};

demo::TStart* Start = nullptr;
demo::TCard* Card = nullptr;
demo::TMain* MainWin = nullptr;

TEST_F(VclForms, FirstCreatedFormIsMainAndRunShowsIt) {
  App().CreateForm(Start);
  App().CreateForm(Card);
  EXPECT_EQ(App().MainForm(), Start);
  EXPECT_EQ(App().FindForm("card"), Card);
  EXPECT_FALSE(Start->Visible());
  EXPECT_EQ(App().Run(), 0);
  EXPECT_TRUE(Start->Visible());
  EXPECT_EQ(Start->shows, 1);
  EXPECT_EQ(Start->Label2->Caption(), "2024");
  EXPECT_EQ(vcl::ActiveForm(), Start);

  App().DestroyForms();
  EXPECT_EQ(Start, nullptr);
  EXPECT_EQ(Card, nullptr);
  EXPECT_EQ(App().FindForm("Start"), nullptr);
}

TEST_F(VclForms, HiddenControlCannotBeSetUntilShown) {
  App().CreateForm(Start);
  App().Run();
  EXPECT_THROW(Start->ComboBox1->UserSet("Text", "1996"), vcl::ScriptFailure);
  Start->Button6->UserClick();
  Start->ComboBox1->UserSet("Text", "1996");
  Start->Button1->UserClick();
  ASSERT_EQ(h->Boxes().size(), 1u);
  EXPECT_EQ(h->Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(h->Boxes()[0].text, "Установите отчетный год!");
  EXPECT_EQ(Start->opened, 0);

  Start->ComboBox1->UserSet("Text", "2023");
  EXPECT_TRUE(Start->ComboBox1->UserKey(vcl::VK_RETURN, vcl::ssNone));  // default button
  EXPECT_EQ(Start->opened, 2023);
}

TEST_F(VclForms, EscapeClosesTheMainFormAndEndsTheRun) {
  App().CreateForm(Start);
  App().Run();
  Start->Button1->UserKey(vcl::VK_ESCAPE, vcl::ssNone);
  EXPECT_FALSE(Start->Visible());
  EXPECT_TRUE(App().Terminated());
}

TEST_F(VclForms, EscapeClosesAModalListWithoutButtons) {
  vcl::Form list("FormArx", "Список архивов");
  auto* box = list.Add<vcl::ListBox>("ListBox1");
  box->SetItems({"05.03.2025"});
  h->QueueDialog("FormArx", DialogAnswer{DialogAnswer::Kind::None, "", {{"ListBox1.Key", "Esc"}}});
  EXPECT_EQ(list.ShowModal(), vcl::mrCancel);
  EXPECT_FALSE(list.Visible());
  // Not shown modally, such a form keeps Esc for itself.
  list.Show();
  EXPECT_FALSE(box->UserKey(vcl::VK_ESCAPE, vcl::ssNone));
  EXPECT_TRUE(list.Visible());
}

TEST_F(VclForms, ModalDialogTakesQueuedAnswerAndFiresEventsInOrder) {
  App().CreateForm(Card);
  h->QueueDialog("Card", DialogAnswer::Ok({{"Edit1.Text", "иванов-петров"}}));
  EXPECT_EQ(Card->ShowModal(), vcl::mrOk);
  EXPECT_EQ(Card->Edit1->Text(), "ИВАНОВ-ПЕТ");  // upper case, cut to 10 characters
  std::vector<std::string> expected = {"Show",       "Activate", "Edit1.Enter",
                                       "Edit1.Change", "Edit1.Exit", "Close"};
  EXPECT_EQ(Card->log, expected);
  EXPECT_FALSE(Card->Visible());
  EXPECT_FALSE(Card->Modal());
  EXPECT_EQ(h->ModalForms(), std::vector<std::string>{"Card"});
}

TEST_F(VclForms, RefusingHandlerKeepsDialogOpenForTheNextAnswer) {
  App().CreateForm(Card);
  h->QueueDialog("Card", DialogAnswer::Ok());
  h->QueueDialog("Card", DialogAnswer::Ok({{"Edit1.Text", "Ким"}}));
  EXPECT_EQ(Card->ShowModal(), vcl::mrOk);
  ASSERT_EQ(h->Boxes().size(), 1u);
  EXPECT_EQ(h->Boxes()[0].text, "Введите фамилию!");
  EXPECT_TRUE(h->PendingAnswers().empty());

  Card->Edit1->SetText("");
  h->QueueDialog("Card", DialogAnswer::Ok());
  try {
    Card->ShowModal();
    FAIL() << "the dialog should have stayed open";
  } catch (const vcl::ScriptFailure& e) {
    EXPECT_NE(std::string(e.what()).find("stayed open after \"ok\""), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(Card->Visible());
  EXPECT_FALSE(Card->Modal());
}

TEST_F(VclForms, DialogWithoutAnswerFailsWithItsName) {
  App().CreateForm(Card);
  try {
    Card->ShowModal();
    FAIL();
  } catch (const vcl::ScriptFailure& e) {
    EXPECT_NE(std::string(e.what()).find("dialog Card"), std::string::npos) << e.what();
  }
}

TEST_F(VclForms, CancelAndClickAnswersAndCustomModalResults) {
  App().CreateForm(Card);
  h->QueueDialog("Card", DialogAnswer::Cancel({{"Edit1.Text", "x"}}));
  EXPECT_EQ(Card->ShowModal(), vcl::mrCancel);
  EXPECT_EQ(Card->log.back(), "Close");

  auto* yes = Card->Add<vcl::Button>(Card->StPan, "Button7", "Да");
  yes->SetModalResult(vcl::mrYes);
  h->QueueDialog("Card", DialogAnswer::Click("Button7"));
  EXPECT_EQ(Card->ShowModal(), vcl::mrYes);

  // A handler may set any number; ShowModal passes it through.
  yes->OnClick = [] { Card->SetModalResult(42); };
  h->QueueDialog("Card", DialogAnswer::Click("Button7"));
  EXPECT_EQ(Card->ShowModal(), 42);
}

TEST_F(VclForms, CloseQueryCanRefuseAModalClose) {
  App().CreateForm(Card);
  int asked = 0;
  Card->OnCloseQuery = [&](bool& can) { can = ++asked > 1; };
  h->QueueDialog("Card", DialogAnswer::Cancel());
  h->QueueDialog("Card", DialogAnswer::Cancel());
  EXPECT_EQ(Card->ShowModal(), vcl::mrCancel);
  EXPECT_EQ(asked, 2);
}

TEST_F(VclForms, NestedModalDialogsReactivateTheirCaller) {
  App().CreateForm(MainWin);
  App().CreateForm(Card);
  App().Run();
  int activations = 0;
  MainWin->OnActivate = [&] { ++activations; };
  MainWin->N4->OnClick = [] { Card->ShowModal(); };
  h->QueueDialog("Card", DialogAnswer::Ok({{"Edit1.Text", "Ли"}}));
  MainWin->Edit1->UserKey(vcl::VK_F3, vcl::ssNone);
  EXPECT_EQ(Card->Edit1->Text(), "ЛИ");
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(vcl::ActiveForm(), MainWin);
}

struct BoxCase {
  int flags;
  std::vector<int> queued;
  int expected;  // 0: ScriptFailure
};

TEST_F(VclForms, MessageBoxAnswersComeFromTheQueue) {
  const BoxCase cases[] = {
      {vcl::MB_OK, {}, vcl::IDOK},
      {vcl::MB_OK | vcl::MB_ICONINFORMATION, {vcl::IDOK}, vcl::IDOK},
      {vcl::MB_YESNO | vcl::MB_ICONQUESTION, {vcl::IDNO}, vcl::IDNO},
      {vcl::MB_OKCANCEL, {vcl::IDCANCEL}, vcl::IDCANCEL},
      {vcl::MB_YESNOCANCEL, {vcl::IDYES}, vcl::IDYES},
      {vcl::MB_YESNO, {}, 0},
      {vcl::MB_OKCANCEL, {vcl::IDYES}, 0},
  };
  for (const auto& c : cases) {
    h->ClearQueues();
    for (int r : c.queued) h->QueueReply(r);
    if (c.expected == 0) {
      EXPECT_THROW(vcl::MessageBox("Перенести данные с предыдущего года? ", "Сообщение", c.flags),
                   vcl::ScriptFailure)
          << c.flags;
    } else {
      EXPECT_EQ(vcl::MessageBox("Текст", "Подтверждение", c.flags), c.expected) << c.flags;
      EXPECT_EQ(h->Boxes().back().answer, c.expected);
      EXPECT_TRUE(h->PendingAnswers().empty());
    }
  }
  // An OK box leaves a queued question answer alone.
  h->ClearQueues();
  h->QueueReply(vcl::IDYES);
  vcl::ShowMessage("Готово");
  EXPECT_EQ(h->Boxes().back().caption, "");
  EXPECT_EQ(h->PendingAnswers(), std::vector<std::string>{"reply Yes"});
}

TEST_F(VclForms, GuardTurnsAnExceptionIntoTheErrorBoxAndEndsTheWholeCommand) {
  App().CreateForm(MainWin);
  App().Run();
  bool after = false;
  MainWin->N17->OnClick = [] { throw std::runtime_error("Нет доступа к файлу sps_ls.dbf"); };
  MainWin->N4->OnClick = [&] {
    MainWin->N17->UserClick();  // nested: the exception passes through
    after = true;
  };
  EXPECT_TRUE(MainWin->N4->UserClick());
  EXPECT_FALSE(after);
  ASSERT_EQ(h->Boxes().size(), 1u);
  EXPECT_EQ(h->Boxes()[0].caption, "Ошибка");
  EXPECT_EQ(h->Boxes()[0].text, "Нет доступа к файлу sps_ls.dbf");
  EXPECT_EQ(h->Boxes()[0].flags, vcl::MB_OK | vcl::MB_ICONERROR);
  // The program goes on.
  MainWin->N17->OnClick = [&] { after = true; };
  MainWin->N17->UserClick();
  EXPECT_TRUE(after);
}

TEST_F(VclForms, AHandlerMayRemoveItselfWhileItRuns) {
  App().CreateForm(MainWin);
  int runs = 0;
  std::string captured = "captured text";
  MainWin->OnActivate = [&runs, captured] {
    MainWin->OnActivate = nullptr;  // runs once, as the main window's first activation does
    ++runs;
    EXPECT_EQ(captured, "captured text");
  };
  MainWin->Show();
  MainWin->Hide();
  MainWin->Show();
  EXPECT_EQ(runs, 1);
}

TEST_F(VclForms, ExceptionInsideADialogButtonKeepsTheDialogOpen) {
  App().CreateForm(Card);
  Card->Button5->OnClick = [] { throw std::runtime_error("сбой"); };
  h->QueueDialog("Card", DialogAnswer::Ok());
  h->QueueDialog("Card", DialogAnswer::Cancel());
  // The button's mrOk is withdrawn when its handler fails: the error box shows and the
  // dialog waits for the next answer instead of closing as if saved.
  EXPECT_EQ(Card->ShowModal(), vcl::mrCancel);
  EXPECT_EQ(h->Boxes().at(0).text, "сбой");
  EXPECT_TRUE(h->PendingAnswers().empty());
}

// A dialog's close handler is a step of the command that showed the dialog: when it fails,
// the command fails with it (one box) and does not go on as if the dialog had closed well.
TEST_F(VclForms, AFailingCloseHandlerFailsTheCommandThatShowedTheDialog) {
  App().CreateForm(MainWin);
  App().CreateForm(Card);
  App().Run();
  bool after = false;
  Card->OnClose = [](vcl::CloseAction&) { throw std::runtime_error("Не удается записать строку"); };
  MainWin->N4->OnClick = [&] {
    Card->ShowModal();
    after = true;
  };
  h->QueueDialog("Card", DialogAnswer::Ok({{"Edit1.Text", "ЁЛКИН"}}));
  MainWin->N4->UserClick();
  EXPECT_FALSE(after);
  EXPECT_FALSE(Card->Visible());
  ASSERT_EQ(h->Boxes().size(), 1u);
  EXPECT_EQ(h->Boxes()[0].text, "Не удается записать строку");
  // Closed well, the command goes on.
  Card->OnClose = nullptr;
  h->QueueDialog("Card", DialogAnswer::Ok({{"Edit1.Text", "ЁЛКИН"}}));
  MainWin->N4->UserClick();
  EXPECT_TRUE(after);
}

TEST_F(VclForms, ShortcutsReachHiddenItemsButNotDisabledOnes) {
  App().CreateForm(MainWin);
  App().Run();
  MainWin->Edit1->SetFocus();
  EXPECT_TRUE(MainWin->Edit1->UserKey(vcl::ParseShortCut("Ctrl+I")));
  EXPECT_TRUE(MainWin->Edit1->UserKey(vcl::ParseShortCut("F8")));  // pop-up of the edit
  MainWin->N17->SetEnabled(false);
  EXPECT_FALSE(MainWin->Edit1->UserKey(vcl::ParseShortCut("F7")));
  EXPECT_FALSE(MainWin->Memo1->UserKey(vcl::ParseShortCut("F8")));  // no pop-up there
  EXPECT_EQ(MainWin->clicks, (std::vector<std::string>{"XML1", "P1"}));
}

TEST_F(VclForms, MenuItemsAreFoundByTheirCaptionPath) {
  App().CreateForm(MainWin);
  EXPECT_EQ(MainWin->MainMenu1->FindItem("Лицевой счет/Кадровые данные"), MainWin->N4);
  EXPECT_EQ(MainWin->MainMenu1->FindItem("лицевой СЧЕТ / Добавить"), MainWin->N17);
  EXPECT_EQ(MainWin->MainMenu1->FindItem("Отчеты/Помесячный отчет (СЗВ-М)/Создать отчет"),
            MainWin->N120);
  EXPECT_EQ(MainWin->MainMenu1->FindItem("Отчеты/Нет такого"), nullptr);
  // A path may begin lower down when it names one item only.
  EXPECT_EQ(MainWin->MainMenu1->FindItem("Помесячный отчет (СЗВ-М)/Создать отчет"),
            MainWin->N120);
  MainWin->N4->Add("N4a", "Создать отчет");
  EXPECT_EQ(MainWin->MainMenu1->FindItem("Создать отчет"), nullptr);  // two of them
  EXPECT_EQ(MainWin->Find<vcl::MenuItem>("n120"), MainWin->N120);
  EXPECT_EQ(vcl::ShortCutText(MainWin->XML1->GetShortCut()), "Ctrl+I");
  EXPECT_EQ(*MainWin->N4->GetProperty("ShortCut"), "F3");
}

TEST_F(VclForms, KeyPreviewSeesKeysFirstAndCanSwallowThem) {
  App().CreateForm(MainWin);
  App().Run();
  std::vector<std::string> order;
  MainWin->SetKeyPreview(true);
  MainWin->OnKeyDown = [&](vcl::Word& key, vcl::ShiftState) {
    order.push_back("form");
    if (key == vcl::VK_F4) key = 0;
  };
  MainWin->Edit1->OnKeyDown = [&](vcl::Word&, vcl::ShiftState) { order.push_back("edit"); };
  MainWin->Edit1->UserKey(vcl::VK_F4, vcl::ssNone);
  MainWin->Edit1->UserKey(vcl::VK_F5, vcl::ssNone);
  EXPECT_EQ(order, (std::vector<std::string>{"form", "form", "edit"}));
}

TEST_F(VclForms, TypedCharactersGoThroughKeyPressAndTheEditsRules) {
  App().CreateForm(Card);
  Card->Show();
  Card->Edit1->OnKeyPress = [](char32_t& ch) {
    if (ch == U'0') ch = 0;  // digits refused by the handler
  };
  for (char32_t ch : std::u32string(U"ли0в")) Card->Edit1->UserChar(ch);
  EXPECT_EQ(Card->Edit1->Text(), "ЛИВ");
  Card->Edit1->UserChar(U'\b');
  EXPECT_EQ(Card->Edit1->Text(), "ЛИ");
}

TEST_F(VclForms, ProgrammaticSettersFireNoEvents) {
  App().CreateForm(Card);
  Card->Show();
  Card->log.clear();
  Card->Edit1->SetText("x");
  Card->CheckBox1->SetChecked(true);
  Card->RadioGroup1->SetItemIndex(1);
  EXPECT_TRUE(Card->log.empty());
  Card->CheckBox1->UserSet("Checked", "False");
  Card->RadioGroup1->UserSet("ItemIndex", "0");
  Card->RadioGroup1->UserSet("ItemIndex", "0");  // no change, no click
  EXPECT_EQ(Card->log, (std::vector<std::string>{"CheckBox1.Click", "RadioGroup1.Click"}));
}

TEST_F(VclForms, CaFreeDestroysTheFormAfterTheCommand) {
  App().CreateForm(MainWin);
  App().CreateForm(Card);
  App().Run();
  Card->OnClose = [](vcl::CloseAction& a) { a = vcl::CloseAction::caFree; };
  Card->Show();
  MainWin->N4->OnClick = [] {
    Card->Close();
    EXPECT_NE(Card, nullptr);  // still there until the command ends
  };
  MainWin->N4->UserClick();
  EXPECT_EQ(Card, nullptr);
  EXPECT_EQ(App().FindForm("Card"), nullptr);
}

TEST_F(VclForms, MakeFormGivesTheCallerAFormToFree) {
  auto box = vcl::MakeForm<demo::TCard>();
  EXPECT_EQ(App().FindForm("Card"), box.get());
  h->QueueDialog("Card", DialogAnswer::Cancel());
  EXPECT_EQ(box->ShowModal(), vcl::mrCancel);
  box.reset();
  EXPECT_EQ(App().FindForm("Card"), nullptr);
}

TEST_F(VclForms, DuplicateComponentNamesAreRefused) {
  vcl::Form f("F");
  f.Add<vcl::Edit>("Edit1");
  EXPECT_THROW(f.Add<vcl::Label>("EDIT1"), std::logic_error);
}

TEST_F(VclForms, WindowPlacementIsKeptInTheIniFile) {
  testsupport::TempDir dir;
  auto ini = dir / "Tolmarix.ini";
  App().SetPlacementFile(ini);
  {
    demo::TCard card;
    card.SetKeepPlacement(true);
    card.SetBounds(10, 20, 640, 480);
    card.Show();
    card.SetBounds(30, 40, 700, 500);  // the user moved it
    card.Hide();
  }
  auto file = vcl::IniFile::Load(ini);
  EXPECT_EQ(file.Read("card", "width"), "700");
  demo::TCard again;
  again.SetKeepPlacement(true);
  again.Show();
  EXPECT_EQ(again.Left(), 30);
  EXPECT_EQ(again.Top(), 40);
  EXPECT_EQ(again.Height(), 500);
  // Sections of other forms survive a write.
  file.Write("Other", "Left", "5");
  file.Save(ini);
  again.Hide();
  EXPECT_EQ(vcl::IniFile::Load(ini).Read("Other", "Left"), "5");
}

// A settings file an editor saved with the UTF-8 mark keeps its first section, and the user's
// comments stay where they stand when the program writes the file: the section of the update
// server was lost at the next save of a window's place.
TEST(IniFile, TheUtf8MarkAndCommentsOfAHandEditedFileAreKept) {
  testsupport::TempDir dir;
  auto ini = dir / "Tolmarix.ini";
  testsupport::WriteFileBytes(ini, "\xEF\xBB\xBF; сервер обновлений\r\n[Update]\r\n# адрес\r\nServer=http://upd.example.ru/x\r\n");
  auto file = vcl::IniFile::Load(ini);
  EXPECT_EQ(file.Read("Update", "Server"), "http://upd.example.ru/x");
  file.Write("Spisok_ls", "Left", "0");
  file.Save(ini);
  EXPECT_EQ(testsupport::ReadFileBytes(ini),
            "; сервер обновлений\r\n\r\n[Update]\r\n# адрес\r\nServer=http://upd.example.ru/x\r\n\r\n"
            "[Spisok_ls]\r\nLeft=0\r\n\r\n");
  EXPECT_EQ(vcl::IniFile::Load(ini).Read("Update", "Server"), "http://upd.example.ru/x");
}

// A walk that reached its total, then a writer's persons counted without one under the same
// splash (3 000 certificates after the check of 3 000 accounts): the walk's last count shows,
// the persons after it a few times a second as any steps, not each.
TEST_F(VclForms, StepsAfterAFinishedWalkAreShownAFewTimesASecond) {
  vcl::Splash wait("Подождите!Идет обработка Лицевых счетов!");
  const std::size_t before = h->Progress().size();
  for (int i = 1; i <= 3000; ++i) vcl::ShowProgress(i, 3000);
  for (int i = 1; i <= 3000; ++i) vcl::ShowProgress(i);
  const std::vector<vcl::HeadlessBackend::ProgressRecord> shown(h->Progress().begin() + static_cast<long>(before),
                                                                h->Progress().end());
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.front().done, 1);
  const auto last = std::find_if(shown.begin(), shown.end(), [](const auto& p) { return p.done == 3000; });
  ASSERT_NE(last, shown.end()) << "the walk's last count was not shown";
  EXPECT_EQ(last->total, 3000);
  // However slow the machine, 6 000 steps take far less than the minutes that would show a
  // hundred of them.
  EXPECT_LT(shown.size(), 100u) << "every step after the walk was shown";
}

TEST_F(VclForms, SplashTextsAreRecordedAndNest) {
  {
    vcl::Splash outer("Подождите!Идет обработка Лицевых счетов!");
    {
      vcl::Splash inner("Подождите!Идет создание архива!");
      EXPECT_EQ(vcl::ActiveSplashes().size(), 2u);
    }
    EXPECT_EQ(vcl::ActiveSplashes().back(), "Подождите!Идет обработка Лицевых счетов!");
  }
  EXPECT_TRUE(vcl::ActiveSplashes().empty());
  EXPECT_EQ(h->SplashTexts(), (std::vector<std::string>{"Подождите!Идет обработка Лицевых счетов!",
                                                       "Подождите!Идет создание архива!"}));
  // An exception leaving the scope takes the splash with it.
  try {
    vcl::Splash s("Подождите!");
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(vcl::ActiveSplashes().empty());
}

TEST_F(VclForms, CommandLineArguments) {
  char a0[] = "tolmarix", a1[] = "", a2[] = "1", a3[] = "3", a4[] = "2024";
  char* argv[] = {a0, a1, a2, a3, a4};
  App().SetArgs(5, argv);
  EXPECT_EQ(App().ParamCount(), 4);
  EXPECT_EQ(App().ParamStr(4), "2024");
  EXPECT_EQ(App().ParamStr(5), "");
  EXPECT_EQ(App().ParamStr(-1), "");
}

// F1 in any window asks the program's help for the window's topic (contents when it has
// none), from any control; a window that takes F1 itself (a menu item) keeps it.
TEST_F(VclForms, F1OpensTheHelpOfTheWindowItIsPressedIn) {
  std::vector<int> asked;
  App().SetHelpHandler([&](int topic) { asked.push_back(topic); });
  App().CreateForm(MainWin);
  App().CreateForm(Card);
  App().Run();
  MainWin->Edit1->UserKey(vcl::VK_F1, vcl::ssNone);
  Card->SetHelpTopic(10);
  Card->Show();
  Card->SpinEdit1->UserKey(vcl::VK_F1, vcl::ssNone);
  Card->Button6->UserKey(vcl::VK_F1, vcl::ssNone);
  Card->UserKey(vcl::VK_F1, vcl::ssShift);  // Shift+F1 is not help
  EXPECT_EQ(asked, (std::vector<int>{0, 10, 10}));
  auto* own = MainWin->MainMenu1->Add("Help", "Помощь", "F1");
  own->OnClick = [&] { asked.push_back(-1); };
  MainWin->Edit1->UserKey(vcl::VK_F1, vcl::ssNone);
  EXPECT_EQ(asked.back(), -1);
  App().SetHelpHandler(nullptr);
  EXPECT_TRUE(Card->Edit1->UserKey(vcl::VK_F1, vcl::ssNone));  // no handler: nothing, no error
}

// A window that drops what was typed unless saved asks before closing another way; without
// changes it closes at once; its cancel button (Esc) still just cancels.
TEST_F(VclForms, ClosingWithTypedChangesAsksWhetherToSave) {
  App().CreateForm(MainWin);
  App().CreateForm(Card);
  App().Run();
  Card->SetSaveButton(Card->Button5);
  Card->Edit1->SetText("ЁЛКИНА");  // what the window is filled with
  Card->Show();
  Card->UserClose();
  EXPECT_FALSE(Card->Visible()) << "nothing typed: closes at once";
  EXPECT_TRUE(h->Boxes().empty());

  struct Case {
    int answer;
    bool stays;
    bool saved;
  };
  for (Case c : {Case{vcl::IDCANCEL, true, false}, Case{vcl::IDNO, false, false}, Case{vcl::IDYES, true, true}}) {
    SCOPED_TRACE(c.answer);
    Card->Show();
    Card->log.clear();
    Card->SetModalResult(vcl::mrNone);
    Card->Edit1->UserSet("Text", "Д'Артаньян");
    h->QueueReply(c.answer);
    Card->UserClose();
    ASSERT_FALSE(h->Boxes().empty());
    EXPECT_EQ(h->Boxes().back().text, "Сохранить изменения?");
    EXPECT_EQ(h->Boxes().back().caption, "Подтверждение");
    EXPECT_EQ(vcl::ButtonsText(h->Boxes().back().flags), "Yes/No/Cancel");
    // Да presses "Сохранить" (a window shown modelessly stays; a modal one closes with it).
    EXPECT_EQ(Card->Visible(), c.stays);
    EXPECT_EQ(Card->GetModalResult() == vcl::mrOk, c.saved);
    Card->Hide();
    Card->Edit1->SetText("ЁЛКИНА");
  }
  // Typed back to what it showed: no change, no question.
  h->ClearBoxes();
  Card->Show();
  Card->Edit1->UserSet("Text", "ИВАНОВА");
  Card->Edit1->UserSet("Text", "ЁЛКИНА");
  Card->UserClose();
  EXPECT_FALSE(Card->Visible());
  EXPECT_TRUE(h->Boxes().empty());
}

}  // namespace
