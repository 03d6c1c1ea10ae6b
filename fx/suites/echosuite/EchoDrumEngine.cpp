#include "fx/suites/echosuite/EchoDrumEngine.h"

#include "fx/suites/echosuite/EchoSuite.h"

#include <algorithm>
#include <cmath>

namespace kelv::echosuite::echoform
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double diffusionMs[4] = { 4.3, 6.7, 9.1, 12.7 };

enum Mode
{
    tape,
    loFi,
    hiFiTape,
    bucketBrigade,
    analog,
    digital,
    clean,
    phaser,
    shifter,
    pitch,
    reverse,
    detune
};

enum Style
{
    single,
    ratioStyle,
    quad,
    dual,
    pingPong
};

double frac (double u) noexcept { return u - std::floor (u); }
float onePoleCoef (double fc, double sr, double limit) noexcept
{
    return (float) (1.0 - std::exp (-2.0 * pi * std::min (std::max (fc, 1.0), limit * sr) / sr));
}

struct Seed
{
    std::uint32_t state;
    float current, next;
};
constexpr Seed wowSeeds[2] = { { 0x573a6ce4u, 0.7452913f, -0.3185295f }, { 0xe9bb29a8u, -0.957175f, 0.8260242f } };
constexpr Seed flutter18Seeds[2] = { { 0xb4252b88u, -0.6587651f, 0.4073843f }, { 0xfbf07f49u, -0.322987f, 0.9682769f } };
constexpr Seed flutter26Seeds[2] = { { 0xdc82f611u, -0.2584515f, 0.7227466f }, { 0x1d327df3u, -0.9383062f, -0.7718966f } };
constexpr Seed generalSeeds[2] = { { 0xb5f5656bu, 0.3634055f, 0.4215514f }, { 0x4d259e22u, -0.3594292f, -0.3972895f } };
constexpr std::uint32_t noiseSeeds[2] = { 0x1838a604u, 0x2f4e06a1u };

void restart (SmoothRandom& r, const Seed& s) noexcept
{
    r.state = s.state;
    r.current = s.current;
    r.next = s.next;
    r.phase = 0.0;
}

double quantise (double x, double bits) noexcept
{
    const double steps = std::pow (2.0, bits);
    return std::round (x * steps) / steps;
}
} // namespace

struct MainEngine::Block
{
    int mode = tape, era = 0, style = single, multiply = 1, tapCount = 0, modKind = 0, modShape = 0;
    double timeMs[2] {};
    RhythmTap taps[16];
    double firstTapGain = 1.0;
    bool rhythm = false, freeze = false, primes = false, swell = false, pairs = false, startRight = false, lofiOn = false;
    bool tapOn[4] {};
    double dry = 1, wetBase = 0, outGain = 1, inGain = 1, driveGain = 1, fbGain = 0, crossFb = 0, loopGain[2] {}, balanceL = 1, balanceR = 1;
    double width = 1, pitchSt = 0, detuneCents = 0, shiftHz = 0, shiftDetuneHz = 0, modRateHz = 0.5, modDepth = 0, wow = 0, flutter = 0, age = 0;
    double modScale = 6.1, duckOffsetDb = 0;
    bool ducking = false, eqActive = false, wetMuted = false, dryMuted = false, invertL = false, invertR = false;
    float diffusionGain = 0;
    double diffusionSamples[4] {};
    bool loopDiffusion = false, postDiffusion = false;
    float toneCoef = 1, bassCoef = 1, coef13k = 1, coef15 = 1, lowCutCoef = 1, highCutCoef = 1;
    bool colourOn = false;
    double satDrive = 1, satBias = 0, satTanhBias = 0, satNorm = 1;
    double spacing[2] { 1, 1 };
    double accent = 0, groove = 0, feel = 0;
    bool grooveTaps = false, feelOnly = false;
    double noiseLevel = 0, quantBits = 24, hold = 1;
    bool rateReducer = false;
    double duckCoef = 0;
    // Voicings: the record (voicing on), whether a record drives the saturation stage, the
    // measured-stereo second path with its tap offsets in samples, ping-pong voicing and the
    // record's modulation amplitude in ms.
    int voicing = 0;
    const VoicingRecord* record = nullptr;
    bool satRecord = false, secondPath = false, pingVoicing = false;
    double mainOffset[2] {}, secondOffset[2] {};
    double voicingModAmp = 0.0;
};

void MainEngine::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    const int window = (int) (0.05 * sampleRate);
    for (auto& ch : channels)
    {
        ch.line.size ((int) (20.6 * sampleRate) + 4096 + 8);
        ch.shifter.line.size (2 * window + 16 + 8);
        ch.shifter.window = 0.05 * sampleRate;
        for (auto& d : ch.loopDiffusers)
            d.size (window + 8);
        for (auto& d : ch.postDiffusers)
            d.size (window + 8);
        ch.second.size ((int) (20.6 * sampleRate) + 4096 + 8);
        for (auto& d : ch.secondDiffusers)
            d.size (window + 8);
    }
    reset();
}

