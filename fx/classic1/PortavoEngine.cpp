#include "fx/classic1/PortavoEngine.h"

#include "fx/dsp/ClassicMath.h"

#include <algorithm>
#include <cmath>

namespace kelv::portavo
{
const float divisions[22] = { 1.0f,         0.5f,         0.25f,       0.125f,      0.0625f, 0.03125f, 1.5f,  0.75f,  0.375f,  0.1875f, 0.09375f,
                              0.33333334f, 0.16666667f, 0.083333336f, 0.041666664f, 0.020833332f, 0.2f, 0.1f, 0.05f, 0.025f, 0.0125f, 0.0f };
const char* const divisionNames[22] = { "1/1",          "1/2",          "1/4",          "1/8",          "1/16",        "1/32",
                                        "1/1 dotted",   "1/2 dotted",   "1/4 dotted",   "1/8 dotted",   "1/16 dotted", "1/1 triplet",
                                        "1/2 triplet",  "1/4 triplet",  "1/8 triplet",  "1/16 triplet", "1/1 quint.",  "1/2 quint.",
                                        "1/4 quint.",   "1/8 quint.",   "1/16 quint.",  "Off" };

namespace
{
constexpr float epsilon = 1.1920929e-7f;
constexpr float sqrt2 = 1.4142135f;

const std::vector<float>& sineTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t (65536);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = dsp::sinf ((float) i * 9.58738e-5f);
        return t;
    }();
    return table;
}

/** One step of the generator and its draw in 0..1. */
std::uint32_t nextRandom (std::uint32_t s) noexcept { return 1103515245u * s + 3554403909u; }
float drawOf (std::uint32_t r) noexcept { return (float) ((double) (std::int32_t) r * 0x1p-32 + 0.5); }

float fractionOf (float v) noexcept { return v - std::floor (v); }
} // namespace

void Engine::LoopPlayer::clear() noexcept
{
    ring.fill (0.0f);
    now = previous = {};
    declick.fill (0.0f);
    gain = 0.0f;
}

Engine::Engine()
{
    sineTable();
    for (auto* v : { &sInL, &sInR, &sScL, &sScR, &sBeat, &sOutL, &sOutR, &sSendL, &sSendR })
        v->assign (chunkLength, 0.0f);
}

void Engine::prepare (float givenValue) noexcept
{
    rate = std::clamp (std::isnan (givenValue) ? 1.0f : std::trunc (givenValue), 1.0f, 192000.0f);
    const auto g = [this] (float hz) { return dsp::tanf (3.1415927f * hz / rate); };
    const float t10 = g (10.0f), t20 = g (20.0f);
    g10 = t10 / (1.0f + t10);
    twoG10 = 2.0f * g10;
    g20 = t20 / (1.0f + t20);
    twoG20 = 2.0f * g20;
    latencyLength = rate * 0.005f;
    bufferLength = rate * 20.0f;
    holdOff = rate * 0.02f - 1.0f;
    densityPole = 1.0f / (1.8055984f / rate + 1.0f);
    densityRest = 1.0f - densityPole;
    fastPole = 1.0f / (14444.787f / rate + 1.0f);
    slowPole = 1.0f / (288.89572f / rate + 1.0f);
    attackScale = 14.444787f / rate;
    twentyOverRate = 20.0f / rate;
    twoRate = 2.0f * rate;
    for (int j = 0; j < 7; ++j)
    {
        auto& s = sections[(size_t) j];
        s.g = g (640.0f * std::exp2 (1.25f * (float) (j - 3)));
        s.gk = s.g + sqrt2;
        s.a = s.g / (s.gk * s.g + 1.0f);
        s.twoA = 2.0f * s.a;
        s.twoG = 2.0f * s.g;
    }
    std::fill (loopA.record.begin(), loopA.record.end(), 0.0f);
    std::fill (loopB.record.begin(), loopB.record.end(), 0.0f);
    reset();
    givenRate = givenValue;
    flushPole = dsp::expf (-94.24777960769379f / (givenValue > 1.0f ? givenValue : 1.0f));
    latencySwitch = 1.0f;
    source = 2.0f;
    stereo = 1.0f;
}

