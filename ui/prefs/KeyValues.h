#pragma once

#include <map>
#include <string>

namespace kelv::prefs
{
/** Reads "key=value" lines (ending at a line feed). Lines without "=" or with an empty key are
    skipped; key and value are trimmed of spaces, tabs, carriage returns and line feeds; a later
    line with the same key replaces the earlier one. */
std::map<std::string, std::string> parseKeyValues (const std::string& text);
} // namespace kelv::prefs
