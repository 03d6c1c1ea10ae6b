// The Zadodezo factory sounds: short lists of parameter assignments over the engine's default
// parameter vector, in the parameters' own units.
#include "presets/banks/HarmovaBank.h"

#include "instruments/additive/harmova/HarmovaPatch.h"

namespace kelv::banks
{
namespace
{
    using Assignments = std::vector<std::pair<int, float>>;

    Preset fromAssignments (const char* name, const char* category, std::vector<std::string> tags, Assignments values)
    {
        Preset preset;
        preset.name = name;
        preset.category = category;
        preset.tags = std::move (tags);
        preset.apply = [values = std::move (values)] (ChannelDef& channel) {
            auto params = harmovaDefaultParams();
            for (const auto& [number, value] : values)
                if (number >= 0 && (size_t) number < params.size())
                    params[(size_t) number] = value;
            channel.modelParams = std::move (params);
        };
        return preset;
    }

    Preset make (const char* name, const char* category, std::vector<std::string> tags, std::initializer_list<std::pair<int, float>> values)
    {
        return fromAssignments (name, category, std::move (tags), Assignments (values));
    }

    /** A preset whose list ends with a harmonic mask. */
    Preset masked (const char* name, const char* category, std::vector<std::string> tags, std::initializer_list<std::pair<int, float>> values,
                   std::initializer_list<float> mask)
    {
        Assignments list (values);
        appendHarmonicMask (list, mask);
        return fromAssignments (name, category, std::move (tags), std::move (list));
    }
} // namespace

void appendHarmonicMask (std::vector<std::pair<int, float>>& values, std::initializer_list<float> mask)
{
    int number = 11;
    for (const float level : mask)
        values.emplace_back (number++, level);
}

std::vector<Preset> harmovaBank()
{
    // Numbers: 2 sub harmonic 1, 23/24 mask mix and its LFO, 25 tremolo, 26-28 volume envelope,
    // 31 pluck decay, 36 master volume, 38-45 pitch and glide, 48-59 filter, 65-70 unison,
    // 71-78 phaser, 79-85 harmonizer, 86-89 LFO, 90-97 chorus, delay and reverb, 100-104 types.
    std::vector<Preset> bank;
    bank.push_back (make ("Init Saw", "Init", { "init", "saw" }, { { 28, 250 } }));
    bank.push_back (make ("Round Sub Bass", "Bass", { "sub", "mono", "dark" },
                          { { 2, 900 }, { 54, 2600 }, { 56, 600 }, { 52, 300 }, { 49, 260 }, { 44, 1 }, { 43, 1 }, { 45, 300 }, { 28, 180 }, { 36, 900 }, { 37, 1 } }));
    bank.push_back (make ("Rubber Pluck Bass", "Bass", { "pluck", "punchy" },
                          { { 2, 600 }, { 54, 1800 }, { 52, 700 }, { 49, 180 }, { 27, 400 }, { 28, 120 }, { 44, 1 }, { 59, 300 }, { 36, 950 } }));
    bank.push_back (make ("Square Growl", "Bass", { "square", "gritty" },
                          { { 104, 3 }, { 40, 450 }, { 54, 3000 }, { 59, 450 }, { 52, 400 }, { 49, 350 }, { 44, 1 }, { 28, 150 }, { 98, 400 }, { 36, 850 } }));
    bank.push_back (make ("Acid Squelch", "Bass", { "acid", "resonant" },
                          { { 54, 1400 }, { 59, 850 }, { 62, 600 }, { 52, 800 }, { 49, 220 }, { 53, 1 }, { 44, 1 }, { 43, 1 }, { 45, 150 }, { 28, 120 }, { 36, 800 } }));
    bank.push_back (make ("Supersaw Lead", "Lead", { "unison", "bright" },
                          { { 65, 7 }, { 67, 150 }, { 66, 128 }, { 54, 6400 }, { 28, 300 }, { 41, 120 }, { 90, 1 }, { 91, 300 }, { 92, 2 }, { 93, 300 }, { 94, 350 }, { 95, 144 }, { 36, 1100 } }));
    bank.push_back (make ("Glide Mono Lead", "Lead", { "mono", "portamento" },
                          { { 104, 2 }, { 44, 1 }, { 43, 1 }, { 45, 400 }, { 41, 150 }, { 54, 5000 }, { 59, 250 }, { 28, 300 }, { 92, 1 }, { 93, 250 }, { 36, 950 } }));
    bank.push_back (make ("Hollow Square Lead", "Lead", { "square", "mask" },
                          { { 104, 5 }, { 23, 700 }, { 12, 0 }, { 14, 0 }, { 16, 0 }, { 54, 5500 }, { 41, 100 }, { 28, 280 }, { 90, 2 }, { 91, 250 }, { 36, 1000 } }));
    bank.push_back (make ("Velvet Pad", "Pad", { "warm", "unison", "slow" },
                          { { 65, 5 }, { 67, 110 }, { 26, 700 }, { 28, 800 }, { 54, 3500 }, { 48, 600 }, { 52, 250 }, { 90, 3 }, { 91, 400 }, { 96, 2 }, { 97, 350 }, { 36, 800 } }));
    bank.push_back (make ("Phaser Choir", "Pad", { "phaser", "airy" },
                          { { 102, 1 }, { 71, 700 }, { 73, 4000 }, { 77, 1200 }, { 75, 400 }, { 26, 600 }, { 28, 700 }, { 65, 3 }, { 96, 3 }, { 97, 400 }, { 36, 850 } }));
    bank.push_back (make ("Harmonized Air", "Pad", { "harmonizer", "bright", "wide" },
                          { { 79, 800 }, { 80, 600 }, { 83, 700 }, { 84, 2 }, { 26, 550 }, { 28, 750 }, { 65, 4 }, { 66, 128 }, { 96, 4 }, { 97, 450 }, { 36, 800 } }));
    bank.push_back (masked ("Shimmer Mask", "Pad", { "mask", "moving" },
                            { { 23, 900 }, { 24, 500 }, { 89, 1500 }, { 26, 500 }, { 28, 750 }, { 65, 3 }, { 67, 120 }, { 96, 3 }, { 97, 420 }, { 36, 715 } },
                            { 1000, 300, 900, 200, 800, 150, 700, 150, 600, 100, 500, 100 }));
    bank.push_back (make ("Dark Drone", "Pad", { "dark", "drone", "resonant" },
                          { { 104, 6 }, { 2, 700 }, { 54, 1500 }, { 59, 700 }, { 58, 300 }, { 89, 400 }, { 26, 800 }, { 27, 1000 }, { 28, 900 }, { 96, 5 }, { 97, 500 }, { 36, 800 } }));
    bank.push_back (make ("Glass Pluck", "Pluck", { "pluck", "bright" },
                          { { 31, 350 }, { 27, 450 }, { 28, 300 }, { 54, 7000 }, { 52, 500 }, { 49, 200 }, { 92, 2 }, { 93, 250 }, { 94, 300 }, { 95, 96 }, { 36, 950 } }));
    bank.push_back (make ("Soft Mallet", "Pluck", { "mallet", "soft" },
                          { { 104, 1 }, { 31, 500 }, { 27, 600 }, { 28, 400 }, { 54, 3000 }, { 37, 1 }, { 96, 1 }, { 97, 300 }, { 36, 1000 } }));
    bank.push_back (make ("Echo Pluck", "Pluck", { "delay", "rhythmic" },
                          { { 31, 400 }, { 27, 500 }, { 28, 250 }, { 54, 5000 }, { 52, 400 }, { 49, 250 }, { 92, 3 }, { 93, 450 }, { 94, 550 }, { 95, 144 }, { 36, 900 } }));
    bank.push_back (make ("Tine Keys", "Keys", { "electric", "tremolo" },
                          { { 104, 4 }, { 25, 400 }, { 89, 2500 }, { 27, 800 }, { 28, 350 }, { 31, 700 }, { 54, 4500 }, { 90, 4 }, { 91, 250 }, { 36, 950 } }));
    bank.push_back (masked ("Drawbar Organ", "Keys", { "organ", "mask" },
                            { { 36, 390 }, { 23, 1000 }, { 28, 120 }, { 54, 6000 }, { 41, 140 }, { 89, 4200 }, { 90, 9 }, { 91, 500 }, { 96, 6 }, { 97, 220 } },
                            { 1000, 250, 1000, 200, 800, 150, 700, 100, 500, 80, 400, 60 }));
    bank.push_back (make ("Slow Sweep", "FX", { "sweep", "lfo" },
                          { { 58, 800 }, { 89, 300 }, { 86, 1 }, { 87, 1 }, { 54, 3000 }, { 59, 500 }, { 26, 400 }, { 28, 800 }, { 96, 2 }, { 97, 400 }, { 36, 850 } }));
    bank.push_back (make ("Noise Wind", "FX", { "noise", "wind" },
                          { { 101, 8 }, { 0, 1000 }, { 40, 1000 }, { 54, 2500 }, { 59, 800 }, { 58, 600 }, { 89, 500 }, { 26, 900 }, { 28, 900 }, { 96, 4 }, { 97, 500 }, { 36, 800 } }));
    bank.push_back (make ("Grit Riser", "FX", { "riser", "gritty" },
                          { { 40, 700 }, { 48, 1000 }, { 52, 1000 }, { 50, 600 }, { 54, 800 }, { 59, 600 }, { 26, 1000 }, { 28, 500 }, { 98, 500 }, { 36, 850 } }));
    return bank;
}
} // namespace kelv::banks
