// Every test executable starts here: the user data folder is moved into a fresh temporary
// folder so no test touches the real home folder, and JUCE's message manager exists.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main (int argc, char** argv)
{
    // A death test's child process runs in its parent's folders, which the parent made below.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild = deathTestChild || std::strncmp (argv[i], "--gtest_internal_run_death_test", 31) == 0;

    juce::File profile;
    if (! deathTestChild)
    {
        // CTest runs many test processes at once: each gets a folder of its own, made right away.
        profile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("kelv-test-profile-" + juce::String ((int) getpid()) + "-"
                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        profile.createDirectory();

        // Temporary files of the tests go there too, so parallel processes never pick the same name.
        const auto temp = profile.getChildFile ("tmp");
        temp.createDirectory();
        setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);
        // A profile folder set in the developer's environment is replaced too: shared between
        // parallel processes, recording and cache tests would collide in it.
        setenv ("KELV_PROFILE_DIR", profile.getFullPathName().toRawUTF8(), 1);
    }

    setenv ("KELV_TEST_MODE", "1", 0);

    testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    if (profile != juce::File())
        profile.deleteRecursively();
    return result;
}