void MainEngine::reset() noexcept
{
    for (int side = 0; side < 2; ++side)
    {
        auto& ch = channels[side];
        ch.line.clear();
        ch.shifter.line.clear();
        ch.shifter.phase = 0.0;
        for (auto& d : ch.loopDiffusers)
            d.clear();
        for (auto& d : ch.postDiffusers)
            d.clear();
        ch.second.clear();
        for (auto& d : ch.secondDiffusers)
            d.clear();
        ch.secondLowCut = ch.secondHighCut = 0.0f;
        ch.secondEnvelope = 0.0;
        ch.bass = ch.toneA = ch.toneB = ch.high13k = ch.low15 = ch.lowCut = ch.highCut = 0.0f;
        std::fill (std::begin (ch.phaser), std::end (ch.phaser), 0.0f);
        ch.hilbert.clear();
        restart (ch.wow, wowSeeds[side]);
        restart (ch.flutter18, flutter18Seeds[side]);
        restart (ch.flutter26, flutter26Seeds[side]);
        restart (ch.general, generalSeeds[side]);
        ch.noise = noiseSeeds[side];
        ch.smoothedDelay = -1.0;
        ch.held = 0.0f;
        ch.holdCounter = 0.0;
        ch.grainPhase = 0.0;
    }
    colour.clear();
    lofi.clear();
    multiply1.clear();
    multiply2.clear();
    secondLofi.clear();
    secondMultiply1.clear();
    secondMultiply2.clear();
    for (auto& s : loopEq)
        s.clear();
    for (auto& s : secondLoopEq)
        s.clear();
    for (auto* bank : { bankA, bankB, secondBankB })
        for (int k = 0; k < (bank == bankA ? 9 : 4); ++k)
            bank[k].clear();
    for (auto& s : pingBank)
        s.clear();
    satStage.envelope[0] = satStage.envelope[1] = 0.0;
    voicingPhase = 0.0;
    lfoPhase = 0.0;
    duckEnvelope = duckReduction = 0.0;
}

