/*
 * Turns the text of report expressions into node trees, computes values from those trees, and
 * splits memo text into literal pieces and bracketed expressions. Lexer hands tokens one at a time
 * to Parser, a recursive descent parser with one token of lookahead, and Evaluate then walks the
 * finished tree. Literals, operators and built-in functions are worked out here, while names,
 * fields, other functions and aggregates are asked of the ExprContext. A tree may be evaluated
 * repeatedly: the code here writes nothing to a node during evaluation except the index of a
 * built-in function. Syntax errors are thrown as Error.
 */
#include "platform/report/expression.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/strings.h"

namespace report {

namespace {

enum class Tok { End, Number, String, Ident, Op, LParen, RParen, Comma, Dot };

// A default token is End, which is what Next returns once the input is used up. begin and end are
// byte offsets into the source, so the parser can cut out the original text of a parameter.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier / operator / string content
  double number = 0;
  bool integral = false;
  std::size_t begin = 0, end = 0;
};

// Bytes from 0x80 up count as letters, so a name in Cyrillic or another non-ASCII script stays in
// one piece. The parameter is unsigned because isalpha is undefined for negative char values.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // Skips blanks, then picks the token kind from the first character. Each branch moves pos_ past
  // what it took, and t.end is set from it afterwards.
  Token Next() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n')) ++pos_;
    Token t;
    t.begin = pos_;
    if (pos_ >= s_.size()) {
      t.end = pos_;
      return t;
    }
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    // A dot starts a number only when a digit follows, so ".5" is a number while the dot in "a.b"
    // becomes a Dot token.
    if (std::isdigit(c) || (c == '.' && pos_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
      std::size_t b = pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      t.integral = true;
      if (pos_ < s_.size() && s_[pos_] == '.' && pos_ + 1 < s_.size() &&
          std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
        t.integral = false;
        ++pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      } else if (pos_ < s_.size() && s_[pos_] == '.' && (pos_ + 1 >= s_.size() || !IsIdentStart(s_[pos_ + 1]))) {
        // A trailing dot belongs to the number unless a name follows: "1." is read whole and
        // marked as not integral, but "1.x" yields 1, a Dot and x.
        t.integral = false;
        ++pos_;
      }
      t.kind = Tok::Number;
      t.text = std::string(s_.substr(b, pos_ - b));
      t.number = tx::ParseDouble(t.text).value_or(0);
    } else if (c == '\'' || c == '"') {
      char q = static_cast<char>(c);
      ++pos_;
      std::string v;
      while (true) {
        if (pos_ >= s_.size()) throw Error("Незакрытая строка в выражении: " + std::string(s_));
        if (s_[pos_] == q) {
          // A doubled quote stands for one quote character inside the string: 'it''s' gives it's.
          // The other kind of quote needs no doubling.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == q) {
            v.push_back(q);
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        v.push_back(s_[pos_++]);
      }
      t.kind = Tok::String;
      t.text = std::move(v);
    } else if (IsIdentStart(c)) {
      std::size_t b = pos_;
      while (pos_ < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      t.kind = Tok::Ident;
      t.text = std::string(s_.substr(b, pos_ - b));
    } else if (c == '(') {
      t.kind = Tok::LParen;
      ++pos_;
    } else if (c == ')') {
      t.kind = Tok::RParen;
      ++pos_;
    } else if (c == ',') {
      t.kind = Tok::Comma;
      ++pos_;
    } else if (c == '.') {
      t.kind = Tok::Dot;
      ++pos_;
    } else {
      // The two-character operators must come before the single ones, because the first match
      // wins. With "<" ahead of "<=", the text "a<=b" would split into "<" and "=".
      static const char* const ops[] = {"==", "<>", "!=", "<=", ">=", "=", "<", ">", "+", "-", "*", "/"};
      for (const char* op : ops) {
        std::string_view o(op);
        if (s_.substr(pos_, o.size()) == o) {
          t.kind = Tok::Op;
          t.text = std::string(o);
          pos_ += o.size();
          break;
        }
      }
      if (t.kind != Tok::Op) throw Error("Недопустимый символ '" + std::string(1, static_cast<char>(c)) + "' в выражении: " + std::string(s_));
    }
    t.end = pos_;
    return t;
  }

 private:
  // A view, not a copy: the expression text must outlive the lexer.
  std::string_view s_;
  std::size_t pos_ = 0;
};

// The position in this table is the function's number, which CallBuiltin casts to Fn, so a new
// name goes at the same place in both lists. Names are in upper case because lookups are made with
// upper-cased text.
const char* const kBuiltins[] = {"IIF", "TRIM", "LTRIM", "RTRIM", "UPPER", "LOWER", "LENGTH", "SUBSTR",
                                 "FORMAT", "STR", "ROUND", "INT", "ABS", "DAY", "MONTH", "YEAR"};

// The index of an engine function in kBuiltins; -1 for any other name.
int BuiltinIndex(const std::string& up) {
  for (std::size_t i = 0; i < std::size(kBuiltins); ++i)
    if (up == kBuiltins[i]) return static_cast<int>(i);
  return -1;
}

bool IsAggregate(const std::string& up) {
  return up == "SUM" || up == "MIN" || up == "MAX" || up == "AVG" || up == "COUNT";
}

// One method per precedence level, loosest first: OR, AND, NOT, comparison, + and -, * and /,
// sign, primary. Each calls the next tighter one for its operands and leaves tok_ on the first
// token it did not use.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s), lex_(s) { Advance(); }

  NodePtr ParseAll() {
    if (tok_.kind == Tok::End) throw Error("Пустое выражение");
    NodePtr n = ParseOr();
    // Parsing stops quietly at a token that fits nowhere, so the check for End is what rejects
    // input such as "a b".
    if (tok_.kind != Tok::End) Fail("лишний текст '" + std::string(s_.substr(tok_.begin)) + "'");
    return n;
  }

 private:
  void Advance() {
    // Must be saved before tok_ is replaced; ParsePrimary uses it as the end of a parameter.
    prevEnd_ = tok_.end;
    tok_ = lex_.Next();
  }
  [[noreturn]] void Fail(const std::string& what) { throw Error("Ошибка в выражении \"" + std::string(s_) + "\": " + what); }

  bool IsKeyword(const char* kw) const { return tok_.kind == Tok::Ident && tx::EqualsNoCase(tok_.text, kw); }
  bool IsOp(const char* op) const { return tok_.kind == Tok::Op && tok_.text == op; }

  // Without b the node gets a single argument. Evaluate indexes args by operator, so binary
  // operators must be given both operands.
  static NodePtr Make(Op op, NodePtr a, NodePtr b = nullptr) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->args.push_back(std::move(a));
    if (b) n->args.push_back(std::move(b));
    return n;
  }

