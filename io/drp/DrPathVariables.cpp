#include "io/drp/DrPathVariables.h"

#include <algorithm>

namespace kelv
{
std::string expandDrPathVariables (const std::string& path, const natives::DrFolders& folders)
{
    const std::pair<const char*, const std::string*> variables[] = { { "%DoRodiveFactoryData%", &folders.installFolder },
                                                                     { "%DoRodiveUserData%", &folders.userDataFolder },
                                                                     { "%DoRodiveData%", &folders.installDataFolder } };
    for (const auto& [name, folder] : variables)
    {
        const std::string variable (name);
        if (path.compare (0, variable.size(), variable) != 0)
            continue;
        if (folder->empty())
            return {};
        auto expanded = *folder + path.substr (variable.size());
        if (folder->front() == '/')
            std::replace (expanded.begin(), expanded.end(), '\\', '/');
        return expanded;
    }
    return path;
}
} // namespace kelv
