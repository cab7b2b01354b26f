#include "platform/vcl/headless.h"

#include <algorithm>

#include "platform/text/messages.h"
#include "platform/text/strings.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/form.h"
#include "platform/vcl/menus.h"

namespace vcl {

DialogAnswer DialogAnswer::Ok(std::vector<std::pair<std::string, std::string>> sets) {
  return {Kind::Ok, "", std::move(sets)};
}

DialogAnswer DialogAnswer::Cancel(std::vector<std::pair<std::string, std::string>> sets) {
  return {Kind::Cancel, "", std::move(sets)};
}

DialogAnswer DialogAnswer::Click(std::string button,
                                 std::vector<std::pair<std::string, std::string>> sets) {
  return {Kind::Click, std::move(button), std::move(sets)};
}

std::string DialogAnswer::Describe() const {
  std::string out;
  switch (kind) {
    case Kind::Ok: out = "ok"; break;
    case Kind::Cancel: out = "cancel"; break;
    case Kind::Click: out = "click " + button; break;
    case Kind::None: out = "set"; break;
  }
  for (std::size_t i = 0; i < sets.size(); ++i) {
    out += (i == 0 ? " " : "; ") + sets[i].first + " = " + sets[i].second;
  }
  return out;
}

namespace {
std::string Key(std::string_view name) { return tx::Upper(tx::Trim(name)); }

std::string BoxText(const MessageBoxInfo& box) {
  return "[" + box.caption + "] " + box.text + " (" + ButtonsText(box.flags) + ")";
}
}  // namespace

void HeadlessBackend::QueueReply(int answer) { replies_.push_back(answer); }

void HeadlessBackend::QueueDialog(const std::string& formName, DialogAnswer answer) {
  dialogs_[Key(formName)].push_back(std::move(answer));
}

std::vector<std::string> HeadlessBackend::PendingAnswers() const {
  std::vector<std::string> out;
  for (int r : replies_) out.push_back(std::string("reply ") + AnswerName(r));
  for (const auto& [name, q] : dialogs_) {
    for (const auto& a : q) out.push_back("dialog " + name + " " + a.Describe());
  }
  return out;
}

void HeadlessBackend::ClearQueues() {
  replies_.clear();
  dialogs_.clear();
  lastAnswer_.clear();
}

void HeadlessBackend::ShowForm(Form& form) {
  if (form.Modal()) {
    modalForms_.push_back(form.Name());
    lastAnswer_.erase(Key(form.Name()));
  }
}

void HeadlessBackend::RunModal(Form& form) {
  if (form.GetModalResult() != mrNone) return;  // OnShow or OnActivate already closed it
  std::string key = Key(form.Name());
  auto& q = dialogs_[key];
  if (q.empty()) {
    auto last = lastAnswer_.find(key);
    if (last != lastAnswer_.end()) {
      throw ScriptFailure("dialog " + form.Name() + " stayed open after \"" + last->second +
                          "\" and no further answer is queued for it");
    }
    throw ScriptFailure("dialog " + form.Name() + " (\"" + form.Caption() +
                        "\") was shown modally with no queued answer");
  }
  DialogAnswer a = std::move(q.front());
  q.pop_front();
  lastAnswer_[key] = a.Describe();
  Apply(form, a);
}

void HeadlessBackend::Apply(Form& form, const DialogAnswer& a) {
  for (const auto& [target, value] : a.sets) {
    auto dot = target.find('.');
    std::string ctrlName = dot == std::string::npos ? "" : target.substr(0, dot);
    std::string prop = dot == std::string::npos ? target : target.substr(dot + 1);
    if (ctrlName.empty()) {
      Guarded([&] { form.UserSetProperty(prop, value); });
      continue;
    }
    Component* c = form.FindComponent(ctrlName);
    if (!c) throw ScriptFailure("dialog " + form.Name() + ": no control " + ctrlName);
    if (auto* ctl = dynamic_cast<Control*>(c)) {
      ctl->UserSet(prop, value);
    } else {
      Guarded([&] { c->UserSetProperty(prop, value); });
    }
    if (form.GetModalResult() != mrNone) return;  // a handler closed the dialog
  }
  auto press = [&](Button* b, const char* what) {
    if (!b->Usable()) {
      throw ScriptFailure("dialog " + form.Name() + " " + what + ": the button " + b->Name() +
                          " is hidden or disabled");
    }
    b->UserClick();
  };
  auto firstButton = [&](auto pred) -> Button* {
    for (Component* c : form.Components()) {
      if (auto* b = dynamic_cast<Button*>(c); b && pred(b)) return b;
    }
    return nullptr;
  };
  switch (a.kind) {
    case DialogAnswer::Kind::Ok: {
      Button* b = form.DefaultButton();
      if (!b) b = form.ButtonWithResult(mrOk);
      if (!b) b = firstButton([](Button* x) { return x->Default() || x->GetModalResult() == mrOk; });
      if (b) {
        press(b, "ok");
      } else {
        form.SetModalResult(mrOk);
      }
      break;
    }
    case DialogAnswer::Kind::Cancel: {
      Button* b = form.CancelButton();
      if (!b) b = form.ButtonWithResult(mrCancel);
      if (!b) {
        b = firstButton([](Button* x) { return x->Cancel() || x->GetModalResult() == mrCancel; });
      }
      if (b) {
        press(b, "cancel");
      } else {
        form.UserClose();
      }
      break;
    }
    case DialogAnswer::Kind::Click: {
      Component* c = form.FindComponent(a.button);
      if (!c) throw ScriptFailure("dialog " + form.Name() + ": no control " + a.button);
      if (auto* item = dynamic_cast<MenuItem*>(c)) {
        if (!item->UserClick()) {
          throw ScriptFailure("dialog " + form.Name() + ": menu item " + a.button +
                              " is disabled");
        }
      } else if (auto* ctl = dynamic_cast<Control*>(c)) {
        if (!ctl->Usable()) {
          throw ScriptFailure("dialog " + form.Name() + ": " + a.button +
                              " is hidden or disabled");
        }
        // As the scenario's click: a button edit's click presses its button.
        if (auto* be = dynamic_cast<ButtonEdit*>(ctl))
          be->UserButtonClick();
        else
          ctl->UserClick();
      } else {
        throw ScriptFailure("dialog " + form.Name() + ": " + a.button + " cannot be clicked");
      }
      break;
    }
    case DialogAnswer::Kind::None: break;
  }
}

namespace {
HeadlessBackend::LanguageCheck& LanguageCheckInForce() {
  static auto* check = new HeadlessBackend::LanguageCheck;
  return *check;
}
}  // namespace

void HeadlessBackend::SetLanguageCheck(LanguageCheck check) { LanguageCheckInForce() = std::move(check); }

int HeadlessBackend::ShowMessageBox(const MessageBoxInfo& box) {
  auto answers = AnswersOf(box.flags);
  int answer = answers.front();
  if (answers.size() == 1) {
    if (!replies_.empty() && replies_.front() == answer) replies_.pop_front();
  } else {
    if (replies_.empty()) {
      throw ScriptFailure("message box with no queued reply: " + BoxText(box));
    }
    int r = replies_.front();
    if (std::find(answers.begin(), answers.end(), r) == answers.end()) {
      throw ScriptFailure(std::string("reply ") + AnswerName(r) + " does not fit the box " +
                          BoxText(box));
    }
    replies_.pop_front();
    answer = r;
  }
  BoxRecord rec{box.caption, box.text, box.flags, answer, box.exception};
  boxes_.push_back(rec);
  if (LanguageCheckInForce()) {
    std::vector<std::string> words = tx::LatinWords(rec.caption + "\n" + rec.text);
    if (!words.empty()) LanguageCheckInForce()(rec, words);
  }
  Fire(OnBox, rec);
  return answer;
}

bool HeadlessBackend::ExecuteDialog(CommonDialog& dialog) {
  std::string key = Key(dialog.Name());
  auto& q = dialogs_[key];
  if (q.empty()) {
    throw ScriptFailure("file dialog " + dialog.Name() + " was opened with no queued answer");
  }
  DialogAnswer a = std::move(q.front());
  q.pop_front();
  if (a.kind == DialogAnswer::Kind::Cancel) return false;
  for (const auto& [prop, value] : a.sets) dialog.SetProperty(prop, value);
  return true;
}

void HeadlessBackend::SplashChanged(const std::vector<std::string>& stack) {
  if (stack.size() > splashDepth_ && !stack.empty()) splashes_.push_back(stack.back());
  splashDepth_ = stack.size();
}

}  // namespace vcl
