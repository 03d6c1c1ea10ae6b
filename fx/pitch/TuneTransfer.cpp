#include "fx/pitch/TuneTransfer.h"

#include "fx/EffectKind.h"
#include "fx/pitch/TuneParams.h"
#include "model/Song.h"

#include <algorithm>
#include <mutex>

namespace kelv::kelvtune
{
namespace
{
constexpr std::array<std::int32_t, sharedParamCount> sharedIndexes = []
{
    std::array<std::int32_t, sharedParamCount> list {};
    int n = 0;
    for (const int i : { keyParam, scaleParam, moreScalesParam })
        list[(size_t) n++] = i;
    for (const int first : { (int) noteEnabledParam, (int) noteBypassParam, (int) noteDirectionParam })
        for (int k = 0; k < 12; ++k)
            list[(size_t) n++] = first + k;
    for (const int i : { rangeLowParam, rangeHighParam, groupOctavesParam })
        list[(size_t) n++] = i;
    for (int k = 0; k < 12; ++k)
        list[(size_t) n++] = keyMapParam + k;
    return list;
}();

struct LastSent
{
    std::mutex lock;
    SharedRecord record {};
    bool valid = false;
};

LastSent& lastSentScale()
{
    static LastSent last;
    return last;
}

bool isTune (const EffectSlot& slot) noexcept { return slot.kind == (std::uint8_t) EffectKind::kelvTune; }
} // namespace

const std::int32_t* sharedParamIndexes() noexcept { return sharedIndexes.data(); }

SharedRecord gatherShared (const float* params) noexcept
{
    SharedRecord record {};
    for (int i = 0; i < sharedParamCount; ++i)
        record[(size_t) i] = params[sharedIndexes[(size_t) i]];
    return record;
}

void applyShared (float* params, const SharedRecord& record) noexcept
{
    for (int i = 0; i < sharedParamCount; ++i)
        params[sharedIndexes[(size_t) i]] = (float) unitValue (record[(size_t) i]);
}

void storeLastSent (const SharedRecord& record)
{
    auto& last = lastSentScale();
    const std::lock_guard<std::mutex> hold (last.lock);
    last.record = record;
    last.valid = true;
}

bool takeLastSent (SharedRecord& out)
{
    auto& last = lastSentScale();
    const std::lock_guard<std::mutex> hold (last.lock);
    if (last.valid)
        out = last.record;
    return last.valid;
}

void clearLastSent()
{
    auto& last = lastSentScale();
    const std::lock_guard<std::mutex> hold (last.lock);
    last.valid = false;
}

void sendToReceiversIn (std::vector<EffectSlot>& slots, const EffectSlot* source, const SharedRecord& record, std::int32_t& count)
{
    for (auto& slot : slots)
    {
        if (isTune (slot) && &slot != source && slot.params[receiveParam] >= 0.5f)
        {
            applyShared (slot.params.data(), record);
            ++count;
        }
        for (auto& branch : slot.branches)
            sendToReceiversIn (branch.chain, source, record, count);
    }
}

std::int32_t sendToReceivers (Song& song, int insert, int slot)
{
    if (insert < 0 || insert >= (int) song.mixer.size() || slot < 0 || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return 0;
    const auto& source = song.mixer[(size_t) insert].effects[(size_t) slot];
    if (! isTune (source))
        return 0;
    const auto record = gatherShared (source.params.data());
    storeLastSent (record);
    std::int32_t count = 0;
    for (auto& mixerInsert : song.mixer)
        sendToReceiversIn (mixerInsert.effects, &source, record, count);
    return count;
}
} // namespace kelv::kelvtune
