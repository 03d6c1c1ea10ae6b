#include "engine/PluginLoadStats.h"

#include "fx/EffectDescriptors.h"

#include <algorithm>
#include <sstream>

namespace kelv
{
namespace
{
    constexpr int maxChannels = 1024, maxInserts = 501, maxSlots = 10;
    constexpr int hostedInstrument = 7, hostedEffect = 4;

    std::string lowered (std::string text)
    {
        for (auto& c : text)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');
        return text;
    }
} // namespace

std::vector<PluginInstance> listPluginInstances (const Song& song, const std::function<std::string (const ChannelDef&)>& label)
{
    std::vector<PluginInstance> list;
    const int channels = std::min ((int) song.channels.size(), maxChannels);
    for (int i = 0; i < channels; ++i)
    {
        const auto& c = song.channels[(size_t) i];
        PluginInstance p;
        p.key = i;
        p.hosted = c.instrument == hostedInstrument;
        p.name = p.hosted && ! c.plugin.name.empty() ? c.plugin.name : label ? label (c) : c.name;
        p.place = "Channel " + std::to_string (i + 1) + ": " + c.name;
        p.channel = i;
        list.push_back (std::move (p));
    }

    const int inserts = std::min ((int) song.mixer.size(), maxInserts);
    for (int i = 0; i < inserts; ++i)
    {
        const auto& insert = song.mixer[(size_t) i];
        auto where = i == 0 ? std::string ("Master") : "Insert " + std::to_string (i);
        if (! insert.name.empty())
            where += " (" + insert.name + ")";
        const int slots = std::min ((int) insert.effects.size(), maxSlots);
        for (int j = 0; j < slots; ++j)
        {
            const auto& slot = insert.effects[(size_t) j];
            PluginInstance p;
            p.key = 1024 + 10 * i + j;
            p.hosted = slot.kind == hostedEffect;
            if (p.hosted && ! slot.plugin.name.empty())
                p.name = slot.plugin.name;
            else if (const auto* name = describeNativeEffect ((EffectKind) slot.kind).name; name != nullptr)
                p.name = name;
            p.place = where + " > slot " + std::to_string (j + 1);
            p.insert = i;
            p.slot = j;
            list.push_back (std::move (p));
        }
    }
    return list;
}

void PluginLoadStats::update (const std::vector<PluginInstance>& instances, const std::vector<std::uint64_t>& counters, std::uint64_t now,
                              std::uint64_t busy)
{
    const std::uint64_t elapsed = hasPrevious && now >= prevNow ? now - prevNow : 0;
    const std::uint64_t busyDelta = busy >= prevBusy ? busy - prevBusy : 0;
    prevNow = now;
    prevBusy = busy;

    std::map<std::int32_t, Record> next;
    for (const auto& instance : instances)
    {
        Record record;
        if (const auto old = records.find (instance.key); old != records.end() && old->second.instance.name == instance.name)
            record = old->second;
        record.instance = instance;
        const std::uint64_t counter = instance.key >= 0 && (size_t) instance.key < counters.size() ? counters[(size_t) instance.key] : 0;
        if (record.fresh || ! hasPrevious || counter < record.lastCounter)
        {
            record.fresh = false;
            record.lastCounter = counter;
        }
        else
        {
            const auto delta = counter - record.lastCounter;
            record.lastCounter = counter;
            if (elapsed != 0)
            {
                const double load = (double) delta * 100.0 / (double) elapsed;
                record.average = 0.5 * record.average + 0.5 * load;
                record.peak = std::max (record.peak, load);
                record.accumulated += delta;
            }
        }
        next[instance.key] = std::move (record);
    }
    records = std::move (next);

    if (elapsed != 0)
    {
        totalElapsed += elapsed;
        const double overall = (double) busyDelta * 100.0 / (double) elapsed;
        overallAverage = 0.5 * overallAverage + 0.5 * overall;
        overallPeak = std::max (overallPeak, overall);
    }
    hasPrevious = true;
}

void PluginLoadStats::resetTotals()
{
    for (auto& [key, record] : records)
    {
        record.accumulated = 0;
        record.peak = 0.0;
    }
    totalElapsed = 0;
    overallPeak = 0.0;
}

std::vector<PluginLoadRow> PluginLoadStats::rows (const std::string& filter, int sortMode) const
{
    std::vector<std::string> words;
    std::istringstream split (lowered (filter));
    for (std::string word; split >> word;)
        words.push_back (word);

    std::vector<PluginLoadRow> result;
    for (const auto& [key, record] : records)
    {
        const auto text = lowered (record.instance.name + " " + record.instance.place);
        if (! std::all_of (words.begin(), words.end(), [&text] (const std::string& w) { return text.find (w) != std::string::npos; }))
            continue;
        PluginLoadRow row;
        row.instance = record.instance;
        row.average = record.average;
        row.share = totalElapsed != 0 ? (double) record.accumulated * 100.0 / (double) totalElapsed : 0.0;
        row.peak = record.peak;
        result.push_back (std::move (row));
    }

    std::stable_sort (result.begin(), result.end(), [sortMode] (const PluginLoadRow& a, const PluginLoadRow& b) {
        switch (sortMode)
        {
            case 1: return a.share > b.share;
            case 2: return a.peak > b.peak;
            case 3: return lowered (a.instance.name) < lowered (b.instance.name);
            default: return a.average > b.average;
        }
    });
    return result;
}
} // namespace kelv
