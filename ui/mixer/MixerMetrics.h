#pragma once

namespace kelv
{
/** The process-wide strip layout (0..7; 3 "Wide"), kept in the UI options. */
inline int mixerLayout = 3;

/** The geometry of one strip layout. Layouts 0..2 are compact, 3..7 wide. */
struct MixerMetrics
{
    int layout = 3;
    int stripWidth = 44;
    int gap = 4;
    int masterWidth = 72;
    bool verticalName = true;
    bool altPlacement = false;
    bool twoKnobs = true;
    bool stackedKnobs = true;
    int knobUnit = 24;
    int meterWidth = 5;
    bool showDbText = true;
    bool showFxCount = true;

    bool compact() const noexcept { return layout < 3; }
    bool extraLarge() const noexcept { return layout == 7; }
};

/** The metrics of a layout (clamped to 0..7), derived from the layout rules. */
MixerMetrics metricsForLayout (int layout) noexcept;
/** The metrics of the current `mixerLayout`, recomputed only when it changed. */
const MixerMetrics& mixerMetrics() noexcept;
/** The layout's display name ("Compact" ... "Extra large"). */
const char* mixerLayoutName (int layout) noexcept;

/** Vertical rows of the strips for a component height. */
struct MixerRows
{
    int numberY = 4, iconY = 19, nameTop = 38, nameY = 38, nameHeight = 0, knobsY = 0, knobsHeight = 0,
        buttonsY = 0, buttonsHeight = 0, faderTop = 0, faderBottom = 0, dbTextHeight = 0, armY = -1;
};

MixerRows mixerRows (const MixerMetrics& m, int height) noexcept;
} // namespace kelv