  // Nesting is bounded so that a damaged template cannot exhaust the stack.
  struct Depth {
    // ParseOr, ParseNot and ParseUnary each hold a guard, so a pair of parentheses costs three
    // units. A plain number needs 3, and 65 nested pairs need 198; a 66th pair would need 201 and
    // fails.
    explicit Depth(Parser& p) : p_(p) {
      if (++p_.depth_ > 200) p_.Fail("слишком глубокая вложенность");
    }
    ~Depth() { --p_.depth_; }
    Parser& p_;
  };

  NodePtr ParseOr() {
    Depth guard(*this);
    NodePtr n = ParseAnd();
    while (IsKeyword("OR")) {
      Advance();
      // The tree built so far becomes the left operand, which makes the operator left-associative.
      // The loops in ParseAnd, ParseAdd and ParseMul work the same way, so 10 - 3 - 2 is (10 - 3)
      // - 2.
      n = Make(Op::Or, std::move(n), ParseAnd());
    }
    return n;
  }
  NodePtr ParseAnd() {
    NodePtr n = ParseNot();
    while (IsKeyword("AND")) {
      Advance();
      n = Make(Op::And, std::move(n), ParseNot());
    }
    return n;
  }
  NodePtr ParseNot() {
    Depth guard(*this);
    if (IsKeyword("NOT")) {
      Advance();
      // NOT binds looser than a comparison: NOT a = b means NOT (a = b).
      return Make(Op::Not, ParseNot());
    }
    return ParseCompare();
  }
  NodePtr ParseCompare() {
    NodePtr n = ParseAdd();
    if (tok_.kind == Tok::Op) {
      Op op;
      // Refers to the text of the current token, so op has to be settled before Advance overwrites
      // it.
      const std::string& t = tok_.text;
      if (t == "=" || t == "==") op = Op::Eq;
      else if (t == "<>" || t == "!=") op = Op::Ne;
      else if (t == "<") op = Op::Lt;
      else if (t == "<=") op = Op::Le;
      else if (t == ">") op = Op::Gt;
      else if (t == ">=") op = Op::Ge;
      else return n;
      Advance();
      // At most one comparison is taken per level. In "a < b < c" the second "<" is left over and
      // ends in an error; chaining needs parentheses.
      n = Make(op, std::move(n), ParseAdd());
    }
    return n;
  }
  NodePtr ParseAdd() {
    NodePtr n = ParseMul();
    while (IsOp("+") || IsOp("-")) {
      Op op = IsOp("+") ? Op::Add : Op::Sub;
      Advance();
      n = Make(op, std::move(n), ParseMul());
    }
    return n;
  }
  NodePtr ParseMul() {
    NodePtr n = ParseUnary();
    while (IsOp("*") || IsOp("/")) {
      Op op = IsOp("*") ? Op::Mul : Op::Div;
      Advance();
      n = Make(op, std::move(n), ParseUnary());
    }
    return n;
  }
  NodePtr ParseUnary() {
    Depth guard(*this);
    if (IsOp("-")) {
      Advance();
      // The sign binds tighter than * and /, so -2 * 3 is (-2) * 3. Recursing into itself allows
      // repeated signs, as in 2 - -3.
      return Make(Op::Neg, ParseUnary());
    }
    if (IsOp("+")) {
      Advance();
      return ParseUnary();
    }
    return ParsePrimary();
  }

