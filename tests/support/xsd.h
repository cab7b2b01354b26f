#pragma once
// Validation of written XML files against the published schemas of the Pension Fund and
// the tax office, as the program folder ships them (install/schemas, TX_SCHEMA_DIR), by
// libxml2 alone: a peer of the program's own check. The schemas import each other by
// Cyrillic file names, which libxml2 cannot turn into URIs; the validator works on a private
// copy of the schema folder in which only the schemaLocation values are percent-encoded.
#include <filesystem>
#include <string>

namespace testsupport {

struct XsdResult {
  bool valid = false;
  std::string errors;  // libxml2's messages, one per line
};

// Validates `xmlFile` against `schemaFile` (a path inside TX_SCHEMA_DIR, e.g.
// "pfr/СЗВ-ТД_2020-09-26.xsd"). A schema that does not compile gives valid = false with
// the compile errors.
XsdResult ValidateAgainstSchema(const std::filesystem::path& xmlFile, const std::string& schemaFile);

}  // namespace testsupport
