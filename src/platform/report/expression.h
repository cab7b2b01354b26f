#pragma once
// The expression language of templates: what stands between square brackets in a text
// object, in a group key, a band condition and a detail filter, and what the program's
// user functions get as parameter texts.
//
//   literals     12  12.50  'text'  "text"  TRUE  FALSE
//   names        IndsTable.FAM (field of a data set)   name (report value or built-in)
//   operators    + - * /  = == <> != < <= > >=  AND OR NOT (any case)  ( )
//                "+" joins texts when either side is a text; date + n is a date
//   functions    IIF(c, a, b)  TRIM LTRIM RTRIM UPPER LOWER LENGTH SUBSTR(s, from[, n])
//                FORMAT(v, fmt)  STR(n[, width[, decimals]])  ROUND(n[, decimals])
//                INT ABS  DAY MONTH YEAR
//   aggregates   SUM(e[, 'band'])  MIN  MAX  AVG  COUNT(['band'])
//   other calls  go to the program's user-function handler with their parameter texts.
//
// Built-in function names are matched without regard to case; user function names are
// passed as written. Parsing and evaluation errors throw report::Error.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/value.h"

namespace report {

// Turns a parameter text of a user function into a value, in the context of the row
// being printed. Given to the program's function handler; valid only during that call.
class Evaluator {
 public:
  virtual ~Evaluator() = default;
  // Throws report::Error for a syntax error or a value that does not convert.
  virtual Value Evaluate(std::string_view expressionText) = 0;
};

// --- engine internals: the parsed form of an expression -----------------------------------

enum class Op {
  Literal, Name, Field, Neg, Not,
  Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or,
  Builtin,    // a function of the engine (name upper-cased)
  Call,       // a user function
  Aggregate,  // SUM, MIN, MAX, AVG, COUNT
};

struct Node {
  Op op = Op::Literal;
  Value literal;
  std::string name;   // Name: identifier; Field: data set; Builtin/Aggregate: upper-cased; Call: as written
  std::string field;  // Field: field name
  std::vector<std::unique_ptr<Node>> args;
  std::vector<std::string> argTexts;  // Call: the parameters as written, trimmed
  std::string band;   // Aggregate: band named in the call ("" = the default band)
  int slot = -1;      // Field: data set binding; Aggregate: accumulator
  int fieldIndex = -1;
  int builtin = -1;   // Builtin: which function (the parser's index of it)
};
using NodePtr = std::unique_ptr<Node>;

// What the evaluator cannot know by itself.
class ExprContext {
 public:
  virtual ~ExprContext() = default;
  virtual Value NameValue(const Node& node) = 0;
  virtual Value FieldValue(Node& node) = 0;
  virtual Value CallValue(const Node& node) = 0;
  virtual Value AggregateValue(const Node& node) = 0;
};

NodePtr ParseExpression(std::string_view text);
Value Evaluate(Node& node, ExprContext& ctx);

// Calls `fn` on the node and every node below it (user-call parameters included).
template <typename Fn>
void VisitNodes(Node& node, Fn&& fn) {
  fn(node);
  for (auto& a : node.args) VisitNodes(*a, fn);
}

// A text object's content split into literal text and bracketed expressions.
// "[[" and "]]" stand for literal brackets.
struct Segment {
  std::string text;  // literal text, or the expression text when `expr` is set
  NodePtr expr;
};
std::vector<Segment> ParseMemo(std::string_view memo);

// printf's "%*.*f" of a number (STR prints its numbers so).
std::string FixedText(double v, int width, int decimals);

}  // namespace report
