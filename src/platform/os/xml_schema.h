#pragma once
// Validation of XML files against XML Schema (XSD) files (libxml2).
//
// A schema is compiled once per process and kept: XmlSchema::Load(file) compiles `file`
// with every schema it imports or includes, LoadElement(file, name) compiles a schema whose
// one global element is the first element `name` declared anywhere in `file` (for files
// that hold only a part of a document, e.g. a series of certificates of a report without
// the report around them). Both throw os::Error when a schema cannot be read or does not
// compile; the message names the file and libxml2's first complaint.
//
// Imports and includes: a schemaLocation is taken relative to the schema that names it,
// and may be any file name, Cyrillic included ("УнифТипы_2017-08-21.xsd"). libxml2 cannot
// build a URI from such a name, so the schemas are read by this layer, their
// schemaLocation values percent-encoded in memory, and the files libxml2 then asks for are
// served by our own loader, which answers only for files of the folders of schemas loaded
// here (every other request goes to libxml2's own loader). Nothing is written to disk;
// the files on disk stay as published. Schema files naming other files by non-ASCII names
// must be UTF-8.
//
// Validating never throws: a file that cannot be read or is not well-formed gives one
// error (kind NotWellFormed) with the line where known. Errors come in document order, at
// most kMaxErrors of them (more are counted in `total`).
//
// A caller that knows some errors are none of the file's (a later version of a schema
// standing in for the file's own) passes a filter: an error it sets aside is neither kept
// nor counted in `total`, however many there are, so that `total` alone says whether the
// file is valid. The filter sees an error as far as it is known when it is raised (the text
// of an element may still be empty then); it may be called from several threads at once.
//
//   auto schema = os::XmlSchema::Load(program / "schemas/pfr/СЗВ-ТД_2020-09-26.xsd");
//   os::SchemaValidation v = schema->ValidateFile(written);
//   for (const os::SchemaError& e : v.errors) std::cout << e.line << " " << e.element << "\n";
//
//   auto spr = os::XmlSchema::LoadElement(fns / "NO_NDFL6.2_1_231_00_05_05_02.xsd", "СправДох");
//   v = spr->ValidateFragmentFile(fragment, "windows-1251");
//
// The documents validated are read without network access, DTD or entity substitution.
// Schemas, compiled, may be used by several threads at once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os {

// What an error is about, from libxml2's error code, so that a caller can say it in its
// own words.
enum class SchemaErrorKind {
  Other,
  NotWellFormed,  // the file is not XML (or cannot be read)
  Missing,        // a required child element or attribute is not there (see `expected`)
  Unexpected,     // an element or attribute the schema does not allow at this place
  TooShort,       // shorter than the minimum length (an empty value of a required text)
  TooLong,        // longer than the maximum length
  WrongLength,    // not of the one length allowed
  Pattern,        // does not match the pattern (digits, format of a number or date)
  NotInList,      // not one of the enumerated values
  WrongValue,     // not a value of the type (a date, a number, a range)
};

// Thrown by XmlSchema::Load and LoadElement when a file the schema imports or includes
// (directly or through another part) is not there: Part() is that file. A part that is
// there but does not compile gives a plain os::Error.
class MissingSchemaPart : public Error {
 public:
  MissingSchemaPart(std::filesystem::path schema, std::filesystem::path part);
  const std::filesystem::path& Schema() const { return schema_; }
  const std::filesystem::path& Part() const { return part_; }

 private:
  std::filesystem::path schema_, part_;
};

// The files `file` imports or includes, directly or through the parts it names, each once,
// in the order first named (relative schemaLocation values taken from the naming file's
// folder; absolute addresses left out). Files missing are listed too: they name nothing
// further. Throws os::Error when `file` itself cannot be read or parsed.
std::vector<std::filesystem::path> SchemaParts(const std::filesystem::path& file);

struct SchemaError {
  int line = 0;                  // line in the file, 0 when unknown
  std::string element;           // the element as written ("УТ2:Имя"); empty for NotWellFormed
  std::string attribute;         // the attribute the error is about, or empty
  std::string path;              // the element's ancestors and itself: "ЭДПФР/СЗВ-ТД/.../УТ2:Имя"
  std::string value;             // the element's text or the attribute's value, trimmed
  std::string expected;          // for Missing and Unexpected: what the schema expected there
  std::string pattern;           // for Pattern: the pattern the value failed, as the schema writes it
  SchemaErrorKind kind = SchemaErrorKind::Other;
  std::string message;           // libxml2's own message, one line
};

struct SchemaValidation {
  std::vector<SchemaError> errors;  // the first kMaxErrors, in document order
  std::size_t total = 0;            // all errors found (those set aside not among them)
  // Where every error counted stands, those past the kept ones too, in document order: when
  // the errors are too many to keep whole, which blocks of the file they are in.
  struct Place {
    int line = 0;  // 0 where unknown
    SchemaErrorKind kind = SchemaErrorKind::Other;
    bool attribute = false;  // about an attribute rather than the element itself
  };
  std::vector<Place> places;
  std::size_t setAside = 0;         // errors the caller's filter set aside
  bool Valid() const { return total == 0; }
};

// True for an error that is not the file's (see above).
using SchemaErrorFilter = std::function<bool(const SchemaError&)>;

