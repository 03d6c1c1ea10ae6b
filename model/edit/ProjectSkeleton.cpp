#include "model/edit/ProjectSkeleton.h"

#include "fx/EffectDescriptors.h"

#include <algorithm>

namespace kelv
{
std::string safeFileNameOr (const std::string& name, const std::string& fallback)
{
    auto safe = name;
    for (auto& c : safe)
        if ((unsigned char) c < 32 || std::string ("\\/:*?\"<>|").find (c) != std::string::npos)
            c = '_';

    const auto first = safe.find_first_not_of (". ");
    if (first == std::string::npos)
        return fallback;

    const auto last = safe.find_last_not_of (". ");
    return safe.substr (first, last - first + 1);
}

void addProjectSkeletonItem (std::vector<ProjectSkeletonItem>& items, std::vector<std::string>& usedPaths,
                             ProjectSkeletonItem item)
{
    auto used = [&] (const std::string& candidate) {
        return std::find (usedPaths.begin(), usedPaths.end(), item.folder + "/" + candidate) != usedPaths.end();
    };

    auto candidate = item.name;
    for (long long k = 2; used (candidate); ++k)
        candidate = item.name + " (" + std::to_string (k) + ")";

    item.name = candidate;
    usedPaths.push_back (item.folder + "/" + candidate);
    items.push_back (std::move (item));
}

std::vector<ProjectSkeletonItem> Song::projectSkeletonItems() const
{
    std::vector<ProjectSkeletonItem> items;
    std::vector<std::string> used;

    for (size_t i = 0; i < mixer.size(); ++i)
    {
        const auto& insert = mixer[i];
        const auto label = i == 0 ? std::string ("Master") : "Insert " + std::to_string (i);

        if (insert.effects.empty() && (insert.name.empty() || insert.name == label))
            continue;

        addProjectSkeletonItem (items, used,
                                { 0, "Mixer", safeFileNameOr (insert.name.empty() ? label : insert.name, "Insert"),
                                  (std::int32_t) i, -1 });

        for (size_t j = 0; j < insert.effects.size(); ++j)
        {
            const auto& slot = insert.effects[j];
            if (slot.kind == 15)
                continue;

            const auto* kindName = describeNativeEffect ((EffectKind) slot.kind).name;
            const auto name = slot.kind == 4 ? slot.plugin.name : std::string (kindName != nullptr ? kindName : "");
            addProjectSkeletonItem (items, used, { 1, "Effects", safeFileNameOr (name, "Effect"), (std::int32_t) i, (std::int32_t) j });
        }
    }

    for (size_t i = 0; i < patterns.size(); ++i)
    {
        std::vector<int> channelsWithNotes;
        for (const auto& n : patterns[i].notes)
            if (n.channel >= 0 && n.channel < (int) channels.size())
                channelsWithNotes.push_back (n.channel);

        std::sort (channelsWithNotes.begin(), channelsWithNotes.end());
        channelsWithNotes.erase (std::unique (channelsWithNotes.begin(), channelsWithNotes.end()), channelsWithNotes.end());

        for (const auto j : channelsWithNotes)
        {
            const auto name = patternDisplayName ((std::int32_t) i) + " - " + channels[(size_t) j].name;
            addProjectSkeletonItem (items, used, { 2, "Scores", safeFileNameOr (name, "Score"), (std::int32_t) i, j });
        }
    }

    return items;
}
} // namespace kelv
