// The one-shot drum engine: note start from the 23 parameters, the 44.1 kHz synthesis of click,
// oscillators and noise, resampling to the output rate, the split-band clipper and the resonant
// 42 Hz high-pass.
#include "instruments/drgen/dizavuzu/DizaVuzuEngine.h"

#include "instruments/drgen/common/DrGenKeyTables.h"
#include "instruments/drgen/common/TablePower.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelv
{
namespace
{
/** A parameter held to 0..1; a value that is not a number counts as 0. */
float clamp01 (float x) noexcept
{
    return x > 0.0f ? std::min (x, 1.0f) : 0.0f;
}

float pow2 (float x) noexcept { return dsp::tablePowf (2.0f, x); }

constexpr float internalRate = 44100.0f;
} // namespace

DizaVuzuEngine::DizaVuzuEngine() : voices ((size_t) maxVoices), voiceOut ((size_t) maxFrames, 0.0f)
{
    for (auto& v : voices)
        endVoice (v);
    dsp::tablePowf (2.0f, 0.5f); // the power tables are built on first use: here, not on the audio thread
}

bool DizaVuzuEngine::install (const DizaVuzuStateRecord& record, std::shared_ptr<const Wave> tableIn, std::shared_ptr<const Wave> noiseIn,
                              double rate)
{
    if (tableIn == nullptr || tableIn->frames < 2)
        return false;
    params = record.params;
    table = std::move (tableIn);
    noise = std::move (noiseIn);
    sampleRate = rate > 0.0 ? rate : 44100.0;
    for (auto& v : voices)
        v.outputRate = (float) sampleRate;
    return true;
}

float DizaVuzuEngine::lookup (double x) const noexcept
{
    const auto L = table->frames;
    const float* t = table->samples.data();
    double f = x - std::trunc (x);
    if (f < 0.0)
        f += 1.0;
    const double y = f * (double) L;
    const auto i = std::max<std::int64_t> ((std::int64_t) y, 0);
    if (i < L)
    {
        const auto r = (float) (y - (double) i);
        return (1.0f - r) * t[i] + r * t[i + 1 < L ? i + 1 : 0];
    }
    const auto r = (float) (y - (double) (L - 1));
    return (1.0f - r) * t[L - 1] + r * t[0];
}

void DizaVuzuEngine::endVoice (DizaVuzuVoice& v) const noexcept
{
    v.buffer.fill (0.0f);
    v.buffered = 0;
    v.readPosition = v.readStep = 0.0;
    v.clipLow = v.decayEnvelope = v.decayCountdown = 0.0f;
    v.noiseFilter.fill (0.0f);
    v.x1 = v.x2 = v.y1 = v.y2 = 0.0f;
    v.playing = false;
    v.silentCount = 10000000;
    v.key = -1;
}

int DizaVuzuEngine::noteOn (int key, double velocityGain, double gain, double pan, double fineCents) noexcept
{
    key = std::clamp (key, 0, 127);
    auto& k = keys[(size_t) key];
    if (k.active)
        for (auto& v : voices)
            if (v.playing && v.key == key)
                v.released = true;
    k = DizaVuzuKey {};
    k.active = true;
    k.gain = gain;
    k.pan = pan;
    k.fine = fineCents;
    const auto steps = (int) std::trunc (std::log (10.0 * velocityGain + 1.0) * 0.32845873 * 127.0);
    const float level = (float) std::clamp (steps, 0, 127) / 127.0f;
    keyLevel[(size_t) key] = level;

    // A free voice, else the oldest released one, else the oldest.
    int chosen = -1, oldestReleased = -1, oldest = -1;
    for (int i = 0; i < maxVoices; ++i)
    {
        const auto& v = voices[(size_t) i];
        if (! v.playing)
        {
            chosen = i;
            break;
        }
        if (v.released && (oldestReleased < 0 || v.serial < voices[(size_t) oldestReleased].serial))
            oldestReleased = i;
        if (oldest < 0 || v.serial < voices[(size_t) oldest].serial)
            oldest = i;
    }
    if (chosen < 0)
        chosen = oldestReleased >= 0 ? oldestReleased : oldest;
    auto& v = voices[(size_t) chosen];
    v.key = key;
    v.serial = serialCounter++;
    v.released = false;
    v.playing = true;
    v.silentCount = 0;
    v.velocityLevel = level;
    startVoice (v);
    return chosen;
}

void DizaVuzuEngine::startVoice (DizaVuzuVoice& v) const noexcept
{
    const auto p = [this] (int i) { return clamp01 (params[(size_t) i]); };
    v.decayCountdown = 1.0f;
    v.decayStep = 1.0f;
    v.decayEnvelope = 1.0f;
    v.attackEnvelope = 0.0f;
    const float w = 1024.0f / (float) table->frames;
    const float f1 = pow2 (4.0f * (p (6) + 1.0f));
    v.drive = 2560.0f * dsp::tablePowf (p (4), 4.0f);
    v.outputLevel = dsp::tablePowf (10.0f, 2.0f * p (0) - 1.0f) * v.velocityLevel;
    if (p (2) > 0.0f)
        v.decayStep = 1.0f / (internalRate * p (2) * p (2) * p (2) + 44.1f);
    const float s = 20.0f * p (8) * p (8) * p (8) + 0.001f;
    v.osc1 = { 0.25f, 1.0f, (float) (w * f1 * 2.2675736545352265e-05), 100.0f * p (7) * p (7) * p (7) * w, 0.0002f / s };
    v.osc2 = { 0.25f, 1.0f, v.osc1.baseIncrement * pow2 (2.0f * p (9) - 1.0f), v.osc1.depth * pow2 (2.0f * p (10) - 1.0f),
               0.0002f / (pow2 (2.0f * p (11) - 1.0f) * s) };
    v.osc2Delay = (std::int32_t) (350.0f * p (12) * p (12));
    v.attackRate = 1.0f / (dsp::tablePowf (p (5), 8.0f) * 100000.0f + 1.0f);
    v.clickPosition = 0.25f * dsp::tablePowf (p (13), 0.125f) + 0.75f;
    v.clickLevel = 25.0f * dsp::tablePowf (p (15), 5.0f);
    v.clickSpeed = pow2 (14.0f * p (14)) / internalRate;

    const float damping = 6.0f * p (3) * p (3) + 0.5f;
    if (v.hpFrequency != 42.0f || v.hpDamping != damping || v.hpRate != v.outputRate)
    {
        v.hpFrequency = 42.0f;
        v.hpDamping = damping;
        v.hpRate = v.outputRate;
        const double omega = 263.89378290154264 / v.hpRate;
        const double sn = omega < 1.0 / 8192.0 ? omega : std::sin (omega);
        const double cs = omega < 1.0 / 8192.0 ? 1.0 - omega * omega / 2.0 : std::cos (omega);
        auto flush = [] (double x) { return (float) (std::abs (x) < 1.0e-9 ? 0.0 : x); };
        v.b0 = flush ((1.0 + cs) / (2.0 + sn / damping));
        v.a1 = flush (-2.0 * damping * cs / (damping + sn));
        v.a2 = flush ((damping - sn) / (damping + sn));
        v.x1 = v.x2 = v.y1 = v.y2 = 0.0f;
    }

    v.noisePosition = 0.0;
    v.noiseStep = pow2 ((p (20) - 0.5f) * 4.0f);
    v.noiseLevel = 2.0f * p (21) * p (21);
    const float start = 2.0f * p (19) - 1.0f;
    v.noiseOffset = 4410.0f * start * start * start;
    v.noiseDecayRate = 1.0f / (internalRate * dsp::tablePowf (p (17), 6.0f) + 44.1f);
    v.noiseSustain = p (18);
    v.noiseCoefficient = p (22) * p (22);
    if (p (16) < 0.0001f)
    {
        v.noiseEnvLevel = 0.99f;
        v.noiseEnvTarget = v.noiseSustain;
        v.noiseEnvRate = v.noiseDecayRate;
    }
    else
    {
        v.noiseEnvLevel = 0.0f;
        v.noiseEnvTarget = 1.0f;
        v.noiseEnvRate = (1.0f / internalRate) / dsp::tablePowf (p (16), 6.0f);
    }
}

void DizaVuzuEngine::releaseKey (int key) noexcept
{
    if (key < 0 || key > 127)
        return;
    keys[(size_t) key].held = false;
    keyLevel[(size_t) key] = 0.0f;
    for (auto& v : voices)
        if (v.playing && v.key == key)
            v.released = true;
}

void DizaVuzuEngine::releaseAll() noexcept
{
    for (int k = 0; k < 128; ++k)
        if (keys[(size_t) k].active)
            releaseKey (k);
}

void DizaVuzuEngine::applyPitch (float coarse, float fine) noexcept
{
    const float total = coarse + fine;
    if (! std::isfinite (total))
        return;
    for (auto& k : keys)
    {
        if (! k.active || std::isnan (k.reference))
            continue;
        const float change = total - k.reference;
        if (change != k.applied)
        {
            k.glide.pendingBend += change - k.applied;
            k.applied = change;
        }
    }
}

void DizaVuzuEngine::slideHeld (int key, float pitchCents, float samples, float channelPitch) noexcept
{
    const float target = pitchCents + channelPitch + (float) ((std::clamp (key, 0, 127) - 60) * 100);
    for (int k = 0; k < 128; ++k)
        if (auto& record = keys[(size_t) k]; record.active && record.held)
            record.glide.slideTo (target - ((float) ((k - 60) * 100) + (float) record.fine), samples);
}

float DizaVuzuEngine::synthesise (DizaVuzuVoice& v) const noexcept
{
    float sum = 0.0f;
    if (v.noiseOffset <= 0.0f)
    {
        float click = 0.0f;
        if (v.clickPosition < 1.0f)
        {
            click = lookup (v.clickPosition) * v.clickLevel;
            v.clickPosition += v.clickSpeed;
        }
        auto run = [this, click] (DizaVuzuVoice::Oscillator& o) {
            o.sweep -= o.sweep * o.decay;
            const float s2 = o.sweep * o.sweep;
            const float increment = std::clamp ((s2 * s2 * o.depth + 1.0f) * o.baseIncrement, 0.0f, 0.5f);
            o.phase += increment;
            if (o.phase > 1.0f)
                o.phase -= 1.0f;
            return lookup ((double) o.phase + click);
        };
        sum = run (v.osc1);
        if (v.osc2Delay > 0)
            --v.osc2Delay;
        else
            sum += run (v.osc2);
    }
    if (v.noiseOffset >= 0.0f && noise != nullptr && noise->frames > 0)
    {
        const auto j = (std::int64_t) std::floor (v.noisePosition);
        float s = 0.0f;
        if (j >= 0 && j < noise->frames)
        {
            const auto r = (float) (v.noisePosition - std::trunc (v.noisePosition));
            s = noise->samples[(size_t) j] + (noise->samples[(size_t) j + 1] - noise->samples[(size_t) j]) * r;
        }
        auto& y = v.noiseFilter;
        const float c = v.noiseCoefficient;
        y[0] += (s - y[0]) * c;
        y[1] += (y[0] - y[1]) * c;
        y[2] += (y[1] - y[2]) * c;
        y[3] += (y[2] - y[3]) * c;
        v.noisePosition += v.noiseStep;
        v.noiseEnvLevel += (v.noiseEnvTarget - v.noiseEnvLevel) * v.noiseEnvRate;
        if (v.noiseEnvLevel > 0.99f)
        {
            v.noiseEnvTarget = v.noiseSustain;
            v.noiseEnvRate = v.noiseDecayRate;
            v.noiseEnvLevel = 0.99f;
        }
        float e = v.noiseEnvLevel * v.noiseEnvLevel; // level^16
        e *= e;
        e *= e;
        e *= e;
        sum += y[3] * v.noiseLevel * e;
    }
    if (v.noiseOffset > 0.0f)
        v.noiseOffset = std::max (v.noiseOffset - 1.0f, 0.0f);
    else if (v.noiseOffset < 0.0f)
        v.noiseOffset = std::min (v.noiseOffset + 1.0f, 0.0f);

    float target = 0.0f;
    if (v.decayStep < 1.0f && v.decayCountdown > 0.0f)
    {
        target = 7.0f * v.decayCountdown / (7.0f * v.decayCountdown + 1.0f);
        v.decayCountdown -= v.decayStep;
    }
    else
        v.decayCountdown = 0.0f;
    v.decayEnvelope += (target - v.decayEnvelope) * 0.005f;
    const float out = sum * v.decayEnvelope * v.attackEnvelope * v.attackEnvelope;
    v.attackEnvelope += (1.0f - v.attackEnvelope) * v.attackRate;
    return out;
}

void DizaVuzuEngine::render (float* left, float* right, int n) noexcept
{
    n = std::min (n, maxFrames);
    for (auto& k : keys)
        if (k.glide.moving())
            k.glide.advance (n);

    drgen::fillKeyTables (
        keyGainL, keyGainR, keyPitch, [this] (int k) { return keys[(size_t) k].active; },
        [this] (int k, float& gainLeft, float& gainRight, float& pitch) {
            const auto& record = keys[(size_t) k];
            const double angle = (std::clamp (record.pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
            gainLeft = (float) (std::cos (angle) * record.gain);
            gainRight = (float) (std::sin (angle) * record.gain);
            const float cents = (float) (k * 100 - 6000) + (float) record.fine + record.glide.current;
            pitch = cents / 100.0f - (float) k + 60.0f;
        });

    const float p1 = params[1];
    const float octaves = p1 < 0.0f ? -2.0f : (p1 > 1.0f ? 2.0f : (std::isnan (p1) ? -2.0f : (p1 - 0.5f) * 4.0f));
    const float factor = pow2 (octaves);
    float* out = voiceOut.data();
    for (auto& v : voices)
    {
        if (! v.playing)
            continue;
        const float ratio = pow2 (keyPitch[(size_t) v.key] / 12.0f) * factor;
        v.pitchRatio = ratio;
        v.readStep = internalRate / v.outputRate * std::clamp (ratio, 0.25f, 4.0f);
        const int chunk = std::clamp ((int) (2048.0 / v.readStep), 1, maxFrames);
        for (int done = 0; done < n;)
        {
            const int k = std::min (chunk, n - done);
            const int need = std::min ((int) ((double) k * v.readStep + v.readPosition) + 2, DizaVuzuVoice::bufferSize);
            for (int i = v.buffered; i < need; ++i)
                v.buffer[(size_t) i] = synthesise (v);
            v.buffered = std::max (v.buffered, need);
            for (int i = 0; i < k; ++i)
            {
                const auto j = (int) v.readPosition;
                out[done + i] = j >= 0 && j < 2048 ? v.buffer[(size_t) j] + (v.buffer[(size_t) j + 1] - v.buffer[(size_t) j]) * (float) (v.readPosition - j) : 0.0f;
                v.readPosition += v.readStep;
            }
            const int used = std::min ((int) v.readPosition, v.buffered);
            std::copy (v.buffer.begin() + used, v.buffer.begin() + v.buffered, v.buffer.begin());
            v.buffered -= used;
            v.readPosition -= used;
            done += k;
        }

        // Split-band soft clipper, then the resonant high-pass.
        const float d = v.drive;
        auto shape = [d] (float h) {
            const float h1 = h / (std::abs (h) * d + 1.0f);
            const float h2 = h1 / (h1 * h1 * d + 1.0f);
            const float h3 = h2 / (std::abs (h2) * h2 * h2 * d + 1.0f);
            return h3 / (h3 * h3 * h3 * h3 * d + 1.0f);
        };
        const float K = 1.0f / shape (0.5f);
        for (int i = 0; i < n; ++i)
        {
            const float x = out[i];
            v.clipLow += (x - v.clipLow) * 0.7f;
            float y = shape (x - v.clipLow) * K + v.clipLow;
            if (std::abs (y) < 1.0e-9f)
                y = 0.0f;
            float z = v.b0 * (y - 2.0f * v.x1 + v.x2) - v.a1 * v.y1 - v.a2 * v.y2;
            if (std::abs (z) < 1.0e-9f)
                z = 0.0f;
            v.x2 = v.x1;
            v.x1 = y;
            v.y2 = v.y1;
            v.y1 = z;
            out[i] = z * v.outputLevel * 0.4f;
            v.silentCount = std::abs (out[i]) >= 1.0e-5f ? 0 : v.silentCount + 1;
        }
        const float gl = keyGainL[(size_t) v.key], gr = keyGainR[(size_t) v.key];
        for (int i = 0; i < n; ++i)
        {
            left[i] += gl * out[i];
            right[i] += gr * out[i];
        }
        // Oscillators still waiting for their start are not silence: without a noise sample the
        // voice would end before it sounds.
        if (v.silentCount > (std::int32_t) (v.outputRate * 0.02321995f) && v.noiseOffset <= 0.0f)
            endVoice (v);
    }

    for (int k = 0; k < 128; ++k)
    {
        auto& record = keys[(size_t) k];
        if (! record.active || keyLevel[(size_t) k] != 0.0f)
            continue;
        bool sounding = false;
        for (const auto& v : voices)
            sounding = sounding || (v.playing && v.key == k);
        record.active = sounding;
    }
}

bool DizaVuzuEngine::isSilent() const noexcept
{
    for (const auto& v : voices)
        if (v.playing)
            return false;
    for (const auto& k : keys)
        if (k.active)
            return false;
    return true;
}

std::string dizaVuzuJoinPath (const std::string& base, const std::string& name)
{
    if (base.empty() || base.back() == '/' || base.back() == '\\')
        return base + name;
    const bool backslashes = base.find ('\\') != std::string::npos && base.find ('/') == std::string::npos;
    return base + (backslashes ? "\\" : "/") + name;
}

std::shared_ptr<const Wave> dizaVuzuLoadWavePath (const std::string& path)
{
    if (auto wave = loadWave (path))
        return wave;
    auto forward = path;
    std::replace (forward.begin(), forward.end(), '\\', '/');
    return forward != path ? loadWave (forward) : nullptr;
}
} // namespace kelv
