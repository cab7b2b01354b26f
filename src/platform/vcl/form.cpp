#include "platform/vcl/form.h"

#include <stdexcept>

#include "platform/dbf/sharing.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/backend.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/ini.h"
#include "platform/vcl/menus.h"

namespace vcl {

namespace {
Form* g_activeForm = nullptr;
}

Form* ActiveForm() { return g_activeForm; }

Form::Form(std::string name, std::string caption)
    : Container(this, std::move(name)), caption_(std::move(caption)) {
  Control::SetVisible(false);
  App().RegisterForm(this);
}

Form::~Form() {
  if (OnDestroy) {
    try {
      OnDestroy();
    } catch (...) {
      // A destructor cannot report; the form goes anyway.
    }
  }
  App().GetBackend().FormDestroyed(*this);
  App().UnregisterForm(this);
  if (g_activeForm == this) g_activeForm = nullptr;
  for (Form* f : App().Forms()) {
    if (f->previousActive_ == this) f->previousActive_ = nullptr;
  }
}

void Form::AdoptComponent(std::unique_ptr<Component> c) {
  if (!c->Name().empty()) {
    std::string key = tx::Upper(c->Name());
    if (byName_.count(key) || tx::EqualsNoCase(c->Name(), Name())) {
      throw std::logic_error("form " + Name() + ": a second component named " + c->Name());
    }
    byName_[key] = c.get();
  }
  if (auto* m = dynamic_cast<MainMenu*>(c.get()); m && !menu_) menu_ = m;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (GetPeer()) App().GetBackend().ComponentAdded(*raw);
}

Component* Form::FindComponent(std::string_view name) const {
  if (tx::EqualsNoCase(name, Name())) return const_cast<Form*>(this);
  auto it = byName_.find(tx::Upper(tx::Trim(name)));
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<Component*> Form::Components() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (const auto& c : components_) out.push_back(c.get());
  return out;
}

void Form::SetCaption(std::string c) { Assign(caption_, std::move(c)); }

void Form::DoCreate() {
  Fire(OnCreate);
}

void Form::Activate() {
  if (g_activeForm != this) previousActive_ = g_activeForm;
  g_activeForm = this;
  Fire(OnActivate);
}

void Form::Show() {
  if (Visible()) {
    Activate();
    return;
  }
  if (keepPlacement_ && !placementLoaded_) LoadPlacement();
  Control::SetVisible(true);
  App().GetBackend().ShowForm(*this);
  Fire(OnShow);
  // What the window shows once filled, to tell the user's changes from it.
  if (saveButton_) shownValues_ = ShownValues();
  Activate();
}

void Form::Hide() {
  if (!Visible()) return;
  if (keepPlacement_) SavePlacement();
  Control::SetVisible(false);
  App().GetBackend().HideForm(*this);
  if (g_activeForm == this) g_activeForm = nullptr;
  Fire(OnHide);
}

void Form::SetVisible(bool v) {
  if (v) {
    Show();
  } else {
    Hide();
  }
}

bool Form::CloseQuery() {
  bool can = true;
  Fire(OnCloseQuery, can);
  return can;
}

CloseAction Form::DoClose() {
  CloseAction a = CloseAction::caHide;
  Fire(OnClose, a);
  return a;
}

std::vector<std::string> Form::ShownValues() const {
  std::vector<std::string> out;
  for (const auto& c : components_) {
    auto* ctl = dynamic_cast<Control*>(c.get());
    if (!ctl || !ctl->TakesFocus()) continue;
    for (const char* property : {"Text", "Checked", "ItemIndex", "Value", "Date"}) {
      if (std::optional<std::string> v = ctl->GetProperty(property)) out.push_back(ctl->Name() + "." + property + "=" + *v);
    }
  }
  return out;
}

bool Form::UserChanges() const { return Visible() && ShownValues() != shownValues_; }

bool Form::AskToSave() {
  if (!saveButton_ || !saveButton_->Usable() || !UserChanges()) return true;
  switch (MessageBox("Сохранить изменения?", "Подтверждение", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      // As a click on the save button: its modal result, then its handler (which may refuse).
      saveButton_->DoClick();
      return false;
    case IDNO:
      return true;
    default:
      return false;
  }
}

void Form::Close() {
  if (modal_) {
    if (!AskToSave()) return;
    SetModalResult(mrCancel);
    return;
  }
  if (!AskToSave()) return;
  if (!CloseQuery()) return;
  CloseAction a = DoClose();
  if (a == CloseAction::caNone) return;
  Hide();
  if (this == App().MainForm()) {
    App().Terminate();
    return;
  }
  if (a == CloseAction::caFree) App().ReleaseForm(this);
}

void Form::Release() {
  Hide();
  App().ReleaseForm(this);
}

ModalResult Form::ShowModal() {
  if (modal_) throw std::logic_error("form " + Name() + " is already shown modally");
  if (Visible()) throw std::logic_error("form " + Name() + " is visible and cannot be made modal");
  Form* before = g_activeForm;
  modal_ = true;
  modalResult_ = mrNone;
  CloseAction action = CloseAction::caHide;
  // Shown by a command, the dialog's closing is a step of that command: what its close
  // handler writes is what the command goes on with, so a close handler that fails fails the
  // whole command (put back, one box) instead of closing the dialog as if all went well. A
  // query that fails keeps the dialog open, as a button's failed handler does.
  const bool stepOfACommand = InCommand();
  try {
    detail::CommandLevelReset fresh;
    Show();
    for (;;) {
      dbf::LetWalkLocksGo();
      App().GetBackend().RunModal(*this);
      if (modalResult_ == mrNone) continue;
      bool ok = false;
      if (stepOfACommand) {
        Guarded([&] { ok = CloseQuery(); });
        if (ok) action = DoClose();
      } else {
        Guarded([&] {
          ok = CloseQuery();
          if (ok) action = DoClose();
        });
      }
      if (!ok || action == CloseAction::caNone) {
        modalResult_ = mrNone;
        continue;
      }
      break;
    }
  } catch (...) {
    modal_ = false;
    if (Visible()) {
      Control::SetVisible(false);
      App().GetBackend().HideForm(*this);
      if (g_activeForm == this) g_activeForm = nullptr;
    }
    throw;
  }
  modal_ = false;
  Hide();
  if (action == CloseAction::caFree) App().ReleaseForm(this);
  if (before && before != this && before->Visible()) before->Activate();
  return modalResult_;
}

void Form::SetModalResult(ModalResult r) {
  modalResult_ = r;
  if (modal_ && r != mrNone) App().GetBackend().EndModal(*this);
}

void Form::SetActiveControl(Control* c) {
  if (c == active_) return;
  Control* prev = active_;
  active_ = c;
  if (prev) Fire(prev->OnExit);
  if (active_ != c) return;  // OnExit moved the focus elsewhere
  if (c) {
    c->Changed(Change::Focus);
    Fire(c->OnEnter);
  }
}

namespace {
// The first usable button of the form, in declared order, that `wanted` accepts.
template <class Pred>
Button* FirstUsableButton(const std::vector<std::unique_ptr<Component>>& components, Pred wanted) {
  for (const auto& c : components) {
    if (auto* b = dynamic_cast<Button*>(c.get()); b && wanted(*b) && b->Usable()) return b;
  }
  return nullptr;
}
}  // namespace

Button* Form::DefaultButton() const {
  return FirstUsableButton(components_, [](const Button& b) { return b.Default(); });
}

Button* Form::CancelButton() const {
  return FirstUsableButton(components_, [](const Button& b) { return b.Cancel(); });
}

Button* Form::ButtonWithResult(ModalResult r) const {
  return FirstUsableButton(components_, [r](const Button& b) { return b.GetModalResult() == r; });
}

bool Form::DispatchKey(Control* target, Word key, ShiftState shift) {
  if (!target) target = active_;
  if (target == this) target = nullptr;
  if (keyPreview_ && OnKeyDown) {
    Fire(OnKeyDown, key, shift);
    if (key == 0) return true;
  }
  ShortCut sc{key, shift};
  for (Control* c = target; c; c = c->Parent()) {
    if (PopupMenu* pm = c->GetPopupMenu()) {
      if (MenuItem* item = pm->FindShortCut(sc)) {
        Fire(item->OnClick);
        return true;
      }
    }
  }
  if (menu_) {
    if (MenuItem* item = menu_->FindShortCut(sc)) {
      Fire(item->OnClick);
      return true;
    }
  }
  if (target) {
    if (target->OnKeyDown) {
      Fire(target->OnKeyDown, key, shift);
      if (key == 0) return true;
    }
    if (target->DoKeyDefault(key, shift)) return true;
  } else if (!keyPreview_ && OnKeyDown) {
    Fire(OnKeyDown, key, shift);
    if (key == 0) return true;
  }
  if (shift == ssNone && key == VK_F1) {
    App().ShowHelp(helpTopic_);
    return true;
  }
  if (shift == ssNone && key == VK_RETURN) {
    Button* b = dynamic_cast<Button*>(target);
    if (!b || !b->TakesFocus()) b = DefaultButton();
    if (b) {
      b->DoClick();
      return true;
    }
  }
  if (shift == ssNone && key == VK_ESCAPE) {
    if (Button* b = CancelButton()) {
      b->DoClick();
      return true;
    }
    // A dialog without a cancel button (a list to look at) closes on Esc, as dialogs do.
    if (modal_) {
      Close();
      return true;
    }
  }
  return false;
}

void Form::DispatchChar(Control* target, char32_t ch) {
  if (!target) target = active_;
  if (target == this) target = nullptr;
  if (keyPreview_ && OnKeyPress) {
    Fire(OnKeyPress, ch);
    if (ch == 0) return;
  }
  if (target) {
    if (target->OnKeyPress) {
      Fire(target->OnKeyPress, ch);
      if (ch == 0) return;
    }
    target->DoCharDefault(ch);
  } else if (!keyPreview_ && OnKeyPress) {
    Fire(OnKeyPress, ch);
  }
}

void Form::UserClose() {
  Guarded([this] { Close(); });
}

void Form::UserActivate() {
  if (g_activeForm == this || !Visible()) return;
  Guarded([this] { Activate(); });
}

void Form::LoadPlacement() {
  placementLoaded_ = true;
  const auto& file = App().PlacementFile();
  if (file.empty()) return;
  IniFile ini = IniFile::Load(file);
  auto num = [&](const char* key, int fallback) {
    auto v = ini.Read(Name(), key);
    return v ? tx::ParseIntOr(*v, fallback) : fallback;
  };
  int w = num("Width", Width()), h = num("Height", Height());
  if (w <= 0 || h <= 0) return;
  SetBounds(num("Left", Left()), num("Top", Top()), w, h);
}

void Form::SavePlacement() {
  const auto& file = App().PlacementFile();
  if (file.empty() || Width() <= 0 || Height() <= 0) return;
  try {
    IniFile ini = IniFile::Load(file);
    ini.Write(Name(), "Left", std::to_string(Left()));
    ini.Write(Name(), "Top", std::to_string(Top()));
    ini.Write(Name(), "Width", std::to_string(Width()));
    ini.Write(Name(), "Height", std::to_string(Height()));
    ini.Save(file);
  } catch (const std::exception&) {
    // Window positions are a convenience; a read-only folder must not stop a command.
  }
}

std::optional<std::string> Form::GetProperty(std::string_view name) const {
  using tx::EqualsNoCase;
  if (EqualsNoCase(name, "Caption")) return caption_;
  if (EqualsNoCase(name, "ModalResult")) return std::to_string(modalResult_);
  if (EqualsNoCase(name, "Modal")) return BoolText(modal_);
  if (EqualsNoCase(name, "KeyPreview")) return BoolText(keyPreview_);
  if (EqualsNoCase(name, "ActiveControl")) return active_ ? active_->Name() : std::string();
  return Container::GetProperty(name);
}

void Form::SetProperty(std::string_view name, std::string_view value) {
  using tx::EqualsNoCase;
  if (EqualsNoCase(name, "Caption")) return SetCaption(std::string(value));
  if (EqualsNoCase(name, "ModalResult")) return SetModalResult(IntValue(name, value));
  if (EqualsNoCase(name, "KeyPreview")) return SetKeyPreview(BoolValue(name, value));
  Container::SetProperty(name, value);
}

std::vector<std::string> Form::PropertyNames() const {
  auto v = Container::PropertyNames();
  for (const char* n : {"Caption", "ModalResult", "Modal", "KeyPreview", "ActiveControl"}) {
    v.emplace_back(n);
  }
  return v;
}

}  // namespace vcl
