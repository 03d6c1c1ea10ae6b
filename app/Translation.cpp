#include "app/Translation.h"

#include "app/platform/Folders.h"
#include "app/platform/Text.h"

#include <atomic>
#include <mutex>

namespace kelv
{
namespace
{
    std::mutex languageMutex;
    juce::String languageInUse { "en" };

    juce::String lookUp (const char* text)
    {
        // No translation tables are built in yet: every language shows the English text.
        return juce::String::fromUTF8 (text != nullptr ? text : "");
    }

    juce::String fillArguments (juce::String text, const juce::StringArray& args)
    {
        for (int i = 0; i < args.size(); ++i)
            text = text.replace ("{" + juce::String (i) + "}", args[i]);
        return text;
    }
} // namespace

juce::String tr (const char* text)
{
    return lookUp (text);
}

juce::String trArgs (const char* text, std::initializer_list<juce::String> args)
{
    juce::StringArray list;
    for (auto& a : args)
        list.add (a);
    return fillArguments (tr (text), list);
}

juce::String trArgs (const char* text, const juce::StringArray& args)
{
    return fillArguments (tr (text), args);
}

juce::String trContext (const char* text)
{
    const auto original = juce::String::fromUTF8 (text != nullptr ? text : "");
    const auto translated = lookUp (text);
    if (translated != original)
        return translated;
    if (! original.containsChar ('@'))
        return original;
    const int colon = original.indexOf (": ");
    return colon >= 0 ? original.substring (colon + 2) : original;
}

const std::vector<LanguageInfo>& supportedLanguages()
{
    static const std::vector<LanguageInfo> languages { { "en", "English" } };
    return languages;
}

bool isSupportedLanguage (const juce::String& code)
{
    for (auto& l : supportedLanguages())
        if (l.code == code)
            return true;
    return false;
}

juce::String currentLanguage()
{
    std::lock_guard<std::mutex> lock (languageMutex);
    return languageInUse;
}

void setCurrentLanguage (const juce::String& code)
{
    std::lock_guard<std::mutex> lock (languageMutex);
    languageInUse = isSupportedLanguage (code) ? code : juce::String ("en");
}

juce::String readSavedLanguage()
{
    const auto code = platform::readTextFile (platform::settingsFile ("language.txt")).trim();
    return isSupportedLanguage (code) ? code : juce::String ("en");
}

bool saveLanguage (const juce::String& code)
{
    if (! isSupportedLanguage (code))
        return false;
    const auto file = platform::settingsFile ("language.txt");
    if (! file.getParentDirectory().createDirectory())
        return false;
    return file.replaceWithText (code);
}
} // namespace kelv
