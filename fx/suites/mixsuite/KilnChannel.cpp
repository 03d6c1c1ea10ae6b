#include "fx/suites/mixsuite/KilnChannel.h"

#include "fx/suites/mixsuite/ChannelBlock.h"
#include "fx/suites/mixsuite/MixHiss.h"
#include "fx/suites/mixsuite/MixParams.h"

#include <algorithm>
#include <cmath>

namespace kelv::mixsuite::ridge
{
std::atomic<int> groupBypassCount[9] {};

namespace
{
constexpr double noiseFloorDb[6] = { -113.9, -113.9, -110.0, -109.8, -101.6, -101.9 };

void applyGain (float* left, float* right, int n, float gain) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        left[i] *= gain;
        right[i] *= gain;
    }
}

class KilnChannel final : public Effect
{
public:
    ~KilnChannel() override
    {
        if (registeredBypass && registeredGroup > 0)
            groupBypassCount[registeredGroup].fetch_sub (1);
        registeredBypass = false;
        registeredGroup = 0;
    }

    void prepare (double sampleRate) noexcept override { channel.prepare (sampleRate); }
    void reset() noexcept override { channel.reset(); }
    int latencySamples() const noexcept override { return ChannelBlock::latency(); }
    float readout (int index) const noexcept override { return index >= 0 && index < 8 ? readouts[index] : 0.0f; }

    void process (float* left, float* right, int count, const float* params, double) noexcept override
    {
        const int group = groupFromParam (params[5]);
        const bool wanted = params[6] >= 0.5f;
        if (group != registeredGroup || wanted != registeredBypass)
        {
            if (registeredBypass && registeredGroup > 0)
                groupBypassCount[registeredGroup].fetch_sub (1);
            if (wanted && group > 0)
                groupBypassCount[group].fetch_add (1);
            registeredGroup = group;
            registeredBypass = wanted;
        }
        const bool bypass = group > 0 ? groupBypassCount[group].load() > 0 : wanted;

        if (count < 1)
        {
            std::fill (std::begin (readouts), std::end (readouts), 0.0f);
            return;
        }

        const auto mainIn = (float) std::pow (10.0, kilnMainFromParam (params[7]) / 20.0);
        applyGain (left, right, count, mainIn);
        readouts[4] = stereoPeak (left, nullptr, count);
        readouts[5] = stereoPeak (nullptr, right, count);
        readouts[2] = std::max (readouts[4], readouts[5]);

        const int console = consoleFromParam (params[2]);
        if (bypass)
        {
            channel.drive (left, right, count, console + 1, 0.0f, 1.0f, 1.0f, 0.0f);
        }
        else
        {
            const auto input = (float) std::pow (10.0, kilnIoFromParam (params[0]) / 20.0);
            const auto output = (float) std::pow (10.0, kilnIoFromParam (params[1]) / 20.0);
            channel.drive (left, right, count, console + 1, params[3], input, output, 1.0f);
            if (params[4] < 0.5f)
            {
                const auto a = (float) std::pow (10.0, (kilnIoFromParam (params[1]) + noiseFloorDb[console]) / 20.0);
                for (int i = 0; i < count; ++i)
                {
                    left[i] += hissSample (noiseStateLeft) * a;
                    right[i] += hissSample (noiseStateRight) * a;
                }
            }
        }

        const auto mainOut = (float) std::pow (10.0, kilnMainFromParam (params[8]) / 20.0);
        applyGain (left, right, count, mainOut);
        readouts[6] = stereoPeak (left, nullptr, count);
        readouts[7] = stereoPeak (nullptr, right, count);
        readouts[3] = std::max (readouts[6], readouts[7]);
        readouts[0] = readouts[1] = 0.0f;
    }

private:
    ChannelBlock channel;
    float readouts[8] {};
    std::uint32_t noiseStateLeft = 0x9e3779b9u;  // low half of 0x7f4a7c159e3779b9
    std::uint32_t noiseStateRight = 0x7f4a7c15u; // high half
    int registeredGroup = 0;
    bool registeredBypass = false;
};
} // namespace

std::unique_ptr<Effect> createKilnChannel()
{
    return std::make_unique<KilnChannel>();
}
} // namespace kelv::mixsuite::ridge
