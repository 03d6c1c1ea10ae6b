#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "script/NoteFxMode.h"
#include "tests/instruments/nfx/NotePass.h"

#include <memory>
#include <string>
#include <vector>

namespace kelv::nfx::test
{
/** The payload of a Script channel running this source, with the given saved parameters. */
inline std::vector<std::uint8_t> scriptPayload (const std::string& source, const std::vector<std::pair<std::string, std::string>>& parameters = {},
                                                bool surface = false)
{
    auto text = defaultScriptPreset();
    setScriptSource (text, source);
    if (surface)
        text += "[Surface]\r\n";
    if (! parameters.empty())
        setScriptParameters (text, parameters);
    return encodeScriptPayload (text);
}

/** Offline rendering (the audio thread waits for every answer) or real-time rendering (it waits
    a bounded time) for the life of a test. */
struct RenderingMode
{
    explicit RenderingMode (bool offline) { setRealtimeMode (! offline); }
    ~RenderingMode() { setRealtimeMode (true); }
};

inline VoiceEvent noteEvent (std::uint8_t type, int key, int offset, float velocity = 0.8f, int colour = 0)
{
    VoiceEvent e;
    e.type = type;
    e.key = key;
    e.offset = offset;
    e.velocity = velocity;
    e.releaseVelocity = type == typeRelease ? 0.25f : 0.5f;
    e.colour = colour;
    e.voiceId = key + 128 * colour;
    return e;
}

/** An event at an absolute sample position. */
struct Timed
{
    long long at = 0;
    VoiceEvent event;
};

struct Transport
{
    double sampleRate = 48000.0;
    double tempo = 120.0;
    double startTicks = 0.0; // 960 a beat
    bool playing = true;
};

/** Feeds the timed input block by block (every pass checked for allocations) and returns what
    came out, at absolute positions. */
inline std::vector<Timed> runTimeline (Processor& p, const std::vector<Timed>& input, long long length, int block, const Transport& t)
{
    std::vector<Timed> result;
    EventBuffer out;
    const double ticksPerSample = t.tempo * 960.0 / (60.0 * t.sampleRate);
    for (long long start = 0; start < length; start += block)
    {
        std::vector<VoiceEvent> in;
        for (const auto& e : input)
            if (e.at >= start && e.at < start + block)
            {
                in.push_back (e.event);
                in.back().offset = (int) (e.at - start);
            }
        const ProcessContext context { t.sampleRate, t.tempo, t.startTicks + (double) start * ticksPerSample, t.playing };
        for (const auto& e : passNotes (p, in, block, context, out))
            result.push_back ({ start + e.offset, e });
    }
    return result;
}
} // namespace kelv::nfx::test
