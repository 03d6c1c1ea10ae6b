#pragma once

#include "ui/layouts/PluginLayout.h"

#include <vector>

// The builders of the catalogue: each takes nothing, keeps no state and returns its kind's layout.
namespace kelv::layouts
{
PluginLayout rurodiLimiter();
PluginLayout rurodiCompressor();
PluginLayout rurodiFilter();
PluginLayout rurodiChorus();
PluginLayout rurodiFlanger();
PluginLayout rurodiRapidDist();
PluginLayout rurodiStereoEnhancer();
PluginLayout rurodiDelay3();
PluginLayout rurodiMultibandCompressor();
PluginLayout rurodiRevora2();
PluginLayout diraRizi();
PluginLayout rurodiParametricEq2();
PluginLayout gozoBeat();
PluginLayout rurodiDelay2();
PluginLayout rurodiRevora();
PluginLayout rurodiZangor();
PluginLayout rurodiSoftClipper();
PluginLayout rurodiZorodUzuzozude();
PluginLayout rurodiPanzira();
PluginLayout rurodiStereoShaper();
PluginLayout transientProcessor();
PluginLayout rurodiFreeFilter();
PluginLayout rurodiWaveShaper();
PluginLayout vintageChorus();
PluginLayout vorixChorus();
PluginLayout rurodiBalance();
PluginLayout rurodiSqueeze();
PluginLayout emphasizer();
PluginLayout emphasis();
PluginLayout zavovar();
PluginLayout rozevorEveraz();
PluginLayout rurodiPhaser();
PluginLayout rurodiVocoder();
PluginLayout frequencySplitter();
PluginLayout rurodiDelayBank();
PluginLayout rozo();
PluginLayout multibandDelay();
PluginLayout rurodiConvolver();
PluginLayout pitchShifter();
PluginLayout mulvex();
PluginLayout zarcore();

/** A boxed caption at the left of a small knob centred on y. */
void addLabelledSmallKnob (std::vector<LayoutControl>& controls, float y, const char* param, const char* label);

/** Appends a control shown only in the pitch shifter's voice (granular below 0.5) or music mode. */
void addVoiceControl (std::vector<LayoutControl>& controls, LayoutControl control);
void addMusicControl (std::vector<LayoutControl>& controls, LayoutControl control);

/** A boxed value text over a slider over a caption, around centre x. */
void addSliderStrip (std::vector<LayoutControl>& controls, float x, const char* param, const char* label, std::uint16_t flags);

/** Knobs that show their value under a caption get the wide caption and lose 14 units of height. */
PluginLayout widenKnobCaptions (PluginLayout layout);
} // namespace kelv::layouts
