#include "fx/classic4/MultibandEffect.h"

#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrSlotOf.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv::drmb
{
namespace
{
constexpr int rangeMin[paramCount] = { 0, 0, 0, 0, 20, 0, 0, 0, 1, 100, 0, 0, 20, 20, 0, 0, 0, 1, 100, 0, 0, 20, 0, 0, 0, 1, 100, 0 };
constexpr int rangeMax[paramCount] = { 65536, 1, 1, 2, 20000, 65536, 65536, 65536, 1000, 10000, 65536, 2, 20000, 20000,
                                       65536, 65536, 65536, 1000, 10000, 65536, 2, 20000, 65536, 65536, 65536, 1000, 10000, 65536 };
constexpr std::int32_t defaults[paramCount] = { 32768, 0, 0, 0, 17000, 21845, 45875, 32768, 100, 1000, 52429, 0, 17000, 6500,
                                                21845, 48875, 32768, 100, 1000, 52429, 0, 6500, 21845, 45875, 32768, 100, 1000, 52429 };
constexpr const char* names[paramCount] = { "Output gain",    "Limiter",        "Linear phase",        "High mode",
                                            "High crossover", "High gain",      "High threshold",      "High ratio",
                                            "High attack",    "High release",   "High knee",           "Mid mode",
                                            "Mid upper crossover", "Mid lower crossover", "Mid gain",  "Mid threshold",
                                            "Mid ratio",      "Mid attack",     "Mid release",         "Mid knee",
                                            "Low mode",       "Low crossover",  "Low gain",            "Low threshold",
                                            "Low ratio",      "Low attack",     "Low release",         "Low knee" };
constexpr double pi = 3.141592653589793;

/** What a parameter index does: its band (0 High, 1 Mid, 2 Low, -1 global) and its role. */
enum class Role { outputGain, limiter, linearPhase, mode, crossover, upper, lower, gain, threshold, ratio, attack, release, knee };

Role roleOf (int i, int& band) noexcept
{
    band = -1;
    if (i <= 2)
        return i == 0 ? Role::outputGain : (i == 1 ? Role::limiter : Role::linearPhase);
    static constexpr Role high[8] = { Role::mode, Role::crossover, Role::gain, Role::threshold, Role::ratio, Role::attack, Role::release, Role::knee };
    static constexpr Role mid[9] = { Role::mode, Role::upper, Role::lower, Role::gain, Role::threshold, Role::ratio, Role::attack, Role::release, Role::knee };
    if (i <= 10)
    {
        band = 0;
        return high[i - 3];
    }
    if (i <= 19)
    {
        band = 1;
        return mid[i - 11];
    }
    band = 2;
    return high[i - 20];
}

float fractionOf (int i, std::int32_t v) noexcept { return normalizeValue (v, rangeMin[i], rangeMax[i]); }

float crossoverHz (float b) noexcept { return fastPow (19981.0f, std::sqrt (b)) + 19.0f; }

float flushTiny (float v) noexcept { return std::abs (v) < std::numeric_limits<float>::min() ? 0.0f : v; }

void firFilter (const std::array<float, firTaps>& k, std::array<float, firTaps>& line, const float* in, float* out, int n) noexcept
{
    const float* __restrict taps = k.data();
    float* __restrict state = line.data();
    for (int s = 0; s < n; ++s)
    {
        const float x = in[s];
        out[s] = taps[0] * x + state[0];
        for (int i = 0; i < firTaps - 1; ++i)
            state[i] = taps[i + 1] * x + state[i + 1];
    }
}
} // namespace

float normalizeValue (int v, int min, int max) noexcept { return max <= min ? 0.0f : (float) (v - min) / (float) (max - min); }
int denormalizeValue (float x, int min, int max) noexcept { return dsp::drGrid (x, min, max); }

std::optional<DrState> parseDrState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 116 || drbytes::i32 (st, 0) > 0)
        return std::nullopt;
    DrState s;
    s.version = drbytes::i32 (st, 0);
    s.values = drbytes::words<paramCount> (st, 4);
    for (int i = 0; i < paramCount; ++i)
        s.values[(size_t) i] = std::clamp (s.values[(size_t) i], rangeMin[i], rangeMax[i]);
    return s;
}

void paramsFromDrState (const DrState& s, float* p) noexcept
{
    for (int i = 0; i < paramCount; ++i)
        p[i] = fractionOf (i, s.values[(size_t) i]);
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    auto slot = drbytes::slotOf (EffectKind::rurodiMultiband, parseDrState (bytes), paramsFromDrState);
    if (slot)
        slot->state = bytes;
    return slot;
}

std::string paramName (unsigned index) { return index < (unsigned) paramCount ? names[index] : ""; }