void Engine::reset() noexcept
{
    started = ringIndex = recordPosition = transientCounter = 0;
    randomState = 0;
    wetState = dryState = thresholdState = 0.0f;
    previousA = previousAB = previousB = 0.0f;
    density.fill (0.0f);
    previousTempoPhase = panPhase = panState = 0.0f;
    splitStates.fill (0.0f);
    detectors.fill ({});
    dryRingL.fill (0.0f);
    dryRingR.fill (0.0f);
    loopA.clear();
    loopB.clear();
}

void Engine::recomputeTempoLength() noexcept
{
    loopLengthA = 240.0f / tempo * divisions[std::clamp<std::int64_t> (tempoLengthIndex, 0, 21)];
}

void Engine::setParameter (int index, float v) noexcept
{
    switch (index)
    {
        case 0: dryDb = v; break;
        case 1: loopADb = v; break;
        case 2: loopBDb = v; break;
        case 3: reverseProbability = v; break;
        case 4: shiftProbability = v; break;
        case 5: upProbability = v; break;
        case 6: spread = v; break;
        case 7:
            storedLoopLengthA = v;
            if (mode != 3)
                loopLengthA = v;
            break;
        case 8: ratio = v; break;
        case 9: sensitivity = v; break;
        case 10:
            storedBouncing = v;
            if (mode != 3)
                bouncingRate = v;
            break;
        case 11: freeze = v; break;
        case 12:
            if (! flushRequest)
                flushRequest = v > 0.5f;
            break;
        case 13:
            mode = (std::int64_t) std::round (v);
            if (mode == 3)
            {
                modeClass = 1.0f;
                bouncingRate = 0.0f;
                recomputeTempoLength();
            }
            else
            {
                modeClass = (float) mode;
                bouncingRate = storedBouncing;
                loopLengthA = storedLoopLengthA;
            }
            break;
        case 14:
            bypassed = v > 0.5f;
            bypass = v;
            break;
        case 15: updateA = v; break;
        case 16: updateB = v; break;
        case 17: updateAB = v; break;
        case 18: deterministic = v; break;
        case 19:
            tempoLengthIndex = (std::int64_t) std::round (v);
            if (mode == 3)
                recomputeTempoLength();
            break;
        case 20:
        {
            tempoTriggerIndex = (std::int64_t) std::round (v);
            const float f = divisions[tempoTriggerIndex < 1 ? 0 : std::min<std::int64_t> (tempoTriggerIndex, 21)];
            tempoTriggerFactor = f == 0.0f ? 0.0f : 0.25f / f;
            break;
        }
        case 21: ignoreProbability = v; break;
        case 22:
            tempo = v;
            if (mode == 3)
                recomputeTempoLength();
            break;
        case 23: latencySwitch = v; break;
        case 24: source = v; break;
        case 25: stereo = v; break;
        default: break;
    }
}

void Engine::processBlock (const float* inL, const float* inR, const float* scL, const float* scR, const float* beat, float* outL, float* outR,
                           float* sendL, float* sendR, int n) noexcept
{
    for (int offset = 0; offset < n; offset += chunkLength)
    {
        const int count = std::min (chunkLength, n - offset);
        const auto copyIn = [offset, count] (const float* from, std::vector<float>& to) { std::copy (from + offset, from + offset + count, to.begin()); };
        copyIn (inL, sInL);
        copyIn (inR, sInR);
        copyIn (scL, sScL);
        copyIn (scR, sScR);
        copyIn (beat, sBeat);

        if (! flushRequest)
            flushed = 0.0f;
        else if (rampL < 1e-7f)
        {
            std::fill (loopA.record.begin(), loopA.record.end(), 0.0f);
            std::fill (loopB.record.begin(), loopB.record.end(), 0.0f);
            flushed = 1.0f;
            flushRequest = false;
        }

        runChunk (count);

        const float target = (flushRequest && ! bypassed) ? 0.0f : 1.0f;
        for (int i = 0; i < count; ++i)
        {
            rampL = (rampL - target) * flushPole + target;
            rampR = (rampR - target) * flushPole + target;
            outL[offset + i] = rampL * rampL * sOutL[(size_t) i];
            outR[offset + i] = rampR * rampR * sOutR[(size_t) i];
        }
        if (sendL != nullptr)
            std::copy (sSendL.begin(), sSendL.begin() + count, sendL + offset);
        if (sendR != nullptr)
            std::copy (sSendR.begin(), sSendR.begin() + count, sendR + offset);
    }
}

