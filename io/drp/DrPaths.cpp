#include "io/drp/DrPaths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kelv
{
namespace
{
    bool pathExists (const std::filesystem::path& p)
    {
        std::error_code error;
        const auto status = std::filesystem::status (p, error);
        return status.type() != std::filesystem::file_type::none && status.type() != std::filesystem::file_type::not_found;
    }
} // namespace

std::string drLowerAscii (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return s;
}

std::string expandDrPathVariables (const std::string& path, const DrpImportOptions& folders)
{
    const std::pair<const char*, const std::string*> variables[] = {
        { "%DoRodiveFactoryData%", &folders.installFolder },
        { "%DoRodiveUserData%", &folders.userDataFolder },
        { "%DoRodiveData%", &folders.installDataFolder },
    };
    for (const auto& [variable, folder] : variables)
    {
        const std::string name (variable);
        if (path.compare (0, name.size(), name) != 0)
            continue;
        if (folder->empty())
            return {};
        auto expanded = *folder + path.substr (name.size());
        if ((*folder)[0] == '/')
        {
            std::replace (expanded.begin(), expanded.end(), '\\', '/');
            expanded = resolvePathCase (expanded);
        }
        return expanded;
    }
    return path;
}

std::string resolvePathCase (const std::string& path)
{
    namespace fs = std::filesystem;
    if (path.empty() || path[0] != '/' || pathExists (path))
        return path;
    fs::path built ("/");
    for (const auto& component : fs::path (path).relative_path())
    {
        const auto name = component.string();
        if (name.empty())
            continue;
        if (pathExists (built / component))
        {
            built /= component;
            continue;
        }
        const auto wanted = drLowerAscii (name);
        std::error_code error;
        fs::directory_iterator entries (built, error);
        if (error)
            return path;
        bool matched = false;
        for (const auto& entry : entries)
            if (drLowerAscii (entry.path().filename().string()) == wanted)
            {
                built = entry.path();
                matched = true;
                break;
            }
        if (! matched)
            return path;
    }
    return built.string();
}

std::string resolveDrDataPath (const DrpImportOptions& options, const std::string& path)
{
    if (path.empty() || (path[0] != '\\' && path[0] != '/') || options.installFolder.empty())
        return path;
    if (options.fileExists && (options.fileExists (path) || options.fileExists (path + ".wav")))
        return path;
    const auto expanded = expandDrPathVariables ("%DoRodiveFactoryData%\\Data" + path, options);
    return expanded.empty() ? path : expanded;
}

std::vector<std::uint8_t> readDrFactoryFile (const DrpImportOptions& options, const std::string& relativePath)
{
    const auto path = expandDrPathVariables ("%DoRodiveFactoryData%\\" + relativePath, options);
    if (path.empty() || ! options.readFile)
        return {};
    if (options.fileExists && ! options.fileExists (path))
        return {};
    return options.readFile (path);
}
} // namespace kelv
