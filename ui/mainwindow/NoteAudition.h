#pragma once

#include <functional>
#include <vector>

namespace kelv
{
/** The notes an editor has started from the keyboard or the mouse, each released exactly once:
    when struck again, when its source lets go, on stopAll, at the latest on destruction.
    Knows nothing of the engine: the owner installs send. Message thread only. */
class NoteAudition
{
public:
    struct Sounding
    {
        int channel = 0;
        int key = 0;
        int tag = 0;
    };

    NoteAudition() = default;
    ~NoteAudition();
    NoteAudition (const NoteAudition&) = delete;
    NoteAudition& operator= (const NoteAudition&) = delete;

    /** (channel, key, velocity, on); may stay empty. */
    std::function<void (int channel, int key, float velocity, bool on)> send;

    /** Starts a note; one already sounding on that channel and key is released first. */
    void play (int channel, int key, float velocity, int tag);
    void releaseTag (int tag);
    void stopAll();

    const std::vector<Sounding>& sounding() const noexcept { return notes; }

private:
    void release (const Sounding& note) const;

    std::vector<Sounding> notes;
};
} // namespace kelv
