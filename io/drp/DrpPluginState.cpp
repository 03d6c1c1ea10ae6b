#include "io/drp/DrpPluginState.h"

#include "fx/blocks/ZavovarPreset.h"
#include "instruments/vozude/VozudeState.h"
#include "instruments/drgen/common/DrInstallationFiles.h"
#include "io/drp/DrPaths.h"
#include "io/drp/DrpImport.h"
#include "model/ChannelDef.h"

#include <cmath>

#include <cstring>

namespace kelv
{
std::optional<std::vector<std::uint8_t>> drpPluginState (const std::vector<std::uint8_t>& file)
{
    const std::uint64_t size = file.size();
    if (size <= 21 || std::memcmp (file.data(), "DRhd", 4) != 0)
        return std::nullopt;
    const auto declared = (std::int32_t) ((std::uint32_t) file[4] | (std::uint32_t) file[5] << 8 | (std::uint32_t) file[6] << 16 | (std::uint32_t) file[7] << 24);
    const std::uint64_t header = declared < 0 ? 0u : (std::uint64_t) declared;
    if (size < 16 + header || std::memcmp (file.data() + 8 + header, "DRdt", 4) != 0)
        return std::nullopt;

    std::uint64_t position = 16 + header;
    while (position < size)
    {
        const std::uint8_t id = file[position++];
        std::uint64_t length = 0;
        if (id < 64)
            length = 1;
        else if (id < 128)
            length = 2;
        else if (id < 192)
            length = 4;
        else
        {
            // Seven bits a byte, least significant first, at most five bytes; a file that ends
            // inside the size keeps what was read and has no value bytes left.
            for (int shift = 0; shift < 35 && position < size; shift += 7)
            {
                const std::uint8_t b = file[position++];
                length |= (std::uint64_t) (b & 0x7f) << shift;
                if ((b & 0x80) == 0)
                    break;
            }
        }
        if (length > size - position)
            return std::nullopt;
        if (id == 213)
            return std::vector<std::uint8_t> (file.begin() + (std::ptrdiff_t) position, file.begin() + (std::ptrdiff_t) (position + length));
        position += length;
    }
    return std::nullopt;
}

bool appendCompressionPreset (std::vector<float>& params, const std::string& path, const DrpImportOptions& options)
{
    std::optional<std::vector<std::uint8_t>> state;
    if (! path.empty() && options.readFile && (! options.fileExists || options.fileExists (path)))
        state = drpPluginState (options.readFile (path));
    if (! state || hlfx::parseZavovarState (*state, hlfx::zavovar) == nullptr)
        return false;
    params.push_back ((float) state->size());
    for (auto b : *state)
        params.push_back ((float) b);
    return true;
}

void appendHarmovaCompression (ChannelDef& channel, const DrpImportOptions& options)
{
    constexpr size_t parameterCount = 1156;
    constexpr int compressionType = 103;
    if (channel.modelParams.size() < parameterCount)
        return;
    const float chosen = channel.modelParams[compressionType];
    const long n = std::isfinite (chosen) ? std::lround (chosen) : 0L;
    if (n < 1)
        return;
    std::vector<float> preset;
    if (appendCompressionPreset (preset, zadodezoCompressorPresetPath (options, (int) n), options))
    {
        channel.modelParams.resize (parameterCount);
        channel.modelParams.insert (channel.modelParams.end(), preset.begin(), preset.end());
    }
    else if (options.report != nullptr)
        DrpImportReport::count (options.report->unsupported, "Zadodezo compressor (preset not found)");
}

void appendVozudeCompression (ChannelDef& channel, const DrpImportOptions& options)
{
    const auto n = vozude::vozudeCompressorPreset (channel.pluginState);
    if (n < 1)
        return;
    std::vector<float> params;
    if (appendCompressionPreset (params, vozudeCompressorPresetPath (options, n), options))
        channel.modelParams = std::move (params);
    else if (options.report != nullptr)
        DrpImportReport::count (options.report->unsupported, "Vozude compressor (preset not found)");
}
} // namespace kelv
