// libFuzzer target: any text as an expression. Parsing ends in a tree or in dbf::Error;
// evaluating a tree fails only with dbf::DamagedTable, for a stored number or date that
// reads as none, whatever the record holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/expr.h"

namespace {

const std::vector<dbf::FieldDef>& Fields() {
  static const std::vector<dbf::FieldDef> f = {
      {"FAM", dbf::FieldType::Character, 10, 0}, {"IDENT", dbf::FieldType::Numeric, 10, 2},
      {"DATA_N", dbf::FieldType::Date, 8, 0},    {"PRIZ", dbf::FieldType::Logical, 1, 0},
      {"MES", dbf::FieldType::Integer, 4, 0},    {"TN", dbf::FieldType::Character, 8, 0},
      {"DOXOD", dbf::FieldType::Character, 4, 0}, {"T", dbf::FieldType::DateTime, 8, 0},
  };
  return f;
}

class Record : public dbf::RecordAccess {
 public:
  explicit Record(std::vector<std::string> raw) : raw_(std::move(raw)) {}
  std::string_view Raw(int i) const override { return raw_[i]; }
  bool Deleted() const override { return false; }
  std::int64_t RecNo() const override { return 1; }

 private:
  std::vector<std::string> raw_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const Record normal({"Иванов  ", "      5.01", "20200229", "T", std::string("\x05\0\0\0", 4), "20      ", "2000",
                              std::string("\x8b\xc2\x25\x00\x00\x5c\x26\x05", 8)});
  static const Record odd({std::string(10, '\0'), "**********", "2020133x", "?", std::string(4, '\xff'), "", "\xff\xfe",
                           std::string(8, '\xff')});
  try {
    auto e = dbf::Expression::Parse(text, Fields());
    dbf::Scalar s;
    e.Eval(normal, s);
    (void)e.Evaluate(normal);
    (void)e.IndexableTerms();
    std::string key;
    dbf::AppendKeyBytes(s, key);
    try {
      e.Eval(odd, s);
    } catch (const dbf::DamagedTable&) {
    }
    try {
      (void)e.Test(odd);
    } catch (const dbf::DamagedTable&) {
    }
  } catch (const dbf::Error&) {
  }
  return 0;
}
