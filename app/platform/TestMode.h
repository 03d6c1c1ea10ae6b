#pragma once

#include <juce_core/juce_core.h>

namespace kelv::platform
{
/** True when "KELV_TEST_MODE" holds a true value (read once) or a command-line test mode runs. */
bool isTestMode();

/** Called by the command-line test modes when they start. */
void enterCommandLineTestMode();

/** Appends "<local ISO time> | skipped: <what>" and CR LF to "test-mode.log" in the settings folder. */
void logTestModeSkip (const juce::String& what);
} // namespace kelv::platform