void MainEngine::setUp (Block& b, const float* p, double tempo) noexcept
{
    const double sr = sampleRate;
    const auto c = [p] (int i) { return readParam (p[i]); };
    b.rhythm = p[50] >= 0.5f;
    b.freeze = p[49] >= 0.5f;
    b.primes = p[46] >= 0.5f;
    setUpVoicing (b, p);
    b.style = b.rhythm ? single : std::clamp ((int) std::floor (5.0 * c (1)), 0, 4);
    const double theta = c (0) * pi / 2.0;
    b.dry = std::cos (theta);
    b.wetBase = std::sin (theta);
    b.dryMuted = p[0] >= 1.0f;
    b.wetMuted = p[0] <= 0.0f;

    const double tL = sideDelayMs (p, 0, tempo);
    double right = tL;
    if (b.style == ratioStyle)
        right = tL * (0.01 + 0.99 * c (10));
    else if (b.style == dual || b.style == pingPong)
        right = sideDelayMs (p, 1, tempo);
    const double spread = (2.0 * c (8) - 1.0) * 20.0;
    b.timeMs[0] = std::max (0.0, tL + spread / 4.0);
    b.timeMs[1] = std::max (0.0, right - spread / 4.0);

    b.multiply = 1 << std::min ((int) std::lround (3.0 * c (103)), 3);
    if (b.multiply > 1)
    {
        designLowpass8 (multiply1, 12400.0 / b.multiply, sr);
        designLowpass8 (multiply2, 12400.0 / b.multiply, sr);
        for (double& t : b.timeMs)
            t = std::min (t * b.multiply, 20000.0);
    }
    const double bpm = rhythmBpm (p, tempo);
    if (b.rhythm)
    {
        b.tapCount = tapPattern (p, tempo, b.taps, b.firstTapGain);
        const double length = std::min ((std::lround (7.0 * c (56)) + 1) * 60000.0 / bpm, 19000.0);
        b.timeMs[0] = b.timeMs[1] = length;
    }
    b.outGain = std::pow (10.0, (36.0 * c (29) - 18.0) / 20.0);
    b.driveGain = std::pow (10.0, 24.0 * c (13) / 20.0);
    b.inGain = b.freeze ? 0.0 : std::pow (10.0, 48.0 * (c (93) - 0.5) / 20.0);

    static constexpr double syncBeats[7] = { 0, 0.25, 0.5, 1, 2, 4, 8 };
    const int sync = std::clamp ((int) (7.0 * c (97)), 0, 6);
    b.modRateHz = sync == 0 ? std::pow (c (19), 2.3277) * 9.99 + 0.01 : bpm / 60.0 / syncBeats[sync];
    b.modShape = std::clamp ((int) (5.0 * c (96)), 0, 4);

    const double bass = 36.0 * (c (98) - 0.5), mid = 36.0 * (c (99) - 0.5), treble = 36.0 * (c (100) - 0.5);
    b.eqActive = std::abs (bass) > 0.001 || std::abs (mid) > 0.001 || std::abs (treble) > 0.001;
    if (b.eqActive)
    {
        const auto shelfAlpha = [] (double w) { return std::sin (w) / 2.0 * std::sqrt (2.0); };
        double w = 2.0 * pi * 120.0 / sr;
        loopEq[0].c = dsp::lowShelfAlpha (std::pow (10.0, bass / 40.0), std::cos (w), shelfAlpha (w));
        loopEq[1].c = dsp::peaking (1200.0, 0.7, mid, sr);
        w = 2.0 * pi * std::min (5000.0, 0.4 * sr) / sr;
        loopEq[2].c = dsp::highShelfAlpha (std::pow (10.0, treble / 40.0), std::cos (w), shelfAlpha (w));
    }

    b.modDepth = c (20);
    b.wow = c (21);
    b.flutter = c (22);
    const double sh = 2.0 * c (23) - 1.0, shd = 2.0 * c (24) - 1.0;
    b.shiftHz = (sh < 0 ? -1.0 : 1.0) * std::pow (std::abs (sh), 5.0) * 1000.0;
    b.shiftDetuneHz = (shd < 0 ? -1.0 : 1.0) * std::pow (std::abs (shd), 2.5) * 10.0;
    b.pitchSt = (2.0 * c (25) - 1.0) * 24.0;
    b.detuneCents = (2.0 * c (26) - 1.0) * 100.0;
    b.age = c (14);
    b.width = 2.0 * c (12) - 1.0;

    b.era = (int) std::lround (2.0 * c (57));
    const double t = std::max (tL, 1.0);
    const double era = eraFactor (b.mode, b.era);
    b.bassCoef = onePoleCoef (350.0, sr, 0.49);
    b.colourOn = false;
    b.modScale = 6.1;
    double colourHz = 0.0;
    switch (b.mode)
    {
        case tape:
            b.toneCoef = onePoleCoef (std::clamp (9000.0 * std::sqrt (100.0 / t), 1500.0, 10000.0) * era, sr, 0.45);
            b.satDrive = 0.95, b.satBias = 0.11, b.modKind = 1;
            break;
        case loFi:
            b.toneCoef = onePoleCoef (9000.0 * era, sr, 0.45);
            b.satDrive = 0.9, b.satBias = 0.0, b.modKind = 2;
            break;
        case phaser:
            b.toneCoef = onePoleCoef (9000.0, sr, 0.45);
            b.satDrive = 0.95, b.satBias = 0.11, b.modKind = 0;
            break;
        case hiFiTape:
        case shifter:
            b.satDrive = 0.55, b.satBias = b.mode == hiFiTape ? 0.17 : 0.0, b.modKind = b.mode == hiFiTape ? 3 : 0;
            break;
        case bucketBrigade: colourHz = 1650.0 * era, b.satDrive = 0.6, b.satBias = 0.05, b.modKind = 2; break;
        case analog: colourHz = 3450.0 * era, b.satDrive = 1.525, b.satBias = 0.0, b.modKind = 2; break;
        case digital: colourHz = std::min (8000.0 * era, 0.45 * sr), b.satDrive = 0.375, b.satBias = 0.0, b.modKind = 2; break;
        case clean:
        {
            const double a = b.age;
            colourHz = a < 0.5 ? std::pow (4.528301886792453, (0.5 - a) * 2.0) * 5300.0 : std::pow (1.606060606060606, (1.0 - a) * 2.0) * 3300.0;
            b.satDrive = 0.3, b.satBias = 0.0, b.modKind = 2, b.modScale = 10.4;
            break;
        }
        default: colourHz = std::min (8000.0, 0.45 * sr), b.satDrive = 0.375, b.satBias = 0.0, b.modKind = 0; break;
    }
    b.coef13k = onePoleCoef (13000.0, sr, 0.49);
    b.coef15 = onePoleCoef (15.0, sr, 0.49);
    if (colourHz > 0.0)
    {
        b.colourOn = true;
        designLowpass8 (colour, colourHz, sr);
    }
    b.satTanhBias = std::tanh (b.satDrive * b.satBias);
    b.satNorm = 1.0 / ((1.0 - b.satTanhBias * b.satTanhBias) * b.satDrive);

    b.lowCutCoef = onePoleCoef (1990.0 * c (17) + 10.0, sr, 0.49);
    const double h = c (18);
    if (h >= 0.999)
        b.highCutCoef = 1.0f;
    else
    {
        const double y = std::max ((h - 0.8) / 0.2, 0.0);
        b.highCutCoef = onePoleCoef ((200.0 + 19800.0 * h) * (0.5 + 1.5 * y * y), sr, 0.49);
    }
    const double spacing = 2.0 * c (9) - 1.0;
    b.spacing[0] = std::pow (2.0, -0.4 * spacing);
    b.spacing[1] = std::pow (2.0, 0.4 * spacing);
    b.duckCoef = 1.0 - std::exp (-1.0 / (0.01 * sr));
    b.lofiOn = p[73] >= 0.5f;
    if (b.lofiOn)
        designLowpass8 (lofi, 5800.0, sr);
    b.ducking = c (28) > 0.0;
    b.duckOffsetDb = 51.0 * std::pow (std::max (c (28), 1e-6), 1.28);
    for (int k = 0; k < 4; ++k)
        b.tapOn[k] = p[38 + k] >= 0.5f;
    b.swell = p[42] >= 0.5f;
    b.accent = 2.0 * c (45) - 1.0;
    b.groove = (2.0 * c (43) - 1.0) / 4.0;
    b.feel = (2.0 * c (44) - 1.0) / 4.0;
    const double longest = std::max (b.timeMs[0], b.timeMs[1]) * sr / 1000.0;
    const bool grooveStyle = b.style != pingPong && b.style != quad && b.mode < 7 && ! b.rhythm;
    b.grooveTaps = grooveStyle && (std::abs (b.groove) > 1e-6 || std::abs (b.accent) > 1e-6)
                   && 2.0 * (0.02 * sr + longest * (1.0 + std::abs (b.groove) + std::abs (b.feel))) < channels[0].line.length() - 4;
    b.feelOnly = ! b.grooveTaps && grooveStyle && std::abs (b.feel) > 1e-6;

    b.fbGain = 2.0 * c (11);
    if (b.grooveTaps)
        b.fbGain *= b.fbGain;
    if (b.freeze)
        b.fbGain = 1.0;
    b.crossFb = c (47);
    const double balance = 2.0 * c (48) - 1.0, fbBalance = 2.0 * c (94) - 1.0;
    b.balanceL = 1.0 - std::max (balance, 0.0);
    b.balanceR = 1.0 + std::min (balance, 0.0);
    b.loopGain[0] = b.fbGain * (1.0 - std::max (fbBalance, 0.0));
    b.loopGain[1] = b.fbGain * (1.0 + std::min (fbBalance, 0.0));
    b.pairs = p[30] >= 0.5f;
    b.startRight = p[36] >= 0.5f;

    const double amount = std::max (c (15), b.record != nullptr ? (double) b.record->diffusion : 0.0);
    b.diffusionGain = (float) (amount * 0.65);
    const double size = 0.75 * c (16) + 0.25;
    for (int k = 0; k < 4; ++k)
        b.diffusionSamples[k] = size * diffusionMs[k] * 0.001 * sr;
    const bool post = p[95] >= 0.5f;
    b.loopDiffusion = amount > 0.0 && ! post;
    b.postDiffusion = amount > 0.0 && post;

    b.noiseLevel = b.age * b.age * (b.mode == bucketBrigade ? 0.001 : 0.00025) * 1.73;
    b.rateReducer = false;
    if (b.mode == digital || b.mode == pitch || b.mode == reverse || b.mode == detune)
    {
        const double bits = 24.0 - 14.0 * b.age;
        b.quantBits = bits < 4.0 ? 3.0 : std::min (bits, 24.0) - 1.0;
        b.hold = 1.0 + 1.5 * b.age * b.age;
        b.rateReducer = b.age > 0.0;
    }
    else if (b.mode == loFi)
    {
        const double bits = 16.0 - 10.0 * b.age;
        b.quantBits = bits < 4.0 ? 3.0 : std::min (bits, 24.0) - 1.0;
        b.hold = 1.0 + 5.0 * b.age;
        b.rateReducer = true;
    }
    b.invertL = p[31] >= 0.5f;
    b.invertR = p[32] >= 0.5f;

    // Measured stereo voicing: a second path a few milliseconds apart, or the ping-pong bank.
    const bool measured = b.record != nullptr && p[104] >= 0.5f && ! b.freeze && ! b.rhythm;
    const double offsetMs = 25.0 * c (105);
    b.secondPath = measured && offsetMs > 0.001 && (b.style == single || b.style == dual) && ! b.grooveTaps && ! b.feelOnly
                   && longest + 0.05 * sr < channels[0].line.length();
    if (b.secondPath)
    {
        const double off = offsetMs * 0.001 * sr;
        b.mainOffset[0] = -0.5 * off;
        b.mainOffset[1] = 0.5 * off;
        b.secondOffset[0] = b.mainOffset[0] + 0.75 * off;
        b.secondOffset[1] = b.mainOffset[1] - 0.75 * off;
        for (int k = 0; k < 3; ++k)
            secondLoopEq[k].c = loopEq[k].c;
        if (b.lofiOn)
            designLowpass8 (secondLofi, 5800.0, sr);
        if (b.multiply > 1)
        {
            designLowpass8 (secondMultiply1, 12400.0 / b.multiply, sr);
            designLowpass8 (secondMultiply2, 12400.0 / b.multiply, sr);
        }
    }
    b.pingVoicing = measured && b.style == pingPong;
    if (b.pingVoicing && (designedPing != b.voicing || designedPingRate != sr))
    {
        for (auto& s : pingBank)
            s.c = {};
        pingCount = designPingPongVoicing (b.voicing, sr, pingBank);
        pingGain = (float) std::pow (10.0, pingPongVoicing (std::min (b.voicing - 1, 30)).levelDb / 20.0);
        designedPing = b.voicing;
        designedPingRate = sr;
    }
    if (b.record != nullptr && b.record->modDepth > 0.0f)
    {
        const double depth = b.record->modDepth, rate = std::max ((double) b.record->modRate, 0.05);
        b.voicingModAmp = b.record->modShape == 0 ? depth * 1414.213562373095 / (rate * 10877.664032089744)
                        : b.record->modShape == 1 ? depth * 1000.0 / (rate * 10877.664032089744)
                                                  : depth * 1000.0 / (rate * 6924.936);
    }
}

