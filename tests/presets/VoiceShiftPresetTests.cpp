// The Voice Shift factory presets land on the quantities their names promise.

#include "fx/voiceshift/VoiceShiftParams.h"
#include "presets/files/FactoryPresets.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace kelv
{
TEST (VoiceShiftFactoryPresets, NamesMatchTheirSettings)
{
    struct Case { const char* name; int mode; double pitch, formant; bool link; double drive, mix; };
    const Case cases[] = {
        { "Hard tune", voiceshift::quantizeMode, 0.0, 0.0, false, 0.0, 1.0 },
        { "Octave down", voiceshift::transposeMode, -12.0, 0.0, false, 0.0, 1.0 },
        { "Chipmunk", voiceshift::transposeMode, 12.0, 12.0, true, 0.0, 1.0 },
        { "Robot", voiceshift::robotMode, 0.0, 0.0, false, 4.0, 1.0 },
        { "Harmony a fifth up", voiceshift::transposeMode, 7.0, 0.0, false, 0.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        const FactoryPreset* preset = nullptr;
        for (const auto& p : factoryPresets (EffectKind::voiceShift))
            if (p.name == c.name)
                preset = &p;
        ASSERT_NE (preset, nullptr) << c.name;
        std::array<float, 192> v {};
        std::vector<std::string> unmatched;
        factoryPresetValues (v, EffectKind::voiceShift, *preset, 120.0, &unmatched);
        EXPECT_TRUE (unmatched.empty()) << c.name;
        EXPECT_EQ (voiceshift::paramToMode (v[voiceshift::modeParam]), c.mode) << c.name;
        EXPECT_NEAR (voiceshift::paramToPitch (v[voiceshift::pitchParam]), c.pitch, 0.05) << c.name;
        EXPECT_NEAR (voiceshift::paramToFormant (v[voiceshift::formantParam]), c.formant, 0.05) << c.name;
        EXPECT_EQ (v[voiceshift::linkParam] >= 0.5f, c.link) << c.name;
        EXPECT_NEAR (voiceshift::paramToDrive (v[voiceshift::driveParam]), c.drive, 0.05) << c.name;
        EXPECT_NEAR (v[voiceshift::mixParam], c.mix, 0.005) << c.name;
    }
}
} // namespace kelv
