// The RI10 factory sounds: whole patches of the 21 normalised parameters and the coarse octave,
// turned into the engine's state once, when the bank is built.
#include "presets/banks/FmBanks.h"

#include "presets/banks/PatchPreset.h"
#include "instruments/drgen/ri10/Ri10State.h"
#include "presets/banks/ModelChannel.h"

#include <algorithm>
#include <cmath>

namespace kelv::banks
{
namespace
{
    /** A patch: Attack, Decay, Release, Mod 1 coarse, fine, init, time, sustain, release, velocity,
        Vibrato, Waveform, Mod thru, LFO rate, Mod 2 coarse, fine, init, time, sustain, release,
        velocity (all 0..1), then Coarse (-3..3). */
    struct Rix
    {
        float values[21];
        int coarse = 0;
    };

    /** The stored modulator coarse value the engine reads as frequency ratio r (the middle of
        its step, since the engine takes floor (40.1 v^2)). */
    float ratio (int r) { return (float) std::sqrt ((r + 0.5) / 40.1); }

    std::vector<std::uint8_t> ri10State (const Rix& patch)
    {
        std::vector<std::uint8_t> state;
        appendU32 (state, 1); // version
        state.resize (92, 0);
        for (unsigned i = 0; i < 21; ++i)
            setRi10Param (state, i, (int) std::lround (std::clamp (patch.values[i], 0.0f, 1.0f) * 65536.0f));
        setRi10Param (state, 21, std::clamp (patch.coarse, -3, 3));
        return state;
    }

