#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

// The container of DO Rodive's event files: a "DRhd" header chunk, then a "DRdt" chunk holding a
// flat stream of tagged events that runs to the end of the buffer. The reader walks that stream
// without copying anything: data events point into the caller's bytes.
namespace drp
{
using Bytes = std::span<const std::uint8_t>;

/** Data the reader cannot read at all; what() is shown to the user as it is. */
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** One event. Byte, word and dword events fill `value`; data events (class 3) fill `data`
    (pointing into the reader's buffer) and `length`. */
struct Event
{
    std::uint32_t id = 0;
    std::uint32_t value = 0;
    const std::uint8_t* data = nullptr;
    std::uint64_t length = 0;
};

/** A cursor over the events of one file image. A plain value that does not own the bytes. */
struct Reader
{
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::uint16_t format = 0;
    std::uint16_t channelCount = 0;
    std::uint16_t ppq = 96;
    std::uint64_t dataStart = 0;      // the first event's offset
    std::uint64_t declaredLength = 0; // the DRdt chunk's own length field

    /** Checks the header and places the cursor on the first event; throws Error. */
    explicit Reader (Bytes bytes);

    /** Reads the next event into `out`; false at the end of the buffer (out untouched).
        Throws Error for an event that runs past the end or has a bad length. */
    bool next (Event& out);

    /** Throws the truncation error unless n more bytes lie at the cursor. */
    void require (std::uint64_t n) const;

    /** True when the DRdt chunk declares more bytes than the buffer holds: the file was cut
        short, and events that once followed are gone even where the last one read is whole. */
    bool isCutShort() const noexcept { return declaredLength > size - dataStart; }
};

/** "a.b.c" as a * 1000000 + b * 1000 + c (modulo 2^32); stops at the first byte that is neither
    a digit nor one of the first two dots. */
std::uint32_t versionNumber (const std::string& text);

/** The version text of a project (Latin-1, as UTF-8) from a quick look at its first 64 events;
    empty when there is none or the bytes are not a readable file. Never throws. */
std::string peekVersion (Bytes bytes);

/** True for an event stream that holds mixer insert events and no channel or pattern; false for
    anything else, unreadable bytes included. Never throws. */
bool looksLikeMixerState (Bytes bytes);

/** Appends one code point as UTF-8; a surrogate or a value above U+10FFFF becomes U+FFFD, so the
    text is always valid UTF-8. */
void appendUtf8 (std::string& out, std::uint32_t codePoint);

/** The text of a text event: UTF-16 from DR version 11.5.5 on, Latin-1 before; both end at the
    first zero unit. */
std::string decodeText (const Event& event, std::uint32_t versionNumber);
} // namespace drp
