#include "io/DiskSync.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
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
} // namespace kelv