  NodePtr ParsePrimary() {
    auto n = std::make_unique<Node>();
    switch (tok_.kind) {
      case Tok::Number:
        n->op = Op::Literal;
        // Up to 17 digits become an integer, which keeps llround well inside the 64-bit range.
        // Longer numbers, and those written with a dot, stay double.
        if (tok_.integral && tok_.text.size() < 18) n->literal = Value(static_cast<std::int64_t>(std::llround(tok_.number)));
        else n->literal = Value(tok_.number);
        Advance();
        return n;
      case Tok::String:
        n->op = Op::Literal;
        n->literal = Value(tok_.text);
        Advance();
        return n;
      case Tok::LParen: {
        Advance();
        NodePtr inner = ParseOr();
        if (tok_.kind != Tok::RParen) Fail("нет закрывающей скобки");
        Advance();
        return inner;
      }
      case Tok::Ident: break;
      default: Fail(tok_.kind == Tok::End ? "выражение не закончено" : "неожиданный знак");
    }
    std::string ident = tok_.text;
    Advance();
    // Tested before the dot and the parenthesis, so TRUE and FALSE in any case are literals and
    // cannot name a table or a function.
    if (tx::EqualsNoCase(ident, "TRUE") || tx::EqualsNoCase(ident, "FALSE")) {
      n->op = Op::Literal;
      n->literal = Value::Bool(tx::EqualsNoCase(ident, "TRUE"));
      return n;
    }
    if (tok_.kind == Tok::Dot) {
      Advance();
      if (tok_.kind != Tok::Ident) Fail("после точки ожидается имя поля");
      n->op = Op::Field;
      n->name = ident;
      n->field = tok_.text;
      Advance();
      return n;
    }
    if (tok_.kind != Tok::LParen) {
      n->op = Op::Name;
      n->name = ident;
      return n;
    }
    Advance();
    // Source range of each parameter, from its first token to the end of its last one. For F(a + 1
    // , b) the first range covers "a + 1", without the blank and the comma.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    if (tok_.kind != Tok::RParen) {
      while (true) {
        std::size_t b = tok_.begin;
        // Also reached after a comma, so F(a,) fails here: a closing parenthesis cannot start an
        // expression.
        n->args.push_back(ParseOr());
        spans.emplace_back(b, prevEnd_);
        if (tok_.kind == Tok::Comma) {
          Advance();
          continue;
        }
        if (tok_.kind != Tok::RParen) Fail("в вызове " + ident + " ожидается ',' или ')'");
        break;
      }
    }
    Advance();
    std::string up = tx::Upper(ident);
    if (IsAggregate(up)) {
      n->op = Op::Aggregate;
      n->name = up;
      // COUNT takes no value and the other aggregates take one; a single extra parameter names the
      // band. So SUM(x) and SUM(x, 'b') are valid, as are COUNT() and COUNT('b').
      std::size_t valueArgs = up == "COUNT" ? 0 : 1;
      if (n->args.size() < valueArgs || n->args.size() > valueArgs + 1) Fail("неверное число параметров " + up);
      if (n->args.size() == valueArgs + 1) {
        Node& b = *n->args.back();
        if (b.op != Op::Literal || !b.literal.IsText()) Fail("имя бэнда в " + up + " пишется в кавычках");
        // The name has to be taken before pop_back destroys the node that b refers to. Afterwards
        // args holds just the value expression, or nothing for COUNT.
        n->band = b.literal.Text();
        n->args.pop_back();
      }
    } else if (int fn = BuiltinIndex(up); fn >= 0) {
      // The number of parameters is not checked here but by CallBuiltin, when the expression is
      // evaluated.
      n->op = Op::Builtin;
      n->name = up;
      n->builtin = fn;
    } else {
      // Any other name is left to the context. It keeps its spelling and gets the source text of
      // its parameters along with their parsed nodes.
      n->op = Op::Call;
      n->name = ident;
      for (auto [b, e] : spans) n->argTexts.push_back(tx::Trim(s_.substr(b, e - b)));
      if (n->args.size() > 3) Fail("у функции " + ident + " больше трех параметров");
    }
    return n;
  }

  std::string_view s_;
  Lexer lex_;
  Token tok_;
  std::size_t prevEnd_ = 0;  // end of the last consumed token: parameter texts end there
  int depth_ = 0;
};

