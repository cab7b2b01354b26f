#include "platform/vcl/scenario.h"

#include <cctype>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/text/date.h"
#include "platform/text/messages.h"
#include "platform/text/strings.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/form.h"
#include "platform/vcl/grid.h"
#include "platform/vcl/headless.h"
#include "platform/vcl/menus.h"

namespace vcl {

namespace fs = std::filesystem;
using tx::EqualsNoCase;

namespace {

// --- words and values ---------------------------------------------------------------------------

// A value as written: a "quoted" text keeps its blanks and understands \" \\ \n \t; any
// other text is trimmed.
std::string Unquote(std::string_view v) {
  v = tx::TrimView(v);
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
  std::string out;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    char c = v[i];
    if (c == '\\' && i + 2 < v.size()) {
      char n = v[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += c;
    }
  }
  return out;
}

// A quoted value as written, without the quotes: only \" stands for a quote (a pattern keeps
// its backslashes).
std::string RawQuoted(std::string_view v) {
  v = tx::TrimView(v);
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
  std::string out;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] == '\\' && i + 2 < v.size() && v[i + 1] == '"') continue;
    out += v[i];
  }
  return out;
}

// A UTF-8 text as characters, so that a pattern's "." and classes ([А-Я]) take whole letters.
std::wstring Wide(std::string_view utf8) {
  std::wstring out;
  for (std::size_t p = 0; p < utf8.size();) out += static_cast<wchar_t>(tx::NextCodePoint(utf8, p));
  return out;
}

// Splits off the next word (a quoted text counts as one word, quotes kept).
std::string NextWord(std::string_view& s) {
  s = tx::TrimLeftView(s);
  std::size_t i = 0;
  if (!s.empty() && s[0] == '"') {
    for (i = 1; i < s.size(); ++i) {
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '"') {
        ++i;
        break;
      }
    }
  } else {
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
  }
  std::string w(s.substr(0, i));
  s = tx::TrimLeftView(s.substr(std::min(i, s.size())));
  return w;
}

// Splits at `sep` outside quotes.
std::vector<std::string> SplitOutsideQuotes(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && quoted && i + 1 < s.size()) {
      cur += c;
      cur += s[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == sep && !quoted) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  out.push_back(cur);
  return out;
}

// "target = value" → (target, value).
std::pair<std::string, std::string> Assignment(std::string_view s) {
  auto eq = s.find('=');
  if (eq == std::string_view::npos) throw ScriptFailure("expected \"... = value\"");
  std::string target = tx::Trim(s.substr(0, eq));
  if (target.empty()) throw ScriptFailure("nothing before \"=\"");
  return {target, Unquote(s.substr(eq + 1))};
}

std::string OneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// --- finding things ---------------------------------------------------------------------------------

Form& FindFormOrFail(std::string_view name) {
  if (Form* f = App().FindForm(name)) return *f;
  std::string live;
  for (Form* f : App().Forms()) live += (live.empty() ? "" : ", ") + f->Name();
  throw ScriptFailure("no form " + std::string(name) +
                      (live.empty() ? " (no form exists yet; is \"start\" missing?)"
                                    : " (forms: " + live + ")"));
}

struct Target {
  Form* form = nullptr;
  Component* component = nullptr;  // the form itself for form properties
  std::string property;            // empty for "Form.Control"
};

// "Form.Control.Property", "Form.Control" or "Form.Property".
Target Resolve(std::string_view path, bool wantProperty) {
  auto dot = path.find('.');
  Target t;
  t.form = &FindFormOrFail(path.substr(0, dot));
  if (dot == std::string_view::npos) {
    if (wantProperty) throw ScriptFailure("expected Form.Control.Property, got " + std::string(path));
    t.component = t.form;
    return t;
  }
  std::string_view rest = path.substr(dot + 1);
  auto dot2 = rest.find('.');
  std::string_view first = rest.substr(0, dot2);
  Component* c = t.form->FindComponent(first);
  if (c && c != t.form && (dot2 != std::string_view::npos || !wantProperty)) {
    t.component = c;
    if (dot2 != std::string_view::npos) t.property = std::string(rest.substr(dot2 + 1));
  } else if (wantProperty && t.form->GetProperty(rest)) {
    t.component = t.form;
    t.property = std::string(rest);
  } else {
    throw ScriptFailure("form " + t.form->Name() + " has no component " + std::string(first));
  }
  if (wantProperty && t.property.empty()) {
    throw ScriptFailure("no property named in " + std::string(path));
  }
  return t;
}