std::string paramText (unsigned index, float value)
{
    if (index >= (unsigned) paramCount)
        return {};
    const int i = (int) index;
    const int v = denormalizeValue (value, rangeMin[i], rangeMax[i]);
    const double b = fractionOf (i, v);
    int band;
    switch (roleOf (i, band))
    {
        case Role::outputGain:
        case Role::gain:
        {
            const double g = std::exp2 ((i == 0 ? 2.0 : 3.0) * b) - 1.0;
            return g > 0.0 ? dsp::drText ("%+.1f dB", 20.0 * std::log10 (g)) : std::string ("-inf dB");
        }
        case Role::limiter:
        case Role::linearPhase: return v == 0 ? "off" : "on";
        case Role::mode:
        {
            static const char* const modes[3] = { "compress", "off", "bypass" };
            return modes[std::clamp (v, 0, 2)];
        }
        case Role::crossover:
        case Role::upper:
        case Role::lower: return dsp::drText ("%.0f Hz", std::pow (19981.0, std::sqrt (b)) + 19.0);
        case Role::threshold: return dsp::drText ("%.1f dB", 60.0 * b - 60.0);
        case Role::attack: return dsp::drText ("%.1f ms", (0.1 * b + 5.882352941176471e-5) * 1000.0);
        case Role::release: return dsp::drText ("%.0f ms", (0.99 * b + 0.01) * 1000.0);
        default: return dsp::drText ("%.0f%%", 100.0 * b);
    }
}

// ---- Detector -------------------------------------------------------------------------------

void Detector::setKnee() noexcept
{
    kneeStart = knee * threshold - 0.005f;
    kneeEnd = 2.0f * threshold - kneeStart;
    q = 1.0f / (4.0f * (kneeStart - threshold));
    linear = -2.0f * kneeEnd * q;
    constant = q * kneeEnd * kneeEnd + threshold;
}

void Detector::setAttack (float fc) noexcept
{
    attackCutoff = fc;
    const double t = std::tan (fc * 2.0 * pi / sampleRate * 0.5);
    g0 = (float) (t / (1.0 + t));
    g1 = (float) ((1.0 - t) / (1.0 + t));
}

void Detector::clear() noexcept
{
    held = envelope = previous = level = 0.0f;
    counter = 0;
}

float Detector::gainFor (float y, float* multiplier) noexcept
{
    if (y > envelope)
    {
        held = envelope = y;
        counter = 0;
        if (multiplier != nullptr)
            *multiplier = *multiplier < 1.0f ? 1.0f : std::max (0.01f, 1.0f - 0.4f * (y - 1.0f));
    }
    else if ((float) counter <= 10.0f * sampleRate)
    {
        const float release = releaseTime * (multiplier != nullptr ? *multiplier : 1.0f);
        envelope = held * fastPow (2.7182817f, -((float) counter / sampleRate) / release);
        ++counter;
    }
    envelope = flushTiny (envelope);
    level = flushTiny (g0 * (envelope + previous) + g1 * level);
    previous = envelope;
    float over;
    if (level < kneeStart)
        over = 0.0f;
    else if (level > kneeEnd)
        over = level - threshold;
    else
        over = level - (q * level * level + linear * level + constant);
    return threshold / (over * ratio + threshold);
}

// ---- Band -----------------------------------------------------------------------------------

void Band::designFir (float R) noexcept
{
    kernel.fill (0.0f);
    const float top = R / 2.0f - 1.0f;
    auto addLine = [this, R] (double f1, double v1, double f2, double v2) {
        if (f2 == f1)
            return;
        const double b = (v2 - v1) / (2.0 * pi * (f2 - f1));
        const double a = v1 - b * 2.0 * pi * f1;
        addRampResponse (a, b, std::min (f1, f2), std::max (f1, f2), R, kernel.data());
    };
    if (type == 2)
    {
        const float lo = 0.83f * lowPass.cutoff, hi = std::min (1.17f * lowPass.cutoff, top);
        addLine (0.0, 1.0, lo, 1.0);
        addLine (lo, 1.0, hi, 0.0);
    }
    else if (type == 0)
    {
        const float lo = 0.83f * highPass.cutoff, hi = std::min (1.17f * highPass.cutoff, top);
        addLine (lo, 0.0, hi, 1.0);
        addLine (hi, 1.0, R / 2.0, 1.0);
    }
    else
    {
        const float fa = 0.83f * lower, fb = std::min (1.17f * lower, top), fc = 0.83f * upper, fd = std::min (1.17f * upper, top);
        if (fa > fd)
            return;
        if (fc > fb)
        {
            addLine (fa, 0.0, fb, 1.0);
            addLine (fb, 1.0, fc, 1.0);
            addLine (fc, 1.0, fd, 0.0);
        }
        else
        {
            const double fm = ((double) fa / (fb - fa) - (double) fd / (fc - fd)) / (1.0 / (fb - fa) - 1.0 / (fc - fd));
            const double h = (fm - fa) / (fb - fa);
            addLine (fa, 0.0, fm, h);
            addLine (fm, h, fd, 0.0);
        }
    }
    const auto& w = kaiserWindow();
    for (int i = 0; i < firTaps; ++i)
        kernel[(size_t) i] = flushTiny (kernel[(size_t) i] * w[(size_t) i]);
}

