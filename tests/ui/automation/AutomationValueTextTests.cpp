#include "ui/automation/AutomationValueText.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (AutomationValueText, TempoInBpmAndEverythingElseInPercent)
{
    const AutomationTarget tempo { AutomationTarget::tempo };
    const AutomationTarget volume { AutomationTarget::channelVolume, 2 };
    const AutomationTarget send { AutomationTarget::mixerSend, 1, 3 };
    const std::tuple<AutomationTarget, float, const char*> cases[] = {
        { tempo, 0.0f, "10.00 BPM" },   { tempo, 0.5f, "266.00 BPM" }, { tempo, 1.0f, "522.00 BPM" },
        { tempo, 0.1234f, "73.18 BPM" }, { volume, 0.5f, "50.0%" },    { volume, 0.1234f, "12.3%" },
        { volume, 0.0f, "0.0%" },        { send, 1.0f, "100.0%" },     { AutomationTarget {}, 0.25f, "25.0%" },
    };
    for (const auto& [target, value, text] : cases)
        EXPECT_EQ (automationValueText (target, value), text) << (int) target.type << " " << value;
}
