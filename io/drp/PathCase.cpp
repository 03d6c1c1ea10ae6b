#include "io/drp/PathCase.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace kelv
{
namespace
{
std::string lowerBytes (const std::string& s)
{
    std::string out = s;
    for (auto& c : out)
        c = (char) std::tolower ((unsigned char) c);
    return out;
}
} // namespace

std::string resolvePathCase (const std::string& path)
{
    namespace fs = std::filesystem;
    if (path.empty() || path[0] != '/')
        return path;
    std::error_code ec;
    const fs::path input = fs::path (path);
    const auto status = fs::status (input, ec);
    if (! ec && status.type() != fs::file_type::not_found)
        return path;

    fs::path built = "/";
    for (const auto& part : input.relative_path())
    {
        if (part.empty())
            continue;
        const auto joined = built / part;
        if (fs::exists (joined, ec))
        {
            built = joined;
            continue;
        }
        const auto wanted = lowerBytes (part.string());
        bool found = false;
        fs::directory_iterator it (built, ec), end;
        for (; ! ec && it != end; it.increment (ec))
            if (lowerBytes (it->path().filename().string()) == wanted)
            {
                built = it->path();
                found = true;
                break;
            }
        if (! found)
            return path;
    }
    return built.string();
}
} // namespace kelv
