#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

#include <cstdio>

namespace kelv::ProjectFile
{
using namespace pjson;

namespace
{
    const char* const targetNames[] = { "none", "channelVolume", "channelPan", "channelParam", "mixerVolume",
                                        "mixerPan", "effectParam", "tempo", "effectMix", "mixerSend" };
}

void setIfNotEmpty (juce::DynamicObject& object, const juce::Identifier& key, const std::string& value)
{
    if (! value.empty())
        object.setProperty (key, text (value));
}

juce::var uidToJson (std::uint64_t uid)
{
    char buffer[20];
    std::snprintf (buffer, sizeof (buffer), "%016llx", (unsigned long long) uid);
    return juce::var (juce::String (buffer));
}

std::uint64_t uidFromJson (const juce::var& value)
{
    const auto s = toText (value);
    if (s.empty() || s.size() > 16)
        return 0;
    for (char c : s)
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return 0;
    return hexValue (s);
}

std::string readString (const juce::var& object, const juce::Identifier& key)
{
    return textOr (object, key);
}

int targetTypeFromName (const juce::String& name)
{
    for (int i = 1; i < 10; ++i)
        if (name == targetNames[i])
            return i;
    return 0;
}

juce::String targetTypeName (int type)
{
    return type >= 0 && type < 10 ? targetNames[type] : targetNames[0];
}

juce::var targetToJson (const AutomationTarget& target)
{
    auto a = newArray();
    push (a, targetTypeName (target.type));
    push (a, target.a);
    push (a, target.b);
    push (a, target.c);
    return a;
}

AutomationTarget targetFromJson (const juce::var& value)
{
    AutomationTarget t;
    if (size (value) != 4)
        return t;
    t.type = (std::uint8_t) targetTypeFromName (at (value, 0).isString() ? at (value, 0).toString() : juce::String());
    t.a = toInt (at (value, 1));
    t.b = toInt (at (value, 2));
    t.c = toInt (at (value, 3));
    return t;
}
} // namespace kelv::ProjectFile
