#include "fx/vizofildor/FildorEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::fildor
{
namespace
{
constexpr double tiny = 0x1p-24;

/** The nearest of the 1025 mapping-table entries; NaN reads the first. */
int tableIndex (float x) noexcept
{
    return x >= 0.0f ? (int) std::min (std::nearbyint (x), 1024.0f) : 0;
}

/** Which unit and which of its DR parameters a DR index names; false for globals and beyond the range. */
bool unitParam (int index, int& unit, int& position) noexcept
{
    if (index < 8 || index >= drParamCount)
        return false;
    unit = (index - 8) / 44;
    position = (index - 8) % 44;
    if (unit == 7 && position >= 11)
        ++position; // the last unit has no next-unit level
    return true;
}
} // namespace

void Engine::Follower::feed (const float* frames, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float a = std::max (std::abs (frames[2 * i]), std::abs (frames[2 * i + 1])) * gain;
        const float c = state < a ? attackCoef : releaseCoef;
        state = a + c * (state - a);
        if (std::abs (state) < (float) tiny)
            state = 0.0f;
        peak = std::max (peak, state);
    }
}

Engine::Engine (std::shared_ptr<const State> parsed) : source (std::move (parsed)), state (*source)
{
    bool anyFollowerTable = false;
    for (int u = 0; u < 8; ++u)
    {
        auto& unit = units[(size_t) u];
        const auto& src = state.units[(size_t) u];
        unit.index = u;
        buildShaper (unit, src);
        for (int k = 0; k < 8; ++k)
        {
            setupModulator (unit.modulators[(size_t) k], src.articulators[(size_t) k], k, state.global[5]);
            anyFollowerTable = anyFollowerTable || ! unit.modulators[(size_t) k].tableFollower.empty();
        }
        for (auto& st : unit.stage)
        {
            st.kGlide.current = 0.5f;
            st.dampingGlide.current = (src.filterType == 1 || src.filterType == 2) ? 0.1f : 1.0f;
        }
    }
    followerMode = anyFollowerTable ? 1 + state.followerSource : 0;
    applyGlobals();
    for (int u = 0; u < 8; ++u)
        configureUnitFilter (units[(size_t) u], state.units[(size_t) u], (float) rateScale, true);
    activeModulators.reserve (64);
    activeUnits.reserve (8);
    rateSetup();
}

void Engine::applyGlobals() noexcept
{
    masterVolume = volumeLaw ((float) state.global[0] / 128.0f);
    masterLfo = signedVolumeLaw ((float) state.global[1] / 128.0f);
    follower.gain = volumeLaw ((float) state.global[2] / 128.0f);
    for (auto& unit : units)
        for (auto& m : unit.modulators)
            m.lfoDepth = masterLfo;
    for (int u = 0; u < 8; ++u)
        applyUnitParams (units[(size_t) u], state.units[(size_t) u], masterVolume, masterLfo, state.soloUnit);
    rebuildActiveUnits();
}

void Engine::rebuildActiveUnits() noexcept
{
    activeUnits.clear();
    for (int u = 0; u < 8; ++u)
    {
        auto& unit = units[(size_t) u];
        if (state.units[(size_t) u].enabled)
            activeUnits.push_back (u);
        unit.chainLevel = (u > 0 && state.units[(size_t) u - 1].enabled) ? signedVolumeLaw ((float) state.units[(size_t) u - 1].param[11] / 128.0f)
                                                                          : 0.0f;
        unit.followerTap = u == 0 && followerMode == 2;
    }
}

void Engine::followerCoefficients() noexcept
{
    auto coefficient = [this] (std::int32_t raw) {
        const float n = (float) (std::pow (81.0, (double) ((float) raw / 16384.0f)) - 1.0) * (float) effectiveRate * 0.0125f;
        return n > 0.0f ? (float) std::exp (std::log (0.01) / n) : 0.0f;
    };
    follower.attackCoef = coefficient (state.global[3]);
    follower.releaseCoef = coefficient (state.global[4]);
}

void Engine::updateTimeBases() noexcept
{
    const double secondsPerBlock = blockTicks * 96.0 / 44100.0;
    const double beatsPerBlock = tempo * secondsPerBlock / 60.0;
    for (int u = 0; u < 8; ++u)
        for (int k = 0; k < 8; ++k)
            updateTimeBase (units[(size_t) u].modulators[(size_t) k], state.units[(size_t) u].articulators[(size_t) k], beatsPerBlock,
                            secondsPerBlock);
}

