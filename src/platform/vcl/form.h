#pragma once
// A window of the program. Each window is a class derived from Form whose constructor
// declares its controls as public members and wires their events:
//
//   class TPeriod : public vcl::Form {
//    public:
//     TPeriod() : Form("Period", "Работа с отчетностью в ПФ и НДФЛ") {
//       Label1 = Add<vcl::Label>("Label1", "Отчетный год");
//       Button1 = Add<vcl::Button>("Button1", "Продолжить");
//       Button1->SetDefault(true);
//       Button1->OnClick = [this] { Button1Click(); };
//       OnShow = [this] { FormShow(); };
//     }
//     vcl::Label* Label1;
//     vcl::Button* Button1;
//     ...
//   };
//   TPeriod* Period = nullptr;   // vcl::App().CreateForm(Period) fills it
//
// The form owns its components; pointers from Add stay valid while the form lives.
// A form starts hidden. Show/Hide/Close/ShowModal run the form's events directly (inside
// whatever command called them); user actions on the form run inside the guard.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/vcl/component.h"

namespace vcl {

class Button;
class MainMenu;

class Form : public Container {
 public:
  explicit Form(std::string name, std::string caption = "");
  ~Form() override;
  const char* ClassName() const override { return "TForm"; }

  // --- building -------------------------------------------------------------------------------
  // Adds a component named `name`. Controls go into the form (first overload) or into
  // `parent`; other components (menus, data sources, dialogs) belong to the form. Extra
  // arguments go to T's constructor after the parent and the name (for most controls a
  // caption or text). Names are unique per form (case-insensitive); a duplicate throws
  // std::logic_error.
  template <class T, class... A>
  T* Add(std::string name, A&&... args) {
    if constexpr (std::is_base_of_v<Control, T>) {
      return Adopt(std::make_unique<T>(static_cast<Container*>(this), std::move(name),
                                       std::forward<A>(args)...));
    } else {
      return Adopt(std::make_unique<T>(this, std::move(name), std::forward<A>(args)...));
    }
  }
  template <class T, class... A>
  T* Add(Container* parent, std::string name, A&&... args) {
    static_assert(std::is_base_of_v<Control, T>, "only controls have a parent");
    return Adopt(std::make_unique<T>(parent, std::move(name), std::forward<A>(args)...));
  }
  // Registers a component built elsewhere (menu items do this). Returns it.
  template <class T>
  T* Adopt(std::unique_ptr<T> c) {
    T* raw = c.get();
    AdoptComponent(std::move(c));
    return raw;
  }

  // Case-insensitive; the form itself answers to its own name. Null when missing.
  Component* FindComponent(std::string_view name) const;
  template <class T>
  T* Find(std::string_view name) const {
    return dynamic_cast<T*>(FindComponent(name));
  }
  // Every component in declared order.
  std::vector<Component*> Components() const;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c);

  // --- showing --------------------------------------------------------------------------------
  // Show: makes the form visible (OnShow, then OnActivate). Showing a visible form only
  // activates it.
  void Show();
  // Hides the form (OnHide). Nothing is asked.
  void Hide();
  void SetVisible(bool v) override;
  // As the title-bar button: OnCloseQuery (may refuse), then OnClose with caHide (a handler
  // may choose caNone, caFree); hides the form. Closing the main form ends the run. Closing
  // a modal form sets its modal result to mrCancel, and its ShowModal asks OnCloseQuery.
  void Close();
  // Destroys a form made by App().CreateForm once the current command has ended (its global
  // pointer becomes null then); for other forms it only hides them.
  void Release();
  // Shows the form modally and returns its modal result once it is set and the form agreed
  // to close (OnCloseQuery, OnClose). The result is whatever the form or a button set:
  // mrOk, mrCancel or any other number. A handler that calls ShowModal on a form that is
  // already modal gets std::logic_error.
  ModalResult ShowModal();
  bool Modal() const { return modal_; }
  ModalResult GetModalResult() const { return modalResult_; }
  // Setting a non-zero result on a modal form ends its modal loop.
  void SetModalResult(ModalResult r);