void MainEngine::setUpVoicing (Block& b, const float* p) noexcept
{
    const double sr = sampleRate;
    b.voicing = (int) std::lround (31.0 * readParam (p[101]));
    const int satType = (int) std::lround (6.0 * readParam (p[102]));
    const VoicingRecord* satFrom = nullptr;
    if (satType >= 1)
        satFrom = &saturationTypeRecord (satType);
    else if (b.voicing >= 1)
        satFrom = &voicingRecord (b.voicing - 1);
    b.satRecord = satFrom != nullptr;
    if (b.satRecord)
    {
        const double drive = 24.0 * readParam (p[13]);
        if (satFrom->saturation.kind != 0)
        {
            satStage.record = &satFrom->saturation;
            satStage.thresholdDb = curveAtDrive (satFrom->satThresholdDb, drive);
            satStage.makeupDb = curveAtDrive (satFrom->satMakeupDb, drive);
            satStage.attackCoef = 1.0 - std::exp (-1.0 / (0.004 * sr));
            satStage.releaseCoef = 1.0 - std::exp (-1.0 / (0.12 * sr));
        }
        else
            satStage.setShaper (satFrom->saturation, std::pow (10.0, curveAtDrive (satFrom->satInGainDb, drive) / 20.0),
                                std::pow (10.0, curveAtDrive (satFrom->satOutGainDb, drive) / 20.0));
    }
    if (b.voicing >= 1)
    {
        b.mode = clean;
        b.record = &voicingRecord (b.voicing - 1);
        if (designedVoicing != b.voicing || designedRate != sr)
        {
            for (auto* bank : { bankA, bankB })
                for (int k = 0; k < (bank == bankA ? 9 : 4); ++k)
                    bank[k].c = {};
            bankACount = designVoicingBankA (*b.record, sr, bankA);
            bankBCount = designVoicingBankB (*b.record, sr, bankB);
            for (int k = 0; k < 4; ++k)
                secondBankB[k].c = bankB[k].c;
            voicingGain = (float) std::pow (10.0, b.record->outputGainDb / 20.0);
            designedVoicing = b.voicing;
            designedRate = sr;
        }
    }
    else
        b.mode = std::clamp ((int) std::floor (12.0 * readParam (p[27])), 0, 11);
}

