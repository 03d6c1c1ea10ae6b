#pragma once

#include "instruments/InstrumentKind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct ChannelDef;

namespace natives
{
    /** One parameter of a DR-native instrument, addressed by its number within the kind. */
    struct ParamSpec
    {
        std::int32_t number = 0;
        std::string name;
        float minimum = 0.0f;
        float maximum = 1.0f;
        bool integer = false;
        std::int32_t stepFirst = 0;
        std::int32_t stepLast = 0;
    };

    /** The parameters of one kind with the functions that read and write one of them in a channel. */
    struct NativeParams
    {
        const std::vector<ParamSpec>* specs = nullptr; // sorted by number, lives until exit
        std::function<std::optional<float> (const ChannelDef&, const ParamSpec&)> read;
        std::function<bool (ChannelDef&, const ParamSpec&, float)> write;
    };

    /** The entry of a kind; null when the kind has no parameter access. */
    const NativeParams* paramAccess (InstrumentKind kind);

    /** The parameter with that number; null when the kind or the number is unknown. */
    const ParamSpec* findParamSpec (InstrumentKind kind, int number);

    /** The first parameter whose name is exactly the text; null when none is. */
    const ParamSpec* findParamSpecByName (InstrumentKind kind, const std::string& name);

    /** The raw value of a parameter of the channel; none when the channel's data does not hold it. */
    std::optional<float> readParam (const ChannelDef& channel, int number);

    /** Stores a raw value, limited to the range and rounded for whole parameters; false (and the
        channel unchanged) when it cannot be stored. */
    bool writeParam (ChannelDef& channel, int number, float value);

    /** The value in the 0..1 form of its range. */
    std::optional<float> readParamNormalized (const ChannelDef& channel, int number);

    /** Stores a value given in the 0..1 form of its range. */
    bool writeParamNormalized (ChannelDef& channel, int number, float position);
} // namespace natives
} // namespace kelv
