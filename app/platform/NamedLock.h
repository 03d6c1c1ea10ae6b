#pragma once

#include <juce_core/juce_core.h>

namespace kelv::platform
{
/** A named lock between processes of the same user: one holder at a time. Built on an advisory
    lock of a file in the settings folder, so two holders in one process exclude each other too.
    Released when the object is destroyed or the process ends. */
class NamedLock
{
public:
    explicit NamedLock (const juce::String& name);
    ~NamedLock();

    NamedLock (const NamedLock&) = delete;
    NamedLock& operator= (const NamedLock&) = delete;

    /** Takes the lock without waiting; true when this object holds it. */
    bool tryEnter();
    void exit();
    bool isHeld() const noexcept { return descriptor >= 0; }

    /** The file the lock is kept on. */
    static juce::File lockFileFor (const juce::String& name);

private:
    juce::String name;
    int descriptor = -1;
};
} // namespace kelv::platform