// --- files with case-insensitive names and wildcards -----------------------------------------------

std::u32string Chars(std::string_view s) {
  std::u32string out;
  std::string up = tx::Upper(s);
  for (std::size_t p = 0; p < up.size();) out.push_back(tx::NextCodePoint(up, p));
  return out;
}

bool Glob(std::u32string_view pat, std::u32string_view name) {
  if (pat.empty()) return name.empty();
  if (pat[0] == U'*') {
    for (std::size_t i = 0; i <= name.size(); ++i) {
      if (Glob(pat.substr(1), name.substr(i))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pat[0] == U'?' || pat[0] == name[0]) return Glob(pat.substr(1), name.substr(1));
  return false;
}

void Collect(const fs::path& dir, const std::vector<std::string>& parts, std::size_t i,
             std::vector<fs::path>& found) {
  if (i == parts.size()) {
    found.push_back(dir);
    return;
  }
  const std::string& part = parts[i];
  if (part.empty() || part == ".") return Collect(dir, parts, i + 1, found);
  if (part == "..") return Collect(dir.parent_path(), parts, i + 1, found);
  std::error_code ec;
  if (part.find_first_of("*?") == std::string::npos && fs::exists(dir / part, ec)) {
    return Collect(dir / part, parts, i + 1, found);
  }
  std::u32string pat = Chars(part);
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (Glob(pat, Chars(e.path().filename().string()))) Collect(e.path(), parts, i + 1, found);
  }
}

std::vector<fs::path> FindFiles(const fs::path& base, std::string_view spec) {
  std::string norm(spec);
  for (char& c : norm) {
    if (c == '\\') c = '/';
  }
  fs::path start = base;
  if (!norm.empty() && norm[0] == '/') start = "/";
  std::vector<fs::path> found;
  Collect(start, tx::Split(norm, '/'), 0, found);
  return found;
}

// --- the runner -----------------------------------------------------------------------------------------

class Runner {
 public:
  Runner(const ScenarioHooks& hooks, std::ostream& out, std::string name)
      : hooks_(hooks), out_(out), name_(std::move(name)) {}

  int Run(std::string_view text) {
    base_ = fs::current_path();
    h_ = &App().UseHeadless();
    h_->OnBox = [this](const BoxRecord& b) {
      out_ << "message [" << OneLine(b.caption) << "] " << OneLine(b.text) << " -> "
           << AnswerName(b.answer) << "\n";
      // Every text a user sees is Russian, expected or not.
      if (english_.empty())
        if (auto words = tx::LatinWords(b.caption + "\n" + b.text); !words.empty())
          english_ = "a box in English (" + words.front() + "): [" + b.caption + "] " + OneLine(b.text);
    };
    int rc = 0;
    int lineNo = 0;
    std::size_t commands = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
      ++lineNo;
      std::string_view l = tx::TrimView(line);
      if (l.empty() || l[0] == '#') continue;
      try {
        Execute(l);
        ++commands;
      } catch (const std::exception& e) {
        out_ << "FAIL " << name_ << ":" << lineNo << ": " << l << ": " << e.what() << "\n";
        rc = 1;
        break;
      }
    }
    if (rc == 0) {
      try {
        CheckErrorBoxesNamed();
      } catch (const std::exception& e) {
        out_ << "FAIL " << name_ << ": " << e.what() << "\n";
        rc = 1;
      }
    }
    if (rc == 0 && !english_.empty()) {
      out_ << "FAIL " << name_ << ": " << english_ << "\n";
      rc = 1;
    }
    if (rc == 0) {
      auto pending = h_->PendingAnswers();
      if (!pending.empty()) {
        out_ << "FAIL " << name_ << ": answers never used:";
        for (const auto& p : pending) out_ << " [" << p << "]";
        out_ << "\n";
        rc = 1;
      }
    }
    if (rc == 0) out_ << "ok " << name_ << ": " << commands << " commands\n";
    Finish();
    return rc;
  }

 private:
  void Finish() {
    try {
      App().DestroyForms();
    } catch (...) {
      // The run is over; a failing destructor must not hide its verdict.
    }
    h_->OnBox = nullptr;
    h_->ClearQueues();
    tx::Date::SetToday(std::nullopt);
    App().SetArgs(std::vector<std::string>{});
    std::error_code ec;
    fs::current_path(base_, ec);
  }

  // An error box (the box of an exception, or one under the caption "Ошибка") must be named
  // by an "expect message" line before the next command acts on the program; otherwise the
  // run fails, so that no check passes only because a command failed.
  void CheckErrorBoxesNamed() const {
    const auto& boxes = h_->Boxes();
    for (std::size_t i = nextBox_; i < boxes.size(); ++i) {
      if (boxes[i].IsError()) {
        throw ScriptFailure("an error box no \"expect message\" line names: [" + boxes[i].caption + "] " +
                            OneLine(boxes[i].text));
      }
    }
  }

  void Execute(std::string_view line) {
    std::string_view rest = line;
    std::string cmd = NextWord(rest);
    std::string lc = tx::Lower(cmd);
    if (lc == "start" || lc == "set" || lc == "click" || lc == "menu" || lc == "key" || lc == "close") {
      CheckErrorBoxesNamed();
    }
    if (lc == "today") return Today(rest);
    if (lc == "args") return Args(rest);
    if (lc == "start") return Start();
    if (lc == "set") return Set(rest);
    if (lc == "click") return Click(rest);
    if (lc == "menu") return Menu(rest);
    if (lc == "key") return Key(rest);
    if (lc == "reply") return Reply(rest);
    if (lc == "dialog") return Dialog(rest);
    if (lc == "expect") return Expect(rest);
    if (lc == "print") return Print(rest);
    if (lc == "close") return FindFormOrFail(tx::Trim(rest)).UserClose();
    auto hook = hooks_.commands.find(cmd);
    if (hook == hooks_.commands.end()) hook = hooks_.commands.find(lc);
    if (hook != hooks_.commands.end()) return hook->second(tx::Trim(rest), out_);
    throw ScriptFailure("unknown command " + cmd);
  }

  void Today(std::string_view rest) {
    auto d = tx::Date::ParseIso(tx::Trim(rest));
    if (!d) throw ScriptFailure("expected a date YYYY-MM-DD");
    tx::Date::SetToday(*d);
  }

  void Args(std::string_view rest) {
    std::vector<std::string> args = {"tolmarix", ""};
    while (!rest.empty()) args.push_back(Unquote(NextWord(rest)));
    App().SetArgs(std::move(args));
  }

  void Start() {
    if (!hooks_.start) throw ScriptFailure("this program has no start hook");
    Guarded(hooks_.start);
  }

  void Set(std::string_view rest) {
    auto [target, value] = Assignment(rest);
    Target t = Resolve(target, true);
    if (auto* c = dynamic_cast<Control*>(t.component)) {
      c->UserSet(t.property, value);
    } else {
      Component* comp = t.component;
      std::string prop = t.property;
      std::string v = value;
      Guarded([&] { comp->UserSetProperty(prop, v); });
    }
  }

  // click Form.Control [Ctrl] [Shift] [Alt] [Right] [Double]
  void Click(std::string_view rest) {
    std::string where = NextWord(rest);
    ShiftState shift = ssNone;
    bool right = false, twice = false;
    while (!rest.empty()) {
      std::string w = NextWord(rest);
      if (EqualsNoCase(w, "Ctrl")) {
        shift |= ssCtrl;
      } else if (EqualsNoCase(w, "Shift")) {
        shift |= ssShift;
      } else if (EqualsNoCase(w, "Alt")) {
        shift |= ssAlt;
      } else if (EqualsNoCase(w, "Right")) {
        right = true;
      } else if (EqualsNoCase(w, "Double")) {
        twice = true;
      } else {
        throw ScriptFailure("unknown click modifier " + w + " (Ctrl, Shift, Alt, Right, Double)");
      }
    }
    Target t = Resolve(where, false);
    if (auto* item = dynamic_cast<MenuItem*>(t.component)) return ClickItem(*item);
    auto* c = dynamic_cast<Control*>(t.component);
    if (!c || c == t.form) throw ScriptFailure(where + " cannot be clicked");
    if (!c->Usable() || !t.form->Visible()) {
      throw ScriptFailure(c->Path() + " is hidden or disabled");
    }
    MouseButton button = right ? MouseButton::Right : MouseButton::Left;
    if (auto* g = dynamic_cast<DBGrid*>(c)) {
      if (twice) return g->UserDblClickCell(g->Row(), g->SelectedIndex());
      return g->UserClickCell(g->Row(), g->SelectedIndex(), button, shift);
    }
    if (auto* be = dynamic_cast<ButtonEdit*>(c); be && shift == ssNone && !right && !twice) {
      return be->UserButtonClick();
    }
    if (shift != ssNone || right) c->UserMouseDown(button, shift);
    if (right) return;
    if (twice) return c->UserDblClick();
    c->UserClick();
  }

  void ClickItem(MenuItem& item) {
    if (!item.Showing()) throw ScriptFailure("menu item " + item.Name() + " is hidden");
    if (!item.Usable()) throw ScriptFailure("menu item " + item.Name() + " is disabled");
    if (!item.Items().empty()) throw ScriptFailure("menu item " + item.Name() + " opens a submenu");
    item.UserClick();
  }

  void Menu(std::string_view rest) {
    std::string formName = NextWord(rest);
    Form& f = FindFormOrFail(formName);
    std::string path = Unquote(rest);
    MenuItem* item = f.Menu() ? f.Menu()->FindItem(path) : nullptr;
    if (!item) {
      for (Component* c : f.Components()) {
        if (auto* pm = dynamic_cast<PopupMenu*>(c)) {
          if ((item = pm->FindItem(path))) break;
        }
      }
    }
    if (!item) throw ScriptFailure("form " + f.Name() + " has no menu item " + path);
    if (!f.Visible()) throw ScriptFailure("form " + f.Name() + " is not shown");
    ClickItem(*item);
  }

  void Key(std::string_view rest) {
    std::string where = NextWord(rest);
    std::string keyText = tx::Trim(rest);
    if (keyText.empty()) throw ScriptFailure("no key given");
    Target t = Resolve(where, false);
    Control* target = dynamic_cast<Control*>(t.component);
    if (target == t.form && t.form->ActiveControl()) target = t.form->ActiveControl();
    if (!target) throw ScriptFailure(where + " takes no keys");
    if (!t.form->Visible() || (target != t.form && !target->Usable())) {
      throw ScriptFailure(where + " is hidden or disabled");
    }
    bool quoted = keyText.front() == '"';
    std::string chars = quoted ? Unquote(keyText) : keyText;
    ShortCut sc = quoted ? ShortCut{} : ParseShortCut(keyText);
    bool single = tx::CharCount(chars) == 1;
    if (!sc.empty() && !(single && sc.shift == ssNone)) {
      target->UserKey(sc);
      return;
    }
    if (!quoted && !single) throw ScriptFailure("unknown key " + keyText);
    // Typed characters: a Latin letter or digit also sends its key first.
    for (std::size_t p = 0; p < chars.size();) {
      char32_t ch = tx::NextCodePoint(chars, p);
      bool consumed = false;
      if (ch < 128 && std::isalnum(static_cast<int>(ch))) {
        Word vk = static_cast<Word>(std::toupper(static_cast<int>(ch)));
        consumed = target->UserKey(vk, (ch >= 'A' && ch <= 'Z') ? ssShift : ssNone);
      }
      if (!consumed) target->UserChar(ch);
    }
  }

  void Reply(std::string_view rest) {
    if (tx::TrimView(rest).empty()) throw ScriptFailure("reply needs Yes, No, OK or Cancel");
    while (!rest.empty()) {
      std::string w = NextWord(rest);
      int id = AnswerFromName(w);
      if (!id) throw ScriptFailure("unknown answer " + w + " (Yes, No, OK, Cancel)");
      h_->QueueReply(id);
    }
  }

  void Dialog(std::string_view rest) {
    std::string form = NextWord(rest);
    std::string kind = tx::Lower(NextWord(rest));
    DialogAnswer a;
    if (kind == "ok") {
      a.kind = DialogAnswer::Kind::Ok;
    } else if (kind == "cancel") {
      a.kind = DialogAnswer::Kind::Cancel;
    } else if (kind == "click") {
      a.kind = DialogAnswer::Kind::Click;
      a.button = NextWord(rest);
      if (a.button.empty()) throw ScriptFailure("dialog ... click needs a control");
    } else {
      throw ScriptFailure("dialog " + form + ": expected ok, cancel or click, got " + kind);
    }
    if (!tx::TrimView(rest).empty()) {
      for (const auto& part : SplitOutsideQuotes(rest, ';')) {
        if (tx::TrimView(part).empty()) continue;
        a.sets.push_back(Assignment(part));
      }
    }
    h_->QueueDialog(form, std::move(a));
  }

  void Expect(std::string_view rest) {
    std::string_view r = rest;
    std::string what = tx::Lower(NextWord(r));
    if (what == "message") return ExpectMessage(r);
    if (what == "file" || what == "no-file") {
      std::string spec = Unquote(r);
      if (spec.empty()) throw ScriptFailure("no path given");
      bool there = !FindFiles(base_, spec).empty();
      if (what == "file" && !there) throw ScriptFailure("no file " + spec);
      if (what == "no-file" && there) throw ScriptFailure("the file " + spec + " exists");
      return;
    }
    auto [target, expected] = Assignment(rest);
    std::string actual = Read(target);
    if (actual != expected) {
      throw ScriptFailure("expected \"" + OneLine(expected) + "\", found \"" + OneLine(actual) +
                          "\"");
    }
  }

  // A "*" of an expected text stands for any run of characters (a path that differs from
  // run to run, a GUID in a file name); every other character stands for itself.
  static bool TextMatches(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
      if (p < pattern.size() && pattern[p] == '*') {
        star = p++;
        resume = t;
      } else if (p < pattern.size() && pattern[p] == text[t]) {
        ++p;
        ++t;
      } else if (star != std::string_view::npos) {
        p = star + 1;
        t = ++resume;
      } else {
        return false;
      }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
  }

  void ExpectMessage(std::string_view rest) {
    // "~ PATTERN": the text matches a regular expression (for texts that carry a GUID, a
    // date or a file name made at run time).
    std::optional<std::wregex> pattern;
    std::string text = NextWord(rest);
    if (text == "~") {
      const std::string source = RawQuoted(NextWord(rest));
      try {
        pattern.emplace(Wide(source), std::regex::ECMAScript);
      } catch (const std::regex_error& e) {
        throw ScriptFailure("the pattern \"" + source + "\" is no regular expression: " + e.what());
      }
    } else {
      text = Unquote(text);
    }
    std::optional<std::string> caption;
    if (!rest.empty()) {
      std::string kw = NextWord(rest);
      if (!EqualsNoCase(kw, "caption")) throw ScriptFailure("expected caption \"...\"");
      caption = Unquote(rest);
    }
    const auto& boxes = h_->Boxes();
    for (std::size_t i = nextBox_; i < boxes.size(); ++i) {
      const bool matches = pattern ? std::regex_match(Wide(boxes[i].text), *pattern) : TextMatches(text, boxes[i].text);
      if (matches && (!caption || boxes[i].caption == *caption)) {
        for (std::size_t j = nextBox_; j < i; ++j) {
          if (boxes[j].IsError()) {
            throw ScriptFailure("an error box was shown before this one and no \"expect message\" line names it: [" +
                                boxes[j].caption + "] " + OneLine(boxes[j].text));
          }
        }
        nextBox_ = i + 1;
        return;
      }
    }
    std::string seen;
    for (std::size_t i = nextBox_; i < boxes.size(); ++i) {
      seen += " [" + boxes[i].caption + "] " + OneLine(boxes[i].text) + ";";
    }
    throw ScriptFailure("no such message since the last one expected" +
                        (seen.empty() ? std::string(" (no message was shown)")
                                      : " (shown:" + seen + ")"));
  }

  std::string Read(std::string_view path) {
    Target t = Resolve(path, true);
    auto v = t.component->GetProperty(t.property);
    if (!v) {
      std::string known;
      for (const auto& n : t.component->PropertyNames()) known += (known.empty() ? "" : ", ") + n;
      throw ScriptFailure(t.component->Path() + " has no property " + t.property + " (it has " +
                          known + ")");
    }
    return *v;
  }

  void Print(std::string_view rest) {
    std::string path = tx::Trim(rest);
    out_ << path << " = " << OneLine(Read(path)) << "\n";
  }

  const ScenarioHooks& hooks_;
  std::ostream& out_;
  std::string name_;
  fs::path base_;
  HeadlessBackend* h_ = nullptr;
  std::size_t nextBox_ = 0;
  std::string english_;  // the first box that held English words
};

}  // namespace

int RunScenarioText(std::string_view text, const ScenarioHooks& hooks, std::ostream& out,
                    const std::string& name) {
  Runner r(hooks, out, name);
  return r.Run(text);
}

int RunScenario(const fs::path& script, const ScenarioHooks& hooks, std::ostream& out) {
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    out << "FAIL " << script.string() << ": cannot read the scenario\n";
    return 1;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (tx::StartsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);  // a BOM from an editor
  return RunScenarioText(text, hooks, out, script.filename().string());
}

int ScenarioMain(int argc, char** argv, const ScenarioHooks& hooks) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--scenario") continue;
    if (i + 1 >= argc) {
      std::cout << "usage: tolmarix --scenario FILE\n";
      return 2;
    }
    return RunScenario(argv[i + 1], hooks, std::cout);
  }
  return -1;
}

}  // namespace vcl
