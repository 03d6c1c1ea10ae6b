#include "io/ProjectPackage.h"

#include "app/platform/Folders.h"
#include "io/DiskSync.h"
#include "io/ProjectFile.h"
#include "app/platform/Utf8Text.h"
#include "services/SampleSafety.h"

#include <zlib.h>

#include <algorithm>
#include <numeric>

namespace kelv
{
namespace
{
    juce::String utf8 (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }

    constexpr const char* notAPackage = "not a project package (empty or not a zip file)";
    constexpr const char* noProject = "the package has no project file (.kelv or .drp)";

    /** One entry of the archive's central directory, as the archive declares it. */
    struct DirectoryEntry
    {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        juce::int64 packedSize = 0;
        juce::int64 size = 0;
    };

    std::uint16_t le16 (const std::uint8_t* p) { return (std::uint16_t) (p[0] | (p[1] << 8)); }
    std::uint32_t le32 (const std::uint8_t* p) { return (std::uint32_t) le16 (p) | ((std::uint32_t) le16 (p + 2) << 16); }

    bool isProjectName (const juce::String& name) { return name.endsWithIgnoreCase (".kelv") || name.endsWithIgnoreCase (".drp"); }

    juce::String sizeText (juce::int64 bytes) { return juce::File::descriptionOfSizeInBytes (bytes); }

    /** The central directory, read from the raw bytes so that nothing unchecked reaches JUCE's
        reader (which takes names as UTF-8 without looking). */
    juce::Result readDirectory (const juce::File& package, int maxEntries, std::vector<DirectoryEntry>& entries)
    {
        entries.clear();
        juce::FileInputStream in (package);
        if (! in.openedOk())
            return juce::Result::fail (notAPackage);
        const auto length = in.getTotalLength();

        // The end record is searched for the way JUCE's reader does (backwards in 22-byte steps,
        // each step from its start, within the last megabyte), so that both read one directory.
        if (length < 98) // no archive with an entry is smaller
            return juce::Result::fail (notAPackage);
        const auto tailStart = std::max<juce::int64> (0, length - 1048576 - 22);
        std::vector<std::uint8_t> tail ((size_t) (length - tailStart));
        if (! in.setPosition (tailStart) || in.read (tail.data(), (int) tail.size()) != (int) tail.size())
            return juce::Result::fail (notAPackage);
        auto signatureIn = [&] (juce::int64 at) { return at + 4 <= length && le32 (tail.data() + (at - tailStart)) == 0x06054b50u; };
        juce::int64 found = -1;
        for (juce::int64 pos = length; pos > std::max<juce::int64> (0, length - 1048576) && found < 0;)
        {
            const auto windowStart = std::max<juce::int64> (0, pos - 22);
            for (int i = 0; i < 22 && found < 0; ++i)
                if (signatureIn (windowStart + i))
                    found = windowStart + i;
            pos = windowStart;
        }
        if (found < 0 || found + 22 > length)
            return juce::Result::fail (notAPackage);
        const auto end = (size_t) (found - tailStart);
        const auto* record = tail.data() + end;
        const int count = le16 (record + 10);
        const auto directorySize = le32 (record + 12);
        juce::int64 offset = le32 (record + 16);
        if (count == 0)
            return juce::Result::fail (notAPackage);
        if (count == 0xFFFF || offset == 0xFFFFFFFF || directorySize == 0xFFFFFFFF)
            return juce::Result::fail ("the package is in the ZIP64 form, which is not supported");
        if (count > maxEntries)
            return juce::Result::fail ("the package has too many entries (" + juce::String (count) + "; at most " + juce::String (maxEntries) + ")");

        // Some writers point at the directory's first byte after its signature; JUCE's reader
        // accepts that, so this reader does too.
        auto signatureAt = [&] (juce::int64 at)
        {
            std::uint8_t sig[4] = {};
            return at >= 0 && in.setPosition (at) && in.read (sig, 4) == 4 && le32 (sig) == 0x02014b50u;
        };
        if (! signatureAt (offset) && signatureAt (offset - 4))
            offset -= 4;
        const auto available = length - offset;
        const auto size = std::min<juce::int64> (available, directorySize);
        if (offset < 0 || size < 46 || ! in.setPosition (offset))
            return juce::Result::fail ("the package is damaged (its directory lies outside the file)");
        if (size > (64 << 20))
            return juce::Result::fail ("the package is damaged (its directory claims " + sizeText (size) + ")");
        std::vector<std::uint8_t> directory ((size_t) size);
        if (in.read (directory.data(), (int) size) != (int) size)
            return juce::Result::fail ("the package is damaged (its directory cannot be read)");

        size_t pos = 0;
        for (int i = 0; i < count; ++i)
        {
            if (pos + 46 > directory.size() || le32 (directory.data() + pos) != 0x02014b50u)
                return juce::Result::fail ("the package is damaged (entry " + juce::String (i + 1) + " of its directory is unreadable)");
            const auto* h = directory.data() + pos;
            const size_t nameLength = le16 (h + 28);
            const size_t next = pos + 46 + nameLength + le16 (h + 30) + le16 (h + 32);
            if (next > directory.size())
                return juce::Result::fail ("the package is damaged (entry " + juce::String (i + 1) + " of its directory is unreadable)");
            DirectoryEntry e;
            e.name.assign (reinterpret_cast<const char*> (h + 46), nameLength);
            if (! isValidUtf8 (e.name))
                return juce::Result::fail ("the package is damaged (the name of entry " + juce::String (i + 1) + " is not UTF-8 text)");
            e.method = le16 (h + 10);
            e.crc = le32 (h + 16);
            e.packedSize = le32 (h + 20);
            e.size = le32 (h + 24);
            if (e.packedSize == 0xFFFFFFFF || e.size == 0xFFFFFFFF)
                return juce::Result::fail ("the package is in the ZIP64 form, which is not supported");
            entries.push_back (std::move (e));
            pos = next;
        }
        return juce::Result::ok();
    }

