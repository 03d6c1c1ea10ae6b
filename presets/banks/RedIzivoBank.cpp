// The RedIzivo factory sounds: pairs of parameter number and value over the bank's base
// settings, turned into the engine's state once, when the bank is built.
#include "presets/banks/FmBanks.h"

#include "presets/banks/PatchPreset.h"
#include "instruments/redizivo/RedIzivoState.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace kelv::banks
{
namespace
{
    constexpr int osc1Coarse = 27, osc2Coarse = 30, osc3Coarse = 33, firstWholeNumber = 36;
    constexpr float fractionScale = 65535.0f;

    int roundHalfAway (float value) { return (int) std::lround (value); }

    /** The integer the state's setter takes for a value in the parameter's unit. */
    int settingOf (int number, float value)
    {
        if (number >= firstWholeNumber)
            return roundHalfAway (value);
        if (number == osc1Coarse || number == osc2Coarse || number == osc3Coarse)
            return roundHalfAway (value) + 24;
        return roundHalfAway (value * fractionScale);
    }

    std::vector<std::uint8_t> redIzivoState (std::initializer_list<std::pair<int, float>> values)
    {
        auto state = redizivo::defaultState();
        // One audible oscillator, unshifted, through an open filter; modulation amounts centred.
        static constexpr std::pair<int, float> base[] = { { 0, 0.7f },  { 3, 0 },    { 6, 0 },     { 1, 0.5f },  { 4, 0.5f },
                                                          { 7, 0.5f },  { 2, 0.5f }, { 5, 0.5f },  { 8, 0.5f },  { 28, 0.5f },
                                                          { 31, 0.5f }, { 34, 0.5f }, { 13, 0.5f }, { 14, 0.5f }, { 15, 0 },
                                                          { 16, 0 },    { 11, 1 },    { 12, 0 },    { 35, 0 },    { 21, 0.5f } };
        for (const auto& [number, value] : base)
            redizivo::setStateRow (state, (unsigned) number, roundHalfAway (value * fractionScale));
        static constexpr std::pair<int, int> switches[] = { { 27, 24 }, { 30, 24 }, { 33, 24 }, { 41, 1 }, { 42, 0 },
                                                            { 43, 0 },  { 40, 1 },  { 39, 0 },  { 36, 0 } };
        for (const auto& [number, value] : switches)
            redizivo::setStateRow (state, (unsigned) number, value);
        for (const auto& [number, value] : values)
            redizivo::setStateRow (state, (unsigned) number, settingOf (number, value));
        return state;
    }

    Preset make (const char* name, const char* category, std::vector<std::string> tags, std::initializer_list<std::pair<int, float>> values)
    {
        return fixedStatePreset (name, category, std::move (tags), redIzivoState (values));
    }
} // namespace

std::vector<Preset> redIzivoBank()
{
    std::vector<Preset> bank;
    bank.push_back (make ("Init Pulse", "Init", { "init" }, { { 54, 0 }, { 26, 0.5f }, { 0, 0.9f }, { 17, 0 }, { 18, 0.5f }, { 19, 0.8f }, { 20, 0.15f } }));
    bank.push_back (make ("Analog Bass", "Bass", { "analog", "punchy" },
                          { { 54, 0 }, { 26, 0.4f }, { 42, 1 }, { 55, 0 }, { 3, 0.55f }, { 30, -12 }, { 11, 0.32f }, { 12, 0.35f }, { 13, 0.82f },
                            { 22, 0 }, { 23, 0.28f }, { 24, 0.1f }, { 25, 0.2f }, { 17, 0 }, { 18, 0.4f }, { 19, 0.6f }, { 20, 0.12f }, { 38, 0 } }));
    bank.push_back (make ("Warm Sine Sub", "Bass", { "sub", "round" },
                          { { 54, 4 }, { 0, 0.9f }, { 42, 1 }, { 55, 4 }, { 3, 0.3f }, { 30, 12 }, { 11, 0.4f }, { 12, 0.05f }, { 47, 1 },
                            { 17, 0 }, { 18, 0.5f }, { 19, 0.9f }, { 20, 0.15f } }));
    bank.push_back (make ("Resonant Squelch", "Bass", { "acid", "resonant" },
                          { { 54, 0 }, { 0, 0.85f }, { 11, 0.2f }, { 12, 0.8f }, { 13, 0.9f }, { 22, 0 }, { 23, 0.22f }, { 24, 0 },
                            { 25, 0.15f }, { 38, 0 }, { 17, 0 }, { 18, 0.35f }, { 19, 0.7f }, { 20, 0.1f } }));
    bank.push_back (make ("Warm Sync Lead", "Lead", { "lead", "warm" },
                          { { 54, 0 }, { 26, 0.3f }, { 47, 1 }, { 42, 1 }, { 55, 0 }, { 3, 0.6f }, { 31, 0.56f }, { 11, 0.62f }, { 12, 0.25f },
                            { 13, 0.66f }, { 23, 0.4f }, { 24, 0.5f }, { 39, 1 }, { 57, 2 }, { 10, 0.45f }, { 9, 0.4f }, { 1, 0.53f }, { 4, 0.53f },
                            { 17, 0.02f }, { 18, 0.5f }, { 19, 0.85f }, { 20, 0.2f }, { 36, 1 } }));
    bank.push_back (make ("Square Chip Lead", "Lead", { "square", "8-bit" },
                          { { 54, 1 }, { 26, 0.5f }, { 0, 0.8f }, { 11, 0.9f }, { 12, 0 }, { 45, 1 }, { 39, 1 }, { 57, 1 }, { 10, 0.6f }, { 1, 0.52f },
                            { 17, 0 }, { 18, 0.3f }, { 19, 0.7f }, { 20, 0.05f } }));
    bank.push_back (make ("Ring Lead", "Lead", { "ring", "metallic" },
                          { { 54, 0 }, { 42, 1 }, { 55, 1 }, { 3, 0.5f }, { 30, 7 }, { 44, 1 }, { 11, 0.7f }, { 12, 0.2f }, { 13, 0.6f },
                            { 23, 0.35f }, { 24, 0.4f }, { 17, 0.01f }, { 18, 0.5f }, { 19, 0.8f }, { 20, 0.25f }, { 36, 1 } }));
    bank.push_back (make ("String Pad", "Pad", { "strings", "slow" },
                          { { 54, 0 }, { 26, 0.45f }, { 42, 1 }, { 55, 0 }, { 3, 0.6f }, { 31, 0.53f }, { 11, 0.5f }, { 12, 0.1f }, { 13, 0.55f },
                            { 22, 0.45f }, { 23, 0.6f }, { 24, 0.6f }, { 25, 0.5f }, { 17, 0.45f }, { 18, 0.6f }, { 19, 0.85f }, { 20, 0.5f }, { 36, 1 } }));
    bank.push_back (make ("Glass Pad", "Pad", { "airy", "bright" },
                          { { 54, 4 }, { 42, 1 }, { 55, 2 }, { 3, 0.45f }, { 30, 12 }, { 11, 0.8f }, { 12, 0.3f }, { 15, 0.3f }, { 17, 0.4f },
                            { 18, 0.6f }, { 19, 0.8f }, { 20, 0.55f }, { 36, 1 } }));
    bank.push_back (make ("Sweep Pad", "Pad", { "sweep", "filter" },
                          { { 54, 0 }, { 42, 1 }, { 55, 0 }, { 3, 0.55f }, { 30, -12 }, { 11, 0.3f }, { 12, 0.5f }, { 39, 1 }, { 57, 0 },
                            { 10, 0.15f }, { 14, 0.8f }, { 17, 0.35f }, { 18, 0.6f }, { 19, 0.85f }, { 20, 0.5f }, { 36, 1 } }));
    bank.push_back (make ("Bright Pluck", "Pluck", { "pluck", "short" },
                          { { 54, 0 }, { 42, 1 }, { 55, 1 }, { 3, 0.4f }, { 30, 12 }, { 11, 0.35f }, { 12, 0.3f }, { 13, 0.85f }, { 22, 0 },
                            { 23, 0.25f }, { 24, 0 }, { 17, 0 }, { 18, 0.3f }, { 19, 0 }, { 20, 0.2f } }));
    bank.push_back (make ("Soft Keys", "Keys", { "keys", "soft" },
                          { { 54, 4 }, { 42, 1 }, { 55, 0 }, { 3, 0.25f }, { 30, 12 }, { 11, 0.45f }, { 12, 0.05f }, { 13, 0.6f }, { 23, 0.4f },
                            { 24, 0.2f }, { 35, 0.5f }, { 17, 0.01f }, { 18, 0.55f }, { 19, 0.4f }, { 20, 0.3f } }));
    bank.push_back (make ("Toy Organ", "Keys", { "organ", "retro" },
                          { { 54, 1 }, { 26, 0.5f }, { 42, 1 }, { 55, 1 }, { 3, 0.45f }, { 30, 19 }, { 11, 0.75f }, { 39, 1 }, { 57, 0 },
                            { 10, 0.55f }, { 1, 0.51f }, { 4, 0.51f }, { 17, 0 }, { 18, 0.5f }, { 19, 1 }, { 20, 0.08f } }));
    bank.push_back (make ("Noise Sweep", "FX", { "noise", "sweep" },
                          { { 54, 3 }, { 0, 0.9f }, { 11, 0.25f }, { 12, 0.6f }, { 16, 0.4f }, { 13, 0.9f }, { 22, 0.6f }, { 23, 0.7f }, { 24, 0.3f },
                            { 17, 0.3f }, { 18, 0.7f }, { 19, 0.6f }, { 20, 0.5f } }));
    bank.push_back (make ("Random Bleeps", "FX", { "s&h", "random" },
                          { { 54, 2 }, { 0, 1 }, { 11, 0.5f }, { 12, 0.55f }, { 39, 1 }, { 57, 3 }, { 10, 0.62f }, { 14, 0.85f }, { 1, 0.62f },
                            { 17, 0 }, { 18, 0.5f }, { 19, 0.8f }, { 20, 0.3f }, { 36, 1 } }));
    return bank;
}
} // namespace kelv::banks
