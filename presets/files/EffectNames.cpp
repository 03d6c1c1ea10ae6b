#include "presets/files/EffectNames.h"

#include "fx/EffectDescriptors.h"
#include "model/EffectSlot.h"

#include <algorithm>

namespace kelv
{
namespace
{
bool isWhiteSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}

std::string trimChars (const std::string& text, const char* chars)
{
    const auto begin = text.find_first_not_of (chars);
    if (begin == std::string::npos)
        return {};
    return text.substr (begin, text.find_last_not_of (chars) - begin + 1);
}

std::string trimSpaces (std::string text)
{
    return trimChars (text, " \t\n\v\f\r");
}

std::string nameKey (const std::string& text)
{
    std::string key;
    key.reserve (text.size());
    for (const char c : text)
        if (! isWhiteSpace (c))
            key.push_back (c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c);
    return key;
}

int namedParamCount (EffectKind kind)
{
    return (int) std::min<size_t> (describeNativeEffect (kind).params.size(), (size_t) EffectSlot::numParams);
}

int findParamByName (EffectKind kind, const std::string& name)
{
    if (kind == EffectKind::plugin)
        return -1;
    const auto key = nameKey (name);
    const auto& params = describeNativeEffect (kind).params;
    const auto count = namedParamCount (kind);
    for (int i = 0; i < count; ++i)
        if (params[(size_t) i].name != nullptr && nameKey (params[(size_t) i].name) == key)
            return i;
    return -1;
}
} // namespace kelv
