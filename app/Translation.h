#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace kelv
{
/** Translates an English interface text; the text itself when no translation exists. */
juce::String tr (const char* text);

/** Translates, then fills "{0}", "{1}", ... with the arguments in order. */
juce::String trArgs (const char* text, std::initializer_list<juce::String> args);
juce::String trArgs (const char* text, const juce::StringArray& args);

/** Translates a text that carries an "@context: " prefix. Without a translation, a text holding
    "@" shows the part after the first ": "; other texts come back unchanged. */
juce::String trContext (const char* text);

struct LanguageInfo
{
    juce::String code;
    juce::String displayName;
};

/** "en" first, then each language whose table is built in. Lives for the whole run. */
const std::vector<LanguageInfo>& supportedLanguages();
bool isSupportedLanguage (const juce::String& code);

/** The code of the interface language in use ("en" until start-up chose another). */
juce::String currentLanguage();
/** Chooses the language used by tr; an unsupported code falls back to "en". */
void setCurrentLanguage (const juce::String& code);

/** The code stored in "language.txt" when it is supported, else "en". */
juce::String readSavedLanguage();
/** Stores a supported code in "language.txt"; returns false for an unsupported code or a write failure. */
bool saveLanguage (const juce::String& code);
} // namespace kelv
