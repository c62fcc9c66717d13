// The demo installer's manifest: what one package installs, as UTF-8 text appended to the
// installer's file, so that the demo bank, not this program, knows the packages. The first
// line is "VARNEX-DEMO-INSTALLER 1", then one step a line, its fields separated by tabs
// (empty lines and lines starting with "#" are skipped):
//   key     HIVE\PATH                   the registry key, created when missing
//   string  HIVE\PATH  NAME  TEXT       a REG_SZ value, its key created when missing
//   dword   HIVE\PATH  NAME  NUMBER     a REG_DWORD value (decimal), likewise
//   file    X:\PATH    TEXT             a file holding TEXT and a line feed, its folders
//                                       created when missing
// HIVE is HKLM or HKCU.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace Varnex::DemoInstaller {

struct Step {
    enum class Kind { Key, String, Dword, File };
    Kind kind = Kind::Key;
    std::string line;  // as the manifest gives it, for messages
    HKEY hive = nullptr;
    std::wstring path;  // the key below the hive, or the file
    std::wstring valueName;
    std::wstring text;    // a String's data
    DWORD number = 0;     // a Dword's data
    std::string content;  // a File's text, UTF-8
};

struct Manifest {
    std::vector<Step> steps;
    std::string error;  // why the text is no manifest; empty when it is one
};

// Every step of the text, or none and the reason: a manifest is taken whole or not at all.
Manifest ReadManifest(std::string_view text);

}  // namespace Varnex::DemoInstaller