void Engine::rateSetup()
{
    int p = state.oversampling;
    if (highQuality)
        p = p > 2 ? 4 : 2 * p;
    osPower = std::clamp (p, 0, 4);
    osFactor = 1 << osPower;
    effectiveRate = std::max (1, sampleRate * osFactor);
    rateScale = 44100.0 / effectiveRate;
    stepLimit = (float) ((float) (rateScale * 0.001) * 10.0f);
    silenceHold = (int) std::nearbyint (effectiveRate / 5.0);

    const double d = (state.controlRate >= 1 || highQuality) ? 8.0 : 64.0;
    const double q = effectiveRate * d / 44100.0;
    blockLength = std::max (4, 4 * (int) std::nearbyint (q / 4.0));
    blockTicks = d * blockLength / (q * 96.0);
    smoothing = (float) std::exp (std::log (0.01) * blockTicks / 96.0);

    followerCoefficients();
    updateTimeBases();
    dcCoef = (float) (1.0070234999999998 / sampleRate);
    dcDamp = 0.96f;
    for (auto& channel : dcState)
        channel[0] = channel[1] = 0.0;
    upStates.fill ({});
    downStates.fill ({});

    const size_t floats = (size_t) (2 * maxBlock * 16 + 16); // the largest oversampling, so a quality switch never allocates
    for (auto* v : { &oversampled, &pingPong, &sum, &unitSignal })
        if (v->size() < floats)
            v->assign (floats, 0.0f);

    for (int u = 0; u < 8; ++u)
        configureUnitFilter (units[(size_t) u], state.units[(size_t) u], (float) rateScale, true);
    synchronise (true);
}

void Engine::synchronise (bool full) noexcept
{
    if (full)
        blockLeft = 0;
    const double P = playing ? effectiveRate * (beatPosition * 96.0) * 240.0 / ((double) tempo * 96.0 * 4.0) : 0.0;
    const double e = (blockLeft + P - blockLength) / blockLength;
    activeModulators.clear();
    for (auto& unit : units)
        for (auto& m : unit.modulators)
        {
            if (m.isStatic())
            {
                m.output = m.base;
                continue;
            }
            activeModulators.push_back (&m);
            syncModulator (m, e, full);
        }
}

void Engine::setParameter (int i, std::int32_t v) noexcept
{
    if (i < 0 || i >= drParamCount)
        return;
    if (i <= 2)
    {
        state.global[(size_t) i] = v;
        applyGlobals();
        return;
    }
    if (i <= 4)
    {
        state.global[(size_t) i] = v;
        followerCoefficients();
        return;
    }
    if (i == 5)
    {
        if (v == state.global[5])
            return;
        state.global[5] = std::clamp (v, 1, 10);
        for (int u = 0; u < 8; ++u)
            for (int k = 0; k < 8; ++k)
                rebuildEnvelope (units[(size_t) u].modulators[(size_t) k], state.units[(size_t) u].articulators[(size_t) k], state.global[5]);
        updateTimeBases();
        const bool wasPlaying = playing;
        if (! state.keepPosition)
            playing = false;
        synchronise (false);
        playing = wasPlaying;
        return;
    }
    if (i <= 7)
    {
        state.global[(size_t) i] = v;
        return;
    }
    int u = 0, position = 0;
    if (! unitParam (i, u, position))
        return;
    auto& src = state.units[(size_t) u];
    if (position < 12)
    {
        src.param[(size_t) position] = v;
        applyUnitParams (units[(size_t) u], src, masterVolume, masterLfo, state.soloUnit);
        rebuildActiveUnits();
        return;
    }
    const int lfo = position - 12;
    auto& a = src.articulators[(size_t) (lfo / 4)];
    std::int32_t* fields[4] = { &a.lfoSpeed, &a.lfoTension, &a.lfoSkew, &a.lfoPulse };
    *fields[lfo % 4] = v;
    setLfoSettings (units[(size_t) u].modulators[(size_t) (lfo / 4)], a);
    updateTimeBases();
}

void Engine::setHighQuality (bool on)
{
    if (on == highQuality)
        return;
    highQuality = on;
    rateSetup();
}

void Engine::setSampleRate (int rate)
{
    sampleRate = std::max (1, rate);
    rateSetup();
}