bool IsDateLike(const Value& v) { return v.kind() == Value::Kind::Date; }

// Returns -1, 0 or 1. Two texts are compared without trailing blanks. A text against a date is
// tried as a date, and a text that reads as a number is compared numerically with a number: '10'
// is greater than 9, though as texts it would sort before it. When neither is text, both are
// compared as numbers.
int Compare(const Value& a, const Value& b) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
  using K = Value::Kind;
  if (a.IsText() && b.IsText()) return cmp(tx::TrimRight(a.Text()), tx::TrimRight(b.Text()));
  if (a.IsText() || b.IsText()) {
    const Value& t = a.IsText() ? a : b;
    const Value& o = a.IsText() ? b : a;
    if (o.IsNull()) return cmp(tx::TrimRight(a.ToText()), tx::TrimRight(b.ToText()));
    if (o.kind() == K::Date) {
      try {
        return cmp(a.ToDate().Serial(), b.ToDate().Serial());
      } catch (const Error&) {
      }
    } else if (tx::ParseDouble(tx::TrimView(t.Text()))) {
      return cmp(a.ToNumber(), b.ToNumber());
    }
    return cmp(tx::TrimRight(a.ToText()), tx::TrimRight(b.ToText()));
  }
  return cmp(a.ToNumber(), b.ToNumber());
}

double RoundTo(double x, int decimals) {
  double p = std::pow(10.0, decimals);
  double r = std::fabs(x) * p;
  r = std::floor(r + 0.5 + r * 1e-13 + 1e-9);
  return std::copysign(r / p, x);
}

