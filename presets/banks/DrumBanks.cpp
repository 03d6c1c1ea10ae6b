#include "presets/banks/DrumBanks.h"

#include "presets/banks/ModelChannel.h"

#include <initializer_list>
#include <utility>

namespace kelv::banks
{
namespace
{
    /** A preset that keeps its engine's value list and converts it at every application. */
    Preset make (const char* engine, const char* category, const char* name, std::vector<float> values, std::initializer_list<const char*> tags)
    {
        Preset preset;
        preset.name = name;
        preset.category = category;
        std::string lower (category);
        for (auto& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');
        preset.tags.push_back (std::move (lower));
        for (const char* tag : tags)
            preset.tags.emplace_back (tag);
        preset.apply = [engine = std::string (engine), values = std::move (values), kitName = preset.name] (ChannelDef& channel) {
            if (auto model = modelChannel (engine, values, kitName))
            {
                channel.pluginState = std::move (model->pluginState);
                channel.modelParams = std::move (model->modelParams);
            }
        };
        return preset;
    }

    using Changes = std::initializer_list<std::pair<int, float>>;

    std::vector<float> changed (std::vector<float> values, Changes changes)
    {
        for (const auto& [index, value] : changes)
            values[(size_t) index] = value;
        return values;
    }

    struct Variant
    {
        const char* name;
        const char* category;
        Changes changes;
    };

    const std::vector<float>& rididodInit()
    {
        static const std::vector<float> values { 0, 0, 0.88f, 0.4f, 0.2f, 0, 0.85f, 0.6f, 0.5f, 0.5f, 0.5f, 0.4f, 0.05f,
                                                 0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                                                 0.5f, 0, 0.4f, 0.5f, 1, 0, 0, 0, 1, 0, 0, 0 };
        return values;
    }

    const Variant rididodVariants[] = {
        { "Round Kick", "Kick", { { 3, 0.45f }, { 4, 0.05f }, { 6, 0.86f }, { 7, 0.55f }, { 8, 0.2f }, { 11, 0.68f }, { 12, 0.02f }, { 28, 0.45f } } },
        { "Deep Floor", "Kick", { { 3, 0.5f }, { 4, 0.02f }, { 6, 0.9f }, { 7, 0.45f }, { 8, 0.1f }, { 11, 0.82f }, { 12, 0.03f }, { 18, 0.12f }, { 19, 0.85f }, { 20, 0.4f }, { 28, 0.55f } } },
        { "Low Tom", "Tom", { { 4, 0.1f }, { 6, 0.88f }, { 8, 0.3f }, { 11, 0.42f }, { 12, 0.04f }, { 28, 0.45f } } },
        { "High Tom", "Tom", { { 4, 0.1f }, { 6, 0.86f }, { 7, 0.65f }, { 8, 0.3f }, { 11, 0.28f }, { 12, 0.04f } } },
        { "Body Snare", "Snare", { { 3, 0.3f }, { 4, 0.85f }, { 6, 0.7f }, { 7, 0.7f }, { 8, 0.6f }, { 10, 0.6f }, { 11, 0.2f }, { 12, 0.55f }, { 24, 0.6f }, { 25, 0.65f }, { 28, 0.3f } } },
        { "Rim Knock", "Snare", { { 3, 0.15f }, { 4, 0.3f }, { 6, 0.55f }, { 7, 0.85f }, { 8, 0.7f }, { 11, 0.07f }, { 12, 0.1f }, { 28, 0.12f } } },
        { "Conga", "Hand", { { 3, 0.35f }, { 4, 0.15f }, { 6, 0.9f }, { 7, 0.7f }, { 8, 0.45f }, { 9, 0.3f }, { 11, 0.2f }, { 28, 0.5f } } },
        { "Bongo", "Hand", { { 3, 0.3f }, { 4, 0.12f }, { 6, 0.86f }, { 7, 0.75f }, { 9, 0.3f }, { 11, 0.12f }, { 28, 0.35f } } },
        { "Tabla Ring", "Hand", { { 3, 0.45f }, { 4, 0.05f }, { 6, 0.95f }, { 7, 0.95f }, { 11, 0.16f }, { 12, 0.02f }, { 18, 0.55f }, { 19, 0.85f }, { 21, 0.62f }, { 23, 0.4f }, { 28, 0.6f } } },
        { "Closed Hat", "HiHat", { { 3, 0.2f }, { 4, 1 }, { 6, 0.5f }, { 7, 0.95f }, { 11, 0.01f }, { 12, 1 }, { 13, 0.6f }, { 25, 0.7f }, { 28, 0.18f } } },
        { "Open Hat", "HiHat", { { 3, 0.2f }, { 4, 1 }, { 6, 0.75f }, { 7, 0.95f }, { 11, 0.01f }, { 12, 1 }, { 13, 0.62f }, { 25, 0.7f }, { 28, 0.5f } } },
        { "Wood Block", "Perc", { { 3, 0.1f }, { 4, 0.05f }, { 6, 0.7f }, { 7, 0.9f }, { 11, 0.05f }, { 12, 0.02f }, { 13, 0.3f }, { 28, 0.2f } } },
        { "Metal Clank", "Perc", { { 3, 0.2f }, { 6, 0.93f }, { 7, 0.9f }, { 8, 0.9f }, { 10, 0.8f }, { 11, 0.09f }, { 12, 0.35f }, { 13, 0.4f }, { 28, 0.55f } } },
        { "Cowbell Tone", "Perc", { { 3, 0.25f }, { 4, 0 }, { 6, 0.92f }, { 7, 1 }, { 8, 0.15f }, { 11, 0.07f }, { 12, 0.03f }, { 13, 0.35f }, { 18, 0.62f }, { 19, 0.9f }, { 28, 0.35f } } },
        { "Lo-Fi Thud", "FX", { { 3, 0.45f }, { 4, 0.3f }, { 7, 0.5f }, { 11, 0.55f }, { 12, 0.08f }, { 27, 0.55f } } },
        { "Laser Tom", "FX", { { 4, 0 }, { 6, 0.92f }, { 11, 0.3f }, { 12, 0.02f }, { 15, 0.75f }, { 16, 0.35f }, { 17, 0.8f }, { 28, 0.5f } } },
    };

    /** The 38 voice values of a Rididod preset by name (the kits reuse them pad by pad). */
    std::vector<float> rididodVoice (const std::string& name)
    {
        for (const auto& variant : rididodVariants)
            if (name == variant.name)
                return changed (rididodInit(), variant.changes);
        return rididodInit();
    }

    const std::vector<float>& rerozaInit()
    {
        static const std::vector<float> values = [] {
            std::vector<float> v (114, 0.5f);
            const float head[] { 0.848437f, 0.5f, 0.15f, 0.55f, 0.6f, 0.45f, 0.5f, 0, 0.5f, 0.5f };
            std::copy (std::begin (head), std::end (head), v.begin());
            for (int i : { 12, 21, 23, 55, 56, 57, 58, 59, 60, 61, 62, 63, 70, 74, 81, 85, 87, 88 })
                v[(size_t) i] = 0.0f;
            v[29] = 0.8f;
            v[31] = 0.4f;
            v[79] = 6.0f;
            v[80] = 0.6f;
            v[82] = 1.0f;
            v[83] = 4.0f;
            v[84] = 0.45f;
            v[86] = 3.0f;
            std::fill (v.begin() + 89, v.begin() + 113, 0.0f);
            v[113] = 0.5f;
            return v;
        }();
        return values;
    }

    const Variant rerozaVariants[] = {
        { "Nylon Strings", "Pluck", { { 0, 0.8325f }, { 3, 0.6f }, { 4, 0 }, { 6, 0.62f }, { 9, 0.45f }, { 11, 0.55f }, { 17, 0.35f }, { 29, 0.55f }, { 31, 0.475f }, { 111, 3 } } },
        { "Steel Pluck", "Pluck", { { 0, 0.782813f }, { 6, 0.7f }, { 9, 0.25f }, { 11, 0.66f }, { 14, 0.3f }, { 17, 0.45f }, { 18, 0.7f }, { 29, 0.75f }, { 31, 0.45f }, { 111, 3 } } },
        { "Harp Glass", "Pluck", { { 0, 0.770625f }, { 6, 0.72f }, { 9, 0.2f }, { 11, 0.7f }, { 29, 0.7f }, { 70, 1 }, { 71, 0.3f }, { 72, 0.4f }, { 73, 0.3f }, { 74, 1 }, { 75, 0.3f }, { 76, 0.6f }, { 77, 0.6f }, { 111, 2 } } },
        { "Koto Bend", "Pluck", { { 0, 0.801562f }, { 6, 0.6f }, { 9, 0.35f }, { 17, 0.3f }, { 29, 0.65f }, { 31, 0.425f }, { 38, 0.35f }, { 87, 2 }, { 88, 0.25f }, { 90, 3 }, { 111, 4 } } },
        { "Fretless Bass", "Bass", { { 0, 0.857812f }, { 6, 0.66f }, { 9, 0.6f }, { 11, 0.6f }, { 14, 0.65f }, { 17, 0.3f }, { 29, 0.4f }, { 31, 0.49f }, { 111, 3 }, { 113, 0.34f } } },
        { "Picked Bass", "Bass", { { 0, 0.819375f }, { 6, 0.6f }, { 9, 0.4f }, { 11, 0.55f }, { 16, 0.35f }, { 17, 0.4f }, { 29, 0.6f }, { 111, 2 }, { 113, 0.34f } } },
        { "Dulcimer", "Keys", { { 0, 0.804375f }, { 6, 0.74f }, { 9, 0.2f }, { 11, 0.72f }, { 14, 0.2f }, { 18, 0.8f }, { 19, 0.3f }, { 22, 0.4f }, { 111, 3 } } },
        { "Toy Piano", "Keys", { { 0, 0.8625f }, { 3, 0.45f }, { 4, 0 }, { 6, 0.55f }, { 9, 0.3f }, { 11, 0.6f }, { 29, 0.85f }, { 31, 0.46f }, { 111, 1 }, { 113, 0.67f } } },
        { "Music Box", "Keys", { { 0, 0.804375f }, { 6, 0.7f }, { 9, 0.15f }, { 11, 0.7f }, { 29, 0.9f }, { 31, 0.5f }, { 74, 1 }, { 75, 0.35f }, { 76, 0.55f }, { 77, 0.7f }, { 113, 0.67f } } },
        { "Bowed Air", "Pad", { { 0, 0.726562f }, { 2, 0.55f }, { 5, 0.6f }, { 6, 0.8f }, { 9, 0.3f }, { 11, 0.78f }, { 29, 0.5f }, { 31, 0.05f }, { 32, 0.6f }, { 38, 0.3f }, { 70, 1 }, { 71, 0.25f }, { 73, 0.4f }, { 74, 1 }, { 75, 0.4f }, { 76, 0.75f }, { 87, 2 }, { 88, 0.15f }, { 90, 5 }, { 111, 3 } } },
        { "Sitar Drone", "Pad", { { 0, 0.803438f }, { 5, 0.6f }, { 6, 0.82f }, { 9, 0.1f }, { 11, 0.8f }, { 17, 0.55f }, { 18, 0.8f }, { 19, 0.55f }, { 20, 0.6f }, { 22, 0.6f }, { 31, 0.375f }, { 111, 4 } } },
        { "Overdrive String", "Lead", { { 0, 0.792812f }, { 6, 0.72f }, { 9, 0.25f }, { 11, 0.7f }, { 16, 0.65f }, { 17, 0.45f }, { 29, 0.7f }, { 31, 0.425f }, { 33, 0.4f }, { 63, 1 }, { 64, 0.4f }, { 65, 0.3f }, { 69, 0.25f }, { 111, 3 } } },
        { "Echo Pluck", "Lead", { { 0, 0.81f }, { 6, 0.66f }, { 9, 0.3f }, { 11, 0.62f }, { 17, 0.4f }, { 29, 0.7f }, { 31, 0.44f }, { 63, 1 }, { 65, 0.45f }, { 68, 0.3f }, { 69, 0.35f }, { 111, 2 }, { 112, 3 } } },
        { "Steel Drum", "Perc", { { 0, 0.9075f }, { 3, 0.5f }, { 4, 0 }, { 6, 0.62f }, { 9, 0.2f }, { 11, 0.6f }, { 19, 0.4f }, { 22, 0.55f }, { 29, 0.75f }, { 31, 0.5f }, { 111, 1 } } },
        { "Resonant Chimes", "FX", { { 0, 0.826875f }, { 6, 0.75f }, { 11, 0.75f }, { 29, 0.85f }, { 31, 0.45f }, { 74, 1 }, { 76, 0.8f }, { 77, 0.7f } } },
    };

    struct KitPad
    {
        int note;
        float level, pan;
        const char* voice;
    };

    struct RezuvirKit
    {
        const char* name;
        KitPad pads[8];
    };

    const RezuvirKit rezuvirKits[] = {
        { "Acoustic Mesh",
          { { 36, 0.68f, 0.5f, "Round Kick" }, { 38, 0.56f, 0.52f, "Body Snare" }, { 42, 0.4f, 0.6f, "Closed Hat" }, { 44, 0.36f, 0.6f, "Open Hat" },
            { 43, 0.56f, 0.4f, "Low Tom" }, { 45, 0.52f, 0.6f, "High Tom" }, { 37, 0.44f, 0.5f, "Rim Knock" }, { 49, 0.4f, 0.45f, "Wood Block" } } },
        { "Hand Percussion",
          { { 43, 0.6f, 0.4f, "Conga" }, { 45, 0.56f, 0.6f, "Bongo" }, { 38, 0.56f, 0.5f, "Tabla Ring" }, { 37, 0.44f, 0.45f, "Wood Block" },
            { 44, 0.4f, 0.55f, "Cowbell Tone" }, { 42, 0.32f, 0.65f, "Closed Hat" }, { 36, 0.6f, 0.5f, "Deep Floor" }, { 49, 0.36f, 0.4f, "Metal Clank" } } },
        { "Industrial",
          { { 36, 0.68f, 0.5f, "Deep Floor" }, { 38, 0.48f, 0.45f, "Metal Clank" }, { 43, 0.56f, 0.55f, "Lo-Fi Thud" }, { 42, 0.4f, 0.6f, "Closed Hat" },
            { 45, 0.48f, 0.4f, "Laser Tom" }, { 37, 0.44f, 0.5f, "Rim Knock" }, { 44, 0.36f, 0.6f, "Open Hat" }, { 49, 0.4f, 0.5f, "Cowbell Tone" } } },
    };

    using KeyPad = std::vector<float>; // note, then the 38 slot values

    const std::vector<KeyPad> analogKit {
        { 48, 128, 0, 0, 0, 170, 96, 40, 84, 80, 64, 500, 64, 0, 64, 0, -1, 0, 64, 0, 64, 64, 64, 0, 20, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 50, 128, 0, 0, 0, 330, 80, 30, 66, 66, 40, 640, 90, 0, 72, 76, -1, 0, 64, 0, 64, 64, 64, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 51, 128, 0, 0, 0, 0, 64, 64, 64, 0, 64, 600, 80, 0, 68, 84, -1, 0, 64, 4, 40, 50, 64, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 52, 128, 8, 0, 0, 500, 64, 64, 64, 0, 64, 880, 110, 0, 56, 78, -1, 0, 64, 0, 64, 64, 64, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 54, 128, 8, 0, 0, 500, 64, 64, 64, 0, 64, 860, 110, 0, 84, 72, -1, 0, 64, 0, 64, 64, 64, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 53, 128, 0, 0, 0, 260, 90, 45, 78, 88, 64, 500, 64, 0, 64, 0, -1, 0, 64, 0, 64, 64, 64, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 55, 128, 0, 0, 0, 320, 90, 45, 74, 88, 64, 500, 64, 0, 64, 0, -1, 0, 64, 0, 64, 64, 64, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 56, 128, 0, 0, 0, 520, 64, 10, 48, 80, 64, 760, 70, 0, 44, 60, -1, 0, 64, 0, 64, 64, 64, 0, 40, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 57, 128, 0, 0, 0, 575, 64, 64, 74, 78, 64, 640, 20, 0, 72, 60, -1, 0, 64, 0, 64, 64, 64, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 60, -1, 0, 0, 0 },
    };

    const std::vector<KeyPad> deepElectroKit {
        { 48, 128, 0, 0, 0, 150, 100, 48, 96, 82, 64, 500, 64, 0, 64, 0, -1, 0, 64, 0, 64, 64, 90, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 50, 128, 0, 0, 0, 380, 96, 24, 52, 58, 64, 700, 100, 0, 56, 80, -1, 0, 64, 0, 64, 64, 64, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 52, 128, 0, 0, 0, 500, 64, 64, 64, 0, 64, 900, 118, 0, 26, 80, -1, 0, 64, 0, 64, 64, 64, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 54, 128, 0, 0, 0, 500, 64, 64, 64, 0, 64, 900, 118, 0, 72, 70, -1, 0, 64, 0, 64, 64, 64, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 51, 128, 0, 0, 0, 500, 64, 64, 64, 0, 64, 560, 90, 0, 46, 82, -1, 0, 64, 4, 18, 26, 64, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
        { 57, 128, 0, 0, 0, 600, 64, 70, 80, 60, 64, 500, 64, 0, 64, 0, -1, 0, 64, 0, 64, 64, 64, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0 },
    };

    template <size_t count>
    struct Row
    {
        const char* name;
        const char* category;
        float values[count];
    };

    template <size_t count, size_t rows>
    std::vector<Preset> tableBank (const char* engine, const Row<count> (&table)[rows], std::initializer_list<const char*> tags)
    {
        std::vector<Preset> bank;
        for (const auto& row : table)
            bank.push_back (make (engine, row.category, row.name, { std::begin (row.values), std::end (row.values) }, tags));
        return bank;
    }

    std::vector<float> joined (const std::vector<KeyPad>& pads)
    {
        std::vector<float> values;
        for (const auto& pad : pads)
            values.insert (values.end(), pad.begin(), pad.end());
        return values;
    }
} // namespace

std::vector<Preset> zuriKickBank()
{
    static const Row<6> kicks[] = {
        { "Init", "Kick", { 0, -600, 64, 128, 32, 0 } },
        { "Deep 808", "Kick", { -1200, -850, 110, 200, 0, 0 } },
        { "Punchy House", "Kick", { 0, -465, 64, 120, 32, 10 } },
        { "Tight Techno", "Kick", { 300, -300, 48, 96, 48, 30 } },
        { "Boom Bap", "Kick", { -600, -650, 128, 165, 16, 0 } },
        { "Clicky Trance", "Kick", { 1200, -300, 40, 100, 64, 20 } },
        { "Hardstyle Drive", "Kick", { 600, -400, 80, 150, 40, 110 } },
        { "Short Electro", "Kick", { 0, -150, 56, 70, 40, 40 } },
        { "Sub Thump", "Kick", { -2400, -1000, 150, 150, 0, 0 } },
        { "Room Rock", "Kick", { -300, -300, 72, 90, 60, 15 } },
        { "Dub Long", "Kick", { -1800, -850, 180, 215, 0, 5 } },
        { "Gabber", "Kick", { 900, -500, 60, 160, 64, 128 } },
        { "Lo-Fi Knock", "Kick", { -900, -200, 60, 80, 20, 60 } },
        { "Low Tom", "Perc", { -1200, 200, 180, 120, 8, 0 } },
        { "High Tom", "Perc", { -600, 800, 190, 110, 8, 0 } },
        { "Laser Zap", "FX", { 3000, -1200, 170, 110, 0, 0 } },
    };
    return tableBank ("zurikick", kicks, { "kick", "analog" });
}

std::vector<Preset> pluckedBank()
{
    static const Row<5> plucks[] = {
        { "Init", "Pluck", { 128, 64, 1, 0, 1 } },
        { "Nylon", "Pluck", { 150, 40, 1, 0, 1 } },
        { "Bright Steel", "Pluck", { 190, 100, 1, 0, 1 } },
        { "Harp", "Pluck", { 220, 70, 1, 0, 1 } },
        { "Koto", "Pluck", { 120, 90, 1, 0, 0 } },
        { "Muted Pick", "Pluck", { 60, 50, 1, 1, 0 } },
        { "Dark Bass", "Bass", { 140, 15, 0, 0, 0 } },
        { "Kalimba", "Keys", { 100, 10, 1, 0, 0 } },
        { "Wide Shimmer", "Pad", { 240, 120, 1, 0, 1 } },
        { "Staccato", "Pluck", { 90, 80, 1, 1, 1 } },
        { "Lute", "Pluck", { 170, 55, 1, 0, 0 } },
        { "Noise Burst", "FX", { 30, 128, 0, 1, 1 } },
    };
    return tableBank ("plucked", plucks, { "string", "pluck" });
}

std::vector<Preset> rididodBank()
{
    std::vector<Preset> bank;
    bank.push_back (make ("rididod", "Init", "Init", rididodInit(), { "drum", "physical" }));
    for (const auto& v : rididodVariants)
        bank.push_back (make ("rididod", v.category, v.name, changed (rididodInit(), v.changes), { "drum", "physical" }));
    return bank;
}

std::vector<Preset> rerozaBank()
{
    std::vector<Preset> bank;
    bank.push_back (make ("reroza", "Init", "Init", rerozaInit(), { "string", "physical" }));
    for (const auto& v : rerozaVariants)
        bank.push_back (make ("reroza", v.category, v.name, changed (rerozaInit(), v.changes), { "string", "physical" }));
    return bank;
}

std::vector<Preset> rezuvirBank()
{
    std::vector<Preset> bank;
    for (const auto& kit : rezuvirKits)
    {
        std::vector<float> values;
        for (const auto& pad : kit.pads)
        {
            values.insert (values.end(), { (float) pad.note, pad.level, pad.pan });
            const auto voice = rididodVoice (pad.voice);
            values.insert (values.end(), voice.begin(), voice.end());
        }
        bank.push_back (make ("rezuvir", "Kit", kit.name, std::move (values), { "kit", "physical" }));
    }
    return bank;
}

std::vector<Preset> ziruRedidBank()
{
    std::vector<Preset> bank;
    bank.push_back (make ("ziruredid", "Kit", "Analog Kit", joined (analogKit), { "kit", "analog" }));
    bank.push_back (make ("ziruredid", "Kit", "Deep Electro", joined (deepElectroKit), { "kit", "analog" }));
    return bank;
}
} // namespace kelv::banks
