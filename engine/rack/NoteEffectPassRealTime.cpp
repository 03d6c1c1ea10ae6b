// The note-effect pass of a sub-block, on the audio thread: no allocation, no locks.
#include "engine/rack/RackRenderer.h"
#include "instruments/Instrument.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
void RackRenderer::runNoteEffects (const RackState& rack, int n) noexcept
{
    auto& in = *noteEffectInput;
    auto& out = *noteEffectOutput;
    const int instrumentCount = (int) rack.instruments.size();
    bool added = false;
    for (int ch : rack.noteEffectChannels)
    {
        if (ch < 0 || ch >= instrumentCount || rack.instruments[(size_t) ch] == nullptr || (size_t) ch >= rack.noteEffectBasePort.size())
            continue;
        auto* processor = rack.instruments[(size_t) ch]->noteProcessor();
        if (processor == nullptr)
            continue;

        // Take this channel's own starts and releases out of the list; its other events go.
        in.count = 0;
        out.count = 0;
        int kept = 0;
        bool releaseEverything = false;
        for (int i = 0; i < renderEvents.count; ++i)
        {
            const auto& e = renderEvents.events[(size_t) i];
            if (e.channel != ch || e.node >= 0)
            {
                renderEvents.events[(size_t) kept++] = e;
                continue;
            }
            // A stop ends the voices the processor holds, so that none hangs on its ports.
            releaseEverything = releaseEverything || e.kind == RenderEvent::releaseAll;
            if (e.kind != RenderEvent::noteOn && e.kind != RenderEvent::noteOff)
                continue;
            nfx::VoiceEvent v;
            v.type = e.kind == RenderEvent::noteOn ? nfx::typeStart : nfx::typeRelease;
            v.offset = e.offset;
            v.key = e.key;
            v.colour = e.midiChannel & 15;
            v.voiceId = e.key + 128 * v.colour;
            v.velocity = e.velocity;
            v.pan = e.pan;
            v.finePitch = e.finePitch;
            v.modX = e.modX;
            v.modY = e.modY;
            v.releaseVelocity = e.releaseVelocity;
            in.add (v);
        }
        renderEvents.count = kept;

        nfx::ProcessContext context;
        context.sampleRate = sampleRate;
        context.tempo = sampleRate * ticksPerSample * 60.0 / 960.0;
        context.ticks = blockPlaying ? blockPosition : idlePosition;
        context.playing = blockPlaying;
        if (releaseEverything)
            processor->releaseAll (out);
        processor->process (in.count > 0 ? in.events.data() : nullptr, in.count, n, context, out);

        const int port = rack.noteEffectBasePort[(size_t) ch];
        for (int i = 0; i < out.count; ++i)
        {
            const auto& v = out.events[(size_t) i];
            if (v.type == nfx::typeProgram)
            {
                const std::uint8_t bytes[2] = { 0xC0, (std::uint8_t) std::clamp ((int) v.value, 0, 127) };
                if ((size_t) ch < rack.directPluginTargets.size())
                    for (int t : rack.directPluginTargets[(size_t) ch])
                        if (t >= 0 && t < instrumentCount && rack.instruments[(size_t) t] != nullptr)
                            rack.instruments[(size_t) t]->sendMidi (bytes, 2);
                continue;
            }
            if (v.output < 0 || v.output + port > 255 || v.type > nfx::typeChange)
                continue;
            RenderEvent e;
            e.kind = v.type == nfx::typeStart ? (std::uint8_t) RenderEvent::noteOn
                     : (v.type == nfx::typeRelease ? (std::uint8_t) RenderEvent::noteOff : voiceChangeEvent);
            e.offset = std::clamp (v.offset, 0, std::max (n - 1, 0));
            e.channel = ch;
            e.node = (std::int16_t) (v.output + port);
            e.key = std::clamp (v.key, 0, 127);
            e.velocity = v.velocity;
            e.pan = v.pan;
            e.finePitch = v.finePitch;
            e.modX = v.modX;
            e.modY = v.modY;
            e.releaseVelocity = v.releaseVelocity;
            e.midiChannel = (std::uint8_t) (v.colour & 15);
            e.auxIndex = v.property;
            e.pitch = v.value;
            renderEvents.push (e);
            added = true;
        }
    }
    if (added)
        renderEvents.sort();
}
} // namespace kelv
