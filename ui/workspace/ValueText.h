#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kelv::ui
{
struct ValueSpec;

/** decimals <= 0: the nearest integer (halves to even); otherwise that many decimals, trailing
    zeros and point removed; "-0" reads "0". */
juce::String formatNumber (double value, int decimals);

/** The leading run of "+-0123456789." after trimming (a comma reads as a point); no value when
    the run holds no digit. */
std::optional<double> parseNumber (const juce::String& text);

/** The record's toText, else the number with 0 decimals for steps of 1 or more, 3 otherwise. */
juce::String formatValue (const ValueSpec& spec, double value);
/** A fader position clamped to 0..1.25 as a percentage, then its gain (the position squared) in
    dB in parentheses: "100% (0.0 dB)"; silence reads "-inf dB". */
juce::String faderText (double position);
} // namespace kelv::ui
