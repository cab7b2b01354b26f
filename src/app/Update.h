#pragma once
// The maker's update server: the latest-version file and the update package.
//
// The server's address is a setting of the installation, never part of the program: the
// key Server of the section [Update] in Tolmarix.ini of the program folder (for example
// "https://example.org/tolmarix/"). The same section may name the maker's web site
// (Site), which the about box links to. Without an address nothing is fetched.
//
// The package is the program's Debian package. It is kept only when it is known to be the
// one the maker published: it must come over https (plain http only from this machine
// itself), and its SHA-256 must equal the checksum published beside it,
// Program/tolmarix.deb.sha256 (64 hex digits, optionally followed by blanks and a file name,
// as sha256sum writes it). A package that fails the check is deleted. The program never
// installs it: it tells the user the command that does (installing needs the
// administrator's rights, and apt checks what the package needs).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

inline constexpr const char* kPackagePath = "Program/tolmarix.deb";
inline constexpr const char* kChecksumPath = "Program/tolmarix.deb.sha256";
inline constexpr const char* kVersionPath = "Program/ver_pf.new";
inline constexpr const char* kPackageFile = "tolmarix_upd.deb";
inline constexpr const char* kVersionFile = "ver_pf.new";

struct Settings {
  std::string server;  // base address of the resources; empty when not set
  std::string site;    // the maker's web page; empty when not set
};
// Reads the [Update] section of Tolmarix.ini in `programDir` (names found case-insensitively);
// empty values when the file or the keys are missing.
Settings ReadSettings(const std::filesystem::path& programDir);

// An address a program may be fetched from: https, or http to this machine (localhost,
// 127.x.x.x, [::1]).
bool IsTrustedPackageAddress(std::string_view url);

// Lower-case hex SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes);
// The checksum of a published checksum file: its first word when that is 64 hex digits
// (returned in lower case); nothing otherwise.
std::optional<std::string> ParseChecksum(std::string_view text);

// The command that installs the downloaded package at `package` (an absolute path), quoted
// for a shell where needed: "sudo apt install /home/u/Tolmarix/tolmarix_upd.deb".
std::string InstallCommand(const std::filesystem::path& package);

// The first line of a latest-version file, at most 254 characters, without its line end.
std::string FirstLine(std::string_view text);
// The start window's version line: "Текущая версия: <ours> Последняя версия: <latest>",
// with " Обновите программу!" when the two trimmed texts differ.
std::string VersionLine(std::string_view ours, std::string_view latest);

}  // namespace update
