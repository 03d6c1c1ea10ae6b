#include "services/DrpWrappedPlugins.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::test;

TEST (DrpWrappedPlugins, ChannelsThenSlotsInOrder)
{
    DrpFile f;
    const auto synth = drWrapperState ({ .name = "Synth A", .format = 2, .state = { 1 } });
    f.channels = {
        { .number = 0, .type = 2, .name = "A", .pluginName = "Rurodi Wrapper", .pluginState = synth },
        { .number = 1, .type = 2, .name = "B", .pluginName = "Rurodi Wrapper", .pluginState = { 1, 2 } }, // unreadable
        { .number = 2, .type = 2, .name = "C", .pluginName = "3d Oda", .pluginState = synth },            // not a wrapper
        { .number = 3, .type = 2, .name = "D", .pluginName = "Rurodi Wrapper", .pluginState = synth },
    };
    f.inserts = { { .index = 2, .slots = { { .index = 0, .pluginName = "Rurodi Wrapper",
                                             .state = drWrapperState ({ .name = "Delay B", .format = 3, .file = "/clap/b.clap" }) },
                                           { .index = 1, .pluginName = "Rurodi Balance" } } } };

    const auto plugins = drpWrappedPlugins (drp::readProject (drpBytes (f), 0));
    ASSERT_EQ (plugins.size(), 3u);
    EXPECT_EQ (plugins[0].name, "Synth A");
    EXPECT_EQ (plugins[0].format, 2);
    EXPECT_EQ (plugins[0].state, (std::vector<std::uint8_t> { 1 }));
    EXPECT_EQ (plugins[1], plugins[0]); // every instance is listed
    EXPECT_EQ (plugins[2].name, "Delay B");
    EXPECT_EQ (plugins[2].format, 3);
    EXPECT_EQ (plugins[2].file, "/clap/b.clap");
}

TEST (DrpWrappedPlugins, NoneInAnEmptyProject)
{
    EXPECT_TRUE (drpWrappedPlugins (drp::Project {}).empty());
}
