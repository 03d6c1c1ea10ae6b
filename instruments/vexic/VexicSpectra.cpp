#include "instruments/vexic/VexicSpectra.h"

#include "app/platform/Sha256.h"
#include "instruments/vendorfile/VendorFile.h"

#include <cstring>
#include <map>
#include <mutex>

#ifndef KELV_VEXIC_ENGINE_DIGEST
#define KELV_VEXIC_ENGINE_DIGEST ""
#endif

namespace kelv
{
namespace vexic
{
    const SpectraFileLayout& releaseLayout()
    {
        static const SpectraFileLayout layout = [] {
            SpectraFileLayout l;
            l.digest = KELV_VEXIC_ENGINE_DIGEST;
            // The chunks known for the simplest spectra; the rest come with the release's table.
            l.offsets[0][0] = 0x8B0E0;
            l.offsets[1][0] = 0x8B110;
            l.offsets[2][0] = 0x8FF70;
            l.offsets[3][0] = 0x8F4F0;
            l.offsets[4][0] = 0x8B100;
            l.offsets[4][1] = 0x8E150;
            return l;
        }();
        return layout;
    }

    const char* engineFileDrPath() { return "%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Diziz Edazevave\\Diziz Edazevave_x64.dll"; }

    std::shared_ptr<const BuiltinSpectra> loadBuiltinSpectra (const std::string& path) { return loadBuiltinSpectra (path, releaseLayout()); }

    std::shared_ptr<const BuiltinSpectra> loadBuiltinSpectra (const std::string& path, const SpectraFileLayout& layout)
    {
        static std::mutex cacheMutex;
        static std::map<std::string, std::shared_ptr<const BuiltinSpectra>> cache;
        std::lock_guard<std::mutex> lock (cacheMutex);
        if (auto found = cache.find (path); found != cache.end())
            return found->second;

        auto table = std::make_shared<BuiltinSpectra>();
        std::vector<char> bytes;
        if (! path.empty() && readVendorFile (path, bytes) && bytes.size() > 4096
            && vendorDigestMatches (sha256Hex (bytes.data(), bytes.size()), layout.digest))
        {
            table->loaded = true;
            for (int s = 1; s <= 32; ++s)
                for (int j = 0; j < 64; ++j)
                {
                    float* to = table->spectra[(size_t) s].data() + 4 * j;
                    const std::uint64_t at = layout.offsets[(size_t) s - 1][(size_t) j];
                    if (at != 0 && at + 16 <= bytes.size())
                        for (int k = 0; k < 4; ++k)
                        {
                            const std::uint32_t word = vendorimage::u32At (bytes, at + 4 * (std::uint64_t) k);
                            std::memcpy (to + k, &word, 4);
                        }
                    else
                        std::memset (to, 0, 16);
                }
        }
        cache.emplace (path, table);
        return table;
    }
} // namespace vexic

bool vexicSpectraAvailable (const std::string& path) { return vexic::loadBuiltinSpectra (path)->loaded; }
} // namespace kelv
