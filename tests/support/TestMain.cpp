// Every test executable starts here: the user data folder is moved into a fresh temporary
// folder so no test touches the real home folder, and JUCE's message manager exists.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    const auto profile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("kelv-test-profile", {}, false);
    if (std::getenv ("KELV_PROFILE_DIR") == nullptr)
        setenv ("KELV_PROFILE_DIR", profile.getFullPathName().toRawUTF8(), 1);

    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    profile.deleteRecursively();
    return result;
}
