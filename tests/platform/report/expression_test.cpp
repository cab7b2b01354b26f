/*
 * Runs expression texts through the report language from parsing to printed result. Most tests go
 * through one helper that parses, evaluates against a map-backed context and returns the value as
 * text, so an error from either stage reaches the caller. Others look directly at the parse tree,
 * at the segments of a memo, or at number printing compared with a general formatter. Each test
 * builds its own context, so no values carry over between them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "platform/report/expression.h"
#include "platform/text/format.h"

namespace {

using report::Value;

// Names from a map, fields "T.<name>" from another; no user functions.
class MapContext : public report::ExprContext {
 public:
  std::map<std::string, Value> names;
  std::map<std::string, Value> fields;
  // The count check keeps an unknown name from being inserted; it yields an empty Value, which the
  // "unknown" case expects to print as "".
  Value NameValue(const report::Node& n) override { return names.count(n.name) ? names[n.name] : Value(); }
  // A missing field is inserted as a default Value, so a test may read one it never set, as T.A
  // below.
  Value FieldValue(report::Node& n) override { return fields[n.name + "." + n.field]; }
  // The marker text shows that a call reached the context and was not handled as a built-in.
  Value CallValue(const report::Node& n) override { return Value("call:" + n.name); }
  Value AggregateValue(const report::Node&) override { return Value(0); }
};

std::string Eval(const std::string& text, MapContext& ctx) {
  auto n = report::ParseExpression(text);
  return report::Evaluate(*n, ctx).ToText();
}

TEST(ReportExpression, EvaluatesTheLanguage) {
  MapContext ctx;
  ctx.names["year"] = Value(2021);
  ctx.fields["IndsTable.FAM"] = Value("Иванов");
  ctx.fields["IndsTable.SUM"] = Value(1234.5);
  // The last day of March, so that adding 1 has to carry into the next month.
  ctx.fields["IndsTable.D"] = Value(tx::Date::YmdOrEmpty(2021, 3, 31));
  // Results are compared as printed text, so a case does not tell a number from a text that looks
  // the same. SUBSTR counts from 1 and in letters, not bytes: start 2, length 3 of "Иванов" is
  // "ван".
  struct Case {
    const char* expr;
    const char* want;
  } cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 / 2", "3.5"},
      {"-IndsTable.SUM + 0.5", "-1234"},
      {"'Итого: ' + IndsTable.SUM", "Итого: 1234.5"},
      {"IndsTable.FAM + ' ' + \"И.\"", "Иванов И."},
      {"year - 1", "2020"},
      {"IndsTable.D + 1", "01.04.2021"},
      {"IndsTable.D - IndsTable.D", "0"},
      {"IIF(IndsTable.SUM > 1000, 'много', 'мало')", "много"},
      {"IIF(year = 2021 and not (year <> 2021), 1, 0)", "1"},
      {"'abc' < 'abd' OR FALSE", "True"},
      {"'  12' = 12", "True"},
      {"UPPER(IndsTable.FAM)", "ИВАНОВ"},
      {"SUBSTR(IndsTable.FAM, 2, 3)", "ван"},
      {"LENGTH(IndsTable.FAM)", "6"},
      {"TRIM('  a  ') + '|'", "a|"},
      {"trim(IndsTable.FAM) + '|'", "Иванов|"},
      {"TRIM(IndsTable.SUM)", "1234.5"},
      {"LTRIM('  a ') + '|'", "a |"},
      {"RTRIM('  a ') + '|'", "  a|"},
      {"Lower('ABC')", "abc"},
      {"ABS(-3) + ABS(-0.5)", "3.5"},
      {"DAY(IndsTable.D)", "31"},
      {"FORMAT(IndsTable.SUM, '%12.2f')", "     1234.50"},
      {"FORMAT(IndsTable.D, 'dd mmmm yyyy')", "31 марта 2021"},
      {"STR(2.5, 4)", "   3"},
      {"ROUND(2.675, 2)", "2.68"},
      {"ROUND(-2.5)", "-3"},
      {"INT(-2.7)", "-2"},
      {"YEAR(IndsTable.D) * 100 + MONTH(IndsTable.D)", "202103"},
      {"unknown", ""},
      {"FORMATFLOAT1(IndsTable.SUM, 1)", "call:FORMATFLOAT1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expr, ctx), c.want) << c.expr;
}

TEST(ReportExpression, UserCallKeepsParameterTextsAsWritten) {
  auto n = report::ParseExpression("SPRINTF('%5.1f',  IndsTable.SUM * (1 + 2) , 0)");
  ASSERT_EQ(n->op, report::Op::Call);
  EXPECT_EQ(n->name, "SPRINTF");
  // Blanks around each parameter go, while its quotes and inner spacing stay.
  std::vector<std::string> want = {"'%5.1f'", "IndsTable.SUM * (1 + 2)", "0"};
  EXPECT_EQ(n->argTexts, want);
}

TEST(ReportExpression, AggregateTakesItsBandName) {
  auto n = report::ParseExpression("sum(T.S, 'Data') + count()");
  // Stops the test here on a wrong root, since the lines below index its two operands.
  ASSERT_EQ(n->op, report::Op::Add);
  EXPECT_EQ(n->args[0]->op, report::Op::Aggregate);
  // Written "sum" in the text: the aggregate's name is kept in capitals.
  EXPECT_EQ(n->args[0]->name, "SUM");
  EXPECT_EQ(n->args[0]->band, "Data");
  EXPECT_EQ(n->args[1]->name, "COUNT");
}

TEST(ReportExpression, RejectsFaultsWithAMessage) {
  MapContext ctx;
  ctx.fields["T.TXT"] = Value("abc");
  const char* bad[] = {"", "1 +", "(1", "'open", "1 $ 2", "SUM(1, T.S)", "F(1,2,3,4)", "IIF(1, 2)", "T."};
  for (const char* b : bad) EXPECT_THROW(Eval(b, ctx), report::Error) << b;
  EXPECT_THROW(Eval("1 / 0", ctx), report::Error);
  // Nesting this deep must end in report::Error and not exhaust the stack; 50 levels must still
  // evaluate.
  EXPECT_THROW(Eval(std::string(100000, '(') + "1", ctx), report::Error);
  EXPECT_THROW(Eval(std::string(100000, '-') + "1", ctx), report::Error);
  EXPECT_EQ(Eval(std::string(50, '(') + "1" + std::string(50, ')'), ctx), "1");
  try {
    Eval("T.TXT * 2", ctx);
    FAIL();
  } catch (const report::Error& e) {
    // The message has to quote the value that would not convert.
    EXPECT_NE(std::string(e.what()).find("'abc'"), std::string::npos) << e.what();
  }
}

TEST(ReportExpression, MemoSplitsTextAndExpressions) {
  auto segs = report::ParseMemo("Лист [PAGE] из [PAGES] [[скобки]] ['a]b']");
  ASSERT_EQ(segs.size(), 6u);
  EXPECT_EQ(segs[0].text, "Лист ");
  EXPECT_TRUE(segs[1].expr);
  EXPECT_EQ(segs[1].text, "PAGE");
  EXPECT_EQ(segs[2].text, " из ");
  // Doubled brackets become single literal ones and join the blanks around them in one text
  // segment. In the next segment, the bracket inside quotes does not close the expression.
  EXPECT_EQ(segs[4].text, " [скобки] ");
  EXPECT_EQ(segs[5].text, "'a]b'");
  EXPECT_THROW(report::ParseMemo("Итого [SUM(T.S)"), report::Error);
}

// STR prints its numbers without the general formatter; the text must stay printf's.
TEST(ReportExpression, StrPrintsNumbersAsPrintfDoes) {
  // Covers negative zero, exact halves such as 2.5, decimals with no exact binary form such as
  // 1.005, and the smallest positive double, 5e-324.
  const double values[] = {0, -0.0, 1, -1, 0.5, 1.5, 2.5, -2.5, 0.125, 0.005, 1.005, 12.345, 123456.789,
                           -98765.4321, 1e15, 1.5e17, -3.25e22, 1e300, 5e-324, 0.1 + 0.2};
  // Widths 0 and 1 are shorter than most of the texts: a width pads but never cuts.
  const int widths[] = {0, 1, 5, 10, 30};
  const int decimals[] = {0, 1, 2, 3, 10, 20};
  for (double v : values)
    for (int w : widths)
      for (int d : decimals) EXPECT_EQ(report::FixedText(v, w, d), tx::Format("%*.*f", w, d, v)) << v << " " << w << " " << d;
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(report::FixedText(v, 8, 2), tx::Format("%*.*f", 8, 2, v));
  MapContext ctx;
  ctx.fields["T.N"] = Value(7.0);
  // T.A is unset and adds nothing, so the result is STR alone, padded to its default width of ten.
  EXPECT_EQ(Eval("T.A + STR(T.N)", ctx), "         7");
  EXPECT_EQ(Eval("STR(-2.675, 8, 2)", ctx), "   -2.68");
}

}  // namespace
