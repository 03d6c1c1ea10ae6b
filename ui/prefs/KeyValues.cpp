#include "ui/prefs/KeyValues.h"

namespace kelv::prefs
{
namespace
{
    std::string trimmed (const std::string& text)
    {
        constexpr const char* blanks = " \t\r\n";
        const auto first = text.find_first_not_of (blanks);
        if (first == std::string::npos)
            return {};
        return text.substr (first, text.find_last_not_of (blanks) - first + 1);
    }
} // namespace

std::map<std::string, std::string> parseKeyValues (const std::string& text)
{
    std::map<std::string, std::string> values;
    size_t lineStart = 0;
    while (lineStart < text.size())
    {
        auto lineEnd = text.find ('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const auto line = text.substr (lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const auto equals = line.find ('=');
        if (equals == std::string::npos)
            continue;
        auto key = trimmed (line.substr (0, equals));
        if (key.empty())
            continue;
        values[std::move (key)] = trimmed (line.substr (equals + 1));
    }
    return values;
}
} // namespace kelv::prefs
