#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"
#include "instruments/nfx/NoteFields.h"
#include "io/EnvelopeControllerData.h"

namespace kelv::nfx
{
/** The Envelope's settings turned into articulator curves once, on the message thread. */
struct PreparedEnvelope
{
    struct Part
    {
        bool envelopeOn = false, lfoOn = false, envelopeInBeats = false, lfoInBeats = false;
        float baseLevel = 0.5f, envelopeLevel = 0.0f, lfoLevel = 0.0f, neutral = 0.5f;
        ControllerArticulator envelope, lfoDepth, oscillator;
        std::int32_t envelopeLoopStart = -1, lfoLoopStart = -1;
        double lfoRate = 0.0, lfoPhase = 0.0;
    };
    struct Articulator
    {
        std::int32_t colour = 0, lowKey = 0, highKey = 132;
        std::array<Part, 5> parts;
    };
    bool enabled = true;
    std::array<Articulator, 16> articulators;
};

/** Converts a curve into an articulator envelope of at most 64 points; `loopStart` gets the
    written index of the curve's loop start point (-1 none). */
ControllerArticulator articulatorFromCurve (const MapCurve& curve, std::int32_t& loopStart) noexcept;

/** Message thread: large, so it lives on the heap. */
std::unique_ptr<PreparedEnvelope> prepareEnvelope (const EnvelopeSettings& s);

/** Modulates velocity, fine pitch, pan and mod X / Y of each note over its lifetime, sending
    changes block by block while it sounds and through its release. */
class Envelope : public Processor
{
public:
    explicit Envelope (const EnvelopeSettings& s) : exchange (*prepareEnvelope (s)) {}
    Kind kind() const noexcept override { return envelope; }
    void releaseAll (EventBuffer& out) noexcept override;
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept override;
    bool hasActiveVoices() const noexcept override { return voiceCount > 0; }
    bool update (const std::vector<std::uint8_t>& payload) override;

private:
    struct ModulatedVoice
    {
        std::int32_t inputId = -1, outputId = 0;
        NoteFields input, sent;
        std::uint16_t mask = 0;
        bool released = false;
        double seconds = 0.0, beats = 0.0, releaseSeconds = -1.0, releaseBeats = -1.0;
    };

    NoteFields evaluate (const ModulatedVoice& v) const noexcept;
    void reevaluate (ModulatedVoice& v, EventBuffer& out) noexcept;
    bool stillSounding (const ModulatedVoice& v) const noexcept;

    SettingsExchange<PreparedEnvelope> exchange;
    std::array<ModulatedVoice, 256> voices {};
    int voiceCount = 0;
    VoiceIdCounter ids;
};
} // namespace kelv::nfx
