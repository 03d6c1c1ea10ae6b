#include "io/drp/DrEffectNotes.h"

#include "fx/EffectKind.h"
#include "fx/drmap/DrParamMapping.h"
#include "fx/guitar/ZarcoreState.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelv
{
namespace
{
    struct DedicatedKind
    {
        const char* name;
        EffectKind kind;
    };

    /** The DR effects with an emulation of their own: converted to anything else, they only sound
        like their family. */
    constexpr DedicatedKind dedicatedKinds[] = {
        { "Rurodi Limiter", EffectKind::rurodiLimiter },         { "Rurodi Compressor", EffectKind::rurodiCompressor },
        { "Rurodi WaveShaper", EffectKind::rurodiWaveShaper },   { "Rurodi Soft Clipper", EffectKind::rurodiSoftClipper },
        { "Rurodi Delay 2", EffectKind::rurodiDelay2 },          { "Rurodi Delay 3", EffectKind::rurodiDelay3 },
        { "Rurodi Stereo Shaper", EffectKind::stereoShaper },    { "Rurodi Stereo Enhancer", EffectKind::stereoEnhancer },
        { "Zidevedez Uzovevide", EffectKind::transientProcessor }, { "Spreader", EffectKind::spreader },
        { "Rurodi Panzira", EffectKind::rurodiPanzira },         { "Rurodi Balance", EffectKind::rurodiBalance },
        { "Rurodi Zorod Uzuzozude", EffectKind::rurodiZorodUzuzozude }, { "Rurodi Delay Bank", EffectKind::rurodiDelayBank },
        { "Rurodi Multiband Compressor", EffectKind::rurodiMultiband }, { "Rurodi Rapid Dist", EffectKind::rurodiRapidDist },
        { "Rurodi Zangor", EffectKind::rurodiZangor },           { "Rurodi Flanger", EffectKind::rurodiFlanger },
        { "ROZO", EffectKind::rozo },                            { "Pitch Shifter", EffectKind::drPitchShifter },
        { "Frequency Splitter", EffectKind::frequencySplitter }, { "Rurodi Fast LP", EffectKind::rurodiFastLP },
        { "Rurodi Free Filter", EffectKind::rurodiFreeFilter },  { "Rurodi Filter", EffectKind::rurodiFilter },
        { "Roderizizo", EffectKind::roderizizo },                { "Multiband Delay", EffectKind::multibandDelay },
        { "Rurodi Phaser", EffectKind::rurodiPhaser },           { "Rurodi Send", EffectKind::rurodiSend },
        { "Rurodi Phase Inverter", EffectKind::drPhaseInverter }, { "Rurodi Center", EffectKind::drCenter },
        { "Rurodi Bass Boost", EffectKind::drBassBoost },        { "Rurodi 7 Band EQ", EffectKind::dr7BandEq },
        { "Rurodi Delay", EffectKind::drDelay1 },                { "Portavo", EffectKind::drPortavo },
    };

    const char* const approximated = " (state not readable: approximated)";
} // namespace

void noteDrEffectApproximation (DrpImportReport* report, const std::string& drName, const EffectSlot& slot)
{
    if (report == nullptr)
        return;
    auto note = [report] (const std::string& text) { DrpImportReport::count (report->effectsApproximated, text); };
    const auto kind = (EffectKind) slot.kind;
    if (kind == EffectKind::zavovar || kind == EffectKind::gozoBeat)
        return;
    if (drName == "Zivez Uziv")
        note ("Zivez Uziv (state not read: volume gate only)");
    if (drName == "REvorUverir Ozazirodaz")
        note ("REvorUverir Ozazirodaz (scene approximated with KELV Visualizer layers)");
    if (drName == "Zavovar")
    {
        note ("Zavovar (option not decoded: approximated)");
        return;
    }
    if (drName == "Vadezizavovor")
    {
        note ("Vadezizavovor (preset file not found: approximated)");
        return;
    }
    for (const auto& row : dedicatedKinds)
        if (drName == row.name)
        {
            if (kind != row.kind)
                note (drName + approximated);
            return;
        }
    if (chorusVariantOf (drName) != 0 && kind == EffectKind::chorus)
    {
        note (drName + approximated);
        return;
    }
    if (drName == "Ruvovuda" && kind == EffectKind::zarcore)
    {
        // A cabinet chosen without its impulse plays with the cabinet off.
        const int cabinet = (int) std::lround (20.0 * std::clamp ((double) slot.params[11], 0.0, 1.0));
        if (cabinet > 0 && ! zarcore::hasImpulse (slot.state, cabinet))
            note ("Ruvovuda (cabinet impulse not found: cabinet off)");
    }
}
} // namespace kelv
