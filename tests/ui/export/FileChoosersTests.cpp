#include "ui/widgets/FileChoosers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kelv::ui;

namespace
{
struct DialogChoice
{
    explicit DialogChoice (const char* value)
    {
        if (value != nullptr)
            setenv ("KELV_FILE_DIALOG", value, 1);
        else
            unsetenv ("KELV_FILE_DIALOG");
    }
    ~DialogChoice()
    {
        unsetenv ("KELV_FILE_DIALOG");
        filechooser::switchToBuiltIn (false);
    }
};

struct Calls
{
    int callbacks = 0, fallbacks = 0;
    filechooser::Callback callback() { return [this] (const juce::FileChooser&) { ++callbacks; }; }
    filechooser::Fallback fallback()
    {
        return [this] (const juce::String& title, const juce::File&, const juce::String& patterns, int flags, filechooser::Callback)
        {
            ++fallbacks;
            EXPECT_EQ (title, "Export audio");
            EXPECT_EQ (patterns, "*.wav");
            EXPECT_EQ (flags, 2);
        };
    }
};
} // namespace

TEST (FileChoosers, ASystemDialogThatReturnsAtOnceFallsBackOnlyWhenWatched)
{
    {
        // A system dialog that comes back at once with nothing: the built-in one takes over.
        DialogChoice choice (nullptr);
        EXPECT_TRUE (useNativeChooser());
        std::unique_ptr<juce::FileChooser> chooser;
        makeChooser (chooser, "Export audio", {}, "*.wav");
        Calls calls;
        auto watchedCallback = filechooser::watched (chooser.get(), 2, calls.callback(), calls.fallback());
        watchedCallback (*chooser);
        EXPECT_EQ (calls.fallbacks, 1);
        EXPECT_EQ (calls.callbacks, 0);

        // A second launch of the same chooser finds no record: it is not watched.
        Calls again;
        filechooser::watched (chooser.get(), 2, again.callback(), again.fallback()) (*chooser);
        EXPECT_EQ (again.fallbacks, 0);
        EXPECT_EQ (again.callbacks, 1);
    }
    for (const char* value : { " Native ", "native" })
    {
        DialogChoice choice (value);
        std::unique_ptr<juce::FileChooser> chooser;
        makeChooser (chooser, "Export audio", {}, "*.wav");
        Calls calls;
        filechooser::watched (chooser.get(), 2, calls.callback(), calls.fallback()) (*chooser);
        EXPECT_EQ (calls.fallbacks, 0) << value;
        EXPECT_EQ (calls.callbacks, 1) << value;
    }
    {
        // A built-in chooser is never watched.
        DialogChoice choice ("builtin");
        EXPECT_FALSE (useNativeChooser());
        std::unique_ptr<juce::FileChooser> chooser;
        makeChooser (chooser, "Export audio", {}, "*.wav");
        Calls calls;
        filechooser::watched (chooser.get(), 2, calls.callback(), calls.fallback()) (*chooser);
        EXPECT_EQ (calls.fallbacks, 0);
        EXPECT_EQ (calls.callbacks, 1);
    }
    {
        // After a fallback every later chooser is a built-in one.
        DialogChoice choice (nullptr);
        filechooser::switchToBuiltIn (true);
        EXPECT_FALSE (useNativeChooser());
        setenv ("KELV_FILE_DIALOG", "native", 1);
        EXPECT_TRUE (useNativeChooser()) << "the variable still wins";
    }
}
