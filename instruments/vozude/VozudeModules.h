#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

// The module chain that reshapes a Vozude voice's working spectrum after timbre and image: each
// module reads and writes the amplitudes (and some the partial frequencies) in the order the
// part lists. Settings are part of the immutable patch; the per-voice state lives in the voice.
namespace kelv::vozude
{
constexpr int vozudeModuleSlots = 520;

enum class VozudeModule : std::uint8_t
{
    staticGains = 0,
    prism = 1,
    harmonizer = 2,
    filter = 3,
    phaser = 4,
    pluck = 5,
    blur = 6,
    protection = 7,
    clipper = 8,
    applyVolume = 9,
    voiceGains = 10,
};

/** A part's module settings (filled by the patch builder; the defaults leave every module idle). */
struct VozudeModules
{
    std::array<std::uint8_t, 12> order {};
    int orderCount = 0;

    std::array<float, vozudeModuleSlots> staticGain {};

    int prismMode = 0, prismDirection = 0;
    double prismAmount = 0.0, prismBias = 0.0;
    std::array<double, vozudeModuleSlots> prismTable {};

    std::int32_t harmonizerAmount = 0; // thousandths
    double harmonizerDecayDepth = 0.0;
    std::int32_t startStep = 0, stepStep = 0, startOffset = 0, stepOffset = 0;
    bool linearLevels = false; // set: levels fall as L^2 and normalise by the square root
    double levelScale = 1.0;
    std::array<double, 9> orderGain {};
    bool perPartialMix = false;
    std::array<float, vozudeModuleSlots> mixWeight {};

    bool phaserOn = false;
    std::int32_t phaserAmount = 0, phaserSpacingMode = 0, phaserKeytracking = 0, phaserOffset = 0, phaserType = 0;
    double phaserScale = 0.0, phaserWidth = 0.0, phaserSpacingBase = 1.0;
    std::vector<float> phaserShape; // a power-of-two length
    bool phaserEnvelopeOn = false;
    std::vector<float> phaserEnvelope;
    double phaserEnvelopeSlope = 0.0, phaserEnvelopeOffset = 0.0;

    std::int32_t pluckAmount = 1000; // thousandths; 1000 and above: no pluck
    double pluckRateConstant = 0.0;
    std::array<float, vozudeModuleSlots> pluckWeight {};
    bool pluckByTimbre = false; // the fifth blend mode: each partial's pluck rate follows the timbres
    std::array<float, vozudeModuleSlots> pluckTimbreB {}, pluckTimbreRaised {};

    std::int32_t protectionCount = 0;
    std::array<float, vozudeModuleSlots> protectionWeight {};
    float protectionAmount = 0.0f;

    std::int32_t clipMode = 0, clipRangeMode = 0, clipFirst = 0, clipCount = 0;
    float clipDepth = 1.0f, clipScale = 1.0f;
    std::array<float, vozudeModuleSlots> clipWeight {};

    std::int32_t voiceGainFirst = 0, voiceGainCount = 0;
    std::array<float, vozudeModuleSlots> voiceGainDepth {}; // a voice's gain on slot i is e^(depth x (-1..1))
};

/** A voice's module state. */
struct VozudeModuleVoice
{
    std::array<float, vozudeModuleSlots> pluckFactor {}, pluckGain {};
    int pluckSlots = 0, pluckBlocks = 0;
    bool pluckActive = false;
    double lastPluckAmount = std::numeric_limits<double>::quiet_NaN(), pluckTime = -1.0;
    float lastPluckMix = -1.0f;
    std::array<float, vozudeModuleSlots> voiceGain {};
    double phaserPhase = 0.0;
    bool fundamentalValid = true, pitchChanged = false, frequenciesChanged = false;
    float gain = 1.0f, earlyGain = 1.0f;

    /** Back to the state of a starting voice. */
    void start() noexcept;
};

/** The module parameters of the block: the voice's smoothed parameters the modules read. */
struct VozudeModuleBlock
{
    float pluck = 0.0f;           // p15
    float phaserAmount = 1.0f;    // p16
    float phaserSpacing = 0.0f;   // p17
    float phaserOffset = 0.0f;    // p18
    float harmonizerAmount = 1.0f; // p19
    float harmonizerDecay = 1.0f; // p20
    float clipThreshold = 1.0f;   // p21
    float timbreMix = 0.0f;       // the timbre mix, 0..1
    double stretch = 0.0;         // the prism's stretch value
    bool frequenciesRebuilt = false;
    double f0n = 0.0, pitchStepScale = 1.0, sampleRate = 44100.0;
    bool highQuality = false;
};

/** The engine's room for the modules. */
struct VozudeModuleScratch
{
    std::array<float, vozudeModuleSlots> copy {};
    std::array<float, vozudeModuleSlots> weights {};
    std::array<float, vozudeModuleSlots> hz {}, log2Hz {};
};

/** Runs the part's modules in order over n slots of the working spectrum A and the frequencies
    (cycles per sample). `dry` is the dry timbre. Filter and blur entries call `filterStage` when
    given (null: they pass). */
struct VozudeModuleContext
{
    const VozudeModules& settings;
    VozudeModuleVoice& voice;
    const VozudeModuleBlock& block;
    VozudeModuleScratch& scratch;
    const float* dry = nullptr;
    void (*filterStage) (void* owner, float* A, int n) noexcept = nullptr;
    void* filterOwner = nullptr;
};
void runVozudeModules (const VozudeModuleContext& context, float* A, double* freq, int n) noexcept;

// The single modules, for the chain and for measurement.
void vozudeStaticGains (const VozudeModules& m, float* A, int n) noexcept;
void vozudePrism (const VozudeModules& m, VozudeModuleVoice& v, const VozudeModuleBlock& b, const float* A, double* freq, int n) noexcept;
void vozudeHarmonizer (const VozudeModules& m, const VozudeModuleBlock& b, VozudeModuleScratch& scratch, float* A, int n) noexcept;
void vozudePhaser (const VozudeModules& m, VozudeModuleVoice& v, const VozudeModuleBlock& b, VozudeModuleScratch& scratch, float* A,
                   double* freq, int n) noexcept;
void vozudePluck (const VozudeModules& m, VozudeModuleVoice& v, const VozudeModuleBlock& b, float* A, int n) noexcept;
void vozudeProtection (const VozudeModules& m, const float* dry, float* A, int n) noexcept;
void vozudeClipper (const VozudeModules& m, const VozudeModuleBlock& b, float* A, int n) noexcept;
void vozudeApplyVolume (VozudeModuleVoice& v, float* A, int n) noexcept;
void vozudeVoiceGains (const VozudeModules& m, const VozudeModuleVoice& v, float* A, int n) noexcept;
} // namespace kelv::vozude
