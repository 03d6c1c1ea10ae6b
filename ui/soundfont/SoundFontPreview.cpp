#include "ui/soundfont/SoundFontPreview.h"

#include "engine/AudioEngine.h"
#include "engine/samples/SampleData.h"
#include "instruments/soundfont/SoundFontInstrument.h"
#include "model/ChannelDef.h"

#include <atomic>
#include <thread>

namespace kelv
{
namespace
{
std::atomic<std::int32_t> previewGeneration { 0 };
} // namespace

void previewSoundFontPreset (AudioEngine& engine, const std::string& path, int bank, int program)
{
    const auto generation = ++previewGeneration;
    std::thread ([&engine, path, bank, program, generation]
    {
        auto handle = sf::acquireFontAndWait (sf::FontCache::instance(), path);
        if (handle->live.load (std::memory_order_acquire) == nullptr || previewGeneration.load() != generation)
            return;
        auto inst = sf::createSoundFontInstrument (handle);
        inst->prepare (48000.0);
        inst->configure (sf::makeChannel (path, bank, program), 120.0);
        auto sample = std::make_shared<SampleData>();
        sample->left.assign (76800, 0.0f);
        sample->right.assign (76800, 0.0f);
        sample->sampleRate = 48000.0;
        const int key = bank == 128 ? 38 : 60;
        inst->noteOn (key, 0.8f);
        for (int block = 0; block < 300; ++block)
        {
            if (block == 132)
                inst->noteOff (key);
            inst->render (sample->left.data() + block * 256, sample->right.data() + block * 256, 256, 1.0f, 1.0f);
        }
        juce::MessageManager::callAsync ([&engine, sample, generation]() mutable
        {
            if (previewGeneration.load() == generation)
                engine.playPreview (std::shared_ptr<const SampleData> (std::move (sample)), false, 0.8f, false);
        });
    }).detach();
}
} // namespace kelv