    /** Everything that can be known from the directory before a byte is written. */
    juce::Result checkLimits (const std::vector<DirectoryEntry>& entries, const PackageLimits& limits)
    {
        juce::int64 total = 0;
        for (const auto& e : entries)
        {
            const auto name = juce::String::fromUTF8 (e.name.data(), (int) e.name.size());
            if (e.method != 0 && e.method != 8)
                return juce::Result::fail ("Entry " + name + " uses a compression method this program cannot read (" + juce::String (e.method) + ")");
            if (e.method == 0 && e.packedSize != e.size)
                return juce::Result::fail ("Entry " + name + " is damaged (its stored and declared sizes differ)");
            if (e.size > limits.ratioFreeBytes && (double) e.size > limits.maxRatio * (double) std::max<juce::int64> (e.packedSize, 1))
                return juce::Result::fail ("Entry " + name + " would unpack to " + sizeText (e.size) + " from " + sizeText (e.packedSize)
                                           + ", more than " + juce::String ((int) limits.maxRatio) + " times its packed size");
            if (isProjectName (name) && e.size > limits.maxProjectBytes)
                return juce::Result::fail ("the project file " + name + " is " + sizeText (e.size) + ", more than the "
                                           + sizeText (limits.maxProjectBytes) + " a project may have");
            total += e.size;
        }
        if (total > limits.maxTotalBytes)
            return juce::Result::fail ("the package would unpack to " + sizeText (total) + ", more than the " + sizeText (limits.maxTotalBytes) + " allowed");
        return juce::Result::ok();
    }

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

    /** Unpacks one file entry, checking what comes out against the directory: never more bytes
        than declared, exactly as many in the end, and the declared CRC. */
    juce::Result extractFile (juce::ZipFile& zip, int index, const DirectoryEntry& declared, const juce::File& target)
    {
        const auto name = zip.getEntry (index)->filename;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        if (in == nullptr)
            return juce::Result::fail ("Failed to open the zip file for reading");
        juce::FileOutputStream out (target);
        if (! out.openedOk())
            return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());