double MainEngine::voicingModulation (int side, const Block& b) noexcept
{
    const VoicingRecord& r = *b.record;
    const double u = frac (voicingPhase + (side == 1 ? r.modPhase : 0.0));
    switch (r.modShape)
    {
        case 0: return b.voicingModAmp * std::sin (2.0 * pi * u);
        case 2: return b.voicingModAmp * (1.0 - 4.0 * std::abs (frac (u + 0.25) - 0.5));
        default: return b.voicingModAmp * channels[side].general.advance (2.0 * r.modRate, sampleRate);
    }
}

float MainEngine::readAt (const ChannelBlock& ch, double delay) const noexcept
{
    const double top = (double) ch.line.mask - 4.0;
    return ch.line.read (std::clamp (std::min (delay, (double) ch.line.mask - 6.0), 2.0, top), ch.line.writeIndex);
}

float MainEngine::saturate (int side, float x, const Block& b) noexcept
{
    if (b.satRecord)
        return echosuite::saturate (satStage, x, &satStage.envelope[side]);
    return (float) ((std::tanh ((x * b.driveGain + b.satBias) * b.satDrive) - b.satTanhBias) * b.satNorm / b.driveGain);
}

float MainEngine::loopChain (int side, float x, const Block& b) noexcept
{
    auto& ch = channels[side];
    if (b.loopDiffusion)
        for (int k = 0; k < 4; ++k)
            x = allpassStep (ch.loopDiffusers[k], x, b.diffusionSamples[k] * (side == 1 ? 1.07 : 1.0), b.diffusionGain);
    const auto reduce = [&] (float v) {
        ch.holdCounter += 1.0;
        if (ch.holdCounter >= b.hold)
        {
            ch.holdCounter -= b.hold;
            ch.held = (float) quantise (v, b.quantBits);
        }
        return ch.held;
    };
    const auto toneStage = [&] (float v, float scale) {
        ch.bass += (v - ch.bass) * b.bassCoef;
        const float in = (v - 0.44f * ch.bass) * scale;
        ch.toneA += (in - ch.toneA) * b.toneCoef;
        ch.toneB += (ch.toneA - ch.toneB) * b.toneCoef;
        return ch.toneB;
    };
    if (b.record != nullptr)
    {
        x = echosuite::saturate (satStage, x, &satStage.envelope[side]);
        for (int k = 0; k < bankBCount; ++k)
            x = (float) dsp::StereoBiquad::run (bankB[k].c, x, side == 0 ? bankB[k].s1L : bankB[k].s1R, side == 0 ? bankB[k].s2L : bankB[k].s2R);
    }
    else switch (b.mode)
    {
        case tape:
        case phaser: x = toneStage (saturate (side, x, b), 0.8f); break;
        case loFi: x = saturate (side, reduce (toneStage (x, 1.0f)), b); break;
        case hiFiTape:
        case shifter:
        {
            ch.low15 += (x - ch.low15) * b.coef15;
            const float high = x - ch.low15;
            ch.high13k += (high - ch.high13k) * b.coef13k;
            x = saturate (side, ch.high13k, b);
            break;
        }
        case bucketBrigade:
        case analog:
            x = saturate (side, processLowpass8 (colour, x, side), b) + (float) (b.noiseLevel * xorshiftNext (ch.noise));
            break;
        case clean:
            if (b.age > 0.0)
                x = processLowpass8 (colour, x, side);
            x = saturate (side, x, b);
            break;
        default:
            x = saturate (side, processLowpass8 (colour, x, side), b);
            if (b.rateReducer)
                x = reduce (x);
            break;
    }
    return loopTail (side, x, b, { ch.lowCut, ch.highCut, loopEq, lofi, multiply1, multiply2 });
}