class FragmentCheck;

class XmlSchema {
 public:
  static constexpr std::size_t kMaxErrors = 200;

  // The compiled schema of `file` (cached by its absolute path). Throws os::Error.
  static std::shared_ptr<const XmlSchema> Load(const std::filesystem::path& file);
  // The compiled schema of the first declaration of element `element` in `file`, made a
  // global element (its occurrence bounds dropped); the schema's other global declarations
  // and types stay. Cached by file and element. Throws os::Error, also when `file` declares
  // no such element.
  static std::shared_ptr<const XmlSchema> LoadElement(const std::filesystem::path& file, std::string_view element);

  // Validates a whole document.
  SchemaValidation ValidateFile(const std::filesystem::path& xml, const SchemaErrorFilter& setAside = {}) const;
  SchemaValidation ValidateBytes(std::string_view bytes, std::string_view sourceName = "XML text",
                                 const SchemaErrorFilter& setAside = {}) const;

  // Validates a fragment: elements one after the other with no XML declaration and no
  // root, in `encoding` ("windows-1251", "UTF-8"). Each top-level element is validated on
  // its own against the schema's global declarations; text other than white space between
  // them is an error. An empty fragment is valid. Line numbers are the fragment's own.
  SchemaValidation ValidateFragmentFile(const std::filesystem::path& fragment, std::string_view encoding,
                                        const SchemaErrorFilter& setAside = {}) const;
  SchemaValidation ValidateFragment(std::string_view bytes, std::string_view encoding,
                                    std::string_view sourceName = "XML fragment",
                                    const SchemaErrorFilter& setAside = {}) const;
  // A check of the fragment file `fragment` made while it is being written (FragmentCheck
  // below). The schema must outlive it.
  std::unique_ptr<FragmentCheck> CheckFragmentAsWritten(const std::filesystem::path& fragment,
                                                        std::string_view encoding,
                                                        SchemaErrorFilter setAside = {}) const;

  const std::filesystem::path& File() const { return file_; }

  ~XmlSchema();
  XmlSchema(const XmlSchema&) = delete;
  XmlSchema& operator=(const XmlSchema&) = delete;

 private:
  struct Impl;
  XmlSchema() = default;
  static std::shared_ptr<const XmlSchema> Compile(const std::filesystem::path& file, const std::string& element);
  friend class FragmentCheck;
  std::filesystem::path file_;
  Impl* impl_ = nullptr;  // libxml2's compiled schema and the documents it was made of
};

// A fragment file checked while its writer writes it: the writer says, at the end of each
// top-level element, how far the file is written and flushed (Written); every piece of
// about kPieceBytes is then checked on another thread (as the processors allow) while the
// writing goes on, and Finish checks what is left and gives what ValidateFragmentFile gives for the whole file
// (the same errors, lines and counts), so that the check of a large file costs the writer
// little more than its last piece. A piece that does not end at the top level, a file
// that cannot be read, or a schema that cannot check in pieces: Finish checks the whole file
// as ValidateFragmentFile does. Written and Finish are called from the writer's thread
// only; the destructor waits for the threads.
class FragmentCheck {
 public:
  static constexpr std::uint64_t kPieceBytes = std::uint64_t{512} << 10;
  ~FragmentCheck();
  FragmentCheck(const FragmentCheck&) = delete;
  FragmentCheck& operator=(const FragmentCheck&) = delete;

  // Whether a piece ending at `offset` is large enough to be checked now; the writer then
  // flushes the file and calls Written(offset).
  bool WantsPiece(std::uint64_t offset) const;
  // The file's bytes up to `offset` are on disk and end a top-level element.
  void Written(std::uint64_t offset);
  // The file is whole at `size` bytes: its check.
  SchemaValidation Finish(std::uint64_t size);

 private:
  friend class XmlSchema;
  struct Impl;
  explicit FragmentCheck(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Whether `value` (UTF-8) matches the XML Schema pattern `pattern` as a whole, by libxml2's
// own matcher (the one validation uses). A pattern libxml2 cannot compile matches nothing.
bool XsdPatternMatches(std::string_view pattern, std::string_view value);

// The patterns a schema file sets on attribute `attribute` of its complex type `type`
// (xs:complexType name="type"), in the order written; empty when there is none. The value
// must match one of them. Throws os::Error when the file cannot be read or parsed.
std::vector<std::string> SchemaAttributePatterns(const std::filesystem::path& file, std::string_view type,
                                                 std::string_view attribute);

// The values the first declaration of attribute `attribute` in the schema file `file` lists
// (its xs:enumeration facets), in the order written; empty when it lists none. Throws
// os::Error when the file cannot be read or parsed.
std::vector<std::string> SchemaAttributeValues(const std::filesystem::path& file, std::string_view attribute);

// How many times the first declaration of element `element` in the schema file `file` may
// occur (its maxOccurs); nothing when it is unbounded, 1 by default, or not declared there.
// Throws os::Error when the file cannot be read or parsed.
std::optional<std::size_t> SchemaMaxOccurs(const std::filesystem::path& file, std::string_view element);

// The percent-encoding used for schemaLocation values: every byte other than ASCII
// letters, digits and - _ . ~ / : becomes %XX.
std::string PercentEncodeLocation(std::string_view location);

}  // namespace os