void Band::clear() noexcept
{
    lowPass.clear();
    highPass.clear();
    lineLeft.fill (0.0f);
    lineRight.fill (0.0f);
    detector.clear();
}

bool Band::active() const noexcept
{
    if ((type != 0 && lowPass.isActive()) || (type != 2 && highPass.isActive()))
        return true;
    for (size_t i = 0; i < (size_t) firTaps; ++i)
        if (std::abs (lineLeft[i]) > 1e-7f || std::abs (lineRight[i]) > 1e-7f)
            return true;
    return false;
}

// ---- Effect ---------------------------------------------------------------------------------

std::unique_ptr<Effect> createMultibandEffect() { return std::make_unique<MultibandEffect> (std::nullopt); }

std::unique_ptr<Effect> createMultibandEffectFromState (const std::vector<std::uint8_t>& state)
{
    return std::make_unique<MultibandEffect> (parseDrState (state));
}

MultibandEffect::MultibandEffect (std::optional<DrState> drState) : dr (std::move (drState))
{
    for (int b = 0; b < 3; ++b)
    {
        bands[b].type = b;
        bands[b].lowPass.type = 0;
        bands[b].highPass.type = 1;
        bands[b].lowPass.update();
        bands[b].highPass.update();
        bands[b].left.assign (512, 0.0f);
        bands[b].right.assign (512, 0.0f);
    }
    for (auto& d : limiter)
    {
        d.threshold = fastPow (1000.0f, 0.98f) * 0.001f;
        d.ratio = 0.75f;
        d.releaseTime = 0.01495f;
        d.knee = 0.8109499f;
        d.setKnee();
    }
    std::copy (std::begin (defaults), std::end (defaults), applied.begin());
    kaiserWindow();
}

void MultibandEffect::prepare (double sampleRate) noexcept
{
    integerRate = std::max (1, (int) std::lround (sampleRate));
    prepared = true;
    initialised = false;
}

void MultibandEffect::clearStates() noexcept
{
    for (auto& b : bands)
        b.clear();
    for (auto& d : limiter)
        d.clear();
}

void MultibandEffect::reset() noexcept { clearStates(); }

int MultibandEffect::latencySamples() const noexcept { return initialised && ! bands[0].iir ? firCentre : 0; }

void MultibandEffect::apply (int i) noexcept
{
    const std::int32_t v = applied[(size_t) i];
    const float b = fractionOf (i, v);
    int index;
    const Role role = roleOf (i, index);
    switch (role)
    {
        case Role::outputGain: outputGain = fastPow (4.0f, (float) v / 65536.0f) - 1.0f; return;
        case Role::limiter: limiterOn = b >= 0.5f; return;
        case Role::linearPhase:
            clearStates();
            for (auto& band : bands)
                band.iir = ! (b >= 0.5f);
            return;
        default: break;
    }
    auto& band = bands[index];
    auto& d = band.detector;
    switch (role)
    {
        case Role::mode:
        {
            const float m = (float) v / 2.0f;
            band.compress = ! (m >= 0.33f);
            mix[index] = m >= 0.33f && m <= 0.66f ? 0.0f : 1.0f;
            break;
        }
        case Role::crossover:
        case Role::upper:
        case Role::lower:
        {
            const float f = crossoverHz (b);
            auto& filter = role == Role::lower || (role == Role::crossover && index == 0) ? band.highPass : band.lowPass;
            filter.cutoff = f;
            filter.sampleRate = rate;
            filter.update();
            if (role == Role::upper)
                band.upper = f;
            if (role == Role::lower)
                band.lower = f;
            band.designFir (rate);
            break;
        }
        case Role::gain: band.gain = fastPow (8.0f, (float) v / 65536.0f) - 1.0f; break;
        case Role::threshold:
            d.threshold = fastPow (1000.0f, (float) v / 65536.0f) * 0.001f;
            d.setKnee();
            break;
        case Role::ratio:
            d.ratio = (float) v / 65536.0f;
            d.setKnee();
            break;
        case Role::attack: d.setAttack (1.0f / (0.1f * b + 1.0f / 17000.0f)); break;
        case Role::release:
            d.releaseTime = 0.99f * b + 0.01f;
            d.setKnee();
            break;
        case Role::knee:
            d.knee = b * b * 0.995f + 0.005f;
            d.setKnee();
            break;
        default: break;
    }
}

