#include "instruments/NoteEffectProcessor.h"

#include "instruments/nfx/ColorMapper.h"
#include "instruments/nfx/Envelope.h"
#include "instruments/nfx/KeyMapper.h"
#include "instruments/nfx/KeyboardSplitter.h"
#include "instruments/nfx/LevelScaler.h"
#include "instruments/nfx/Sequencer.h"
#include "script/nfx/NfxScript.h"

namespace kelv::nfx
{
void ActivityRing::write (std::uint8_t kind, float x, float y) noexcept
{
    if (enabled.load (std::memory_order_relaxed) == 0)
        return;
    const auto w = writeIndex.load (std::memory_order_relaxed);
    if (w - readIndex.load() >= 256)
        return;
    entries[w % 256] = { kind, x, y };
    writeIndex.store (w + 1);
}

VoiceEvent voiceEvent (std::uint8_t type, const Voice& v, std::int32_t offset) noexcept
{
    VoiceEvent e;
    e.type = type;
    e.offset = offset;
    e.output = v.output;
    e.voiceId = v.outputId;
    e.key = v.key;
    e.velocity = v.velocity;
    e.pan = v.pan;
    e.finePitch = v.finePitch;
    e.modX = v.modX;
    e.modY = v.modY;
    e.releaseVelocity = v.releaseVelocity;
    e.colour = v.colour;
    e.flag = v.flag;
    return e;
}

Voice voiceFromStart (const VoiceEvent& e, std::int32_t outputId) noexcept
{
    Voice v;
    v.inputId = e.voiceId;
    v.outputId = outputId;
    v.output = 0;
    v.key = e.key;
    v.velocity = e.velocity;
    v.pan = e.pan;
    v.finePitch = e.finePitch;
    v.modX = e.modX;
    v.modY = e.modY;
    v.releaseVelocity = e.releaseVelocity;
    v.colour = e.colour;
    v.flag = e.flag;
    return v;
}

void ThroughProcessor::process (const VoiceEvent* events, int count, int, const ProcessContext&, EventBuffer& out) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];
        if (e.type == typeStart)
        {
            if (held.full())
                continue;
            const auto v = voiceFromStart (e, ids.take());
            held.add (v);
            out.add (voiceEvent (typeStart, v, e.offset));
        }
        else if (e.type == typeRelease)
        {
            held.release (e, out);
        }
    }
}

std::unique_ptr<Processor> createProcessor (const State& state)
{
    switch (state.kind)
    {
        case keyMapper: return std::make_unique<KeyMapper> (decodeKeyMapper (state.payload).value_or (defaultKeyMapper()));
        case colorMapper: return std::make_unique<ColorMapper> (decodeColorMapper (state.payload).value_or (defaultColorMapper()));
        case keyboardSplitter: return std::make_unique<KeyboardSplitter> (decodeKeyboardSplitter (state.payload).value_or (defaultKeyboardSplitter()));
        case envelope: return std::make_unique<Envelope> (decodeEnvelope (state.payload).value_or (defaultEnvelope()));
        case levelScaler: return std::make_unique<LevelScaler> (decodeLevelScaler (state.payload).value_or (defaultLevelScaler()));
        case sequencer: return std::make_unique<Sequencer> (decodeSequencer (state.payload).value_or (SequencerSettings {}));
        case scriptKind: return script::makeProcessor (state.payload);
        default: return std::make_unique<ThroughProcessor> (state.kind);
    }
}
} // namespace kelv::nfx
