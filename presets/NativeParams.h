#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelv
{
struct ChannelDef;

namespace natives
{
    /** One native parameter of an instrument kind: its number, range and whether it is whole. */
    struct ParamSpec
    {
        std::int32_t number = 0;
        double minimum = 0.0;
        double maximum = 1.0;
        bool isInteger = false;
    };

    /** Reads the raw value of parameter n from a channel's state; none when the read fails. */
    using ParamReader = std::function<std::optional<double> (const ChannelDef&, int n)>;
    /** Writes a raw value of parameter n into a channel's state; false when the write fails. */
    using ParamWriter = std::function<bool (ChannelDef&, int n, double value)>;

    /** Registers the native parameter table of an instrument kind (message thread, at start-up).
        The specs are kept sorted by number. */
    void registerParams (std::uint8_t kind, std::vector<ParamSpec> specs, ParamReader reader, ParamWriter writer);

    /** The native parameter n of a kind; nullptr when the kind or the parameter is unknown. */
    const ParamSpec* findParamSpec (std::uint8_t kind, int n);

    /** Parameter n of the channel in 0..1 form; none when the kind, parameter or reader is missing or the read fails. */
    std::optional<float> paramValue01 (const ChannelDef& channel, int n);

    /** Writes parameter n from its 0..1 form; false when the parameter is unknown, x is not finite or the write fails. */
    bool setParamValue01 (ChannelDef& channel, int n, float x);
} // namespace natives
} // namespace kelv
