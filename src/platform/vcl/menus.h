#pragma once
// Main menu, pop-up menus, menu items, tool bars and the common file/folder dialogs.
//
//   MainMenu1 = Add<vcl::MainMenu>("MainMenu1");           // becomes the form's menu
//   auto* N1 = MainMenu1->Add("N1", "Лицевой счет");
//   N4 = N1->Add("N4", "Кадровые данные", "F3");
//   N4->OnClick = [this] { N4Click(); };
//   MainMenu1->Find("Лицевой счет/Кадровые данные")->UserClick();
//
// Menu items are components of the form (found by name like any control). Their captions
// may hold "&" accelerators; paths of captions ignore them (see FindItem).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/component.h"

namespace vcl {

class MenuItem : public Component {
 public:
  // Use Menu::Add / MenuItem::Add, which register the item with the form.
  MenuItem(Form* owner, std::string name, MenuItem* parent, std::string caption,
           std::string shortcut);
  const char* ClassName() const override { return "TMenuItem"; }

  // Adds a sub-item at the end. `name` may be empty (not findable by name); "-" as the
  // caption makes a separator. `shortcut` as in ParseShortCut ("F7", "Ctrl+A").
  MenuItem* Add(std::string name, std::string caption, std::string shortcut = "");
  MenuItem* AddSeparator();
  const std::vector<MenuItem*>& Items() const { return items_; }
  MenuItem* ParentItem() const { return parent_; }
  // Sub-item by a path of captions joined by "/" ("Отчеты/Сопровождаемые сбросом в
  // файл/Помесячный отчет (СЗВ-М)/Создать отчет"). Captions compare without "&", without
  // regard to case and with runs of blanks taken as one; hidden items are found too. When no
  // path from the top matches, a path that begins lower down ("Помесячный отчет
  // (СЗВ-М)/Создать отчет") is accepted if it names exactly one item. Null otherwise.
  MenuItem* FindItem(std::string_view path) const;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);
  bool IsSeparator() const { return caption_ == "-"; }
  ShortCut GetShortCut() const { return shortcut_; }
  void SetShortCut(std::string_view text);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string h) { hint_ = std::move(h); }
  // Visible with every item above it.
  bool Showing() const;
  // Enabled with every item above it.
  bool Usable() const;

  std::function<void()> OnClick;

  // Runs OnClick inside the guard when the item and its parents are enabled and it has no
  // sub-items; returns whether it ran. Shortcuts reach hidden items too, so this does not
  // look at visibility; the scenario runner refuses hidden items itself.
  bool UserClick();

  // The item (this one or below) whose shortcut matches and that is enabled along its
  // path; null when none.
  MenuItem* FindShortCut(ShortCut sc);

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  void UserSetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  MenuItem* parent_;
  std::vector<MenuItem*> items_;
  std::string caption_;
  ShortCut shortcut_;
  bool visible_ = true;
  bool enabled_ = true;
  bool checked_ = false;
  std::string hint_;
};

// Caption of a menu item as matched in paths: "&" removed ("&&" kept as one "&"), blanks
// collapsed, trimmed, upper-cased.
std::string MenuCaptionKey(std::string_view caption);

class Menu : public Component {
 public:
  MenuItem* Add(std::string name, std::string caption, std::string shortcut = "");
  MenuItem* AddSeparator();
  const std::vector<MenuItem*>& Items() const { return root_->Items(); }
  MenuItem* FindItem(std::string_view path) const { return root_->FindItem(path); }
  MenuItem* Root() const { return root_; }
  MenuItem* FindShortCut(ShortCut sc) { return root_->FindShortCut(sc); }

 protected:
  Menu(Form* owner, std::string name);

 private:
  MenuItem* root_;
};

// The menu bar of a form; the first main menu added becomes Form::Menu().
class MainMenu : public Menu {
 public:
  MainMenu(Form* owner, std::string name);
  const char* ClassName() const override { return "TMainMenu"; }
};

// A menu shown at the mouse (right button) over the controls it is attached to with
// Control::SetPopupMenu. Its shortcuts work while such a control has the focus.
class PopupMenu : public Menu {
 public:
  PopupMenu(Form* owner, std::string name);
  const char* ClassName() const override { return "TPopupMenu"; }
  std::function<void()> OnPopup;
};

// A row of speed buttons under the menu: add them with Form::Add<SpeedButton>(toolBar, ...).
class ToolBar : public Container {
 public:
  ToolBar(Container* parent, std::string name);
  const char* ClassName() const override { return "TToolBar"; }
};

// Open, save and folder dialogs. Execute shows the dialog of the backend and returns true
// when the user chose; FileName then holds the choice (the folder for a folder dialog).
// Headless: answered from the dialog queue under the component's name (an "ok" answer
// sets FileName with "FileName = path"; without it FileName stays as preset).
class CommonDialog : public Component {
 public:
  enum class Kind { Open, Save, Folder };
  Kind GetKind() const { return kind_; }
  std::string Title;
  std::string Filter;  // "Файлы XML|*.xml|Все файлы|*.*"
  std::string FileName;
  std::string InitialDir;
  std::string DefaultExt;
  bool Execute();

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 protected:
  CommonDialog(Form* owner, std::string name, Kind kind);

 private:
  Kind kind_;
};

class OpenDialog : public CommonDialog {
 public:
  OpenDialog(Form* owner, std::string name) : CommonDialog(owner, std::move(name), Kind::Open) {}
  const char* ClassName() const override { return "TOpenDialog"; }
};
class SaveDialog : public CommonDialog {
 public:
  SaveDialog(Form* owner, std::string name) : CommonDialog(owner, std::move(name), Kind::Save) {}
  const char* ClassName() const override { return "TSaveDialog"; }
};
class FolderDialog : public CommonDialog {
 public:
  FolderDialog(Form* owner, std::string name)
      : CommonDialog(owner, std::move(name), Kind::Folder) {}
  const char* ClassName() const override { return "TFolderDialog"; }
};

}  // namespace vcl
