#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelv::ui
{
/** Whether new file choosers use the system dialog: "KELV_FILE_DIALOG" set to "builtin",
    "built-in" or "juce" says no, "native" says yes; otherwise yes until a system dialog failed. */
bool useNativeChooser();

/** Makes a chooser (system or built-in as useNativeChooser says) and remembers how it was made,
    so that a system dialog that fails to open can be made again as a built-in one. */
void makeChooser (std::unique_ptr<juce::FileChooser>& chooser, const juce::String& title, const juce::File& initial,
                  const juce::String& patterns);

/** Launches a chooser asynchronously; a system dialog that comes back without a result within a
    second is taken as one that did not open: the request reopens in a built-in chooser (which
    replaces the caller's) and every later chooser is a built-in one. An empty pointer does nothing. */
void launchChooser (std::unique_ptr<juce::FileChooser>& chooser, int flags, std::function<void (const juce::FileChooser&)> callback);
/** The same for a chooser held in a shared pointer; the built-in replacement is kept by this module. */
void launchChooser (const std::shared_ptr<juce::FileChooser>& chooser, int flags, std::function<void (const juce::FileChooser&)> callback);

namespace filechooser
{
    using Callback = std::function<void (const juce::FileChooser&)>;
    /** Opens a built-in chooser made like the failed one, with the same flags and callback. */
    using Fallback = std::function<void (const juce::String& title, const juce::File& initial, const juce::String& patterns, int flags,
                                         Callback callback)>;

    /** The callback to launch a chooser with: the caller's own when no fallback is possible or
        wanted, else one that runs the fallback when the system dialog did not open. */
    Callback watched (const juce::FileChooser* chooser, int flags, Callback callback, Fallback fallback);

    /** Built-in choosers opened in place of failed system dialogs, kept until the program ends. */
    std::vector<std::unique_ptr<juce::FileChooser>>& keptChoosers();

    /** Makes choosers built-in from now on (what a failed system dialog does). */
    void switchToBuiltIn (bool builtIn);
} // namespace filechooser
} // namespace kelv::ui
