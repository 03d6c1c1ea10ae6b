#include "instruments/vayler/VaylerDllData.h"

#include "app/platform/Sha256.h"
#include "instruments/vendorfile/VendorFile.h"

#include <cstring>
#include <map>
#include <mutex>

#ifndef KELV_VAYLER_ENGINE_DIGEST
#define KELV_VAYLER_ENGINE_DIGEST ""
#endif
#ifndef KELV_VAYLER_ENGINE_IMAGE_DIGEST
#define KELV_VAYLER_ENGINE_IMAGE_DIGEST ""
#endif

namespace kelv::vayler
{
namespace
{
    using namespace vendorimage;

    std::shared_ptr<DllData> readTables (const std::vector<char>& bytes)
    {
        const std::uint64_t size = bytes.size();
        const std::uint32_t header = size < 64 ? 0 : u32At (bytes, 0x3C);
        const std::uint32_t imageBase = u32At (bytes, (std::uint64_t) header + 52);
        const auto offsetOf = [&] (std::uint32_t address) { return fileOffsetOf (bytes, address - imageBase); };

        auto data = std::make_shared<DllData>();
        for (int i = 0; i < 15; ++i)
        {
            const auto o = offsetOf (pickAddresses[i]);
            if (o + 2 > size)
                return {};
            const auto n = (std::int16_t) u16At (bytes, o);
            if (n < 3 || o + 2 + 2 * (std::uint64_t) n > size)
                return {};
            auto& pick = data->picks[(size_t) pickSlots[i]];
            pick.resize ((size_t) n + 1);
            for (int k = 0; k <= n; ++k)
                pick[(size_t) k] = (std::int16_t) u16At (bytes, o + 2 * (std::uint64_t) k);
        }
        const auto chords = offsetOf (chordShapesAddress);
        if (chords + 72 > size)
            return {};
        std::memcpy (data->chordShapes.data(), bytes.data() + chords, 72);
        // A glide table that cannot be read leaves its entries 0; the load still succeeds.
        const auto readWords = [&] (std::uint32_t address, std::array<float, 7>& out)
        {
            const auto o = offsetOf (address);
            for (int k = 0; k < 7; ++k)
            {
                const std::uint32_t word = u32At (bytes, o + 4 * (std::uint64_t) k);
                std::memcpy (&out[(size_t) k], &word, 4);
            }
        };
        readWords (glideFixedAddress, data->glideTimesFixed);
        readWords (glideDynamicAddress, data->glideTimesDynamic);
        return data;
    }
} // namespace

const EngineFileDigests& releaseDigests()
{
    static const EngineFileDigests digests { KELV_VAYLER_ENGINE_DIGEST, KELV_VAYLER_ENGINE_IMAGE_DIGEST };
    return digests;
}

const char* engineFileDrPath() { return "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\DO Vidori\\Vayler_Engine.dll"; }

std::shared_ptr<const DllData> loadDllData (const std::string& path) { return loadDllData (path, releaseDigests()); }

std::shared_ptr<const DllData> loadDllData (const std::string& path, const EngineFileDigests& accepted)
{
    static std::mutex cacheMutex;
    static std::map<std::string, std::weak_ptr<DllData>> cache;
    std::lock_guard<std::mutex> lock (cacheMutex);
    auto& entry = cache[path];
    if (auto live = entry.lock())
        return live;
    std::vector<char> bytes;
    if (! readVendorFile (path, bytes) || bytes.size() < 4096)
        return {};
    if (! vendorDigestMatches (sha256Hex (bytes.data(), bytes.size()), accepted.whole)
        && ! vendorDigestMatches (vendorFileDigest (bytes), accepted.normalised))
        return {};
    auto data = readTables (bytes);
    if (data != nullptr)
        entry = data;
    return data;
}

bool engineFileAvailable (const std::string& path) { return loadDllData (path) != nullptr; }
} // namespace kelv::vayler
