#pragma once

#include "io/drp/DrpExport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <utility>

// The conversion state of one DR export, shared by the files of the conversion steps. Used only
// inside the export; buildProject makes one on the stack per call.
namespace kelv::drpexport::detail
{
/** Halves away from zero, in double. */
inline std::int64_t roundAway (double v) noexcept
{
    if (! std::isfinite (v))
        return 0;
    return std::llround (std::clamp (v, -9.0e18, 9.0e18));
}

inline std::int32_t roundClamped (double v, std::int64_t low, std::int64_t high) noexcept
{
    return (std::int32_t) std::clamp (roundAway (v), low, high);
}

class Converter
{
public:
    Converter (const Song& s, const Options& o, dorodive::Written& w) : song (&s), options (&o), written (&w) {}

    void run();

    // Steps, in the order run calls them.
    void convertSettings();
    void convertChannels();
    void convertMixer();
    void convertPatterns();
    void convertAutomations();
    void convertInitialValues();
    void convertArrangements();

    /** The DR control of a target; for an effect parameter with a value conversion of its own,
        the inverse conversion goes to *valueMap. */
    std::optional<std::uint32_t> controlFor (const AutomationTarget& target, std::function<float (float)>* valueMap) const;

    std::vector<std::int32_t> sidechainListeners (int insert) const;
    void applySamplerSettings (drp::Channel& record, const ChannelDef& channel);

    /** A song tick count in the file's ticks. */
    std::int64_t fileTicks (std::int64_t t) const noexcept { return (t * ppq + 480) / 960; }
    /** An automation value as the DR control's integer. */
    static std::int32_t controlValue (std::uint8_t targetType, double v);

    const Song* song;
    const Options* options;
    dorodive::Written* written;
    drp::Project project;
    std::int32_t ppq = 96;
    std::map<int, std::int32_t> automationChannels;
    std::map<std::pair<int, int>, int> slotPositions;
    std::map<std::pair<int, int>, std::string> slotPluginNames;
    std::int32_t nextCutGroup = 1;

private:
    void convertChannel (int index, const ChannelDef& channel);
    drp::TimeMarker markerOf (const Marker& marker) const;
    void convertMarkers (const std::vector<Marker>& from, std::vector<drp::TimeMarker>& to) const;
    void chooseFileTicks();
};

/** The time scales of the channel conversion. */
std::int32_t envelopeTime (double seconds) noexcept;
std::int32_t stepTime (double t) noexcept;
double filterFrequency (int type, double m) noexcept;
/** The knob position 0..1 whose frequency under the type is the target, by 40 halvings. */
double knobForFrequency (int type, double target) noexcept;
} // namespace kelv::drpexport::detail
