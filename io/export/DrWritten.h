#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelv::dorodive
{
/** The account of one DO Rodive export: one line of text per finding, in five lists, with the
    samples a package carries and those it could not find. */
struct Written
{
    std::vector<std::string> exact;        // "Exported exactly"
    std::vector<std::string> rendered;     // "Rendered to audio"
    std::vector<std::string> substituted;  // "Replaced by a DR plugin"
    std::vector<std::string> dropped;      // "Left out"
    std::vector<std::string> worthKnowing; // "Worth knowing"
    std::int32_t samples = 0;
    juce::StringArray missingSamples;
};

/** The report text of an account; the translate function (may be empty) changes only the titles. */
juce::String describeWritten (const Written& written, const std::function<juce::String (const juce::String&)>& translate);
} // namespace kelv::dorodive