void Engine::setTempo (double bpm) noexcept
{
    tempo = (float) bpm;
    updateTimeBases();
}

void Engine::setTransport (bool isPlaying, double beats) noexcept
{
    playing = isPlaying;
    beatPosition = beats;
    synchronise (true);
}

void Engine::setPosition (double beats) noexcept
{
    beatPosition = beats;
    synchronise (true);
}

void Engine::controlStep() noexcept
{
    auto macro = [this] (std::int32_t raw, float& smooth) {
        float x = (float) raw;
        if (state.smoothXY)
            x = x + (smooth - x) * smoothing;
        smooth = x;
        return tableIndex (x);
    };
    indexX = macro (state.global[6], smoothX);
    indexY = macro (state.global[7], smoothY);
    if (followerMode > 0)
    {
        indexFollower = tableIndex (follower.peak * 1024.0f);
        follower.peak = 0.0f;
    }
    for (auto* m : activeModulators)
        stepModulator (*m, indexX, indexY, indexFollower);
}

void Engine::process (float* frames, int n) noexcept
{
    if (n <= 0)
        return;
    n = std::min (n, maxBlock);

    bool loud = false;
    for (int i = 0; i < 2 * n && ! loud; ++i)
        loud = ! (std::abs (frames[i]) < 1e-6f);
    if (loud)
        silenceLeft = silenceHold;
    else
        silenceLeft -= n;

    const float* input = frames;
    if (osPower >= 1)
    {
        if (silenceLeft <= -n)
            std::fill (oversampled.begin(), oversampled.begin() + 2 * n * osFactor, 0.0f);
        else
        {
            // Passes alternate between the two buffers so that the last lands in the oversampled one.
            const float* from = frames;
            int count = n;
            for (int pass = 0; pass < osPower; ++pass)
            {
                float* to = ((osPower - pass) % 2 == 1) ? oversampled.data() : pingPong.data();
                auto& stage = upStates[(size_t) (osPower - 1 - pass)];
                stage.upsample (from, to, count);
                stage.flush (true);
                from = to;
                count *= 2;
            }
        }
        input = oversampled.data();
    }

    const int total = n * osFactor;
    std::fill (sum.begin(), sum.begin() + 2 * total, 0.0f);
    const bool interpolate = state.interpolateShaper || highQuality;
    for (int offset = 0; offset < total;)
    {
        if (blockLeft < 1)
        {
            blockLeft = blockLength;
            controlStep();
        }
        const int o = std::min (blockLeft, total - offset);
        const float* in = input + 2 * offset;
        if (followerMode == 1)
            follower.feed (in, o);
        for (int u : activeUnits)
        {
            auto& unit = units[(size_t) u];
            float* sig = unitSignal.data();
            for (int i = 0; i < 2 * o; ++i)
            {
                float v = unit.chainLevel != 0.0f ? unit.chainLevel * sig[i] : 0.0f;
                if (unit.inputLevel == 1.0f)
                    v += in[i];
                else if (unit.inputLevel != 0.0f)
                    v += unit.inputLevel * in[i];
                sig[i] = v;
            }
            runUnit (unit, sig, o, sum.data() + 2 * offset, interpolate, stepLimit, unit.followerTap ? &follower : nullptr, blockLength - blockLeft,
                     blockLength);
        }
        blockLeft -= o;
        offset += o;
    }

    const float* result = sum.data();
    if (osPower >= 1)
    {
        int count = total / 2;
        const float* from = sum.data();
        for (int pass = 0; pass < osPower; ++pass)
        {
            float* to = (pass % 2 == 0) ? pingPong.data() : oversampled.data();
            auto& stage = downStates[(size_t) (osPower - 1 - pass)];
            stage.downsample (from, to, count);
            stage.flush (true);
            from = to;
            count /= 2;
        }
        result = from;
    }

    if (! state.dcFilter)
    {
        std::copy (result, result + 2 * n, frames);
        return;
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            double& v = dcState[c][0];
            double& u = dcState[c][1];
            const double x = result[2 * i + c];
            v = v + dcCoef * (x - u);
            u = u + v;
            frames[2 * i + c] = (float) (x - u);
            v = dcDamp * v;
        }
    for (auto& channel : dcState)
        for (auto& s : channel)
            if (std::abs (s) <= tiny)
                s = 0.0;
}
} // namespace kelv::fildor
