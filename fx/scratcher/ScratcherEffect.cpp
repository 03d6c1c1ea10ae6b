#include "fx/scratcher/ScratcherEffect.h"

#include <algorithm>
#include <cmath>

namespace kelv::scratcher
{
namespace
{
float flushTiny (double v) noexcept
{
    return std::abs (v) < 1e-14 ? 0.0f : (float) v;
}

float wrapUnit (float p) noexcept
{
    while (p > 1.0f)
        p -= 1.0f;
    while (p < 0.0f)
        p += 1.0f;
    return p;
}
} // namespace

std::shared_ptr<const Turntable> makeTurntable (const float* left, const float* right, std::uint64_t count, double rate)
{
    if (left == nullptr || count < 2)
        return nullptr;
    if (right == nullptr)
        right = left;
    bool exact16 = true;
    for (std::uint64_t i = 0; i < count && exact16; ++i)
        for (const float v : { left[i], right[i] })
        {
            const double scaled = (double) v * 32768.0;
            if (scaled != std::floor (scaled) || std::abs (scaled) > 32768.0)
            {
                exact16 = false;
                break;
            }
        }
    const bool resample = rate > 0.0 && std::abs (rate - 44100.0) > 0.5;
    const double n64 = resample ? std::nearbyint ((double) count * 44100.0 / rate) : (double) count;
    if (! (n64 >= 2.0) || n64 >= (double) (1u << 30))
        return nullptr;
    const auto n = (std::int32_t) n64;
    auto table = std::make_shared<Turntable>();
    table->frames = n;
    table->samples.resize ((size_t) (n + 1) * 2);
    const auto quantise = [exact16] (float v) {
        if (exact16)
            return v;
        const auto k = std::clamp (std::lround ((double) v * 32767.0), -32768L, 32767L);
        return (float) k / 32768.0f;
    };
    for (std::int32_t j = 0; j < n; ++j)
    {
        float l, r;
        if (! resample)
        {
            l = left[j];
            r = right[j];
        }
        else
        {
            const double e = (double) j * rate / 44100.0;
            const auto a = std::min ((std::uint64_t) std::floor (e), count - 1);
            const auto b = std::min (a + 1, count - 1);
            const double f = e - (double) a;
            l = (float) (left[a] + (left[b] - left[a]) * f);
            r = (float) (right[a] + (right[b] - right[a]) * f);
        }
        table->samples[(size_t) j * 2] = quantise (l);
        table->samples[(size_t) j * 2 + 1] = quantise (r);
    }
    table->samples[(size_t) n * 2] = table->samples[0];
    table->samples[(size_t) n * 2 + 1] = table->samples[1];
    return table;
}

//==============================================================================
Deck::Deck()
{
    decoder.init (-1, 44100.0);
    reset();
}

void Deck::reset() noexcept
{
    soundOn = true;
    hold = false;
    transport = 0;
    rotations = 9;
    smooth[0] = 0.5f;
    smooth[1] = 0.908f;
    smooth[2] = 0.999f;
    smooth[3] = 0.4f;
    wavePosition = holdTarget = 0.0f;
    volume = gain = gainTarget = 200.0f / 255.0f;
    pan = panTarget = balance = 0.0f;
    speed = 0.5f;
    acceleration = 0.25f;
    sensitivity = 0.5f;
    position = velocity = displayPosition = 0.0f;
    outL = inL = outR = inR = 0.0f;
}

void Deck::initTimecode() noexcept
{
    decoder.init (timecodeType, sampleRate);
    const double fs = sampleRate;
    const double a = std::exp (-1.0 / (0.00318 * fs)), b = std::exp (-1.0 / (0.000075 * fs)), z = std::exp (-1.0 / (0.000318 * fs));
    b0 = 20.0;
    b1 = -20.0 * z;
    a1 = -(a + b);
    a2 = a * b;
    for (int c = 0; c < 2; ++c)
        riaaX1[c] = riaaY1[c] = riaaY2[c] = 0.0;
    stallLimit = (std::int32_t) sampleRate / 10;
    fade = (float) std::pow (0.1, 1.0 / (0.05 * sampleRate));
    stallCount = 0;
    lastL = lastR = 0.0f;
    lastPosition = 0.0;
}

void Deck::prepare (double rate) noexcept
{
    if (! (rate > 0.0) || rate == sampleRate)
        return;
    sampleRate = rate;
    initTimecode();
}

void Deck::setTimecode (int type, bool riaaOn) noexcept
{
    if (type == timecodeType && riaaOn == riaa)
        return;
    timecodeType = type;
    riaa = riaaOn;
    initTimecode();
}

void Deck::setTurntable (std::shared_ptr<const Turntable> table) noexcept
{
    pending = std::move (table);
    swapPending = true;
}

void Deck::setParameter (int i, float x) noexcept
{
    const float v = snapValue (i, x);
    switch (i)
    {
        case 0: wavePosition = v; break;
        case 1: soundOn = std::nearbyint (x) <= 0.0f; break;
        case 2: speed = v; break;
        case 3: acceleration = v; break;
        case 4: pan = 2.0f * v - 1.0f; break;
        case 5: volume = v; break;
        case 6: hold = std::nearbyint (x) > 0.0f; break;
        case 7: sensitivity = v; break;
        case 8: transport = transportOf (x); break;
        case 9:
        case 10:
        case 11:
        case 12: smooth[i - 9] = v; break;
        case 13: rotations = rotationsOf (x); break;
        default: break;
    }
}

void Deck::frameAt (float p, float& l, float& r) const noexcept
{
    const float* s = turntable->samples.data();
    const float m = (float) turntable->frames * p;
    const int j = std::max (0, (int) std::ceil (m) - 1);
    const float t = m - (float) j;
    l = s[j * 2] + (s[j * 2 + 2] - s[j * 2]) * t;
    r = s[j * 2 + 1] + (s[j * 2 + 3] - s[j * 2 + 1]) * t;
}

void Deck::emit (float frameL, float frameR, float* left, float* right, int i) noexcept
{
    const double l = frameL, r = frameR;
    outL = flushTiny (0.99 * outL + (l - inL));
    inL = (float) l;
    outR = flushTiny (0.99 * outR + (r - inR));
    inR = (float) r;
    gain = flushTiny (0.99 * gain + 0.01 * gainTarget);
    balance = flushTiny (0.99 * balance + 0.01 * panTarget);
    left[i] += (float) (outL * gain * (balance > 0.0f ? 1.0 - balance : 1.0));
    right[i] += (float) (outR * gain * (balance < 0.0f ? 1.0 + balance : 1.0));
}

void Deck::processFree (float* left, float* right, int n) noexcept
{
    const float k = 0.99999f - 0.0005f * acceleration;
    const float target = (float) transport * speed * twoInvSpan;
    for (int i = 0; i < n; ++i)
    {
        velocity = flushTiny ((velocity - target) * k + target);
        const float p = wrapUnit (position);
        displayPosition = p;
        position = p + velocity;
        float l, r;
        frameAt (p, l, r);
        emit (l, r, left, right, i);
        wavePosition = position;
    }
}

void Deck::processHold (float* left, float* right, int n) noexcept
{
    const float d = 0.99f + 0.0099f * smooth[1];
    const float e = 0.99f + 0.00999f * smooth[2];
    const float b = smooth[3];
    const double y = 2500.0 * smooth[0] - 0.5;
    const double whole = std::trunc (y);
    const int steps = 250 + (int) (y - whole > 0.5 ? whole + 1.0 : whole);
    const float g = (1.0f - d) / (float) steps;
    const float offset = (float) (rotations - 9);
    for (int i = 0; i < n; ++i)
    {
        const float err = holdTarget + offset - position;
        velocity = velocity * d + g * err;
        position = position + velocity * b + err * (1.0f - e) * (1.0f - b);
        const float p = wrapUnit (position);
        displayPosition = p;
        float l, r;
        frameAt (p, l, r);
        emit (l, r, left, right, i);
    }
}

void Deck::processTimecode (float* left, float* right, int n) noexcept
{
    if (riaa)
    {
        float* io[] = { left, right };
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const double x = io[c][i];
                const double y = b0 * x + b1 * riaaX1[c] - a1 * riaaY1[c] - a2 * riaaY2[c];
                riaaX1[c] = x;
                riaaY2[c] = riaaY1[c];
                riaaY1[c] = y;
                io[c][i] = (float) y;
            }
    }
    const auto fadeOut = [this] {
        lastL *= fade;
        lastR *= fade;
        if (std::abs (lastL) <= 1e-6f)
            lastL = 0.0f;
        if (std::abs (lastR) <= 1e-6f)
            lastR = 0.0f;
    };
    const float* s = turntable->samples.data();
    const auto frames = (std::int64_t) turntable->frames;
    for (int i = 0; i < n; ++i)
    {
        decoder.submit (left[i], right[i]);
        if (decoder.format != nullptr && decoder.position >= 0.0)
        {
            stallCount = std::abs (decoder.position - lastPosition) >= 1e-7 ? 0 : stallCount + 1;
            if (stallCount < stallLimit)
            {
                const double f = sampleRate * decoder.position;
                const auto k = (std::int64_t) f;
                const auto a = k % frames, b = (k + 1) % frames;
                const auto u = (float) (f - (double) k);
                lastL = s[a * 2] * (1.0f - u) + s[b * 2] * u;
                lastR = s[a * 2 + 1] * (1.0f - u) + s[b * 2 + 1] * u;
                displayPosition = (float) a / (float) frames;
            }
            else
                fadeOut();
            lastPosition = decoder.position;
        }
        else
        {
            stallCount = 0;
            fadeOut();
            lastPosition = 0.0;
        }
        left[i] = lastL;
        right[i] = lastR;
    }
}

