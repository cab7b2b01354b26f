#include <gtest/gtest.h>

#include "demo_forms.h"
#include "platform/vcl/headless.h"

namespace {

using vcl::App;

class VclControls : public ::testing::Test {
 protected:
  void SetUp() override {
    h = &App().UseHeadless();
    card = std::make_unique<demo::TCard>();
    card->Show();
  }
  vcl::HeadlessBackend* h = nullptr;
  std::unique_ptr<demo::TCard> card;
};

TEST(VclMask, TypedTextIsFittedToTheMask) {
  struct Case {
    const char* mask;
    const char* typed;
    const char* text;
  } cases[] = {
      {"999-999-999999;1;_", "087123456789", "087-123-456789"},
      {"999-999-999999;1;_", "087-123-456789", "087-123-456789"},
      {"999-999-999999;1;_", "087-12", "087-12 -      "},
      {"999-999-999999;0;_", "087-123-456789", "087123456789"},
      {"999-999-999999;1;_", "08a7", "087-   -      "},
      {"999-999-999999;1;_", "", ""},
      {"999-999-999999;1;_", "   -   -      ", ""},
      {">LL 000", "ab123", "AB 123"},
      {"\\9-00", "12", "9-12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::MaskEdit::ApplyMask(c.mask, c.typed), c.text) << c.mask << " / " << c.typed;
  }
}

TEST(VclNumbers, CalculatorRoundingAndPictures) {
  EXPECT_DOUBLE_EQ(vcl::RoundTo(2.675, 2), 2.68);
  EXPECT_DOUBLE_EQ(vcl::RoundTo(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(vcl::RoundTo(-2.5, 0), -3.0);
  EXPECT_DOUBLE_EQ(vcl::RoundTo(12345678.675, 2), 12345678.68);
  EXPECT_DOUBLE_EQ(vcl::RoundTo(0.123456, 4), 0.1235);
  // Fifteen digits and more: the rounding adds no kopecks of its own.
  for (double v : {12345678901234.0, -12345678901234.0, 9999999999999.99, 123456789012345.0})
    EXPECT_EQ(vcl::RoundTo(v, 2), v) << std::fixed << v;
  struct Case {
    const char* picture;
    double v;
    const char* text;
  } cases[] = {
      {"#0.00", 1234.5, "1234.50"}, {",0.00", 1234567.891, "1 234 567.89"},
      {"0.####", 2.5, "2.5"},       {",0.#####", 0.123456, "0.12346"},
      {"#0", 0.4, "0"},             {"#0.00", -3.005, "-3.01"},
      {"0.00", 0, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(vcl::FormatFloat(c.picture, c.v), c.text) << c.picture;
}

TEST_F(VclControls, CalcEditReturnsItsValueRoundedToItsDecimals) {
  card->CalcEdit1->SetValue(10.0 / 3.0);
  EXPECT_DOUBLE_EQ(card->CalcEdit1->Value(), 3.33);
  card->CalcEdit1->SetDecimals(4);
  EXPECT_DOUBLE_EQ(card->CalcEdit1->Value(), 3.3333);
  EXPECT_EQ(card->CalcEdit1->Text(), "3.3333");
  card->PageControl1->UserSelectPage(0);
  card->CalcEdit1->UserSet("Text", "1 234,56789");
  EXPECT_DOUBLE_EQ(card->CalcEdit1->Value(), 1234.5679);
  EXPECT_THROW(card->CalcEdit1->UserSet("Value", "двенадцать"), vcl::PropertyError);
}

TEST_F(VclControls, DateEditAcceptsTheUsualSpellingsAndTheEmptyDate) {
  auto* d = card->DateEdit1;
  d->UserSet("Text", "1.2.2024");
  EXPECT_EQ(d->Date().ToIso(), "2024-02-01");
  EXPECT_EQ(*d->GetProperty("Date"), "01.02.2024");
  d->UserSet("Date", "2023-12-31");
  EXPECT_EQ(d->Text(), "31.12.2023");
  d->UserSet("Text", "  .  .    ");
  EXPECT_TRUE(d->Date().IsEmpty());
  EXPECT_EQ(d->Text(), "");
  EXPECT_THROW(d->UserSet("Text", "31.02.2024"), vcl::PropertyError);
}

TEST_F(VclControls, SpinEditKeepsItsRangeAndStepsWithArrows) {
  auto* s = card->SpinEdit1;
  s->UserSet("Value", "70000");
  EXPECT_EQ(s->Value(), 60000);
  s->SetValue(-5);
  EXPECT_EQ(s->Value(), 1);
  s->UserKey(vcl::VK_UP, vcl::ssNone);
  EXPECT_EQ(s->Value(), 2);
  EXPECT_THROW(s->UserSet("Value", "1.5"), vcl::PropertyError);
}

TEST_F(VclControls, ComboBoxStyles) {
  vcl::Form f("F");
  auto* list = f.Add<vcl::ComboBox>("List");
  list->SetStyle(vcl::ComboStyle::DropDownList);
  list->SetItems({"РУБ", "ДОЛ", "ДМ"});
  auto* free = f.Add<vcl::ComboBox>("Free");
  free->SetItems({"1", "2", "3"});
  int changes = 0;
  list->OnChange = [&] { ++changes; };
  f.Show();
  list->UserSet("Text", "дол");
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Text(), "ДОЛ");
  EXPECT_THROW(list->UserSet("Text", "ЕВРО"), vcl::PropertyError);
  list->UserKey(vcl::VK_DOWN, vcl::ssNone);
  EXPECT_EQ(list->Text(), "ДМ");
  EXPECT_EQ(changes, 2);
  free->UserSet("Text", "12");
  EXPECT_EQ(free->ItemIndex(), -1);
  free->UserSet("ItemIndex", "2");
  EXPECT_EQ(free->Text(), "3");
  EXPECT_EQ(*free->GetProperty("Items"), "1\n2\n3");
  EXPECT_EQ(*free->GetProperty("Items[1]"), "2");
}

// Typing into a list picks the item the text equals before one it only begins ("НР", not
// the "НРИВ" listed before it); with no item equal, the first that begins with it. Alike in
// a combo box that takes no text of its own, a list box, a lookup box and a code picker
// (VclData.TypingInAListLooksTheSearchFieldUp).
TEST(VclTyping, TheTextPicksTheItemItEqualsBeforeALongerOne) {
  const std::vector<std::string> items = {"НРИВ", "НР", " нров ", "ХЗ", "Н Р"};
  struct Case {
    const char* typed;
    int picked;
  };
  const Case cases[] = {{"Н", 0}, {"НР", 1}, {"нр", 1}, {"НРО", 2}, {"НРОВ", 2}, {"Х", 3},
                        {"Н ", 4}, {"НРИ", 0}, {"Я", -1}, {"НРЯ", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(vcl::TypedItem(items, c.typed), c.picked) << c.typed;

  vcl::Form f("F");
  auto* combo = f.Add<vcl::ComboBox>("Combo");
  combo->SetStyle(vcl::ComboStyle::DropDownList);
  combo->SetItems(items);
  auto* list = f.Add<vcl::ListBox>("List");
  list->SetItems(items);
  auto* free = f.Add<vcl::ComboBox>("Free");
  free->SetItems(items);
  int changes = 0;
  combo->OnChange = [&] { ++changes; };
  f.Show();
  // Each character typed goes where a person's key goes: the control's OnKeyPress, then
  // the control.
  auto type = [](vcl::Control* c, std::u32string keys) {
    for (char32_t k : keys) c->UserChar(k);
  };
  auto picked = [&](vcl::Control* c) {
    return c == combo ? combo->Text() : list->ItemIndex() < 0 ? std::string() : list->Items()[list->ItemIndex()];
  };
  for (vcl::Control* c : {static_cast<vcl::Control*>(combo), static_cast<vcl::Control*>(list)}) {
    SCOPED_TRACE(c->Name());
    type(c, U"Н");
    EXPECT_EQ(picked(c), "НРИВ");  // nothing is "Н": the first that begins with it
    type(c, U"Р");
    EXPECT_EQ(picked(c), "НР");
    type(c, U"Я");  // no item goes on so: dropped, the next key goes on from "НР"
    EXPECT_EQ(picked(c), "НР");
    type(c, U"о");
    EXPECT_EQ(picked(c), " нров ");
    type(c, U"\b\b");
    EXPECT_EQ(picked(c), "НРИВ");
  }
  EXPECT_EQ(changes, 5);
  // A box that takes text of its own keeps what is typed, and it selects the item it equals.
  type(free, U"НР");
  EXPECT_EQ(free->Text(), "НР");
  EXPECT_EQ(free->ItemIndex(), 1);
  type(free, U"\bЯ");
  EXPECT_EQ(free->Text(), "НЯ");
  EXPECT_EQ(free->ItemIndex(), -1);
}

TEST_F(VclControls, ReadOnlyControlsRefuseTheUser) {
  card->PageControl1->SetActivePageIndex(1);
  card->CheckBox1->SetReadOnly(true);
  EXPECT_THROW(card->CheckBox1->UserSet("Checked", "True"), vcl::ScriptFailure);
  card->CheckBox1->UserClick();
  EXPECT_FALSE(card->CheckBox1->Checked());
  // A pick-only button edit is filled by its button.
  EXPECT_THROW(card->OktmoEdit->UserSet("Text", "12"), vcl::ScriptFailure);
  card->OktmoEdit->UserButtonClick();
  EXPECT_EQ(card->OktmoEdit->Text(), "45");
}

TEST_F(VclControls, FolderEditTakesTheChoiceOfTheFolderDialog) {
  int changes = 0;
  card->DirectoryEdit1->OnChange = [&] { ++changes; };
  h->QueueDialog("DirectoryEdit1", vcl::DialogAnswer::Ok({{"FileName", "/tmp/export"}}));
  card->DirectoryEdit1->UserButtonClick();
  EXPECT_EQ(card->DirectoryEdit1->Text(), "/tmp/export");
  h->QueueDialog("DirectoryEdit1", vcl::DialogAnswer::Cancel());
  card->DirectoryEdit1->UserButtonClick();
  EXPECT_EQ(card->DirectoryEdit1->Text(), "/tmp/export");
  EXPECT_EQ(changes, 1);
}

TEST_F(VclControls, PageControlKeepsItsPageAndRefusesHiddenTabs) {
  auto* pc = card->PageControl1;
  EXPECT_EQ(pc->ActivePage(), card->TabSheet1);
  int changes = 0;
  pc->OnChange = [&] { ++changes; };
  pc->UserSet("ActivePage", "Прочее");
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  card->TabSheet1->SetTabVisible(false);
  EXPECT_THROW(pc->UserSet("ActivePageIndex", "0"), vcl::PropertyError);
  card->TabSheet2->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  card->TabSheet1->SetTabVisible(true);
  pc->SetActivePage(card->TabSheet1);
  EXPECT_EQ(*pc->GetProperty("ActivePage"), "TabSheet1");
  EXPECT_EQ(changes, 1);
}

TEST_F(VclControls, PropertiesByName) {
  EXPECT_EQ(*card->Button5->GetProperty("modalresult"), "1");
  EXPECT_EQ(*card->Edit1->GetProperty("CharCase"), "Upper");
  EXPECT_FALSE(card->Edit1->GetProperty("Checked").has_value());
  try {
    card->Edit1->SetProperty("Checked", "True");
    FAIL();
  } catch (const vcl::PropertyError& e) {
    std::string msg = e.what();
    EXPECT_NE(msg.find("Card.Edit1"), std::string::npos) << msg;
    EXPECT_NE(msg.find("MaxLength"), std::string::npos) << msg;  // lists what it has
  }
  EXPECT_THROW(card->Edit1->SetProperty("Showing", "True"), vcl::PropertyError);  // read-only
  card->Edit1->SetProperty("FontColor", "clRed");
  EXPECT_EQ(*card->Edit1->GetProperty("FontColor"), "#FF0000");

  vcl::Form f("F");
  auto* sb = f.Add<vcl::StatusBar>("StatusBar1");
  sb->SetProperty("Panels[1]", " 120 / 15");
  EXPECT_EQ(sb->Panels().size(), 2u);
  EXPECT_EQ(*sb->GetProperty("Panels[1]"), " 120 / 15");
  EXPECT_EQ(*sb->GetProperty("Panels[0]"), "");
}

TEST_F(VclControls, MultiLineButtonCaptions) {
  vcl::Form f("F");
  auto* b = f.Add<vcl::Button>("Button4", "Установка\nсправочников");
  EXPECT_TRUE(b->WordWrap());
  EXPECT_EQ(*b->GetProperty("Caption"), "Установка\nсправочников");
}

TEST(VclShortcuts, TextRoundTrip) {
  for (const char* t : {"F7", "Ctrl+A", "Ctrl+I", "Shift+F3", "Ins", "Enter", "Esc", "NumPlus"}) {
    auto sc = vcl::ParseShortCut(t);
    EXPECT_FALSE(sc.empty()) << t;
    EXPECT_EQ(vcl::ShortCutText(sc), t);
  }
  EXPECT_EQ(vcl::ParseShortCut("ctrl+a"), (vcl::ShortCut{'A', vcl::ssCtrl}));
  EXPECT_EQ(vcl::ParseShortCut("Insert").key, vcl::VK_INSERT);
  EXPECT_TRUE(vcl::ParseShortCut("Hyper+Q").empty());
  EXPECT_TRUE(vcl::ParseShortCut("F13").empty());
}

}  // namespace
