#pragma once

#include "instruments/InstrumentKind.h"
#include "presets/natives/NativeParams.h"

#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct ChannelDef;

/** The value slot (0..119) of a key of the ZiruRedid Live kit: keys 48..71 come first, then the
    keys below 48, then 72..119; -1 for a key outside 0..119. */
int ziruRedidSlotOf (int key) noexcept;

namespace drumcontrols
{
    /** One named control of a built-in drum or pluck model, in the model's own units. */
    struct Control
    {
        const char* name = nullptr;
        std::int32_t number = 0; // value index; within one pad's block for per-pad controls
        float minimum = 0.0f;
        float maximum = 1.0f;
        bool stepped = false;
        bool perPad = false; // once per pad (Rezuvir) or key slot (ZiruRedid Live)
    };

    /** The kind's controls in the model page's order; empty for kinds without a table. */
    const std::vector<Control>& controlsFor (InstrumentKind kind);

    /** The control whose name is exactly the text, or null. */
    const Control* findControl (InstrumentKind kind, const std::string& name);

    /** The key whose controls the model page shows for a ZiruRedid Live channel (60 unless a
        valid key is stored after the slots); 0 for other channels. */
    int selectedZiruRedidKey (const ChannelDef& channel);

    /** Where a control of a pad (Rezuvir) or key (ZiruRedid Live) lives; -1 for a key without slot. */
    int valueIndex (InstrumentKind kind, const Control& control, int pad);

    std::optional<float> readControl (const ChannelDef& channel, const Control& control, int pad);

    /** Clamps (and rounds a stepped control) before writing; false and nothing changed when the
        value is not finite or the channel's data cannot hold it. */
    bool writeControl (ChannelDef& channel, const Control& control, float value, int pad);

    /** The raw value at a value index of the channel's model; none when its data does not hold it. */
    std::optional<float> readValue (const ChannelDef& channel, int index);
    bool writeValue (ChannelDef& channel, int index, float value);

    /** The kind's controls as numbered parameters (per-pad controls once per pad or key), sorted
        by number; empty for kinds without a table. */
    const std::vector<natives::ParamSpec>& paramSpecs (InstrumentKind kind);

    /** The registry entry of a kind: its numbered list, read and written by value index. */
    natives::NativeParams nativeParams (InstrumentKind kind);
} // namespace drumcontrols
} // namespace kelv