float MainEngine::loopTail (int side, float x, const Block& b, TailState t) noexcept
{
    t.lowCut += (x - t.lowCut) * b.lowCutCoef;
    t.highCut += ((x - t.lowCut) - t.highCut) * b.highCutCoef;
    x = t.highCut;
    if (b.eqActive)
        for (int k = 0; k < 3; ++k)
        {
            auto& s = t.eq[k];
            x = (float) dsp::StereoBiquad::run (s.c, x, side == 0 ? s.s1L : s.s1R, side == 0 ? s.s2L : s.s2R);
        }
    if (b.lofiOn)
        x = processLowpass8 (t.lofi, x, side);
    if (b.multiply > 1)
        x = processLowpass8 (t.multiply2, processLowpass8 (t.multiply1, x, side), side);
    return x;
}

float MainEngine::secondPathChain (int side, float x, const Block& b) noexcept
{
    auto& ch = channels[side];
    if (b.loopDiffusion)
        for (int k = 0; k < 4; ++k)
            x = allpassStep (ch.secondDiffusers[k], x, b.diffusionSamples[k] * (side == 1 ? 1.07 : 1.0), b.diffusionGain);
    x = echosuite::saturate (satStage, x, &ch.secondEnvelope);
    for (int k = 0; k < bankBCount; ++k)
    {
        auto& sec = secondBankB[k];
        x = (float) dsp::StereoBiquad::run (sec.c, x, side == 0 ? sec.s1L : sec.s1R, side == 0 ? sec.s2L : sec.s2R);
    }
    return loopTail (side, x, b, { ch.secondLowCut, ch.secondHighCut, secondLoopEq, secondLofi, secondMultiply1, secondMultiply2 });
}

