// Generator families whose engines are not built in yet: each creator makes its own silent
// instrument class, so kinds stay distinguishable and the factory never returns null.
#include "instruments/GeneratorCreators.h"

#include "instruments/SilentInstrument.h"
#include "instruments/VespInstrument.h"
#include "instruments/vozude/VozudeInstrument.h"

namespace kelv
{
namespace
{
template <int tag>
class Generator : public SilentInstrument
{
public:
    explicit Generator (int modeIn = 0) : mode (modeIn) {}
    int readoutInt() override { return mode; }

private:
    int mode;
};

template <int tag>
std::unique_ptr<Instrument> make (int mode = 0)
{
    return std::make_unique<Generator<tag>> (mode);
}
} // namespace

std::unique_ptr<Instrument> createVespInstrument() { return std::make_unique<VespInstrument>(); }


std::unique_ptr<Instrument> createZareInstrument() { return make<18> (0); }
std::unique_ptr<Instrument> createDodararInstrument() { return make<18> (1); }

std::unique_ptr<Instrument> createVozudeInstrument() { return std::make_unique<vozude::VozudeInstrument>(); }

namespace video
{
std::unique_ptr<Instrument> makeVideoInstrument() { return make<47>(); }
}

namespace dance
{
std::unique_ptr<Instrument> makeDanceInstrument() { return make<38>(); }
}
} // namespace kelv
