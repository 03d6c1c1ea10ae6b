#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelv
{
/** Writes one take into a RIFF WAVE file (24-bit PCM or 32-bit float) that stays valid on
    disk: the header is rewritten and the file committed at least every commitSeconds of audio. */
class TakeWriter
{
public:
    TakeWriter() = default;
    ~TakeWriter();
    TakeWriter (const TakeWriter&) = delete;
    TakeWriter& operator= (const TakeWriter&) = delete;

    bool open (const std::string& path, double sampleRate, int channels, bool isFloat, double commitSeconds);
    /** One pointer per writer channel; a null channel writes silence. */
    bool write (const float* const* channelData, int frames);
    bool close();
    std::string error() const { return lastError; }
    bool writeHeader();

    int64_t framesWrittenSoFar() const noexcept { return framesWritten; }
    int64_t commitInterval() const noexcept { return commitEvery; }
    bool isOpen() const noexcept { return file != nullptr; }

private:
    int bytesPerSample() const noexcept { return isFloat ? 4 : 3; }

    std::FILE* file = nullptr;
    int channels = 1;
    bool isFloat = true;
    double sampleRate = 48000.0;
    int64_t framesWritten = 0;
    int64_t framesSinceCommit = 0;
    int64_t commitEvery = 48000;
    std::vector<uint8_t> buffer;
    std::string lastError;
};

namespace takes
{
/** What the chunk walk of a WAV file found. */
struct WavInfo
{
    int formatTag = 0;
    int channels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0.0;
    int64_t dataStart = -1;
    uint32_t dataSize = 0;
    uint32_t riffSize = 0;
    int64_t dataSizeFieldOffset = -1;
};

/** Opens a UTF-8 path; all take file access goes through here. */
std::FILE* openFile (const std::string& utf8Path, const char* mode);
bool readWavInfo (std::FILE* file, WavInfo& info);
/** Fixes the size fields of a take left behind by a crash (whole frames only). */
bool repairWav (const std::string& path, int64_t* frames, bool* changed);
/** Reads a PCM (16/24/32-bit) or float take into memory. */
bool readWav (const std::string& path, std::vector<std::vector<float>>& channels, double* sampleRate);
} // namespace takes
} // namespace kelv
