#pragma once

// What a crash in the middle of an audio take leaves on disk, for the recovery tests.

#include "engine/samples/TakeJournal.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace kelv::test
{
/** Copies the one running take of the recording folder into `crashed` as "lost.wav", as far
    as it reached the disk (its header never rewritten, the last `cutBytes` bytes missing so a
    frame is cut short), with its journal "lost.wav.kelvrec" beside it pointing at the copy.
    The recording thread writes on its own time: when `bytesOnDisk` is given, the copy waits until
    the take holds that many bytes (its answer for the take's journal), giving up after a minute.
    Returns that journal; a failure of the test and nothing when there is not exactly one take. */
inline std::optional<takes::Journal> leaveCrashedTake (const juce::File& recordingFolder, const juce::File& crashed, int cutBytes,
                                                       const std::function<juce::int64 (const takes::Journal&)>& bytesOnDisk = {})
{
    const auto sidecars = recordingFolder.findChildFiles (juce::File::findFiles, false, "*.kelvrec");
    takes::Journal journal;
    if (sidecars.size() != 1 || ! takes::parseJournal (sidecars[0].loadFileAsString().toStdString(), journal))
    {
        ADD_FAILURE() << "expected one readable take journal, found " << sidecars.size();
        return std::nullopt;
    }
    if (bytesOnDisk)
    {
        const juce::File take (juce::String::fromUTF8 (journal.wav.c_str()));
        const auto wanted = bytesOnDisk (journal);
        for (const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 60000.0; take.getSize() < wanted;)
        {
            if (juce::Time::getMillisecondCounterHiRes() > giveUp)
            {
                ADD_FAILURE() << "the take never reached the disk";
                return std::nullopt;
            }
            juce::Thread::sleep (5);
        }
    }
    crashed.createDirectory();
    const auto lost = crashed.getChildFile ("lost.wav");
    if (! juce::File (juce::String::fromUTF8 (journal.wav.c_str())).copyFileTo (lost))
    {
        ADD_FAILURE() << "the take " << journal.wav << " could not be copied";
        return std::nullopt;
    }
    {
        juce::FileOutputStream out (lost);
        EXPECT_TRUE (out.openedOk());
        out.setPosition (lost.getSize() - cutBytes);
        out.truncate();
    }
    journal.wav = lost.getFullPathName().toStdString();
    crashed.getChildFile ("lost.wav.kelvrec").replaceWithText (juce::String (takes::formatJournal (journal)));
    return journal;
}
} // namespace kelv::test