    Preset make (const char* name, const char* category, std::vector<std::string> tags, const Rix& patch)
    {
        return fixedStatePreset (name, category, std::move (tags), ri10State (patch));
    }
} // namespace

std::vector<Preset> ri10Bank()
{
    const Rix init { { 0, 0.65f, 0.45f, 0.19f, 0, 0.3f, 0.55f, 0.15f, 0.5f, 0.5f, 0, 0, 0, 0.4f, 0.19f, 0, 0, 0.5f, 0, 0.5f, 0.5f } };
    const Rix tine { { 0, 0.72f, 0.5f, ratio (1), 0, 0.5f, 0.62f, 0.12f, 0.5f, 0.7f, 0.15f, 0, 0, 0.4f, ratio (14), 0, 0.22f, 0.42f, 0, 0.5f, 0.6f } };
    const Rix clav { { 0, 0.5f, 0.2f, ratio (3), 0, 0.55f, 0.35f, 0.1f, 0.5f, 0.8f, 0, 0.3f, 0, 0.4f, 0.19f, 0, 0, 0.5f, 0, 0.5f, 0.5f } };
    const Rix organ { { 0.02f, 1, 0.3f, ratio (2), 0, 0.35f, 0.5f, 0.35f, 0.5f, 0.2f, 0.2f, 0, 0.5f, 0.55f, ratio (4), 0, 0.2f, 0.5f, 0.2f, 0.5f, 0.5f } };
    const Rix punchBass { { 0, 0.55f, 0.25f, ratio (1), 0, 0.62f, 0.45f, 0.28f, 0.5f, 0.5f, 0, 0, 0, 0.4f, 0.19f, 0, 0, 0.5f, 0, 0.5f, 0.5f }, -1 };
    const Rix subBass { { 0, 1, 0.2f, ratio (1), 0, 0.2f, 0.5f, 0.15f, 0.5f, 0.3f, 0, 0, 0, 0.4f, 0.19f, 0, 0, 0.5f, 0, 0.5f, 0.5f }, -1 };
    const Rix slap { { 0, 0.5f, 0.2f, ratio (2), 0, 0.75f, 0.3f, 0.1f, 0.5f, 0.9f, 0, 0, 0, 0.4f, ratio (7), 0, 0.3f, 0.2f, 0, 0.5f, 0.5f }, -1 };
    const Rix bell { { 0, 0.88f, 0.72f, ratio (3), 0.68f, 0.55f, 0.78f, 0.08f, 0.5f, 0.5f, 0, 0, 0, 0.4f, ratio (7), 0, 0.18f, 0.6f, 0, 0.5f, 0.5f } };
    const Rix marimba { { 0, 0.6f, 0.35f, ratio (4), 0, 0.4f, 0.3f, 0, 0.5f, 0.6f, 0, 0, 0, 0.4f, ratio (11), 0, 0.15f, 0.15f, 0, 0.5f, 0.5f } };
    const Rix glass { { 0, 0.7f, 0.55f, ratio (5), 0.3f, 0.45f, 0.5f, 0.05f, 0.5f, 0.6f, 0, 0, 0, 0.4f, ratio (14), 0, 0.2f, 0.35f, 0, 0.5f, 0.5f } };
    const Rix brass { { 0.15f, 0.8f, 0.35f, ratio (1), 0, 0.3f, 0.6f, 0.45f, 0.5f, 0.6f, 0.2f, 0, 0, 0.45f, 0.19f, 0, 0, 0.5f, 0, 0.5f, 0.5f } };
    const Rix reed { { 0.05f, 0.85f, 0.3f, ratio (2), 0.1f, 0.45f, 0.5f, 0.4f, 0.5f, 0.4f, 0.35f, 0.2f, 0, 0.5f, ratio (3), 0, 0.1f, 0.5f, 0.1f, 0.5f, 0.5f } };
    const Rix pad { { 0.55f, 0.95f, 0.7f, ratio (1), 0.05f, 0.25f, 0.7f, 0.3f, 0.5f, 0.2f, 0.1f, 0, 0, 0.3f, ratio (2), 0.05f, 0.1f, 0.7f, 0.1f, 0.5f, 0.5f } };
    const Rix haze { { 0.45f, 0.9f, 0.75f, ratio (7), 0.4f, 0.4f, 0.8f, 0.25f, 0.5f, 0.3f, 0, 0, 0.3f, 0.25f, ratio (11), 0.3f, 0.2f, 0.75f, 0.15f, 0.5f, 0.5f } };
    const Rix laser { { 0, 0.6f, 0.4f, ratio (11), 0.2f, 0.9f, 0.35f, 0, 0.5f, 0.5f, 0, 0.5f, 0, 0.8f, ratio (5), 0, 0.6f, 0.3f, 0, 0.5f, 0.5f } };

    std::vector<Preset> bank;
    bank.push_back (make ("Init FM", "Init", { "init", "fm" }, init));
    bank.push_back (make ("Tine E-Piano", "Keys", { "epiano", "fm", "classic" }, tine));
    bank.push_back (make ("Soft Clav", "Keys", { "clav", "pluck" }, clav));
    bank.push_back (make ("FM Organ", "Keys", { "organ", "sustained" }, organ));
    bank.push_back (make ("Punch FM Bass", "Bass", { "bass", "punchy" }, punchBass));
    bank.push_back (make ("Solid Sub FM", "Bass", { "bass", "sustained" }, subBass));
    bank.push_back (make ("Slap Bass", "Bass", { "bass", "slap" }, slap));
    bank.push_back (make ("Crystal Bell", "Pluck", { "bell", "metallic" }, bell));
    bank.push_back (make ("Marimba", "Pluck", { "mallet", "wood" }, marimba));
    bank.push_back (make ("Glass Pluck", "Pluck", { "glass", "bright" }, glass));
    bank.push_back (make ("FM Brass", "Lead", { "brass", "sustained" }, brass));
    bank.push_back (make ("Reedy Lead", "Lead", { "lead", "vibrato" }, reed));
    bank.push_back (make ("Warm FM Pad", "Pad", { "pad", "slow" }, pad));
    bank.push_back (make ("Metal Haze", "Pad", { "pad", "metallic" }, haze));
    bank.push_back (make ("Laser Drop", "FX", { "fx", "metallic" }, laser));
    return bank;
}
} // namespace kelv::banks
