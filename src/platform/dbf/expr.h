#pragma once
// The table expression language: filters, index keys, index conditions and any other
// place where a text such as "Ident==      5.01 and Prz==1" must be judged against a row.
//
//   auto e = dbf::Expression::Parse("TN+DTOS(DATA_N)", table.FieldDefs());
//   dbf::Value key = table.Evaluate(e);       // or e.Evaluate(someRecordAccess)
//
// An expression is parsed once against a field list (names are resolved and types are
// checked then) and evaluated many times. Parse throws dbf::Error naming the text and the
// position of the fault; evaluation of a parsed expression throws only for a stored number
// or date of a live row that reads as none ("*****", "20240631"): dbf::DamagedTable naming
// the row. In a deleted row such a value reads as 0 or the empty date.
//
// Grammar (keywords and names in any case):
//   or-expr   := and-expr { (OR | .OR.) and-expr }
//   and-expr  := not-expr { (AND | .AND.) not-expr }
//   not-expr  := (NOT | .NOT. | !) not-expr | compare
//   compare   := sum [ (== | = | != | <> | # | < | <= | > | >= | $) sum ]
//   sum       := term { (+ | -) term }
//   term      := unary { (* | / | %) unary }
//   unary     := [+ | -] primary
//   primary   := number | 'text' | "text" | TRUE | FALSE | .T. | .F. | field
//                | function ( args ) | ( or-expr )
// Values have four types: text, number, date, logical. Character fields give their stored,
// blank-padded text; N, F, I, B fields numbers (blank = 0); D and T fields dates (blank =
// the empty date, which sorts first); L fields logicals. Memo fields cannot be used.
//
// Comparison, chosen the classic xBase way:
//   text  a = b    a begins with b (a is taken blank-padded when shorter); an empty b
//                  matches every a. So KODREG = '77' holds for "77" and '7' matches "77".
//   text  a == b   equal after removing trailing blanks on both sides.
//   text  != <> #  the negation of =.
//   text  < <= > >=  byte order of the table's code page, the shorter side blank-padded.
//   text  a $ b    a occurs in b.
//   numbers compare numerically (== and = alike, equal within 1e-11 relative), so
//   "Ident==           5.01" is the number 5.01; dates by day; logicals by value, where a
//   logical also compares with a number (true is 1). Other mixtures are parse errors.
// Arithmetic: text + text concatenates, text - text concatenates with the trailing blanks
// of the left moved to the end; numbers add, subtract, multiply, divide (division by zero
// gives 0); date + number and date - number shift by days; date - date is a day count.
//
// Functions: DELETED(), RECNO(), STR(n [,width [,decimals]]) (width 10 and 0 decimals by
// default, right-aligned, rounded as printf's "%*.*f" rounds, so that STR(IDENT,10,2) is
// the text Format("%10.2f", ident) gives; asterisks when too wide), DTOS(d) ("YYYYMMDD", eight
// blanks when empty), DTOC(d) ("DD.MM.YYYY"), CTOD(text "DD.MM.YYYY"), STOD(text
// "YYYYMMDD"), UPPER, LOWER, TRIM/RTRIM, LTRIM, ALLTRIM, SUBSTR(s, start [,len]),
// LEFT(s, n), RIGHT(s, n), LEN(s), VAL(s), IIF(cond, a, b), EMPTY(x), YEAR(d), MONTH(d),
// DAY(d), ABS(n), INT(n), ROUND(n, decimals).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/text/codepage.h"

