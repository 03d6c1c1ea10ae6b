#include "fx/EffectKind.h"
#include "io/drp/DrMixerStateImport.h"
#include "tests/io/DrpTimelineFixture.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::test;

namespace
{
/** A saved DR mixer track: name, stored colour (0x??BBGGRR) and effect slots by name. */
DrpBytes mixerState (const std::string& name, std::uint32_t storedColour, const std::vector<std::string>& effects)
{
    DrpEvents e;
    e.version ("24.2.99");
    if (! name.empty())
        e.text (204, name);
    e.dword (149, storedColour).data (236, Payload (8).u32 (4, 76));
    for (size_t i = 0; i < effects.size(); ++i)
        e.text (201, effects[i]).data (212, Payload (8).u32 (0, 3).u32 (4, (std::uint32_t) i)).data (213, DrpBytes (64, 0)).word (98, (std::uint16_t) i);
    return e.bytes();
}
} // namespace

TEST (DrpMixerStateImport, NameColourAndEffects)
{
    struct Case
    {
        std::string name;
        std::uint32_t storedColour;
        std::uint32_t colour;
    };
    for (const auto& c : { Case { "Vocals", 0x00563412u, 0xFF123456u }, Case { "", 0x00565148u, 0u }, Case { "Bus", 0u, 0u } })
    {
        DrpImportReport report;
        DrpImportOptions options;
        options.report = &report;
        const auto insert = importDrMixerState (mixerState (c.name, c.storedColour, { "Rurodi Balance", "Nothing Like It", "Rurodi Delay 2" }), options);
        ASSERT_TRUE (insert.has_value()) << c.name;
        EXPECT_EQ (insert->name, c.name);
        EXPECT_EQ (insert->colour, c.colour) << c.name;
        ASSERT_EQ (insert->effects.size(), 2u) << c.name; // the unknown effect is left out
        EXPECT_EQ (insert->effects[0].drOrigin.name, "Rurodi Balance");
        EXPECT_EQ (insert->effects[1].drOrigin.name, "Rurodi Delay 2");
        EXPECT_EQ (insert->effects[1].row, 2);
        EXPECT_EQ (report.effectsLeftOut["Nothing Like It"], 1);
    }
}

TEST (DrpMixerStateImport, OtherBytesGiveNothing)
{
    const auto whole = mixerState ("Vocals", 0, { "Rurodi Balance" });
    DrpEvents project;
    project.word (64, 0).text (204, "Vocals").data (236, DrpBytes (8, 0));
    const std::vector<DrpBytes> cases { {}, DrpBytes (whole.begin(), whole.end() - 2), project.bytes(), DrpBytes (40, 0x41) };
    for (const auto& bytes : cases)
        EXPECT_FALSE (importDrMixerState (bytes, {}).has_value()) << bytes.size();
}
