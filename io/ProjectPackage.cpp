#include "io/ProjectPackage.h"

#include "app/platform/Folders.h"
#include "io/DiskSync.h"
#include "io/ProjectFile.h"
#include "services/SampleSafety.h"

namespace kelv
{
namespace
{
    juce::String utf8 (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

    /** Checks every entry before anything is written: no symbolic links, nothing outside `dest`. */
    juce::Result checkEntries (const juce::ZipFile& zip, const juce::File& dest)
    {
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry (i);
            const auto name = entry->filename.replaceCharacter ('\\', '/');
            if (name.isEmpty())
                continue;
            if (entry->isSymbolicLink)
                return juce::Result::fail ("Entry " + name + " is a symbolic link");
            if (! dest.getChildFile (name).isAChildOf (dest))
                return juce::Result::fail ("Entry " + name + " is outside the target directory");
        }
        return juce::Result::ok();
    }

    juce::Result extract (juce::ZipFile& zip, const juce::File& dest)
    {
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto name = zip.getEntry (i)->filename.replaceCharacter ('\\', '/');
            if (name.isEmpty())
                continue;
            const auto target = dest.getChildFile (name);
            if (name.endsWithChar ('/'))
            {
                if (! target.createDirectory())
                    return juce::Result::fail ("Failed to create target folder: " + target.getFullPathName());
                continue;
            }
            if (target.exists())
                continue; // never overwrite
            if (! target.getParentDirectory().createDirectory())
                return juce::Result::fail ("Failed to create target folder: " + target.getParentDirectory().getFullPathName());

            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            if (in == nullptr)
                return juce::Result::fail ("Failed to open the zip file for reading");
            juce::FileOutputStream out (target);
            if (! out.openedOk() || out.writeFromInputStream (*in, -1) < 0)
                return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());
            out.flush();
            if (out.getStatus().failed())
                return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());
        }
        return juce::Result::ok();
    }

    /** The first file below the folder with the extension (any case), in case-insensitive path order. */
    juce::File firstMatching (const juce::File& folder, const juce::String& extension)
    {
        auto found = folder.findChildFiles (juce::File::findFiles, true, "*");
        found.removeIf ([&] (const juce::File& f) { return ! f.getFileName().endsWithIgnoreCase (extension); });
        if (found.isEmpty())
            return {};
        std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
        return found.getFirst();
    }
} // namespace

juce::File ProjectPackage::fileFromPath (const std::string& path)
{
    const auto text = utf8 (path);
    // Only a plain absolute path: no home-folder shorthand, no paths relative to anything.
    if (text.startsWithChar ('/') && juce::File::isAbsolutePath (text))
        return juce::File (text);
    return {};
}

bool ProjectPackage::write (const Song& song, const juce::String& name, const juce::File& target, Result& result, juce::String& error)
{
    result = {};
    const auto plan = safety::packagePlan (song, "samples");
    Song copy (song);
    juce::ZipFile::Builder builder;
    safety::PathMap moved;

    for (const auto& [path, entry] : plan)
    {
        const auto file = fileFromPath (path);
        if (file.existsAsFile())
        {
            builder.addFile (file, 0, utf8 (entry));
            moved[path] = entry;
            ++result.sampleCount;
        }
        else
        {
            result.missing.add (utf8 (path));
        }
    }
    safety::relinkSamples (copy, moved);

    const auto projectName = juce::File::createLegalFileName (name.isEmpty() ? juce::String ("untitled") : name);
    const auto text = ProjectFile::toJson (copy);
    auto* textStream = new juce::MemoryInputStream (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true);
    builder.addEntry (textStream, 9, projectName + ".kelv", juce::Time::getCurrentTime());

    auto fail = [&]
    {
        error = "could not write " + target.getFullPathName();
        return false;
    };
    if (target.isDirectory())
        return fail();

    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return fail();
        out.flush();
        if (out.getStatus().failed())
            return fail();
    }
    if (! syncFileToDisk (temp.getFile()) || ! temp.overwriteTargetFileWithTemporary())
        return fail();
    return true;
}

bool ProjectPackage::collectSamples (const Song& song, const juce::File& folder, std::map<std::string, std::string>& moved,
                                     Result& result, juce::String& error)
{
    result = {};
    moved.clear();
    if (! folder.createDirectory())
    {
        error = "could not create " + folder.getFullPathName();
        return false;
    }
    for (const auto& path : safety::referencedSamples (song))
    {
        const auto source = fileFromPath (path);
        if (! source.existsAsFile())
        {
            result.missing.add (utf8 (path));
            continue;
        }
        if (source.getParentDirectory() == folder)
        {
            moved[path] = source.getFullPathName().toStdString();
            continue;
        }
        const auto ext = source.getFileExtension();
        const auto stem = safety::uniqueName (source.getFileNameWithoutExtension().toStdString(), [&] (const std::string& candidate)
                                              { return folder.getChildFile (utf8 (candidate) + ext).exists(); });
        const auto destination = folder.getChildFile (utf8 (stem) + ext);
        if (! source.copyFileTo (destination))
        {
            error = "could not copy " + source.getFullPathName();
            return false;
        }
        moved[path] = destination.getFullPathName().toStdString();
        ++result.sampleCount;
    }
    return true;
}

juce::File ProjectPackage::unpack (const juce::File& package, const juce::File& root, juce::String& error)
{
    juce::ZipFile zip (package);
    if (zip.getNumEntries() == 0)
    {
        error = "not a project package (empty or not a zip file)";
        return {};
    }
    bool hasProject = false;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        hasProject = hasProject || name.endsWithIgnoreCase (".kelv") || name.endsWithIgnoreCase (".drp");
    }
    if (! hasProject)
    {
        error = "the package has no project file (.kelv or .drp)";
        return {};
    }

    root.createDirectory();
    const auto dest = root.getNonexistentChildFile (juce::File::createLegalFileName (package.getFileNameWithoutExtension()), {}, false);

    if (const auto checked = checkEntries (zip, dest); checked.failed())
    {
        error = checked.getErrorMessage();
        return {};
    }
    if (! dest.createDirectory())
    {
        error = "could not create " + dest.getFullPathName();
        return {};
    }
    if (const auto extracted = extract (zip, dest); extracted.failed())
    {
        error = extracted.getErrorMessage();
        return {};
    }

    auto project = firstMatching (dest, ".kelv");
    if (project == juce::File())
        project = firstMatching (dest, ".drp");
    if (project == juce::File())
    {
        error = "the package has no project file (.kelv or .drp)";
        return {};
    }
    return project;
}

juce::File unpackedProjectsFolder()
{
    return platform::documentsFolder().getChildFile ("Tavlen/Projects/Unpacked");
}
} // namespace kelv