float Engine::split (int index, float x, float& high) noexcept
{
    const auto& s = sections[(size_t) index];
    float* st = splitStates.data() + 4 * index;
    const float h1 = x - s.gk * st[0] - st[1];
    const float bp1 = st[0] + s.a * h1, lp1 = st[1] + s.g * bp1;
    st[0] += s.twoA * h1;
    st[1] += s.twoG * bp1;
    const float h2 = lp1 - s.gk * st[2] - st[3];
    const float bp2 = st[2] + s.a * h2, lp2 = st[3] + s.g * bp2;
    st[2] += s.twoA * h2;
    st[3] += s.twoG * bp2;
    high = x - 2.828427f * bp1 - lp2;
    return lp2;
}

bool Engine::detect (Detector& d, float x, float threshold) noexcept
{
    const float p = x * x;
    float q = p;
    for (auto& e : d.fast)
    {
        const float k = q <= e ? slowPole : fastPole;
        e = e * k + (1.0f - k) * q;
        q = e;
    }
    const float ratioNow = std::sqrt (d.fast[3]) / std::max (d.slowAmplitude, epsilon);
    const float level = dsp::logf (std::max (ratioNow, 0.001f));
    const float attack = 1.0f / ((level > threshold ? 8388608.0f : 20.0f) * attackScale + 1.0f);
    q = p;
    for (auto& e : d.slow)
    {
        const float k = q <= e ? slowPole : attack;
        e = e * k + (1.0f - k) * q;
        q = e;
    }
    d.slowAmplitude = std::sqrt (d.slow[3]);
    const float slowLevel = dsp::logf (std::max (d.slowAmplitude, 0.001f));
    const bool fires = slowLevel - d.slowLevel > 0.5f;
    d.slowLevel = slowLevel;
    return fires;
}