namespace dbf {

enum class ExprType { Text, Number, Date, Logical };

// One record as the expression reads it: the stored bytes of each field in DBF form
// (code-page text, numeric text, "YYYYMMDD", 4-byte integers ...) plus the deletion mark.
class RecordAccess {
 public:
  virtual ~RecordAccess() = default;
  virtual std::string_view Raw(int fieldIndex) const = 0;
  virtual bool Deleted() const = 0;
  virtual std::int64_t RecNo() const = 0;
  // The table, as a refusal of a value it holds names it.
  virtual std::string Where() const { return "в памяти"; }
};

// A value during evaluation. Text is in the code page the expression was parsed for.
struct Scalar {
  ExprType type = ExprType::Logical;
  std::string text;
  double number = 0;
  bool logical = false;
  int date = 0;  // day serial, 0 = empty
};

class Expression {
 public:
  // An empty expression: Empty() is true, Test gives true.
  Expression();
  ~Expression();
  Expression(const Expression&);
  Expression& operator=(const Expression&);
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  // Parses `text` against `fields` (the indexes of this list are the field indexes given
  // to RecordAccess::Raw). Text literals are converted to `cp`. Throws dbf::Error.
  static Expression Parse(std::string_view text, const std::vector<FieldDef>& fields,
                          tx::CodePage cp = tx::CodePage::Cp866);

  bool Empty() const;
  const std::string& Text() const;
  ExprType Type() const;

  // The same expression for `text` when `text` differs from Text() in the values of its
  // number and quoted-text literals only ("Ident==  5.01" after "Ident==  4.17"): the
  // parsed tree is reused with the new values, without a new parse. Empty otherwise
  // (then Parse the text).
  std::optional<Expression> Rebound(std::string_view text) const;

  // Evaluates against one record. Evaluate gives text as UTF-8, blank padding kept.
  void Eval(const RecordAccess& rec, Scalar& out) const;
  Value Evaluate(const RecordAccess& rec) const;
  // Logical expressions: the result; an expression of another type gives false.
  bool Test(const RecordAccess& rec) const;

  // The top-level AND-ed terms of the form FIELD == literal or FIELD = literal (also
  // literal == FIELD), which an index on FIELD can answer. `exact` is false for text `=`
  // (a prefix match). Used to avoid scanning a table for a filter.
  struct EqualityTerm {
    int field = -1;
    bool exact = true;
    Scalar value;
  };
  std::vector<EqualityTerm> IndexableTerms() const;

  // Fields the expression reads (indexes into the parse-time list).
  std::vector<int> FieldsUsed() const;
  // The field when the whole expression is that one field ("FAM"), else -1.
  int SoleField() const;

  struct Node;
  struct Shape;

 private:
  std::shared_ptr<const Node> root_;
  std::shared_ptr<const Shape> shape_;  // the tokens of the text, for Rebound
  std::string text_;
  tx::CodePage cp_ = tx::CodePage::Cp866;
};

// Order-preserving key bytes of a value, as index tags compare them with memcmp: text as
// it is, numbers as 8 bytes, dates as DTOS, logicals as "F"/"T".
void AppendKeyBytes(const Scalar& v, std::string& out);
std::string NumberKey(double v);

// Reads the stored bytes of a field the way expressions see them. The text of an N or F
// field is read whole, also as other tools write it ("15000,50", "-   500.00", "20 407.11"),
// and rounded to `decimals` places when it has more (-1: as it stands). nullopt for a value
// that reads as no number or no date ("*****", letters, "20240631"); blanks are 0 and the
// empty date. The Parse forms give 0 for such a value (orders and searches).
std::optional<double> ReadStoredNumber(std::string_view raw, FieldType type, int decimals = -1);
std::optional<int> ReadStoredDate(std::string_view raw, FieldType type);
double ParseStoredNumber(std::string_view raw, FieldType type, int decimals = -1);
int ParseStoredDate(std::string_view raw, FieldType type);
// Throws DamagedTable: row `row` (from 1) of the table `what` holds in `field` the text
// `raw`, which ReadStoredNumber or ReadStoredDate does not read.
[[noreturn]] void RefuseUnreadable(const std::string& what, std::int64_t row, const std::string& field, FieldType type,
                                   std::string_view raw);
bool ParseStoredLogical(std::string_view raw);

// Whole numbers from doubles without overflow: rounded half away from zero and held in the
// int range; NaN gives 0. DayNumber floors and keeps the day within 01.01.0001..31.12.9999.
int RoundToInt(double v);
int DayNumber(double v);

// xBase STR(): right-aligned in `width`, `decimals` places, asterisks when it overflows.
std::string XbaseStr(double v, int width = 10, int decimals = 0);

}  // namespace dbf
