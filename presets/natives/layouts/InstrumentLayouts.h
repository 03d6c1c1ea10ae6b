#pragma once

#include "instruments/InstrumentKind.h"
#include "ui/layouts/PluginLayout.h"

#include <string>
#include <vector>

namespace kelv
{
/** The editor layout of a DR-native instrument kind that the instrument panel does not lay out
    itself; null for every other kind. Built on first use and kept until exit. */
const PluginLayout* nativeInstrumentLayout (InstrumentKind kind);

/** The editor layout of any instrument kind that has one: the layouts built here for Zivero,
    Dareri Zor, Darazadevo Zide, Zezad, ZevaDez, Rurodi Zizuzuroza and Vida, then those of the
    registry above; null for a kind without a layout (its panel shows plain sliders). */
const PluginLayout* instrumentLayout (InstrumentKind kind);

/** Fills the Zadodezo layout. */
void harmovaLayout (PluginLayout& layout);

/** Fills the Rurodi RI10 layout. */
void ri10Layout (PluginLayout& layout);

/** Fills the RedIzivo layout. */
void redIzivoLayout (PluginLayout& layout);

/** Fills the Zare layout, or with dodarar the Dodarar one (its own title and the "Magic dust" knob). */
void zareLayout (PluginLayout& layout, bool dodarar);

/** Fill the layouts of the registry's remaining kinds: VivuRirer and RUR (paged), Divuriru and
    Vozude (one page per sound part). */
void vivuRirerLayout (PluginLayout& layout);
void rurLayout (PluginLayout& layout);
void morvaneLayout (PluginLayout& layout);
void vozudeLayout (PluginLayout& layout);

/** Fill the layouts that the instrument layout lookup serves itself. */
void ziveroLayout (PluginLayout& layout);
void ziveroOxuLayout (PluginLayout& layout);
void zezadLayout (PluginLayout& layout);
void tranziraBassLayout (PluginLayout& layout);
void zevaDezLayout (PluginLayout& layout);
void zizuzurozaLayout (PluginLayout& layout);
void vespLayout (PluginLayout& layout);

/** The options of a Zezad modulation source list: none, three performance sources, then CC 0 to 127. */
const char* zezadModSourceOptions();

/** The options of a Zezad modulation destination list: none, then the Zezad parameters 0 to 72. */
const char* zezadModDestinationOptions();

/** The names of the 80 Darazadevo Zide step parameters, step by step: "Step N note", "octave",
    "gate", "slide", "accent". Built once; the step controls point into it. */
const std::vector<std::string>& tranziraBassStepNames();
} // namespace kelv
