// The Zizuzuroza factory sounds: grain parameters and choices written over the channel's own
// state, so its sample and the state's trailing block stay.
#include "presets/banks/GranularBank.h"

#include "instruments/zizuzuroza/ZizuzurozaState.h"

namespace kelv::banks
{
namespace
{
    enum GrainParam
    {
        attack = 0, hold = 1, grainSpacing = 2, waveSpacing = 3, effectDepth = 4, effectSpeed = 5, randomness = 6,
        stereo = 7, loop = 8, freeze = 9, sampleStart = 10, transientHold = 11
    };

    struct Grains
    {
        std::vector<std::pair<int, int>> params;
        std::int32_t transientsSource = 0;
        std::int32_t keyTo = 0;
        std::int32_t tempoLocked = 0;
    };

    Preset make (const char* name, const char* category, std::vector<std::string> tags, Grains patch)
    {
        Preset preset;
        preset.name = name;
        preset.category = category;
        preset.tags = std::move (tags);
        preset.apply = [patch = std::move (patch)] (ChannelDef& channel) {
            auto state = zizuzuroza::importDrState (channel.pluginState, {});
            if (state.empty())
                state = zizuzuroza::defaultState();
            const auto defaults = zizuzuroza::defaultState();
            for (int i = 0; i < zizuzuroza::paramCount(); ++i)
                zizuzuroza::setParam (state, i, zizuzuroza::param (defaults, i).value_or (0));
            for (const auto& [index, value] : patch.params)
                zizuzuroza::setParam (state, index, value);
            zizuzuroza::setChoice (state, 0, patch.transientsSource);
            zizuzuroza::setChoice (state, 1, patch.keyTo);
            zizuzuroza::setChoice (state, 2, patch.tempoLocked);
            channel.pluginState = std::move (state);
        };
        return preset;
    }
} // namespace

std::vector<Preset> zizuzurozaBank()
{
    std::vector<Preset> bank;
    bank.push_back (make ("Init Grains", "Init", { "default" }, {}));
    bank.push_back (make ("Smooth Stretch", "Stretch", { "slow", "smooth" },
                          { { { attack, 380 }, { hold, 160 }, { grainSpacing, 420 }, { waveSpacing, 140 }, { stereo, 24 }, { loop, 1 } } }));
    bank.push_back (make ("Half Time", "Stretch", { "half speed" },
                          { { { attack, 260 }, { hold, 120 }, { grainSpacing, 600 }, { waveSpacing, 300 }, { loop, 1 } } }));
    bank.push_back (make ("Double Time", "Stretch", { "fast" }, { { { attack, 120 }, { hold, 60 }, { grainSpacing, 480 }, { waveSpacing, 960 } } }));
    bank.push_back (make ("Frozen Pad", "Pad", { "freeze", "drone" },
                          { { { attack, 500 }, { hold, 300 }, { grainSpacing, 350 }, { waveSpacing, 40 }, { randomness, 60 }, { stereo, 48 }, { freeze, 1 }, { loop, 1 } } }));
    bank.push_back (make ("Shimmer Cloud", "Pad", { "random", "wide" },
                          { { { attack, 440 }, { hold, 200 }, { grainSpacing, 300 }, { waveSpacing, 220 }, { effectDepth, 160 }, { effectSpeed, 40 },
                              { randomness, 200 }, { stereo, 64 }, { loop, 1 } } }));
    bank.push_back (make ("Tape Wobble", "Texture", { "wobble", "lo-fi" },
                          { { { attack, 300 }, { hold, 150 }, { grainSpacing, 500 }, { waveSpacing, 500 }, { effectDepth, 300 }, { effectSpeed, 16 },
                              { stereo, 12 }, { loop, 1 } } }));
    bank.push_back (make ("Backwards", "Texture", { "reverse" },
                          { { { attack, 300 }, { hold, 120 }, { grainSpacing, 611 }, { waveSpacing, -611 }, { stereo, 16 }, { sampleStart, 4000 }, { loop, 1 } } }));
    bank.push_back (make ("Stutter Glitch", "Rhythm", { "stutter", "glitch" },
                          { { { attack, 50 }, { hold, 300 }, { grainSpacing, 1000 }, { waveSpacing, 250 }, { randomness, 120 }, { stereo, 40 } } }));
    bank.push_back (make ("Grain Spray", "Texture", { "spray", "random" },
                          { { { attack, 80 }, { hold, 0 }, { grainSpacing, 160 }, { waveSpacing, 120 }, { randomness, 256 }, { stereo, 64 }, { loop, 1 } } }));
    bank.push_back (make ("Key Scrub", "Keys", { "scrub", "percent" },
                          { { { attack, 220 }, { hold, 100 }, { grainSpacing, 400 }, { waveSpacing, 60 }, { stereo, 20 }, { loop, 1 } }, 0, 1 }));
    bank.push_back (make ("Slice Player", "Rhythm", { "slices", "transients" },
                          { { { attack, 60 }, { hold, 60 }, { grainSpacing, 611 }, { waveSpacing, 611 }, { transientHold, 320 } }, 2, 3 }));
    return bank;
}
} // namespace kelv::banks