Value Arith(Op op, const Value& a, const Value& b) {
  using K = Value::Kind;
  // Comes first, so + with a text on either side joins the two as text, even if the other is a
  // date or a number: '1' + 2 gives "12".
  if (op == Op::Add && (a.IsText() || b.IsText())) return Value(a.ToText() + b.ToText());
  if (op == Op::Add || op == Op::Sub) {
    if (IsDateLike(a) && IsDateLike(b) && op == Op::Sub) return Value(a.ToDate() - b.ToDate());
    // A date plus or minus a number moves by that many days. A number plus a date is handled
    // below; a number minus a date goes on to plain arithmetic.
    if (IsDateLike(a) && !IsDateLike(b)) {
      std::int64_t n = b.ToInt();
      return Value(a.ToDate().AddDays(static_cast<int>(op == Op::Add ? n : -n)));
    }
    if (IsDateLike(b) && op == Op::Add) return Value(b.ToDate().AddDays(static_cast<int>(a.ToInt())));
  }
  // A null counts as an integer here, so a missing operand does not turn integer arithmetic into
  // floating point.
  bool ints = (a.kind() == K::Int || a.IsNull()) && (b.kind() == K::Int || b.IsNull());
  switch (op) {
    case Op::Add: return ints ? Value(a.ToInt() + b.ToInt()) : Value(a.ToNumber() + b.ToNumber());
    case Op::Sub: return ints ? Value(a.ToInt() - b.ToInt()) : Value(a.ToNumber() - b.ToNumber());
    case Op::Mul: return ints ? Value(a.ToInt() * b.ToInt()) : Value(a.ToNumber() * b.ToNumber());
    // Division is done in doubles even for two integers, so 7 / 2 is 3.5. The check turns a zero
    // divisor into an error instead of an infinity in the report.
    case Op::Div: {
      double d = b.ToNumber();
      if (d == 0) throw Error("Деление на ноль");
      return Value(a.ToNumber() / d);
    }
    default: break;
  }
  return Value();
}

}  // namespace

// The width is a minimum: 3.14159 with width 6 and 2 decimals gives "  3.14", while a longer
// number is not cut. It sits between the unnamed namespaces because it has external linkage.
std::string FixedText(double v, int width, int decimals) { return tx::Format("%*.*f", width, decimals, v); }

