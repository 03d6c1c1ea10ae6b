// Configuring side of the spectral engine: sizing every buffer the audio thread will use.
#include "instruments/zare/ZareEngine.h"

#include "fx/blocks/ZavovarEngine.h"

#include <algorithm>

namespace kelv
{
namespace
{
/** Voices are made up front (the audio thread never grows the pool): all 64 while they fit in
    this budget, else as many as do, at least 8. */
constexpr size_t voiceMemoryBudget = 48u << 20;

int nextPowerOfTwo (std::int64_t n)
{
    int m = 1;
    while (m < n)
        m *= 2;
    return m;
}
} // namespace

ZareEngine::ZareEngine (std::shared_ptr<ZarePatch> patchIn) : patchRef (std::move (patchIn)), p (*patchRef)
{
    wide = zare::processorHasAvx();
    zare::limitZareParam (0, 0); // builds the parameter table here, not on the audio thread
    busLength = p.oversampling * 512;
    for (auto* b : { &busLeft, &busRight, &wetLeft, &wetRight })
        b->assign ((size_t) busLength, 0.0f);
    fftWork.assign ((size_t) std::max (2, 2 * p.fftSize), 0.0);
    for (auto* s : { &scratchA, &scratchB, &scratchC })
        s->assign ((size_t) std::max (1, p.harmonicCount), 0.0f);

    // Chorus lines long enough for the widest sweep any chorus setting can ask for, so a change of
    // the chorus on the audio thread never resizes them.
    const double widest = 6615.0 * std::trunc (p.internalRate) / 44100.0 + 64.0;
    const int chorusLength = nextPowerOfTwo ((std::int64_t) (busLength + std::max<double> (widest, p.chorusSpan) + 16));
    chorusLeft.assign ((size_t) chorusLength, 0.0f);
    chorusRight.assign ((size_t) chorusLength, 0.0f);
    chorusMask = (std::uint32_t) chorusLength - 1u;
    chorusWrite = 0;
    tapCounters.assign (18, 0);
    for (size_t i = 0; i < p.chorusTaps.size(); ++i)
        tapCounters[i] = (std::int32_t) p.chorusTaps[i].phase;
    chorusKey = p.values[23];

    if (p.delayActive)
    {
        // Room for the longest delay the time and offset parameters can reach at this tempo.
        const double F = std::trunc (p.internalRate);
        const double longest = std::max (F, F * 384.0 * 0.3125 / std::max (1.0, (double) (float) p.tempo)) + 0.5 * F + busLength + 2;
        delayLine.assign ((size_t) (2 * std::max<double> (longest, p.delayLineLength)), 0.0f);
        delayRead = 0;
        delayWrite = p.delayLength % std::max (1, p.delayLineLength);
        delayGain = p.delayFeedback;
    }

    if (p.reverbActive)
    {
        const int F = (int) std::trunc (p.internalRate);
        tank.allocate (F);
        const double longest = std::max ((double) F, F * 384.0 * 0.3125 / std::max (1.0, (double) (float) p.tempo)) + 2;
        predelayLine.assign ((size_t) longest, 0.0f);
        setupReverb();
    }

    if (p.magicDust != nullptr)
        hlfx::configureZavovar (magicDust, std::make_shared<hlfx::ZavovarPreset> (*p.magicDust), p.hostRate, p.magicDustAmount);

    updateSilentLimit();
    silentCount = silentLimit;

    const size_t voiceBytes = sizeof (ZareVoice) + 2 * ((size_t) p.tableSize + 64) * sizeof (float)
                              + 6 * (size_t) p.harmonicCount * sizeof (float) + 8 * (size_t) p.controlBlock * sizeof (float);
    const int voices = (int) std::clamp<size_t> (voiceMemoryBudget / std::max<size_t> (1, voiceBytes), 8, 64);
    pool.reserve (64);
    active.reserve (64);
    growPool (voices);
}

ZareEngine::~ZareEngine() = default;

void ZareEngine::growPool (int n)
{
    for (int i = 0; i < n && pool.size() < 64; ++i)
    {
        auto v = std::make_unique<ZareVoice>();
        for (auto& t : v->tables)
            t.assign ((size_t) p.tableSize + 64, 0.0f);
        v->newest = v->tables[0].data();
        v->previous = v->tables[1].data();
        const auto H = (size_t) std::max (1, p.harmonicCount);
        for (auto* a : { &v->real, &v->imag, &v->decay, &v->randoms })
            a->assign (H, 0.0f);
        if (p.secondSpectrum)
        {
            v->sustainReal.assign (H, 0.0f);
            v->sustainImag.assign (H, 0.0f);
        }
        v->oscLeft.assign ((size_t) p.controlBlock, 0.0f);
        v->oscRight.assign ((size_t) p.controlBlock, 0.0f);
        v->filterLeft.assign (2 * (size_t) p.controlBlock, 0.0f);
        v->filterRight.assign (2 * (size_t) p.controlBlock, 0.0f);
        v->filterSections.assign ((size_t) std::max (1, p.filterStages), {});
        pool.push_back (std::move (v));
    }
}

void ZareEngine::updateSilentLimit() noexcept
{
    std::int64_t limit = (std::int64_t) std::trunc (2.0 * p.hostRate);
    if (p.delayActive)
        limit += 4 * (std::int64_t) p.delayLineLength;
    if (p.chorusOn)
        limit += p.chorusLineLength;
    if (p.reverbActive)
        limit += (std::int64_t) tank.lines[5].length + tank.lines[9].length + p.reverbPredelay;
    silentLimit = limit;
}
} // namespace kelv
