#include "io/DiskSync.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace kelv
{
bool syncFileToDisk (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync (fd) == 0;
    ::close (fd);
    return ok;
#endif
}

namespace
{
    bool isTemporaryNameOf (const juce::String& name, const juce::String& stem, const juce::String& extension)
    {
        const auto prefix = stem + "_temp";
        if (! name.startsWith (prefix) || ! name.endsWith (extension))
            return false;
        const auto digits = name.substring (prefix.length(), name.length() - extension.length());
        return digits.isNotEmpty() && digits.containsOnly ("0123456789abcdef");
    }

    /** A plain file, not a link or folder, so a crafted name can never lead a delete elsewhere. */
    bool isPlainFile (const juce::File& file)
    {
#if JUCE_WINDOWS
        return file.existsAsFile() && ! file.isSymbolicLink();
#else
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
    }
} // namespace

int removeInterruptedSaves (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto stem = target.getFileNameWithoutExtension();
    const auto extension = target.getFileExtension();
    if (stem.isEmpty() || ! folder.isDirectory())
        return 0;
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, stem + "_temp*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file != target && isTemporaryNameOf (file.getFileName(), stem, extension) && isPlainFile (file) && file.deleteFile())
            ++removed;
    }
    return removed;
}
} // namespace kelv