namespace {

// The functions of the engine, in the order of kBuiltins.
enum class Fn { Iif, Trim, LTrim, RTrim, Upper, Lower, Length, Substr, Format, Str, Round, Int, Abs, Day, Month, Year };

// Checks the parameter count for each function, then evaluates the parameters through Evaluate. An
// index that matches no case ends in the error after the switch.
Value CallBuiltin(Node& n, ExprContext& ctx) {
  const std::string& f = n.name;
  // The parser names the function by its index; a node made otherwise finds it here once.
  if (n.builtin < 0) n.builtin = BuiltinIndex(f);
  // Evaluates the parameter anew on each call, so a case should ask for each one once and keep the
  // result.
  auto arg = [&](std::size_t i) { return i < n.args.size() ? Evaluate(*n.args[i], ctx) : Value(); };
  auto need = [&](std::size_t lo, std::size_t hi) {
    if (n.args.size() < lo || n.args.size() > hi) throw Error("Неверное число параметров функции " + f);
  };
  switch (static_cast<Fn>(n.builtin)) {
    case Fn::Iif:
      need(3, 3);
      // Only the chosen branch is evaluated, so IIF(n = 0, 0, 1 / n) does not divide by zero.
      return Evaluate(*n.args[0], ctx).ToBool() ? Evaluate(*n.args[1], ctx) : Evaluate(*n.args[2], ctx);
    case Fn::Trim: {
      need(1, 1);
      Value a = arg(0);
      if (!a.IsText()) return Value(tx::Trim(a.ToText()));
      // A field's text mostly has nothing to trim: the value itself, without a copy.
      const std::string_view t = tx::TrimView(a.Text());
      if (t.size() == a.Text().size()) return a;
      return Value(t);
    }
    // The comma operator guarantees that the count is checked before the parameter is evaluated.
    case Fn::LTrim: return need(1, 1), Value(tx::TrimLeft(arg(0).ToText()));
    case Fn::RTrim: return need(1, 1), Value(tx::TrimRight(arg(0).ToText()));
    case Fn::Upper: return need(1, 1), Value(tx::Upper(arg(0).ToText()));
    case Fn::Lower: return need(1, 1), Value(tx::Lower(arg(0).ToText()));
    case Fn::Length: return need(1, 1), Value(static_cast<std::int64_t>(tx::CharCount(arg(0).ToText())));
    case Fn::Substr: {
      need(2, 3);
      std::string s = arg(0).ToText();
      std::int64_t from = arg(1).ToInt();
      std::int64_t total = static_cast<std::int64_t>(tx::CharCount(s));
      std::int64_t len = n.args.size() > 2 ? arg(2).ToInt() : total;
      // Positions start at 1 and count characters, not bytes. A start below 1 is moved to 1
      // without shortening the length: SUBSTR('abc', 0, 2) gives "ab". A start past the end gives
      // an empty text.
      if (from < 1) from = 1;
      if (from > total || len <= 0) return Value(std::string());
      std::size_t b = tx::ByteOffsetOfChar(s, static_cast<std::size_t>(from - 1));
      std::string rest = s.substr(b);
      return Value(std::string(tx::LeftChars(rest, static_cast<std::size_t>(len))));
    }
    case Fn::Format:
      need(2, 2);
      return Value(FormatValue(arg(0), arg(1).ToText()));
    case Fn::Str: {
      need(1, 3);
      double v = arg(0).ToNumber();
      std::int64_t w = n.args.size() > 1 ? arg(1).ToInt() : 10;
      std::int64_t d = n.args.size() > 2 ? arg(2).ToInt() : 0;
      // Values out of range fall back to the defaults rather than to the nearest limit: a width of
      // 200 becomes 10.
      if (w < 0 || w > 100) w = 10;
      if (d < 0 || d > 20) d = 0;
      // Rounded before formatting because printf-style rounding works on the exact binary value:
      // 1.005 with two decimals would print as 1.00, but RoundTo makes it 1.01 first.
      return Value(FixedText(RoundTo(v, static_cast<int>(d)), static_cast<int>(w), static_cast<int>(d)));
    }
    case Fn::Round: {
      need(1, 2);
      std::int64_t d = n.args.size() > 1 ? arg(1).ToInt() : 0;
      if (d < 0 || d > 12) throw Error("ROUND: недопустимое число знаков");
      double r = RoundTo(arg(0).ToNumber(), static_cast<int>(d));
      // Without decimals the result is an integer value, otherwise a double.
      return d == 0 ? Value(static_cast<std::int64_t>(r)) : Value(r);
    }
    // Cuts toward zero, so INT(-2.7) is -2, not -3.
    case Fn::Int: return need(1, 1), Value(static_cast<std::int64_t>(std::trunc(arg(0).ToNumber())));
    case Fn::Abs: {
      need(1, 1);
      Value v = arg(0);
      if (v.kind() == Value::Kind::Int) return Value(v.ToInt() < 0 ? -v.ToInt() : v.ToInt());
      return Value(std::fabs(v.ToNumber()));
    }
    case Fn::Day: case Fn::Month: case Fn::Year: {
      need(1, 1);
      tx::Date d = arg(0).ToDate();
      // An empty date has no parts, so all three functions answer 0 for it.
      if (d.IsEmpty()) return Value(std::int64_t{0});
      const Fn which = static_cast<Fn>(n.builtin);
      return Value(static_cast<std::int64_t>(which == Fn::Day ? d.Day() : which == Fn::Month ? d.Month() : d.Year()));
    }
  }
  throw Error("Неизвестная функция " + f);
}

}  // namespace

NodePtr ParseExpression(std::string_view text) { return Parser(text).ParseAll(); }