void MultibandEffect::initialise() noexcept
{
    rate = (float) integerRate;
    for (auto& band : bands)
    {
        band.lowPass.sampleRate = band.highPass.sampleRate = band.detector.sampleRate = rate;
        band.lowPass.update();
        band.highPass.update();
    }
    for (auto& d : limiter)
    {
        d.sampleRate = rate;
        d.setAttack (std::min (16175.07f, 0.45f * rate)); // stays a stable low-pass at low rates
    }
    applied = incoming;
    for (int i = 0; i < paramCount; ++i)
        if (i != 2)
            apply (i);
    for (auto& band : bands)
        band.iir = ! (fractionOf (2, applied[2]) >= 0.5f);
    for (auto& band : bands)
        band.designFir (rate);
    clearStates();
}

void MultibandEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    if (! prepared)
        return;
    for (int i = 0; i < paramCount; ++i)
    {
        if (dr && std::abs (fractionOf (i, dr->values[(size_t) i]) - params[i]) <= 6e-5f)
            incoming[(size_t) i] = dr->values[(size_t) i];
        else
            incoming[(size_t) i] = denormalizeValue (params[i], rangeMin[i], rangeMax[i]);
    }
    if (! initialised)
    {
        initialise();
        initialised = true;
    }
    else
        for (int i = 0; i < paramCount; ++i)
            if (incoming[(size_t) i] != applied[(size_t) i])
            {
                applied[(size_t) i] = incoming[(size_t) i];
                apply (i);
            }
    for (int start = 0; start < n; start += 512)
        processChunk (left + start, right + start, std::min (512, n - start));
}

void MultibandEffect::processChunk (float* left, float* right, int n) noexcept
{
    bool silent = true;
    for (int i = 0; i < n && silent; ++i)
        silent = std::abs (left[i]) <= 1e-7f && std::abs (right[i]) <= 1e-7f;
    if (silent)
    {
        bool quiet = true;
        for (const auto& band : bands)
            quiet = quiet && ! band.active();
        if (quiet)
        {
            clearStates();
            return;
        }
    }

    for (auto& band : bands)
    {
        float* bl = band.left.data();
        float* br = band.right.data();
        if (band.iir)
        {
            if (band.type == 0)
            {
                band.highPass.process (left, bl, n, 0);
                band.highPass.process (right, br, n, 1);
            }
            else
            {
                band.lowPass.process (left, bl, n, 0);
                band.lowPass.process (right, br, n, 1);
                if (band.type == 1)
                {
                    band.highPass.process (bl, bl, n, 0);
                    band.highPass.process (br, br, n, 1);
                }
            }
        }
        else
        {
            firFilter (band.kernel, band.lineLeft, left, bl, n);
            firFilter (band.kernel, band.lineRight, right, br, n);
        }
        if (band.compress)
            for (int i = 0; i < n; ++i)
            {
                const float g = band.detector.gainFor (std::max (std::abs (bl[i]), std::abs (br[i])), nullptr);
                bl[i] *= g;
                br[i] *= g;
            }
        else
        {
            band.detector.held = band.detector.envelope = 0.0f;
            band.detector.counter = 0;
        }
        for (int i = 0; i < n; ++i)
        {
            bl[i] *= band.gain;
            br[i] *= band.gain;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        left[i] = outputGain * (mix[0] * bands[0].left[(size_t) i] + mix[2] * bands[2].left[(size_t) i] + mix[1] * bands[1].left[(size_t) i]);
        right[i] = outputGain * (mix[0] * bands[0].right[(size_t) i] + mix[2] * bands[2].right[(size_t) i] + mix[1] * bands[1].right[(size_t) i]);
    }
    if (! limiterOn)
        return;
    float* channels[2] = { left, right };
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            float& sample = channels[c][i];
            float y = sample * limiter[c].gainFor (std::abs (sample), &releaseMultiplier);
            if (std::abs (y) >= 0.998f)
            {
                const float d = (std::abs (y) - 0.998f) / 0.0029999614f;
                const float shape = d < 1.0f ? 1.5f * d - 0.5f * d * d * d : 1.0f;
                y = std::copysign (0.998f + 0.0019999743f * shape, y);
            }
            sample = y * 0.99999f;
        }
}
} // namespace kelv::drmb