        std::vector<char> buffer (65536);
        juce::int64 written = 0;
        auto crc = crc32 (0L, Z_NULL, 0);
        for (;;)
        {
            // Asking for one byte past the declared size shows an entry that holds more.
            const auto wanted = (int) std::min<juce::int64> ((juce::int64) buffer.size(), declared.size + 1 - written);
            const auto n = in->read (buffer.data(), wanted);
            if (n <= 0)
                break;
            written += n;
            if (written > declared.size)
                return juce::Result::fail ("Entry " + name + " is damaged (it unpacks to more than the " + sizeText (declared.size) + " it declares)");
            crc = crc32 (crc, reinterpret_cast<const Bytef*> (buffer.data()), (uInt) n);
            if (! out.write (buffer.data(), (size_t) n))
                return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());
        }
        if (written != declared.size)
            return juce::Result::fail ("Entry " + name + " is damaged (it unpacks to " + sizeText (written) + " of the " + sizeText (declared.size) + " it declares)");
        if ((std::uint32_t) crc != declared.crc)
            return juce::Result::fail ("Entry " + name + " is damaged (its CRC does not match)");
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail ("Failed to write to target file: " + target.getFullPathName());
        return juce::Result::ok();
    }

    juce::Result extract (juce::ZipFile& zip, const std::vector<DirectoryEntry>& declared, const juce::File& dest)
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
            if (const auto r = extractFile (zip, i, declared[(size_t) i], target); r.failed())
                return r;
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

juce::File ProjectPackage::unpack (const juce::File& package, const juce::File& root, juce::String& error, const PackageLimits& limits)
{
    auto refuse = [&] (const juce::String& message)
    {
        error = message;
        return juce::File();
    };

    std::vector<DirectoryEntry> declared;
    if (const auto read = readDirectory (package, limits.maxEntries, declared); read.failed())
        return refuse (read.getErrorMessage());
    const bool hasProject = std::any_of (declared.begin(), declared.end(), [] (const DirectoryEntry& e)
                                         { return isProjectName (juce::String::fromUTF8 (e.name.data(), (int) e.name.size())); });
    if (! hasProject)
        return refuse (noProject);
    if (const auto checked = checkLimits (declared, limits); checked.failed())
        return refuse (checked.getErrorMessage());

    // JUCE reads the same directory; anything it sees differently is a damaged archive.
    juce::ZipFile zip (package);
    bool same = zip.getNumEntries() == (int) declared.size();
    for (int i = 0; same && i < zip.getNumEntries(); ++i)
        same = zip.getEntry (i)->filename.toStdString() == declared[(size_t) i].name;
    if (! same)
        return refuse ("the package is damaged (its directory cannot be read)");

    root.createDirectory();
    const auto dest = root.getNonexistentChildFile (juce::File::createLegalFileName (package.getFileNameWithoutExtension()), {}, false);

    if (const auto checked = checkEntries (zip, dest); checked.failed())
        return refuse (checked.getErrorMessage());
    const auto total = std::accumulate (declared.begin(), declared.end(), (juce::int64) 0, [] (juce::int64 sum, const DirectoryEntry& e) { return sum + e.size; });
    if (const auto free = root.getBytesFreeOnVolume(); free > 0 && total > free)
        return refuse ("not enough free disk space to unpack the package (" + sizeText (total) + " needed, " + sizeText (free) + " free)");
    if (! dest.createDirectory())
        return refuse ("could not create " + dest.getFullPathName());

    // A refused package leaves nothing behind: the folder is new, so all of it goes.
    if (const auto extracted = extract (zip, declared, dest); extracted.failed())
    {
        dest.deleteRecursively();
        return refuse (extracted.getErrorMessage());
    }

    auto project = firstMatching (dest, ".kelv");
    if (project == juce::File())
        project = firstMatching (dest, ".drp");
    if (project == juce::File())
    {
        dest.deleteRecursively();
        return refuse (noProject);
    }
    return project;
}

juce::File unpackedProjectsFolder()
{
    return platform::documentsFolder().getChildFile ("Tavlen/Projects/Unpacked");
}
} // namespace kelv
