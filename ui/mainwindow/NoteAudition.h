#pragma once

#include <functional>
#include <vector>

namespace kelv
{
/** Notes sounded from the interface (the typing keyboard), each remembered with the tag that
    started it (the key code) so its release can find it. Message thread only. */
class NoteAudition
{
public:
    /** Sends one note on (velocity above 0) or off (velocity 0, down false). */
    using Send = std::function<void (int channel, int key, float velocity, bool down)>;

    struct Note
    {
        int channel, key, tag;
    };

    explicit NoteAudition (Send sendFunction = {}) : send (std::move (sendFunction)) {}

    void setSend (Send sendFunction) { send = std::move (sendFunction); }

    /** Sounds a note; a note already sounding on that channel and key is released first.
        Channels below 0 and keys from 128 are ignored. */
    void play (int channel, int key, float velocity, int tag);

    /** Releases the notes that a tag started, in the order they were played. */
    void release (int tag);

    /** Releases every sounding note and empties the list. */
    void stopAll();

    bool holdsTag (int tag) const;
    const std::vector<Note>& sounding() const noexcept { return notes; }

    Send send;

private:
    void sendOff (const Note& note);
    std::vector<Note> notes;
};
} // namespace kelv
