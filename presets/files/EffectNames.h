#pragma once

#include "fx/EffectKind.h"

#include <string>

namespace kelv
{
/** The text without the listed characters at either end. */
std::string trimChars (const std::string& text, const char* chars);

/** The text without leading and trailing white space (space, tab, LF, VT, FF, CR). */
std::string trimSpaces (std::string text);

/** Lower case (ASCII letters) with every white-space character removed: compares names
    regardless of case and spacing. */
std::string nameKey (const std::string& text);

/** The first parameter of the kind whose display name has the name's key; -1 when none has and
    always for the hosted-plugin kind. */
int findParamByName (EffectKind kind, const std::string& name);

/** The number of named parameters of a kind's descriptor (at most 192). */
int namedParamCount (EffectKind kind);
} // namespace kelv