// The node is not const because CallBuiltin may store the function's index in it.
Value Evaluate(Node& n, ExprContext& ctx) {
  switch (n.op) {
    case Op::Literal: return n.literal;
    case Op::Name: return ctx.NameValue(n);
    case Op::Field: return ctx.FieldValue(n);
    case Op::Neg: {
      Value v = Evaluate(*n.args[0], ctx);
      if (v.kind() == Value::Kind::Int) return Value(-v.ToInt());
      return Value(-v.ToNumber());
    }
    case Op::Not: return Value::Bool(!Evaluate(*n.args[0], ctx).ToBool());
    // The right side is skipped when the left one decides, here and for OR, so a left-hand test
    // can shield an expression that would fail.
    case Op::And: return Value::Bool(Evaluate(*n.args[0], ctx).ToBool() && Evaluate(*n.args[1], ctx).ToBool());
    case Op::Or: return Value::Bool(Evaluate(*n.args[0], ctx).ToBool() || Evaluate(*n.args[1], ctx).ToBool());
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div:
      // Both operands are always evaluated, and C++ does not fix which comes first, so context
      // lookups must not depend on the order.
      return Arith(n.op, Evaluate(*n.args[0], ctx), Evaluate(*n.args[1], ctx));
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: {
      int c = Compare(Evaluate(*n.args[0], ctx), Evaluate(*n.args[1], ctx));
      bool r = n.op == Op::Eq ? c == 0 : n.op == Op::Ne ? c != 0 : n.op == Op::Lt ? c < 0
             : n.op == Op::Le ? c <= 0 : n.op == Op::Gt ? c > 0 : c >= 0;
      return Value::Bool(r);
    }
    case Op::Builtin: return CallBuiltin(n, ctx);
    case Op::Call: return ctx.CallValue(n);
    // The value expression is passed on unevaluated inside the node; the context decides when to
    // evaluate it.
    case Op::Aggregate: return ctx.AggregateValue(n);
  }
  return Value();
}

// Cuts a memo into segments in reading order; a literal segment has a null expression. "Sum: [a]"
// gives the literal "Sum: " and the expression a. "[[" and "]]" stand for single brackets, so
// "x[[1]]" is the plain text "x[1]".
std::vector<Segment> ParseMemo(std::string_view memo) {
  std::vector<Segment> out;
  std::string lit;
  std::size_t i = 0;
  auto flush = [&] {
    if (!lit.empty()) {
      out.push_back(Segment{std::move(lit), nullptr});
      // A moved-from string has unspecified content, so it is cleared before being filled again.
      lit.clear();
    }
  };
  while (i < memo.size()) {
    char c = memo[i];
    if (c == '[' && i + 1 < memo.size() && memo[i + 1] == '[') {
      lit.push_back('[');
      i += 2;
    } else if (c == ']' && i + 1 < memo.size() && memo[i + 1] == ']') {
      lit.push_back(']');
      i += 2;
    } else if (c == '[') {
      std::size_t j = i + 1;
      // Holds the open quote character, so that a ']' inside a quoted text does not end the
      // expression. A doubled quote closes and reopens at once, which fits the rule in Lexer.
      char quote = 0;
      while (j < memo.size()) {
        char d = memo[j];
        if (quote) {
          if (d == quote) quote = 0;
        } else if (d == '\'' || d == '"') {
          quote = d;
        } else if (d == ']') {
          break;
        }
        ++j;
      }
      if (j >= memo.size()) throw Error("Нет закрывающей скобки ']' в тексте \"" + std::string(memo) + "\"");
      // The literal text before the bracket must go out first to keep the segments in order.
      flush();
      std::string text(memo.substr(i + 1, j - i - 1));
      // Parsed before text is moved into the segment. Empty brackets fail here with the error for
      // an empty expression.
      NodePtr e = ParseExpression(text);
      out.push_back(Segment{std::move(text), std::move(e)});
      i = j + 1;
    } else {
      // A lone ']' outside an expression also lands here and is kept as ordinary text.
      lit.push_back(c);
      ++i;
    }
  }
  flush();
  return out;
}

}  // namespace report
