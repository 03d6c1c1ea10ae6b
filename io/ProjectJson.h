#pragma once

#include "model/TickRange.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** Small helpers shared by the writers and readers of the project document: building juce::var
    trees and reading values of any JSON type safely (no overflowing conversions, NaN-free
    clamps). */
namespace kelv::pjson
{
using Object = juce::DynamicObject;

inline juce::var newObject() { return juce::var (new juce::DynamicObject()); }
inline juce::var newArray() { return juce::var (juce::Array<juce::var> {}); }
inline Object& obj (juce::var& v) { return *v.getDynamicObject(); }

inline juce::var text (const std::string& s) { return juce::var (juce::String::fromUTF8 (s.data(), (int) s.size())); }
inline juce::var integer (std::int64_t v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return juce::var ((int) v);
    return juce::var ((juce::int64) v);
}
inline juce::var number (double v) { return juce::var (v); }

inline void push (juce::var& array, juce::var value) { array.getArray()->add (std::move (value)); }

// ---- Reading ----------------------------------------------------------------------------------
inline bool has (const juce::var& object, const juce::Identifier& key)
{
    auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (key);
}
inline juce::var get (const juce::var& object, const juce::Identifier& key)
{
    if (auto* o = object.getDynamicObject())
        return o->getProperty (key);
    return {};
}
/** True for a JSON object (juce::var also calls arrays objects). */
inline bool isObj (const juce::var& v) { return v.getDynamicObject() != nullptr; }
inline const juce::Array<juce::var>* array (const juce::var& v) { return v.isArray() ? v.getArray() : nullptr; }
inline int size (const juce::var& v) { return v.isArray() ? v.getArray()->size() : 0; }
inline juce::var at (const juce::var& v, int i)
{
    auto* a = array (v);
    return a != nullptr && i >= 0 && i < a->size() ? a->getReference (i) : juce::var();
}

/** The leading integer of a text (white space, sign, digits), saturating at 64 bits. */
std::int64_t integerOfText (const juce::String& s);

/** A value as a 64-bit integer: numbers truncated toward zero (saturating), texts by their
    leading integer, true and false as 1 and 0, anything else 0. */
std::int64_t toInt64 (const juce::var& v);
/** A position or length in ticks: toInt64 clamped to lowest..maxTicks. */
inline std::int64_t toTicks (const juce::var& v, std::int64_t lowest = -maxTicks) { return clampTicks (toInt64 (v), lowest); }
/** toInt64 saturated into 32 bits. */
int toInt (const juce::var& v);
/** A value as a double: numbers as they are, texts by the number they begin with, booleans as 1
    and 0, anything else 0. Never NaN. */
double toDouble (const juce::var& v);
bool toBool (const juce::var& v);
std::string toText (const juce::var& v);

inline std::int64_t clampI (std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::clamp (v, lo, hi); }
/** Clamped in double precision, then narrowed: never out of range, never NaN. */
inline float clampF (double v, double lo, double hi)
{
    if (std::isnan (v))
        v = lo;
    return (float) std::clamp (v, lo, hi);
}
/** A double narrowed to float the way a reader must: read as double, narrowed, then clamped. */
inline float clampNarrow (double v, float lo, float hi)
{
    if (std::isnan (v))
        return lo;
    const double limited = std::clamp (v, -3.0e38, 3.0e38);
    return std::clamp ((float) limited, lo, hi);
}
/** A float field read without a clamp: kept finite. */
inline float toFloat (const juce::var& v)
{
    return (float) std::clamp (toDouble (v), -3.0e38, 3.0e38);
}

// key readers with defaults
inline std::int64_t int64Or (const juce::var& o, const juce::Identifier& k, std::int64_t d) { return has (o, k) ? toInt64 (get (o, k)) : d; }
inline std::int64_t ticksOr (const juce::var& o, const juce::Identifier& k, std::int64_t d, std::int64_t lowest = -maxTicks)
{
    return has (o, k) ? toTicks (get (o, k), lowest) : d;
}
inline int intOr (const juce::var& o, const juce::Identifier& k, int d) { return has (o, k) ? toInt (get (o, k)) : d; }
inline double doubleOr (const juce::var& o, const juce::Identifier& k, double d) { return has (o, k) ? toDouble (get (o, k)) : d; }
inline bool boolOr (const juce::var& o, const juce::Identifier& k, bool d) { return has (o, k) ? toBool (get (o, k)) : d; }
inline std::string textOr (const juce::var& o, const juce::Identifier& k) { return has (o, k) ? toText (get (o, k)) : std::string(); }

// ---- Numbers as written -----------------------------------------------------------------------
/** A float rounded to n decimals: x times 10^n in single precision, rounded half to even into 32
    bits, divided by 10^n in double precision. */
double roundF (float x, int decimals);
/** A double rounded to n decimals with halves away from zero. */
double roundAway (double x, int decimals);
/** A float written as it is, widened to double (non-finite values become 0). */
inline double asIs (float x) { return std::isfinite (x) ? (double) x : 0.0; }

// ---- Encodings ----------------------------------------------------------------------------------
std::string base64Encode (const std::vector<std::uint8_t>& bytes);
/** Strict standard base64 (padding required, no line breaks); nothing for any other text. */
std::optional<std::vector<std::uint8_t>> base64Decode (const std::string& text);

juce::var colourText (std::uint32_t argb);
/** The hexadecimal value of the text (non-hex characters skipped) with the alpha byte set. */
std::uint32_t colourFromText (const juce::var& v);
/** A colour number (24-bit integer) with the alpha byte set. */
std::uint32_t colourFromNumber (const juce::var& v);

/** Lower-case hexadecimal digits without leading zeros ("0" for 0). */
std::string hexText (std::uint64_t v);
/** The 64-bit hexadecimal value of a text, non-hex characters skipped. */
std::uint64_t hexValue (const std::string& text);

/** Floats joined by single spaces, each printed fixed-point with `decimals` digits. */
std::string joinFixed (const float* values, size_t count, int decimals);
/** A text split at every space; each piece read as a float (0 when it is not a number). */
std::vector<float> splitFloats (const std::string& text, size_t maxPieces);
} // namespace kelv::pjson
