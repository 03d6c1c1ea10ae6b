#include "app/platform/Registry.h"

#include "app/platform/Folders.h"

namespace kelv::platform::registry
{
namespace
{
juce::CriticalSection& storeLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::File storeFile() { return dataFolder().getChildFile ("registry.json"); }

juce::String normalise (const juce::String& path)
{
    return path.replaceCharacter ('/', '\\').trimCharactersAtEnd ("\\").toLowerCase();
}

juce::var load()
{
    auto v = juce::JSON::parse (storeFile());
    if (! v.isObject())
        v = juce::var (new juce::DynamicObject());
    return v;
}

bool save (const juce::var& v)
{
    storeFile().getParentDirectory().createDirectory();
    return storeFile().replaceWithText (juce::JSON::toString (v));
}
} // namespace

bool keyExists (const juce::String& keyPath)
{
    const juce::ScopedLock sl (storeLock());
    return load().getDynamicObject()->hasProperty (normalise (keyPath));
}

std::optional<juce::String> getValue (const juce::String& keyPath, const juce::String& valueName)
{
    const juce::ScopedLock sl (storeLock());
    const auto key = load().getProperty (normalise (keyPath), {});
    if (auto* o = key.getDynamicObject())
        if (o->hasProperty (valueName.toLowerCase()))
            return o->getProperty (valueName.toLowerCase()).toString();
    return std::nullopt;
}

bool setValue (const juce::String& keyPath, const juce::String& valueName, const juce::String& value)
{
    const juce::ScopedLock sl (storeLock());
    auto root = load();
    auto* o = root.getDynamicObject();
    const auto name = normalise (keyPath);
    if (! o->getProperty (name).isObject())
        o->setProperty (name, juce::var (new juce::DynamicObject()));
    o->getProperty (name).getDynamicObject()->setProperty (valueName.toLowerCase(), value);
    return save (root);
}

bool deleteKey (const juce::String& keyPath)
{
    const juce::ScopedLock sl (storeLock());
    auto root = load();
    auto* o = root.getDynamicObject();
    const auto name = normalise (keyPath);
    juce::StringArray doomed;
    for (const auto& p : o->getProperties())
    {
        const auto k = p.name.toString();
        if (k == name || k.startsWith (name + "\\"))
            doomed.add (k);
    }
    for (const auto& k : doomed)
        o->removeProperty (k);
    return save (root);
}
} // namespace kelv::platform::registry