void Deck::process (float* left, float* right, int n) noexcept
{
    if (turntable != nullptr && n > 0)
    {
        if (timecodeType != -1)
            processTimecode (left, right, n);
        else if (hold)
            processHold (left, right, n);
        else
            processFree (left, right, n);
    }
    holdTarget = wavePosition;
    panTarget = pan;
    gainTarget = soundOn ? volume : 0.0f;
    if (swapPending)
    {
        swapPending = false;
        turntable = std::move (pending); // the old platter is released here
        if (turntable != nullptr)
        {
            lastFrame = turntable->frames - 1;
            invSpan = 1.0f / (float) lastFrame;
            twoInvSpan = 2.0f / (float) lastFrame;
        }
        gainTarget = 0.0f;
    }
}

//==============================================================================
ScratcherEffect::ScratcherEffect (std::shared_ptr<const Turntable> table)
{
    if (table != nullptr)
        deck.setTurntable (std::move (table));
}

void ScratcherEffect::reset() noexcept
{
    deck.reset();
    firstBlock = true;
}

void ScratcherEffect::process (float* left, float* right, int numSamples, const float* params, double) noexcept
{
    for (int i = 0; i < steppedParams; ++i)
        if (firstBlock || ! (params[i] == lastParams[i]))
        {
            lastParams[i] = params[i];
            deck.setParameter (i, params[i]);
        }
    firstBlock = false;
    deck.setTimecode (timecodeTypeOf (params[14]), params[15] >= 0.5f);
    deck.process (left, right, numSamples);
    readoutValue = deck.displayPosition;
}

std::unique_ptr<Effect> createScratcherEffect (std::shared_ptr<const Turntable> table)
{
    return std::make_unique<ScratcherEffect> (std::move (table));
}
} // namespace kelv::scratcher
