#include "fx/roderizizo/ModuleProcessor.h"

#include "instruments/WavPackReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>

namespace kelv::roderizizo
{
namespace
{
constexpr int maxFrames = 512;

std::mutex folderLock;
std::string& impulseFolder()
{
    static std::string folder;
    return folder;
}

std::vector<std::uint8_t> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return {};
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

void setImpulseFolder (const std::string& folder)
{
    const std::lock_guard<std::mutex> lock (folderLock);
    impulseFolder() = folder;
}

void ModuleProcessor::configure()
{
    const int e = std::clamp (record.oversampling, 0, 4);
    upStages.assign ((size_t) e, {});
    downStages.assign ((size_t) e, {});
    lowCutCoef = (float) (44100.0 / sampleRate * 2.2834999999999997e-5);
    lowCutDamping = 0.96f;
    for (auto& channel : lowCut)
        channel[0] = channel[1] = 0.0;

    distortion.configure (record.distortionType, record.words.data(), sampleRate, e);
    filter.configure (record.filterType, record.filterFlag, record.words[39] / 10000.0f, record.words[40] / 10000.0f,
                      sampleRate * (1 << e));
    if (record.category == 2)
        setupChorus();
    else
        chorus.reset();
    ampCab.clear();
    if (record.category == 3)
        loadImpulse();

    const int frames = maxFrames << (record.category < 2 ? e : 0);
    osBufferA.assign ((size_t) (2 * frames), 0.0f);
    osBufferB.assign ((size_t) (2 * frames), 0.0f);
    input.assign ((size_t) (2 * frames), 0.0f);
    dry.assign ((size_t) (2 * frames), 0.0f);
    distortion.reserve (frames);
    ampCab.reserve (maxFrames);
    chorusLeft.assign (maxFrames, 0.0f);
    chorusRight.assign (maxFrames, 0.0f);
}

void ModuleProcessor::clearMemory() noexcept
{
    const int e = (int) upStages.size();
    std::fill (upStages.begin(), upStages.end(), dsp::HalfbandStage {});
    std::fill (downStages.begin(), downStages.end(), dsp::HalfbandStage {});
    for (auto& channel : lowCut)
        channel[0] = channel[1] = 0.0;
    distortion.configure (record.distortionType, record.words.data(), sampleRate, e);
    filter.configure (record.filterType, record.filterFlag, record.words[39] / 10000.0f, record.words[40] / 10000.0f, sampleRate * (1 << e));
    ampCab.clearMemory();
    if (chorus != nullptr)
    {
        applyChorusSettings();
        chorus->flushParams();
        chorus->clearBuffers();
    }
}

void ModuleProcessor::setupChorus()
{
    chorus = std::make_unique<drdelay::Delay3Engine> (44100.0);
    applyChorusSettings();
    chorus->setSampleRate (44100.0);
    chorus->setSampleRate (sampleRate);
}

void ModuleProcessor::applyChorusSettings() noexcept
{
    static constexpr float settings[26] = { 1.0f, 0.33f, 0.0f, 1.0f, 0.06779661f, 0.84f, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f,
                                            1.0f, 0.16f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f };
    chorus->setTempo (120.0);
    for (int i = 0; i < 26; ++i)
        chorus->setParam (i, settings[i]);
    const int variant = std::clamp (record.chorusVariant, 0, 2);
    chorus->setParam (1, variant == 0 ? 0.33f : (variant == 1 ? 0.0f : 0.66f));
    chorus->setParam (5, variant == 0 ? 0.84f : 0.5f);
    const auto& w = record.words;
    chorus->setParam (4, (float) (w[43] / 768.0));
    chorus->setParam (14, (float) (w[44] / 6000.0));
    chorus->setParam (8, (float) (w[45] / 6000.0));
    chorus->setParam (9, (float) (w[46] / 6000.0));
    chorus->setParam (11, (float) (w[47] / 6000.0));
    chorus->setParam (12, (float) (w[47] / 6000.0));
    chorus->setParam (24, (float) ((w[48] + 3000.0) / 6000.0));
}

void ModuleProcessor::runChorus (const float* in, float* work, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
    {
        chorusLeft[(size_t) i] = in[2 * i];
        chorusRight[(size_t) i] = in[2 * i + 1];
    }
    chorus->process (chorusLeft.data(), chorusRight.data(), frames);
    for (int i = 0; i < frames; ++i)
    {
        work[2 * i] = chorusLeft[(size_t) i];
        work[2 * i + 1] = chorusRight[(size_t) i];
    }
}

void ModuleProcessor::loadImpulse()
{
    auto bytes = record.impulseData;
    const auto& rows = impulseTable();
    const auto& row = rows[(size_t) std::clamp (record.impulse, 0, (int) rows.size() - 1)];
    if (bytes.empty() && ! row.fileName.empty())
    {
        std::string folder;
        {
            const std::lock_guard<std::mutex> lock (folderLock);
            folder = impulseFolder();
        }
        if (! folder.empty())
            bytes = readFile (folder + "/" + row.fileName);
    }
    if (! bytes.empty())
    {
        DecodedAudio decoded;
        if (readWavPack (bytes.data(), bytes.size(), decoded) && ! decoded.channels.empty())
        {
            const auto& left = decoded.channels[0];
            const auto& right = decoded.channels.size() >= 2 && ! decoded.channels[1].empty() ? decoded.channels[1] : decoded.channels[0];
            ampCab.load (left, right, row.gain, sampleRate);
        }
    }
    ampCab.setMatrices (record.words[41], record.words[42], sampleRate);
}

void ModuleProcessor::process (float* buffer, int frames) noexcept
{
    if (frames < 1 || record.off)
        return;
    frames = std::min (frames, maxFrames);
    const int e = (int) upStages.size();
    const bool oversampled = record.category < 2 && e >= 1;
    int n = frames;
    float* work = buffer;
    if (oversampled)
    {
        const float* from = buffer;
        for (int i = 0; i < e; ++i)
        {
            float* to = ((i - e) % 2 == 0) ? osBufferB.data() : osBufferA.data();
            upStages[(size_t) i].upsample (from, to, frames << i);
            upStages[(size_t) i].flush (false);
            from = to;
        }
        n = frames << e;
        work = osBufferA.data();
    }

    const float inGain = (float) (record.words[36] / 5000.0);
    for (int i = 0; i < 2 * n; ++i)
        input[(size_t) i] = work[i] * inGain;
    std::copy (input.begin(), input.begin() + 2 * n, dry.begin());

    switch (record.category)
    {
        case 0:
            std::copy (input.begin(), input.begin() + 2 * n, work);
            distortion.process (input.data(), work, n);
            break;
        case 1:
            std::copy (input.begin(), input.begin() + 2 * n, work);
            filter.process (work, n);
            break;
        case 2:
            if (chorus != nullptr)
                runChorus (input.data(), work, n);
            break;
        case 3: ampCab.process (input.data(), work, n); break;
        default: break;
    }

    const float m = (float) (record.words[37] / 10000.0), dryShare = (float) (1.0 - record.words[37] / 10000.0);
    const float o = (float) (record.words[38] / 5000.0);
    for (int i = 0; i < 2 * n; ++i)
        work[i] = (work[i] * m + dry[(size_t) i] * dryShare) * o;

    if (oversampled)
    {
        const float* from = osBufferA.data();
        int count = n / 2;
        for (int i = 0; i < e; ++i)
        {
            float* to = i == e - 1 ? buffer : (i % 2 == 0 ? osBufferB.data() : osBufferA.data());
            downStages[(size_t) i].downsample (from, to, count);
            downStages[(size_t) i].flush (false);
            from = to;
            count /= 2;
        }
    }

    if (record.category == 0 && record.lowCut)
    {
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
            {
                double& s = lowCut[c][0];
                double& v = lowCut[c][1];
                const double x = buffer[2 * i + c];
                v = v + (x - s) * lowCutCoef;
                s = s + v;
                buffer[2 * i + c] = (float) (x - s);
                v = v * lowCutDamping;
            }
        for (auto& channel : lowCut)
            for (auto& v : channel)
                if (std::abs (v) <= 0x1p-24)
                    v = 0.0;
    }
}
} // namespace kelv::roderizizo
