#pragma once

#include "model/Song.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelv
{
/** One instrument or effect slot of the song, under the key its time counter has: channel i is
    key i, slot j of mixer insert i is key 1024 + 10 i + j. */
struct PluginInstance
{
    std::int32_t key = 0;
    std::string name;  // what runs there
    std::string place; // where it sits
    bool hosted = false;
    std::int32_t channel = -1;
    std::int32_t insert = -1;
    std::int32_t slot = -1;
};

/** One row of the performance monitor's table; percentages of elapsed time. */
struct PluginLoadRow
{
    PluginInstance instance;
    double average = 0.0;
    double share = 0.0;
    double peak = 0.0;
};

/** Every channel (the first 1024) and every effect slot (the first 10 of the first 501 inserts).
    label names a built-in channel's instrument; without it the channel's name is used. */
std::vector<PluginInstance> listPluginInstances (const Song& song, const std::function<std::string (const ChannelDef&)>& label = {});

/** Smoothed load figures from cumulative time counters: the clock, the engine's busy counter and
    one counter per key all count in one unit. Message thread only. */
class PluginLoadStats
{
public:
    static constexpr int keyCount = 6034;

    /** Takes one sample: the first update (and a new or replaced instance) only primes its counter. */
    void update (const std::vector<PluginInstance>& instances, const std::vector<std::uint64_t>& counters, std::uint64_t now,
                 std::uint64_t busy);
    /** Clears the shares and peaks; the averages stay. */
    void resetTotals();
    /** The rows whose name and place hold every word of the filter (any case), sorted: 1 share,
        2 peak, 3 name, else average; ties keep key order. */
    std::vector<PluginLoadRow> rows (const std::string& filter, int sortMode) const;

    double overallAverage = 0.0;
    double overallPeak = 0.0;

private:
    struct Record
    {
        PluginInstance instance;
        std::uint64_t lastCounter = 0;
        std::uint64_t accumulated = 0;
        double average = 0.0;
        double peak = 0.0;
        bool fresh = true;
    };

    std::map<std::int32_t, Record> records;
    std::uint64_t prevNow = 0;
    std::uint64_t prevBusy = 0;
    std::uint64_t totalElapsed = 0;
    bool hasPrevious = false;
};
} // namespace kelv
