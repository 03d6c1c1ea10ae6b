#pragma once

#include "engine/DoRodiveAccess.h"

#include <string>

namespace kelv
{
/** A path written with "%DoRodiveFactoryData%", "%DoRodiveUserData%" or "%DoRodiveData%" in front
    turned into a real path with those folders; empty when the variable's folder is not known. Other
    paths come back unchanged. On this system's file paths the backslashes become slashes. */
std::string expandDrPathVariables (const std::string& path, const natives::DrFolders& folders);
} // namespace kelv
