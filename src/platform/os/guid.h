#pragma once
// Random GUIDs for file names and document identifiers.
#include <string>

namespace os {

// A new random (version 4, RFC 4122 variant) GUID in the registry form without braces:
// 36 characters, upper-case hexadecimal digits in groups 8-4-4-4-12 joined by "-", e.g.
// "3F2504E0-4F89-41D3-9A0C-0305E82C3301". The bits come from the system's random source
// (getrandom); throws os::Error when it cannot be read.
std::string NewGuid();

}  // namespace os
