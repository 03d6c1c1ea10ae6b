#pragma once

// The voice tools: the denoiser (kind 88) and the doubler (kind 89) share one factory, one text
// function and one kind test.

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelv::voicetools
{
inline bool isVoiceToolKind (std::uint8_t kind) noexcept { return (kind & 0xfe) == 88; }
std::string formatParam (std::uint8_t kind, int index, float value);
} // namespace kelv::voicetools

namespace kelv::voicetools::gemini
{
/** Kind 88 gives the denoiser, 89 the doubler, any other kind null. */
std::unique_ptr<Effect> createGemini (std::uint8_t kind);
std::unique_ptr<Effect> createDoubler();
} // namespace kelv::voicetools::gemini
