#include "app/platform/NamedLock.h"

#include "app/platform/Folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelv::platform
{
NamedLock::NamedLock (const juce::String& lockName) : name (lockName) {}

NamedLock::~NamedLock() { exit(); }

juce::File NamedLock::lockFileFor (const juce::String& lockName)
{
    return settingsFile (".locks").getChildFile (juce::File::createLegalFileName (lockName) + ".lock");
}

bool NamedLock::tryEnter()
{
    if (isHeld())
        return true;
    const auto file = lockFileFor (name);
    if (! file.getParentDirectory().createDirectory())
        return false;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // flock belongs to the open file description, so a second object in this process is refused too.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return false;
    }
    descriptor = fd;
    return true;
}

void NamedLock::exit()
{
    if (! isHeld())
        return;
    ::flock (descriptor, LOCK_UN);
    ::close (descriptor);
    descriptor = -1;
}
} // namespace kelv::platform