void MainEngine::process (float* left, float* right, int n, const float* p, double tempo) noexcept
{
    Block b;
    setUp (b, p, tempo);
    const double sr = sampleRate;
    const double glide = 1.0 - std::exp (-1.0 / std::max (0.12 * sr, 1.0));
    const double target[2] = { b.timeMs[0] * sr / 1000.0, b.timeMs[1] * sr / 1000.0 };
    double targetDelay[2];
    for (int s = 0; s < 2; ++s)
        targetDelay[s] = b.primes ? (double) nearestPrime ((int) std::lround (target[s])) : target[s];
    const bool plainQ = ! b.rhythm && b.style != quad && ! b.grooveTaps && ! b.feelOnly && ! b.secondPath;
    const bool voicingMod = b.record != nullptr && b.record->modDepth > 0.0f;
    const int start = b.startRight ? 1 : 0, other = 1 - start;
    float* io[2] = { left, right };

    for (int i = 0; i < n; ++i)
    {
        lfoPhase = frac (lfoPhase + b.modRateHz / sr);
        double m[2] = { 0.0, 0.0 };
        if (voicingMod)
            voicingPhase = frac (voicingPhase + b.record->modRate / sr);
        for (int s = 0; s < 2; ++s)
        {
            auto& ch = channels[s];
            if (voicingMod)
            {
                if (b.pingVoicing && s == other)
                    m[s] = 0.0;
                else if (s == 1 && b.record->modShape == 1 && b.record->modPhase == 0.0f)
                    m[s] = m[0];
                else
                    m[s] = voicingModulation (s, b);
            }
            else if (b.modKind == 1)
                m[s] = 1.15 * b.wow * ch.wow.advance (4.0, sr) + 0.2 * 0.7 * b.flutter * (ch.flutter18.advance (18.0, sr) + ch.flutter26.advance (26.0, sr));
            else if (b.modKind == 2)
            {
                const double u = frac (lfoPhase + 0.25 * s);
                double shape;
                switch (b.modShape)
                {
                    case 1: shape = 1.0 - 4.0 * std::abs (u - 0.5); break;
                    case 2: shape = std::tanh (6.0 * std::sin (2.0 * pi * u)) / 0.9999877116507956; break;
                    case 3: shape = 2.0 * u - 1.0; break;
                    case 4: shape = 0.5 * ch.general.advance (2.0 * b.modRateHz, sr); break;
                    default: shape = std::sin (2.0 * pi * u); break;
                }
                m[s] = shape * b.modDepth * b.modDepth * b.modScale;
            }
            else if (b.modKind == 3)
                m[s] = ch.general.advance (2.0 * b.modRateHz, sr) * b.modDepth * b.modDepth * b.modScale * 0.25;
        }

        float o[2], q[2], secondIn[2] = { 0.0f, 0.0f };
        for (int s = 0; s < 2; ++s)
        {
            auto& ch = channels[s];
            if (ch.smoothedDelay < 0.0)
                ch.smoothedDelay = targetDelay[s];
            ch.smoothedDelay += glide * (targetDelay[s] - ch.smoothedDelay);
            const double delay = std::max (ch.smoothedDelay + m[s] * 0.001 * sr, 2.0);
            if (b.rhythm)
            {
                q[s] = readAt (ch, delay);
                const double ratio = targetDelay[s] > 1.0 ? delay / targetDelay[s] : 1.0;
                double sum = q[s] * b.firstTapGain * b.fbGain;
                for (int t = 0; t < b.tapCount; ++t)
                    sum += readAt (ch, ratio * sr * b.taps[t].timeMs / 1000.0) * b.taps[t].gain;
                o[s] = (float) sum;
            }
            else if (b.style == quad)
            {
                float reads[4], sum = 0.0f, onSum = 0.0f;
                int on = 0;
                for (int k = 0; k < 4; ++k)
                {
                    reads[k] = readAt (ch, delay * std::pow ((k + 1) / 4.0, b.spacing[s]));
                    if (b.tapOn[k])
                    {
                        sum += reads[k];
                        onSum += reads[k];
                        ++on;
                    }
                }
                o[s] = 0.5f * sum;
                q[s] = b.swell ? (on > 0 ? onSum / (float) on : 0.0f) : reads[3];
            }
            else if (b.mode == reverse)
            {
                ch.grainPhase = frac (ch.grainPhase + 1.0 / std::max (delay, 64.0));
                const double r = std::pow (2.0, b.pitchSt / 12.0) + 1.0;
                const double g2 = frac (ch.grainPhase + 0.5);
                const double wa = std::sin (pi * ch.grainPhase), wb = std::sin (pi * g2);
                o[s] = q[s] = (float) (wa * wa * readAt (ch, 2.0 + delay * r * ch.grainPhase) + wb * wb * readAt (ch, 2.0 + delay * r * g2));
            }
            else if (b.grooveTaps)
            {
                q[s] = readAt (ch, std::min (2.0 * delay, (double) ch.line.mask - 6.0));
                const double fb = 2.0 * readParam (p[11]);
                const float t1 = readAt (ch, delay * (1.0 + b.feel + b.groove));
                const float t2 = readAt (ch, delay * (2.0 + b.feel));
                o[s] = (float) (t1 * (1.0 + b.accent) + t2 * fb * (1.0 - b.accent));
            }
            else if (b.feelOnly)
            {
                q[s] = readAt (ch, delay);
                o[s] = readAt (ch, delay * (1.0 + b.feel));
            }
            else if (b.secondPath)
            {
                const double mo = b.mainOffset[s], so = b.secondOffset[s];
                const double top = (double) ch.second.mask - 6.0;
                const auto readSecond = [&ch, top] (double d) { return ch.second.read (std::clamp (std::min (d, top), 2.0, (double) ch.second.mask - 4.0), ch.second.writeIndex); };
                secondIn[s] = readAt (ch, delay + mo);
                o[s] = secondIn[s] + readSecond (delay + so - mo);
                q[s] = readSecond (delay - mo);
            }
            else
            {
                const double lead = (b.mode == pitch || b.mode == detune) ? 0.5 * ch.shifter.window : 0.0;
                o[s] = q[s] = readAt (ch, delay - lead);
            }

            const double sign = s == 0 ? 1.0 : -1.0;
            switch (b.mode)
            {
                case phaser:
                {
                    double f = 200.0 * std::pow (2.0, 3.0 * b.age) * std::pow (2.0, 2.0 * b.modDepth * std::sin (2.0 * pi * (lfoPhase + 0.25 * s)));
                    f = std::min (std::max (f, 40.0), 0.4 * sr);
                    const double t = std::tan (pi * f / sr);
                    const auto a = (float) ((t - 1.0) / (t + 1.0));
                    float v = o[s];
                    for (auto& st : ch.phaser)
                    {
                        const float y = a * v + st;
                        st = v - a * y;
                        v = y;
                    }
                    o[s] = 0.5f * (o[s] + v);
                    break;
                }
                case shifter:
                {
                    float upper, lower;
                    hilbertShiftStep (ch.hilbert, o[s], sign * b.shiftDetuneHz + b.shiftHz, sr, &upper, &lower);
                    o[s] = upper;
                    break;
                }
                case pitch: o[s] = pitchShiftStep (ch.shifter, o[s], std::pow (2.0, (sign * b.detuneCents / 100.0 + b.pitchSt) / 12.0)); break;
                case detune:
                {
                    const double w = ch.general.advance (1.0, sr);
                    o[s] = pitchShiftStep (ch.shifter, o[s], std::pow (2.0, sign * b.detuneCents * (1.0 + 0.2 * w) / 1200.0));
                    break;
                }
                default: break;
            }
            if (plainQ)
                q[s] = o[s];
            if (b.record != nullptr)
            {
                double v = o[s] * voicingGain;
                for (int k = 0; k < bankACount; ++k)
                    v = dsp::StereoBiquad::run (bankA[k].c, v, s == 0 ? bankA[k].s1L : bankA[k].s1R, s == 0 ? bankA[k].s2L : bankA[k].s2R);
                o[s] = (float) v;
            }
        }

        const float in[2] = { io[0][i], io[1][i] };
        const double inMono = 0.5 * (in[0] + in[1]);
        double v[2];
        if (b.pingVoicing)
        {
            double w = q[other] * pingGain;
            for (int k = 0; k < pingCount; ++k)
                w = pingBank[k].left (w);
            v[start] = b.fbGain * w + 0.70710677 * (in[0] + in[1]) * b.inGain;
            v[other] = q[start];
        }
        else if (b.style == pingPong)
        {
            if (b.pairs)
            {
                v[start] = b.fbGain * q[other] + inMono * b.inGain;
                v[other] = q[start];
            }
            else
            {
                const double root = std::sqrt (b.fbGain);
                v[start] = root * q[other] + inMono * b.inGain;
                v[other] = root * q[start];
            }
        }
        else
            for (int s = 0; s < 2; ++s)
                v[s] = b.loopGain[s] * ((1.0 - b.crossFb) * q[s] + b.crossFb * q[1 - s]) + in[s] * b.inGain;

        for (int s = 0; s < 2; ++s)
        {
            auto& ch = channels[s];
            if (b.freeze || (b.pingVoicing && s == other))
                ch.line.write ((float) v[s]);
            else
                ch.line.write (2.0f * std::tanh (0.5f * loopChain (s, (float) v[s], b)));
            if (b.secondPath)
                ch.second.write (2.0f * std::tanh (0.5f * secondPathChain (s, (float) (b.loopGain[s] * secondIn[s]), b)));
        }

        double duck = 1.0;
        if (b.ducking)
        {
            duckEnvelope += (inMono * inMono - duckEnvelope) * b.duckCoef;
            const double x = 10.0 * std::log10 (std::max (duckEnvelope, 1e-12)) + b.duckOffsetDb;
            const double r = x <= -3.0 ? 0.0 : (x < 3.0 ? (x + 3.0) * (x + 3.0) / 12.0 : x);
            duckReduction = r > duckReduction ? duckReduction + (r - duckReduction) * b.duckCoef : std::max (r, duckReduction - 85.0 / sr);
            duck = std::pow (10.0, -duckReduction / 20.0);
        }
        else
            duckReduction = 0.0;

        float wet[2] = { o[0], o[1] };
        if (b.postDiffusion)
            for (int s = 0; s < 2; ++s)
                for (int k = 0; k < 4; ++k)
                    wet[s] = allpassStep (channels[s].postDiffusers[k], wet[s], b.diffusionSamples[k] * (s == 1 ? 1.07 : 1.0), b.diffusionGain);

        const double wL = wet[0] * b.balanceL, wR = wet[1] * b.balanceR;
        const double mid = 0.5 * (wL + wR), side = 0.5 * (wL - wR) * b.width;
        const double g = b.wetMuted ? 0.0 : duck * b.outGain * b.wetBase;
        const double dry = b.dryMuted ? 0.0 : b.dry;
        const double wetLeft = g * (mid + side), wetRight = g * (mid - side);
        io[0][i] = (float) (in[0] * dry + (b.invertL ? -wetLeft : wetLeft));
        io[1][i] = (float) (in[1] * dry + (b.invertR ? -wetRight : wetRight));
    }
}
} // namespace kelv::echosuite::echoform
