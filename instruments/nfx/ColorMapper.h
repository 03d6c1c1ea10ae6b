#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "instruments/NoteEffectSettings.h"

namespace kelv::nfx
{
/** Routes each note colour to one of 16 outputs, optionally with another colour. */
class ColorMapper : public Base<ColorMapperSettings>
{
public:
    explicit ColorMapper (const ColorMapperSettings& s) : Base (s) {}
    Kind kind() const noexcept override { return colorMapper; }
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept override;
    bool update (const std::vector<std::uint8_t>& payload) override;
};
} // namespace kelv::nfx
