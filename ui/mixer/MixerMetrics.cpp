#include "ui/mixer/MixerMetrics.h"

#include <algorithm>

namespace kelv
{
MixerMetrics metricsForLayout (int layout) noexcept
{
    MixerMetrics m;
    m.layout = std::clamp (layout, 0, 7);
    const int l = m.layout;
    const bool compact = l < 3;
    const int base = (l == 5 || l == 7) ? 22 : 20;
    if (compact)
        m.stripWidth = base + (l == 1 ? 2 : 0);
    else
        m.stripWidth = 2 * (base + 1 + (l == 5 || l == 7 ? 1 : 0) + (l == 3 || l == 6 ? 1 : 0) + (l == 7 ? 8 : 0));
    m.gap = compact ? 2 : 4;
    m.masterWidth = compact ? 48 : m.stripWidth + 28;
    m.verticalName = l != 7;
    m.altPlacement = l == 2 || l == 6;
    m.twoKnobs = ! compact;
    m.stackedKnobs = l != 7;
    m.knobUnit = compact ? (l == 1 ? 18 : 16) : (l == 7 ? 26 : (l == 5 ? 26 : 24));
    m.meterWidth = compact ? 3 : (l == 4 ? 4 : (l == 7 ? 6 : 5));
    m.showDbText = m.twoKnobs;
    m.showFxCount = m.twoKnobs;
    return m;
}

const MixerMetrics& mixerMetrics() noexcept
{
    static MixerMetrics cached = metricsForLayout (3);
    if (cached.layout != std::clamp (mixerLayout, 0, 7))
        cached = metricsForLayout (mixerLayout);
    return cached;
}

const char* mixerLayoutName (int layout) noexcept
{
    static const char* const names[] = { "Compact", "Compact 2", "Compact alt", "Wide", "Wide 2", "Wide 3", "Wide alt", "Extra large" };
    return names[std::clamp (layout, 0, 7)];
}

MixerRows mixerRows (const MixerMetrics& m, int h) noexcept
{
    MixerRows r;
    r.nameTop = m.verticalName ? 38 : 54;
    r.nameHeight = m.verticalName ? (h < 380 ? 40 : std::min ((h - 300) / 2, 110)) : 0;
    r.nameY = m.verticalName && ! m.altPlacement ? 38 : 0;
    r.knobsY = m.verticalName ? (m.altPlacement ? 38 : r.nameHeight + 38) : 54;
    r.knobsHeight = m.compact() ? m.knobUnit + 8 : (m.stackedKnobs ? 2 * m.knobUnit + 4 : 32);
    r.buttonsY = r.knobsY + r.knobsHeight;
    r.buttonsHeight = m.compact() ? 32 : 20;
    r.faderTop = r.buttonsY + r.buttonsHeight + 6;
    r.dbTextHeight = m.showDbText ? 16 : 0;
    r.faderBottom = std::max (h - 80, r.faderTop + 40);
    if (m.altPlacement)
    {
        r.nameY = h - 80 + r.dbTextHeight - r.nameHeight;
        r.faderBottom = std::max (r.nameY - r.dbTextHeight - 4, r.faderTop + 40);
    }
    r.armY = m.compact() ? h - 78 : -1;
    return r;
}
} // namespace kelv
