#pragma once

#include "io/drp/DrpImportContext.h"
#include "model/AutomationTarget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

// DR names every automatable control by a 32-bit id. These functions turn an id into the song's
// automation target and raw DR values into the target's 0..1 values.
namespace kelv
{
/** The range of raw integers DR stores for a control. */
struct DrValueRange
{
    std::int32_t min = 0;
    std::int32_t max = 0;

    bool operator== (const DrValueRange&) const = default;
};

/** The song target of a control id, before slots are mapped: tempo, channel volume, pan and
    parameters of mapped channels, insert volume, pan, effect mix and parameters of inserts below
    insertCount (with the DR slot still in b). Anything else has type none. */
AutomationTarget drControlToTarget (std::uint32_t id, const std::map<std::int32_t, std::int32_t>& channelIndexByDrId, int insertCount);

/** The raw range DR stores for a control, by its id and the DR plugin it belongs to. */
std::optional<DrValueRange> drControlRange (std::uint32_t id, const std::string& drPluginName);

/** The song target of a control, with its DR slot mapped to the song's slot; curve is set where
    the target's scale differs from DR's (a DR 0..1 value to the target's 0..1 value). Type none
    when the control has no equivalent. */
AutomationTarget drControlTarget (const DrpImportContext& context, std::uint32_t id, std::function<float (float)>& curve);

/** Writes the control's song target and returns the function from its raw DR values to the
    target's 0..1 values; empty (with a pattern-event note in the report) when the control is not
    reproduced or its scale is unknown. */
std::function<float (std::int32_t)> drControlValueFunction (const DrpImportContext& context, std::uint32_t id, AutomationTarget& target);

/** Counts "Pattern events: " followed by the text in the report, when there is one. */
void notePatternEventIssue (const DrpImportContext& context, const std::string& text);
} // namespace kelv
