#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelv
{
struct ChannelDef;

namespace dw
{
struct Zone;

/** Makes a VeroWave channel of a stored VeroWave state: one zone per zone of its played program,
    with the sample found on disk or, failing that, the one stored inside the state written out
    through `storeSample`. False, with the channel untouched, when the state does not read or no
    zone gets a sample. */
bool importVeroWaveChannel (ChannelDef& channel, const std::vector<std::uint8_t>& state,
                            const std::function<std::string (const std::string&)>& resolveSamplePath,
                            const std::function<std::vector<std::uint8_t> (const std::string&)>& readFile,
                            const std::function<std::string (const std::vector<std::uint8_t>&, const std::string&)>& storeSample);

/** True for a WAV file of 8- or 16-bit integer PCM. */
bool isIntegerPcmWav (const std::vector<std::uint8_t>& bytes);

/** The zone's embedded sample as a WAV file; empty when the data does not match its layout. */
std::vector<std::uint8_t> embeddedSampleAsWav (const Zone& zone);
} // namespace dw
} // namespace kelv
