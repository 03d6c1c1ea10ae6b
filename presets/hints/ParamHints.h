#pragma once

#include "fx/EffectKind.h"

#include <map>
#include <string>
#include <utility>

namespace kelv
{
/** The one-line English hint of an effect parameter's label, per effect first, then generic;
    null when there is none. The label may be null. */
const char* findParamHint (EffectKind kind, const char* label);

/** One candidate label, already in normal form: the kind's own text, else the generic one. */
const char* lookupParamHint (EffectKind kind, const std::string& candidate);

/** Exactly one of the twelve lower-case note names with sharps. */
bool isNoteName (const std::string& text);

/** Hints by normal-form label, for every effect kind. */
const std::map<std::string, const char*>& genericParamHints();

/** Hints that belong to one effect kind, by (kind, normal-form label). */
const std::map<std::pair<EffectKind, std::string>, const char*>& effectParamHints();
} // namespace kelv
