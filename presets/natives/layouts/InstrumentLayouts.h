#pragma once

#include "instruments/InstrumentKind.h"
#include "ui/layouts/PluginLayout.h"

namespace kelv
{
/** The editor layout of a DR-native instrument kind that the instrument panel does not lay out
    itself; null for every other kind. Built on first use and kept until exit. */
const PluginLayout* nativeInstrumentLayout (InstrumentKind kind);

/** Fills the Zadodezo layout. */
void harmovaLayout (PluginLayout& layout);

/** Fills the Rurodi RI10 layout. */
void ri10Layout (PluginLayout& layout);

/** Fills the RedIzivo layout. */
void redIzivoLayout (PluginLayout& layout);

/** Fills the Divuriru layout. */
void morvaneLayout (PluginLayout& layout);
} // namespace kelv
