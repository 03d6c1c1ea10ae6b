#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"

namespace kelv::nfx
{
/** Maps each note's pitch class to the pitch classes of its row: chords, random or cycling
    picks, with an optional pitch slide from the played key. */
class KeyMapper : public Base<KeyMapperSettings>
{
public:
    explicit KeyMapper (const KeyMapperSettings& s) : Base (s) {}
    Kind kind() const noexcept override { return keyMapper; }
    void releaseAll (EventBuffer& out) noexcept override;
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept override;
    bool update (const std::vector<std::uint8_t>& payload) override;

private:
    void start (const VoiceEvent& e, EventBuffer& out) noexcept;
    void startVoice (const VoiceEvent& e, int key, float velocity, float slideCents, EventBuffer& out) noexcept;

    std::array<std::int32_t, 12> cycle {};
    std::uint32_t random = 2654435769u;
};
} // namespace kelv::nfx
