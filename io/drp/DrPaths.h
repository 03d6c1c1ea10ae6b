#pragma once

#include "io/drp/DrpImport.h"

#include <cstdint>
#include <string>
#include <vector>

// Paths stored in DR projects, written with DR's folder variables on the machine that made them.
namespace kelv
{
/** The text with ASCII capitals made small (DR compares names and paths this way). */
std::string drLowerAscii (std::string s);

/** Replaces a leading "%DoRodiveFactoryData%", "%DoRodiveUserData%" or "%DoRodiveData%" (exact
    spelling) by its DO Rodive folder; empty when that folder is unknown. Below a POSIX folder the
    backslashes become slashes and the letter case is repaired. Other paths come back unchanged. */
std::string expandDrPathVariables (const std::string& path, const DrpImportOptions& folders);

/** An absolute POSIX path that does not exist as spelled, with each component replaced by the
    first directory entry that matches it ignoring ASCII case; unchanged when it exists, is not
    absolute or cannot be matched. */
std::string resolvePathCase (const std::string& path);

/** A path beginning with a slash or backslash that is not found as given (nor with ".wav")
    is taken below DO Rodive's "Data" folder; other paths, and any path without an installation,
    come back unchanged. */
std::string resolveDrDataPath (const DrpImportOptions& options, const std::string& path);

/** The bytes of a file below the DO Rodive installation folder (a relative path with
    backslashes); empty without an installation, a reader, or when the file is missing. */
std::vector<std::uint8_t> readDrFactoryFile (const DrpImportOptions& options, const std::string& relativePath);
} // namespace kelv
