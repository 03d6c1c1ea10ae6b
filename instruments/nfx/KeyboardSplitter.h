#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"

namespace kelv::nfx
{
/** Spreads notes over up to 16 zones by keyboard and velocity maps, at random or by weight;
    while the activity ring captures, it records the keys played instead. */
class KeyboardSplitter : public Base<KeyboardSplitterSettings>
{
public:
    explicit KeyboardSplitter (const KeyboardSplitterSettings& s) : Base (s) {}
    Kind kind() const noexcept override { return keyboardSplitter; }
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept override;
    /** The zone format's reader is not part of this build yet: payloads are refused and the
        running settings kept. */
    bool update (const std::vector<std::uint8_t>& payload) override
    {
        const auto s = decodeKeyboardSplitter (payload);
        if (s)
            exchange.publish (*s);
        return s.has_value();
    }

    /** Used by tests and by the editor's own copy: new settings from the next block on. */
    void publish (const KeyboardSplitterSettings& s) { exchange.publish (s); }

private:
    void start (const VoiceEvent& e, EventBuffer& out) noexcept;

    std::uint32_t random = 19650218u;
};
} // namespace kelv::nfx