  // --- focus and keys ---------------------------------------------------------------------------
  Control* ActiveControl() const { return active_; }
  // Moves the focus: OnExit of the previous control, OnEnter of the new one (null: none).
  void SetActiveControl(Control* c);
  // With KeyPreview on, the form's OnKeyDown/OnKeyPress see keys before the control.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool on) { keyPreview_ = on; }
  // The key chain for a key pressed in `target` (null: the active control), in this order:
  // the form's OnKeyDown when KeyPreview is on; enabled menu items with that shortcut in the
  // pop-up menus of the target and its containers, then in the main menu (hidden items
  // count); the target's OnKeyDown; the target's own handling (grids move, edits ...);
  // F1 opens the window's help topic; Enter presses the default button and Esc the cancel
  // button (a modal form without one closes, with mrCancel). Any step that consumes the
  // key (sets it to 0, or acts) ends the chain. Returns true when the key was consumed.
  bool DispatchKey(Control* target, Word key, ShiftState shift);
  // Typed characters: the form's OnKeyPress (KeyPreview), the target's OnKeyPress, then the
  // target's typing.
  void DispatchChar(Control* target, char32_t ch);

  // The section of the user's guide about this window, opened by F1 (see
  // Application::ShowHelp); 0, the default, opens the guide's contents.
  int HelpTopic() const { return helpTopic_; }
  void SetHelpTopic(int topic) { helpTopic_ = topic; }

  // First usable button with Default() / Cancel() set, null when none.
  Button* DefaultButton() const;
  Button* CancelButton() const;
  // First usable button with this modal result, null when none.
  Button* ButtonWithResult(ModalResult r) const;

  MainMenu* Menu() const { return menu_; }
  void SetMenu(MainMenu* m) { menu_ = m; Changed(Change::Items); }

  // --- unsaved changes -----------------------------------------------------------------------------
  // For a window whose closing drops what the user typed unless its save button is pressed:
  // closing it another way (the title-bar button; Esc, when the window has no cancel
  // button) after the user changed a value asks "Сохранить изменения?" (Да / Нет / Отмена):
  // Да presses the save button (its handler may still refuse and keep the window), Нет
  // closes as before, Отмена keeps the window open. A window without changes closes at
  // once. Null (the default) asks nothing.
  void SetSaveButton(Button* b) { saveButton_ = b; }
  Button* SaveButton() const { return saveButton_; }
  // Whether a value shown by a control of the window (a text, a check, a choice, a number,
  // a date) differs from what it showed when the window was last shown.
  bool UserChanges() const;

  // --- window placement ---------------------------------------------------------------------------
  // When on, the position and size are read from the application's placement file when the
  // form is first shown and written to it whenever the form is hidden (section = form name,
  // keys Left, Top, Width, Height). Missing or unreadable files are ignored.
  void SetKeepPlacement(bool on) { keepPlacement_ = on; }
  bool KeepPlacement() const { return keepPlacement_; }
  // Kept for the program's own reading: the Qt backend centres every form that has no
  // position of its own (Left and Top 0) when it is first shown, whatever this says.
  void SetCentered(bool on) { centered_ = on; }
  bool Centered() const { return centered_; }

  // --- events ---------------------------------------------------------------------------------------
  std::function<void()> OnCreate;
  std::function<void()> OnShow;
  std::function<void()> OnActivate;
  std::function<void()> OnHide;
  std::function<void(CloseAction& action)> OnClose;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void()> OnDestroy;

  // Runs OnCreate; App().CreateForm and MakeForm call it once after construction.
  void DoCreate();
  // The title-bar close button, as a user command.
  void UserClose();
  // Activation by the user (the window came to the front).
  void UserActivate();

  std::optional<std::string> GetProperty(std::string_view name) const override;
  void SetProperty(std::string_view name, std::string_view value) override;
  std::vector<std::string> PropertyNames() const override;

 private:
  void AdoptComponent(std::unique_ptr<Component> c);
  bool CloseQuery();
  CloseAction DoClose();
  void LoadPlacement();
  void SavePlacement();
  void Activate();
  // The values the controls show, for UserChanges; one "name.property=value" a control.
  std::vector<std::string> ShownValues() const;
  // The question of SetSaveButton: false when the window is to stay open.
  bool AskToSave();

  std::string caption_;
  std::vector<std::unique_ptr<Component>> components_;
  std::unordered_map<std::string, Component*> byName_;  // upper-case names
  Control* active_ = nullptr;
  MainMenu* menu_ = nullptr;
  bool keyPreview_ = false;
  bool modal_ = false;
  bool keepPlacement_ = false;
  bool placementLoaded_ = false;
  bool centered_ = false;
  int helpTopic_ = 0;
  Button* saveButton_ = nullptr;
  std::vector<std::string> shownValues_;
  ModalResult modalResult_ = mrNone;
  Form* previousActive_ = nullptr;
};

// The form that was last activated (shown or brought to front), null when none.
Form* ActiveForm();

}  // namespace vcl