void Engine::runChunk (int n) noexcept
{
    const float lb = latencySwitch > 0.5f ? latencyLength : epsilon;
    const int li = (int) lb;
    const float dryTarget = dsp::powf (10.0f, dryDb * 0.05f);
    const float declickPole = 1.0f / (14.444787f / lb + 1.0f);
    const int modulus = flushed > 0.5f ? 1 : (int) bufferLength;
    const float t0 = 1.5f + 6.5f * (1.0f - sensitivity) * (1.0f - sensitivity);
    const bool adaptive = modeClass == 2.0f, bouncingLike = modeClass == 1.0f;
    const float keepBound = (1.0f - ignoreProbability) * twoRate, reverseBound = reverseProbability * twoRate;
    const float shiftBound = shiftProbability * twoRate, upBound = upProbability * twoRate;
    const float bounceFactor = dsp::expf (-0.5f * bouncingRate);
    const float nominalA = rate * loopLengthA, nominalB = rate * loopLengthA / ratio;
    const float gainA = dsp::powf (10.0f, loopADb * 0.05f), gainB = dsp::powf (10.0f, loopBDb * 0.05f);
    const float panDepth = spread >= 0.0f ? spread : 1.0f, panStep = spread * twentyOverRate;
    const bool autoPan = spread < 0.0f;
    const auto& sine = sineTable();
    const float n1 = bufferLength;

    const auto loopStep = [&] (LoopPlayer& loop, float input, float len, float nominalLength, float gain, bool update, bool trigger, bool tempoEdge,
                               float clock, float position, std::uint32_t ignoreDraw, std::uint32_t reverseDraw, std::uint32_t shiftDraw,
                               std::uint32_t upDraw, int pos, float& envelope, float& level) {
        auto& c = loop.now;
        const auto& p = loop.previous;
        const bool accept = trigger && (float) p.trigger >= len - 1.0f;
        c.trigger = accept ? 0 : p.trigger + 1;
        c.latch = accept ? freeze : p.latch;
        const bool tempoHit = tempoEdge && (float) p.tempo >= len - 1.0f;
        c.tempo = tempoHit ? 0 : p.tempo + 1;
        const bool keep = deterministic != 0.0f ? keepBound > clock : drawOf (ignoreDraw) > ignoreProbability;
        const bool event = keep && ((c.latch == 0.0f && accept) || update || tempoHit);
        c.start = event ? p.mark : p.start;
        float nominal;
        if (event)
        {
            c.mark = position;
            c.cycle = p.complete != 0 ? 0 : p.cycle + 1;
            nominal = nominalLength;
        }
        else
        {
            c.mark = p.mark;
            if (p.complete != 0)
            {
                c.cycle = 0;
                nominal = p.nominal * bounceFactor;
            }
            else
            {
                c.cycle = p.cycle + 1;
                nominal = p.nominal;
            }
        }
        c.nominal = std::min (nominal, n1);
        c.complete = (float) c.cycle >= c.nominal ? 1 : 0;
        c.effective = bouncingLike ? c.nominal : std::fmod (std::fmod (c.mark - c.start, n1) + n1, n1);
        c.effective = std::max (c.effective, 48.0f);
        c.play = std::fmod (1.0f + (event ? 0.0f : p.play), c.effective);
        if (event)
        {
            if (deterministic != 0.0f)
            {
                c.reverse = clock < reverseBound ? 1 : 0;
                c.speed = clock < shiftBound ? (clock < upBound ? 2.0f : 0.5f) : 1.0f;
            }
            else
            {
                c.reverse = drawOf (reverseDraw) < reverseProbability ? 1 : 0;
                c.speed = drawOf (shiftDraw) < shiftProbability ? (drawOf (upDraw) < upProbability ? 2.0f : 0.5f) : 1.0f;
            }
        }
        else
        {
            c.reverse = p.reverse;
            c.speed = p.speed;
        }
        const float offset = c.speed * c.play;
        const float read = c.reverse != 0 ? std::fmod (n1 + std::fmod (c.mark - offset, n1), n1) : std::fmod (offset + c.start, n1);
        const bool jump = c.effective != p.effective || c.play < p.play || std::abs (position - read) < 2.0f;
        c.sinceJump = jump ? 1.0f : p.sinceJump + 1.0f;
        float e = c.sinceJump <= lb ? 0.0f : 1.0f;
        for (auto& stage : loop.declick)
        {
            stage = e * (1.0f - declickPole) + stage * declickPole;
            e = stage;
        }
        envelope = e;
        level = e * (loop.gain + g20 * (gain - loop.gain));
        loop.gain += twoG20 * (gain - loop.gain);
        loop.record[(size_t) pos] = input;
        const int readIndex = std::clamp ((int) read, 0, (int) loop.record.size() - 1);
        loop.ring[(size_t) (ringIndex & 1023)] = loop.record[(size_t) readIndex];
        loop.previous = c;
        return loop.ring[(size_t) ((ringIndex - li) & 1023)];
    };

    for (int i = 0; i < n; ++i)
    {
        const auto ui = (size_t) i;
        const float xWet = 1.0f - bypass;
        const float yWet = wetState + g10 * (xWet - wetState);
        wetState += twoG10 * (xWet - wetState);
        const float wet = yWet * yWet;

        const float inL = sInL[ui], inR = sInR[ui];
        dryRingL[(size_t) (ringIndex & 1023)] = inL;
        dryRingR[(size_t) (ringIndex & 1023)] = inR;
        const float dryL = dryRingL[(size_t) ((ringIndex - li) & 1023)], dryR = dryRingR[(size_t) ((ringIndex - li) & 1023)];

        const float gd = dryState + g20 * (dryTarget - dryState);
        dryState += twoG20 * (dryTarget - dryState);

        recordPosition = (recordPosition + started) % modulus;
        const auto position = (float) recordPosition;

        const float x = source >= 2.0f ? (sScL[ui] + sScR[ui]) * 0.70710677f : (source >= 1.0f ? sScR[ui] : sScL[ui]);

        float bands[8];
        float high640, high113, high3620;
        const float low640 = split (3, x, high640);
        const float low113 = split (1, low640, high113);
        bands[0] = split (0, low113, bands[1]);
        bands[2] = split (2, high113, bands[3]);
        const float low3620 = split (5, high640, high3620);
        bands[4] = split (4, low3620, bands[5]);
        bands[6] = split (6, high3620, bands[7]);

        const float threshold = thresholdState + g20 * (t0 - thresholdState);
        thresholdState += twoG20 * (t0 - thresholdState);

        bool combined = false;
        for (size_t b = 0; b < 8; ++b)
            combined ^= detect (detectors[b], bands[b], threshold);
        const bool trigger = combined && (float) transientCounter >= holdOff;
        transientCounter = trigger ? 0 : transientCounter + 1;

        const float riseA = std::trunc (std::max (0.0f, updateA - previousA));
        const float riseAB = std::trunc (std::max (0.0f, updateAB - previousAB));
        const float riseB = std::trunc (std::max (0.0f, updateB - previousB));
        previousA = updateA;
        previousAB = updateAB;
        previousB = updateB;
        const bool updA = riseA != 0.0f || riseAB != 0.0f, updB = riseB != 0.0f || riseAB != 0.0f;

        float z = (updA || updB || trigger) ? 1.0f : 0.0f;
        for (auto& stage : density)
        {
            stage = densityPole * stage + densityRest * z;
            z = stage;
        }
        const float rho = std::max (density[3] * rate, epsilon);
        const float adaptiveLength = std::min (std::abs (loopLengthA - 1.0f / rho), 2.0f);

        const float phase = fractionOf (tempoTriggerFactor * sBeat[ui]);
        const bool tempoEdge = phase < previousTempoPhase && bouncingLike;
        previousTempoPhase = phase;

        std::uint32_t r[8];
        std::uint32_t s = randomState;
        for (auto& v : r)
            v = s = nextRandom (s);
        randomState = r[7];

        const float clock = std::fmod (position, twoRate);
        const float lenA = (adaptive ? adaptiveLength : loopLengthA) * rate, lenB = lenA / ratio;
        const bool isStereo = stereo > 0.5f;
        float envelopeA = 0.0f, envelopeB = 0.0f, levelA = 0.0f, levelB = 0.0f;
        const float loopOutA = loopStep (loopA, isStereo ? inL : (inL + inR) * 0.70710677f, lenA, nominalA, gainA, updA, trigger, tempoEdge, clock,
                                         position, r[1], r[7], r[5], r[3], recordPosition, envelopeA, levelA);
        const float loopOutB = loopStep (loopB, isStereo ? inR : (inL + inR) * 0.70710677f, lenB, nominalB, gainB, updB, trigger, tempoEdge, clock,
                                         position, r[0], r[6], r[4], r[2], recordPosition, envelopeB, levelB);

        if (started != 0)
        {
            panPhase -= panStep;
            panPhase -= std::floor (panPhase);
        }
        const float lfo = autoPan ? sine[(size_t) std::clamp ((int) (panPhase * 65536.0f), 0, 65535)] : 1.0f;
        const float pv = panState + g20 * (lfo - panState);
        panState += twoG20 * (lfo - panState);
        const float a = 0.5f * (1.0f + pv * panDepth), b = 1.0f - a;

        sOutL[ui] = wet * (a * levelA * loopOutA + gd * dryL + b * levelB * loopOutB) + (1.0f - wet) * dryL;
        sOutR[ui] = (1.0f - wet) * dryR + wet * (b * levelA * loopOutA + gd * dryR + a * levelB * loopOutB);
        sSendL[ui] = loopOutA * wet * envelopeA;
        sSendR[ui] = loopOutB * wet * envelopeB;
        ++ringIndex;
        started = 1;
    }
}
} // namespace kelv::portavo
