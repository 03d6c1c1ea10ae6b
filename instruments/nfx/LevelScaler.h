#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"
#include "instruments/nfx/NoteFields.h"

namespace kelv::nfx
{
/** Reshapes velocity, release velocity, fine pitch, pan and mod X / Y through one curve each;
    held notes follow edits and automation of the curves. */
class LevelScaler : public Processor
{
public:
    explicit LevelScaler (const LevelScalerSettings& s) : exchange (s), working (s) {}
    Kind kind() const noexcept override { return levelScaler; }
    void releaseAll (EventBuffer& out) noexcept override;
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept override;
    bool hasActiveVoices() const noexcept override { return voiceCount > 0; }
    bool update (const std::vector<std::uint8_t>& payload) override;
    void setParameter (int index, float value) noexcept override;

private:
    struct ScaledVoice
    {
        std::int32_t inputId = -1, outputId = 0;
        NoteFields input, sent;
        std::array<double, 6> random {};
    };

    double draw() noexcept;
    NoteFields evaluate (const ScaledVoice& v) const noexcept;
    void reevaluate (ScaledVoice& v, int offset, EventBuffer& out) noexcept;

    SettingsExchange<LevelScalerSettings> exchange;
    LevelScalerSettings working;
    bool dirty = false;
    std::array<ScaledVoice, 256> voices {};
    int voiceCount = 0;
    VoiceIdCounter ids;
    std::uint32_t random = 625341585u;
};
} // namespace kelv::nfx
