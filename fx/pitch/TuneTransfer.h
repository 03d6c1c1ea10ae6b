#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kelv
{
struct Song;
struct EffectSlot;
}

// Sharing one scale between pitch-correction slots: the key, scale and keyboard settings of one
// slot copied into every other slot that receives, and kept process-wide as the last sent scale.
// Message-thread code; the audio thread never touches the last sent record.
namespace kelv::kelvtune
{
constexpr int sharedParamCount = 54;
using SharedRecord = std::array<float, sharedParamCount>;

const std::int32_t* sharedParamIndexes() noexcept;
SharedRecord gatherShared (const float* params) noexcept;
void applyShared (float* params, const SharedRecord& record) noexcept;

void storeLastSent (const SharedRecord& record);
/** Copies the last sent record into `out` when one exists; false (and `out` untouched) otherwise. */
bool takeLastSent (SharedRecord& out);
void clearLastSent();

/** Sends the settings of a top-level slot to every receiving pitch-correction slot of the song, at
    any depth of parallel chains; returns how many received. Runs inside a song edit. */
std::int32_t sendToReceivers (Song& song, int insert, int slot);
void sendToReceiversIn (std::vector<EffectSlot>& slots, const EffectSlot* source, const SharedRecord& record, std::int32_t& count);
} // namespace kelv::kelvtune
