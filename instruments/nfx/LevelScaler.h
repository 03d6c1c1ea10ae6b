#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"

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
    struct Notes
    {
        std::int32_t key = 60;
        float velocity = 0.78125f, pan = 0.0f, finePitch = 0.0f, modX = 0.5f, modY = 0.5f, releaseVelocity = 0.5f;
        std::int32_t colour = 0;
        std::uint8_t flag = 0;
    };
    struct ScaledVoice
    {
        std::int32_t inputId = -1, outputId = 0;
        Notes input, sent;
        std::array<double, 6> random {};
    };

    double draw() noexcept;
    Notes evaluate (const ScaledVoice& v) const noexcept;
    void reevaluate (ScaledVoice& v, int offset, EventBuffer& out) noexcept;
    static VoiceEvent eventOf (std::uint8_t type, const ScaledVoice& v, int offset) noexcept;

    SettingsExchange<LevelScalerSettings> exchange;
    LevelScalerSettings working;
    bool dirty = false;
    std::array<ScaledVoice, 256> voices {};
    int voiceCount = 0;
    VoiceIdCounter ids;
    std::uint32_t random = 625341585u;
};
} // namespace kelv::nfx
