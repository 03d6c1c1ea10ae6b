// Building and resetting the RUR engine (where the instrument is prepared).
#include "instruments/rur/RurEngine.h"

#include <cmath>
#include <limits>

namespace kelv::rur
{
const FilterTables& filterTables()
{
    static const FilterTables tables = [] {
        FilterTables t;
        t.coef.resize (65536);
        t.feedback.resize (65536);
        for (int i = 0; i < 65536; ++i)
        {
            t.coef[(size_t) i] = (float) (std::pow (2.0, 0.00014913369 * i) * 0.0005);
            t.feedback[(size_t) i] = (7.5f * t.coef[(size_t) i] + 5.0f) * 0.756525f;
        }
        return t;
    }();
    return tables;
}

Engine::Engine()
{
    filterTables();
    reset (44100.0, true);
}

void Engine::reset (double rate, bool withEffects)
{
    sampleRate = rate > 0.0 && std::isfinite (rate) ? rate : 44100.0;
    voices.assign (maxVoices, Voice {});

    noise = 0;
    const int steps = sampleRate == 44100.0 ? 147312 : 294624;
    for (int i = 0; i < steps; ++i)
        noise = 196314165u * noise + 907633515u;
    for (auto& v : voices)
    {
        freeVoice (v);
        randomisePhases (v);
    }

    keyVelocity.fill (0.0f);
    lastNote = -1.0f;
    noteCounter = 1;
    lfoPhase.fill (0.0f);
    lfoIncrement.fill (0.0f);
    cutoffState = oscModState = masterLeftState = masterRightState = -1.0f;
    voiceLimit = maxVoices;
    positionKnown = false;

    effectsOn = withEffects;
    units.clear();
    if (effectsOn)
    {
        units.resize (10);
        for (int j = 0; j < 10; ++j)
            units[(size_t) j].reset (j, (float) sampleRate);
    }
    effectsSounding = false;

    for (auto& k : keys)
    {
        k = KeyState {};
        k.pitchBase = std::numeric_limits<float>::quiet_NaN();
    }
}
} // namespace kelv::rur
