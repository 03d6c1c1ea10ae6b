// Real-time statistics: the heaviest channels and effects, the load report and the glitch log.
#include "engine/AudioEngine.h"

#include "app/platform/Folders.h"
#include "fx/EffectDescriptors.h"

#include <algorithm>

namespace kelv
{
juce::File AudioEngine::glitchLogFile() { return dataFolder().getChildFile ("audio-glitches.log"); }

void AudioEngine::updateRealtimeStats()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (lastTimerMs > 0.0)
        longestTimerGapMs = std::max (longestTimerGapMs, now - lastTimerMs);
    lastTimerMs = now;
    ++timerTicks;

    if (rackProcessor != nullptr && now - lastWindowMs >= 2000.0)
    {
        lastWindowMs = now;
        auto& st = *loadStats;
        const auto frames = (std::uint64_t) std::max<std::int64_t> (st.totalSamples.load(), 0);
        const double rate = std::max (transport.sampleRate.load(), 1.0);
        const double d = (double) (frames > framesSeen ? frames - framesSeen : 0) / rate * 1e9;
        framesSeen = frames;
        channelTimeSeen.resize (RenderLoadStats::maxChannels, 0);
        slotTimeSeen.resize (RenderLoadStats::maxSlots, 0);

        std::vector<HeavyEntry> found;
        for (int j = 0; j < RenderLoadStats::maxChannels; ++j)
        {
            const auto t = (std::uint64_t) std::max<std::int64_t> (st.channelTime[j].load(), 0);
            const auto seen = channelTimeSeen[(size_t) j];
            channelTimeSeen[(size_t) j] = t;
            const auto peak = st.channelMax[j].exchange (0);
            if (t > seen && d > 0.0)
            {
                const auto label = j < (int) song.channels.size() ? juce::String (song.channels[(size_t) j].name)
                                                                  : "Channel " + juce::String (j + 1);
                found.push_back ({ label, (double) (t - seen) / d, (double) peak * 1e-6 });
            }
        }
        for (int k = 0; k < RenderLoadStats::maxSlots; ++k)
        {
            const auto t = (std::uint64_t) std::max<std::int64_t> (st.slotTime[k].load(), 0);
            const auto seen = slotTimeSeen[(size_t) k];
            slotTimeSeen[(size_t) k] = t;
            const auto peak = st.slotMax[k].exchange (0);
            if (t <= seen || d <= 0.0)
                continue;
            const int i = k / 10, sl = k % 10;
            juce::String insertName = i == 0 ? juce::String ("Master") : juce::String();
            juce::String effect;
            if (i < (int) song.mixer.size())
            {
                if (i > 0)
                    insertName = song.mixer[(size_t) i].name;
                if (sl < (int) song.mixer[(size_t) i].effects.size())
                {
                    const auto& slot = song.mixer[(size_t) i].effects[(size_t) sl];
                    effect = slot.plugin.name.empty() ? juce::String (describeNativeEffect ((EffectKind) slot.kind).name)
                                                      : juce::String (slot.plugin.name);
                }
            }
            if (insertName.isEmpty())
                insertName = "Insert " + juce::String (i);
            found.push_back ({ insertName + " / " + juce::String (sl + 1) + " " + effect, (double) (t - seen) / d,
                               (double) peak * 1e-6 });
        }
        std::sort (found.begin(), found.end(), [] (const HeavyEntry& a, const HeavyEntry& b) { return a.share > b.share; });
        if (found.size() > 8)
            found.resize (8);
        if (d > 0.0)
            heaviest = std::move (found);
    }

    const auto o = realtimeStats.overDeadline.load();
    const auto l = realtimeStats.lateCalls.load();
    if ((o <= loggedOverDeadline && l <= loggedLateCalls) || now - lastGlitchLogMs <= 2000.0)
        return;
    const int beats = song.beatsPerBar < 2 ? 1 : song.beatsPerBar;
    juce::String entry = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S") + "  over deadline +"
                         + juce::String ((juce::int64) (o - loggedOverDeadline)) + ", late calls +"
                         + juce::String ((juce::int64) (l - loggedLateCalls)) + ", at bar "
                         + juce::String (transport.position.load() / (beats * 960.0) + 1.0, 2)
                         + (transport.playing.load() ? "" : " (stopped)") + "\n" + formatRealtimeStats (true) + "\n";
    jobWorker.post ([entry]
                    {
                        auto file = glitchLogFile();
                        if (file.getSize() > 1048576)
                            file.moveFileTo (file.getSiblingFile ("audio-glitches.old.log"));
                        file.getParentDirectory().createDirectory();
                        file.appendText (entry.replace ("\n", "\r\n"), false, false, nullptr);
                    });
    loggedOverDeadline = o;
    loggedLateCalls = l;
    lastGlitchLogMs = now;
}

juce::String AudioEngine::formatRealtimeStats (bool withHeaviest) const
{
    juce::String out;
    if (auto* d = deviceManager.getCurrentAudioDevice())
    {
        const double rate = d->getCurrentSampleRate();
        const int buffer = d->getCurrentBufferSizeSamples();
        out << "  device: " << d->getTypeName() << " / " << d->getName() << ", " << juce::roundToInt (rate) << " Hz, buffer "
            << buffer << " samples (deadline " << juce::String (rate > 0.0 ? buffer * 1000.0 / rate : 0.0, 2)
            << " ms), output latency " << d->getOutputLatencyInSamples() << " samples, driver dropouts " << d->getXRunCount() << "\n";
    }
    else
    {
        out << "  device: none\n";
    }
    const auto& s = realtimeStats;
    const auto budget = s.budgetMicros.load();
    out << "  callbacks " << (juce::int64) s.callbacks.load() << ": over deadline " << (juce::int64) s.overDeadline.load()
        << ", 80-100% " << (juce::int64) s.nearDeadline.load() << ", late device calls " << (juce::int64) s.lateCalls.load()
        << ", average load " << juce::String (budget > 0 ? (double) s.busyMicros.load() / (double) budget * 100.0 : 0.0, 1)
        << "%, max " << juce::String (s.peakLoad.load() / 1000.0 * 100.0, 0) << "%, workers "
        << (workerPool != nullptr ? workerPool->getNumThreads() : 0) << "\n";
    if (withHeaviest)
    {
        if (heaviest.empty())
            return out + "  heaviest: not measured yet\n";
        out << "  heaviest:";
        for (size_t i = 0; i < heaviest.size() && i < 5; ++i)
            out << (i == 0 ? " " : "; ") << heaviest[i].label << " " << juce::String (heaviest[i].share * 100.0, 1) << "% (peak "
                << juce::String (heaviest[i].peakMs, 1) << " ms)";
        out << "\n";
    }
    return out;
}
} // namespace kelv
