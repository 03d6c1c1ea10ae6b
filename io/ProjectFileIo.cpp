#include "io/DiskSync.h"
#include "app/platform/Text.h"
#include "io/ProjectFile.h"

#include "services/SampleSafety.h"

#include <sys/stat.h>

namespace kelv::ProjectFile
{
namespace
{
    /** True for an existing file whose permission bits allow no writing at all (checked on the
        bits, so that a process with administrator rights honours the flag as well). */
    bool isReadOnlyFile (const juce::File& file)
    {
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return false;
        return S_ISREG (info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    }
} // namespace

bool save (const Song& song, const juce::File& file, juce::String& error)
{
    auto fail = [&]
    {
        error = "could not write " + file.getFullPathName();
        return false;
    };

    if (file.isDirectory() || isReadOnlyFile (file))
        return fail();

    const auto text = toJson (song);

    // A save killed half-way left its temporary file behind; this save of the same target is the
    // moment to clear it.
    removeInterruptedSaves (file);
    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile(), 65536);
        if (! out.openedOk())
            return fail();
        out.setPosition (0);
        out.truncate();
        if (! out.writeText (text, false, false, "\r\n"))
            return fail();
        out.flush();
        if (out.getStatus().failed())
            return fail();
    }
    if (! syncFileToDisk (temp.getFile()) || ! temp.overwriteTargetFileWithTemporary())
        return fail();
    return true;
}

std::optional<Song> load (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "file not found";
        return std::nullopt;
    }
    auto song = parse (platform::readTextFile (file), error);
    if (! song)
        return std::nullopt;

    const auto folder = file.getParentDirectory().getFullPathName().toStdString();
    safety::locateMissingSamples (*song, folder, [] (const std::string& path)
    {
        const auto p = juce::String::fromUTF8 (path.data(), (int) path.size());
        return juce::File::isAbsolutePath (p) && juce::File (p).existsAsFile();
    });
    return song;
}
} // namespace kelv::ProjectFile
