#include "instruments/vayler/VaylerEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::vayler
{
namespace
{
    constexpr float fretRatios[25] = { 0.5f,    0.5297f, 0.561f,  0.5943f, 0.6297f, 0.6671f, 0.7068f, 0.7488f, 0.7934f,
                                       0.8406f, 0.8905f, 0.9435f, 1.0f,    1.0595f, 1.1225f, 1.1892f, 1.2599f, 1.3348f,
                                       1.4142f, 1.4983f, 1.5874f, 1.6818f, 1.7818f, 1.8877f, 2.0f };
    constexpr int fretBounds[23] = { 5, 12, 16, 21, 27, 32, 37, 43, 47, 53, 57, 66, 69, 75, 80, 85, 91, 96, 101, 106, 112, 117, 122 };
} // namespace

float fretRatio (int b) noexcept
{
    if (b <= 2)
        return fretRatios[0];
    const int u = b - 2;
    for (int i = 0; i < 23; ++i)
        if (u < fretBounds[i])
            return fretRatios[i + 1];
    return fretRatios[24];
}

Engine::Engine (std::shared_ptr<const DllData> t) : tables (std::move (t))
{
    static constexpr float spacing[6] = { 1.0f, 1.166f, 1.333f, 1.5f, 1.666f, 1.83319f };
    for (int k = 0; k < 128; ++k)
        pickupSpacing[k] = spacing[k % 6];
    long double up = 1.0L, down = 1.0L;
    const long double cent = 1.000577789506555L;
    centTable[127] = 1.0f;
    for (int k = 1; k <= 127; ++k)
    {
        up *= cent;
        down /= cent;
        centTable[127 + k] = (float) up;
        centTable[127 - k] = (float) down;
    }
    feedbackRing.assign (32768, 0.0f);
    for (auto& line : fxLine)
        line.assign (262144, 0.0f);
    for (auto& v : voices)
    {
        v.lineA.assign (32768, 0.0f);
        v.pickupLine.assign (32768, 0.0f);
        v.lineB.assign (32768, 0.0f);
    }
    blockLeft.assign (8192, 0.0f);
    blockRight.assign (8192, 0.0f);
    shelf.designShelves();
    sineTable(); // built here, never first on the audio thread
}

void Engine::setSampleRate (float rate) noexcept
{
    if (rate != shelf.shelfRate)
    {
        shelf.shelfRate = rate;
        shelf.designShelves();
    }
    sampleRate = rate;
    rateRatio = 44100.0f / rate;
}

void Engine::queue (const EngineEvent& e) noexcept
{
    if (count == 1024)
        readIndex = (readIndex + 1) % 1024; // the oldest waiting event is overwritten
    events[writeIndex] = e;
    writeIndex = (writeIndex + 1) % 1024;
    if (count < 1024)
        ++count;
}

void Engine::queueController (int controller, int value, float normalized) noexcept
{
    EngineEvent e;
    e.kind = controllerEvent;
    e.controller = controller;
    e.value = value;
    e.normalized = normalized;
    queue (e);
}

void Engine::reset() noexcept
{
    for (auto& v : voices)
        if (v.gate != 0.0f)
            releaseKey ((int) v.key, false);
    strumCount = 0;
    std::fill (std::begin (soloKeys), std::end (soloKeys), (std::int8_t) 0);
    soloMin = soloMax = 0;
    soloCount = 0;
    std::fill (voices[0].lineA.begin(), voices[0].lineA.end(), 0.0f);
    std::fill (voices[0].pickupLine.begin(), voices[0].pickupLine.end(), 0.0f);
    blockCounter = 0;
    silentBlocks = 5;
}

void Engine::render (float* left, float* right, int n) noexcept
{
    if (n < 1)
        return;
    tempo = (float) hostTempo;
    if ((int) blockLeft.size() < n)
    {
        blockLeft.resize ((size_t) n);
        blockRight.resize ((size_t) n);
    }
    std::fill_n (blockLeft.data(), n, 0.0f);
    std::fill_n (blockRight.data(), n, 0.0f);
    int pos = 0, remaining = n;
    for (;;)
    {
        const int w = (int) tickCountdown;
        if (remaining < w)
        {
            tickCountdown -= (float) remaining;
            renderPiece (pos, remaining);
            break;
        }
        if (w > 0)
        {
            renderPiece (pos, w);
            pos += w;
        }
        const float tick = sampleRate * 0.005f;
        tickCountdown = (float) ((double) tickCountdown - w + tick);
        while (count > 0 && events[readIndex].offset < (int) tick + pos)
        {
            dispatch (events[readIndex]);
            readIndex = (readIndex + 1) % 1024;
            --count;
        }
        envelopeTick();
        advanceStringClocks();
        if (holdFlags != 0 && ! pieceSounded)
            ++silentBlocks;
        pieceSounded = false;
        remaining -= w;
        if (remaining == 0)
            break;
    }
    for (int i = 0; i < n; ++i)
    {
        left[i] += blockLeft[(size_t) i];
        right[i] += blockRight[(size_t) i];
    }
}

void Engine::renderPiece (int pos, int n) noexcept
{
    // The strings read the amplifier's feedback 221 samples behind its writing, so no piece is
    // longer: every value they read has been written, however the host splits its blocks.
    for (int done = 0; done < n;)
    {
        const int piece = std::min (n - done, 221);
        renderStrings (blockLeft.data() + pos + done, piece);
        renderOutput (blockLeft.data() + pos + done, blockRight.data() + pos + done, piece);
        done += piece;
    }
}

void Engine::dispatch (const EngineEvent& e) noexcept
{
    const int g = truncInt (params[27] * 1.99f);
    if ((e.kind & 8) != 0)
        return;
    if ((e.kind & 2) != 0)
        return noteOnEventFor (e.key, e.normalized, (std::int8_t) (e.stringOffset & 0xFF));
    if ((e.kind & 4) != 0)
        return noteOffEventFor (e.key, e.normalized);
    switch (e.controller)
    {
        case 1:
            if (g == 0)
                bend = e.normalized;
            else
                pitchRatio = fretRatio ((int) (64.0f * (1.0f + e.normalized)));
            break;
        case 7: volume = e.normalized; break;
        case 11: expression = e.normalized; break;
        case 64: holdFlags = (holdFlags & ~1) | (e.value != 0 ? 1 : 0); break;
        case 133:
            if (g == 0)
                pitchRatio = fretRatio ((int) (e.normalized * 128.0f));
            else
                bend = 2.0f * e.normalized - 1.0f;
            break;
        default: break;
    }
}

int Engine::chordRow (int key, int j) const noexcept { return tables != nullptr ? tables->chordShapes[(size_t) ((key % 12) * 6 + j)] : -1; }

void Engine::cutAllStrings() noexcept
{
    for (auto& v : voices)
        cutKey ((int) v.key);
}

void Engine::releaseAllStrings() noexcept
{
    for (auto& v : voices)
        releaseKey ((int) v.key, false);
}

void Engine::recomputeSoloRange() noexcept
{
    soloMin = soloMax = 0;
    for (int i = 0; i < soloCount; ++i)
    {
        soloMin = i == 0 ? soloKeys[i] : std::min (soloMin, soloKeys[i]);
        soloMax = i == 0 ? soloKeys[i] : std::max (soloMax, soloKeys[i]);
    }
}

void Engine::setGlideSpeed (int towards, int mode) noexcept
{
    if (tables == nullptr)
        return;
    const int t7 = tableIndex (params[25] * 6.99f, 7);
    const double distance = std::fabs ((double) towards - glideKey);
    if (mode == 4)
        glideSpeed = (float) (distance / ((double) tables->glideTimesFixed[(size_t) t7] * 200.0 / tempo));
    else
        glideSpeed = (float) (((double) tables->glideTimesDynamic[(size_t) t7] * 200.0 / tempo) / distance);
    if (std::isnan (glideSpeed))
        glideSpeed = INFINITY; // 0 / 0 (no distance, no time) jumps, so the glide key stays a number
}

void Engine::noteOnEventFor (int k, float v, int o) noexcept
{
    const int mode = truncInt (params[24] * 5.99f);
    const int D = truncInt (params[25] * 10.99f);
    switch (mode)
    {
        case 0: startNote (k, v, o, 0); break;
        case 1:
            cutAllStrings();
            for (int j = 0; j < 6 && chordRow (k, j) >= 0; ++j)
                startNote (48 + chordRow (k, j), v, 0, j * D);
            break;
        case 2:
            cutAllStrings();
            if (k < 60)
            {
                startNote (k + 12, v, o, 0);
                startNote (k + 17, v, o + 5, D);
                startNote (k + 24, v, o + 2, 2 * D);
            }
            else
            {
                startNote (k - 12, v, o, 0);
                startNote (k - 5, v, o - 4, D);
                startNote (k, v, o - 2, 2 * D);
            }
            break;
        case 3:
        {
            const int e = strumCount == 0 ? 0 : blockCounter;
            if (strumCount == 0)
                blockCounter = 0;
            startNote (k, v, o, strumCount * D - e);
            ++strumCount;
            break;
        }
        default:
        {
            glideTargetKey = k;
            const bool wasEmpty = soloCount == 0;
            const int kept = std::min (soloCount, 127);
            for (int i = kept; i > 0; --i)
                soloKeys[i] = soloKeys[i - 1];
            soloKeys[0] = (std::int8_t) k;
            soloCount = kept + 1;
            recomputeSoloRange();
            if (wasEmpty)
            {
                startNote (k, v, o, 0);
                glideKey = (float) k;
            }
            else
            {
                fretNoiseLevel = v * 0.3f;
                setGlideSpeed (k, mode);
            }
            break;
        }
    }
}

void Engine::noteOffEventFor (int k, float v) noexcept
{
    const int mode = truncInt (params[24] * 5.99f);
    switch (mode)
    {
        case 0: releaseKey (k, true); break;
        case 1:
            for (int j = 0; j < 6 && chordRow (k, j) >= 0; ++j)
                releaseKey (48 + chordRow (k, j), true);
            break;
        case 2:
        {
            static constexpr int below[5] = { 12, 17, 24, 29, 36 }, above[5] = { -12, -5, 0, 7, 12 };
            for (int i = 0; i < 5; ++i)
                releaseKey (k + (k < 60 ? below[i] : above[i]), true);
            break;
        }
        case 3:
            releaseKey (k, true);
            --strumCount;
            break;
        default:
        {
            if (soloCount == 0)
                return releaseAllStrings();
            for (int i = 0; i < soloCount; ++i)
                if (soloKeys[i] == (std::int8_t) k)
                {
                    for (int j = i; j + 1 < soloCount; ++j)
                        soloKeys[j] = soloKeys[j + 1];
                    --soloCount;
                    break;
                }
            recomputeSoloRange();
            if (soloCount == 0)
                return releaseAllStrings();
            if (mode == 4)
                fretNoiseLevel = v * 0.3f;
            glideTargetKey = soloKeys[0];
            setGlideSpeed (glideTargetKey, mode);
            break;
        }
    }
}

void Engine::startNote (int key, float velocity, int stringOffset, int delayTicks) noexcept
{
    if (key >= 128 || key < 0)
        return;
    int chosen = -1;
    for (int s = 0; s < 6 && chosen < 0; ++s)
        if (voices[(size_t) s].key == (float) key)
            chosen = s;
    for (int s = 0; s < 6 && chosen < 0; ++s)
        if (voices[(size_t) s].sinceRelease >= 0.3f * sampleRate)
            chosen = s;
    for (int s = 0; s < 6 && chosen < 0; ++s)
        if (voices[(size_t) s].gate < 0.5f)
            chosen = s;
    if (chosen < 0)
    {
        chosen = 0;
        int oldest = std::max (voices[0].age, 0);
        for (int s = 1; s < 6; ++s)
            if (voices[(size_t) s].age > oldest)
                oldest = voices[(size_t) s].age, chosen = s;
    }
    auto& v = voices[(size_t) chosen];
    v.gate = 1.0f;
    v.keyDown = 1;
    v.key = (float) key;
    v.envState = 4;
    v.level = v.phase = 0.0f;
    v.velocity = velocity;
    v.stringOffset = (std::int8_t) stringOffset;
    v.sinceRelease = -1.0f;
    v.startDelay = std::max (delayTicks, 0);
    v.excitationLevel = v.pickPos = v.lowpassA = v.fretLowpass = 0.0f;
    v.age = 0;
    v.history[0] = 0.0f;
    v.resamplePhase = 0.0f;
    wahPhase = 0.5f;
    tremoloPhase = 0.0f;
    lastNote = (std::int16_t) key;
    silentBlocks = 0;
}

void Engine::releaseKey (int key, bool honourHold) noexcept
{
    if (key >= 128)
        return;
    for (auto& v : voices)
        if (v.gate != 0.0f && (int) (std::int8_t) (int) v.key == key)
        {
            v.keyDown = 0;
            if (honourHold && holdFlags != 0)
                return;
            v.gate = 0.0f;
            v.envState = 1;
            v.releaseFrom = v.level;
            v.phase = 0.0f;
            return;
        }
}

void Engine::cutKey (int key) noexcept { releaseKey (key, false); }

void Engine::envelopeTick() noexcept
{
    const double f = (1.0 - ((double) params[3] * 0.5 + 0.25)) * 0.89226997 + 0.10773;
    const double r1 = 20.0 / (f * f * f * 800.0);
    const double r2 = 20.0 / (r1 * r1 * r1 * 800.0);
    for (auto& v : voices)
    {
        if (v.envState == 0)
            continue;
        if (v.startDelay > 0)
        {
            --v.startDelay;
            continue;
        }
        switch (v.envState)
        {
            case 4:
                v.phase = (float) ((double) v.phase + 19.995396);
                if (v.phase < 1.0f)
                    v.level = v.phase;
                else
                    v.envState = 3, v.level = 1.0f, v.phase = 0.0f;
                break;
            case 3:
                v.phase = (float) ((double) v.phase + r1);
                if (v.phase < 1.0f)
                    v.level = 1.0f - v.phase;
                else
                    v.envState = 2, v.level = v.phase = 0.0f;
                break;
            case 2: v.level = 0.0f; break;
            default:
                v.phase = (float) ((double) v.phase + r2);
                if (v.phase < 1.0f)
                    v.level = (float) ((double) v.releaseFrom * (1.0 - v.phase));
                else
                    v.envState = 0, v.level = 0.0f;
                break;
        }
        v.envOut = v.level;
    }
}
} // namespace kelv::vayler
