#include "model/AutoCrossfades.h"

#include <algorithm>

namespace kelv
{
void updateAutoCrossfades (std::vector<Clip>& clips, bool enabled)
{
    for (auto& c : clips)
        c.autoFadeIn = c.autoFadeOut = 0;
    if (! enabled)
        return;

    std::vector<size_t> audio;
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].kind == Clip::audioClip && clips[i].length > 0)
            audio.push_back (i);
    std::stable_sort (audio.begin(), audio.end(), [&] (size_t a, size_t b)
                      { return clips[a].track != clips[b].track ? clips[a].track < clips[b].track
                                                                : clips[a].start < clips[b].start; });

    for (size_t k = 1; k < audio.size(); ++k)
    {
        auto& a = clips[audio[k - 1]];
        auto& b = clips[audio[k]];
        if (a.track != b.track || b.start <= a.start)
            continue;
        const auto overlap = a.start + a.length - b.start;
        if (overlap <= 0 || b.start + b.length <= a.start + a.length)
            continue;
        a.autoFadeOut = std::max (a.autoFadeOut, overlap);
        b.autoFadeIn = std::max (b.autoFadeIn, overlap);
    }
}
} // namespace kelv
