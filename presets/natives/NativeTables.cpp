#include "presets/natives/NativeTables.h"

namespace kelv::natives
{
namespace
{
    using IK = InstrumentKind;
    using EK = EffectKind;

    constexpr NativeInstrumentInfo instrumentRows[] = {
        { IK::threeosc, "3d Oda", "3d Oda", 0, false },
        { IK::ziveda, "Ziveda", "Ziveda", 1, false },
        { IK::vozude, "Vozude", "Vozude", 1, true },
        { IK::harmova, "Zadodezo", "Zadodezo", 0, false },
        { IK::rur, "RUR", "RUR", 1, false },
        { IK::morvane, "Divuriru", "Divuriru", 1, false },
        { IK::zare, "Zare", "Zare", 1, false },
        { IK::vexic, "Diziz Edazevave", "Diziz Edazevave", 1, false },
        { IK::dazovuv, "DazOvuv", "DazOvuv", 1, false },
        { IK::reroza, "Reroza", "Reroza", 1, false },
        { IK::zivero, "Zivero", "Zivero", 1, false },
        { IK::ziverooxu, "Dareri Zor", "Dareri Zor", 1, false },
        { IK::tranzirabass, "Darazadevo Zide", "Darazadevo Zide", 1, false },
        { IK::vuraduv, "VurAduv", "", 1, false },
        { IK::redizivo, "RedIzivo", "RedIzivo", 0, false },
        { IK::vivurirer, "VivuRirer", "VivuRirer", 1, false },
        { IK::ri10, "Rurodi RI10", "Rurodi RI10", 0, false },
        { IK::plucked, "Zavuvov!", "Zavuvov!", 0, false },
        { IK::zezad, "Zezad", "Zezad", 1, false },
        { IK::zevadez, "ZevaDez", "ZevaDez", 1, false },
        { IK::drkeys, "RO Reve", "RO Reve", 1, false },
        { IK::vayler, "DO Vidori", "DO Vidori", 1, false },
        { IK::zizuzuroza, "Rurodi Zizuzuroza", "Rurodi Zizuzuroza", 1, false },
        { IK::waverover, "Vora Zerezediv", "Vora Zerezediv", 0, false },
        { IK::rezuvir, "Rezuvir", "Rezuvir", 1, false },
        { IK::rididod, "Rididod", "Rididod", 1, false },
        { IK::zurikick, "Zevev Avez", "Zevev Avez", 1, false },
        { IK::dizavuzu, "DizaVuzu", "DizaVuzu", 1, false },
    };

    constexpr NativeEffectInfo effectRows[] = {
        { EK::zavovar, "Zavovar", 1, false },
        { EK::ravizad, "Ravizad", 1, false },
        { EK::rozo, "ROZO", 1, false },
        { EK::roderizizo, "Roderizizo", 1, false },
        { EK::vizoFildor, "Rurodi Vizo Fildor", 1, false },
        { EK::gozoBeat, "Zivez Uziv", 1, false },
        { EK::convolver, "Rurodi Convolver", 1, false },
        { EK::drPitchShifter, "Pitch Shifter", 0, false },
        { EK::rozevorEveraz, "Rozevor Everaz", 0, false },
        { EK::squeeze, "Rurodi Squeeze", 0, false },
        { EK::rhythmGain, "", 0, false },
        { EK::tonovo, "", 0, false },
        { EK::zizidar, "", 0, false },
    };
} // namespace

const std::vector<NativeInstrumentInfo>& instruments()
{
    static const std::vector<NativeInstrumentInfo> rows (std::begin (instrumentRows), std::end (instrumentRows));
    return rows;
}

const std::vector<NativeEffectInfo>& effects()
{
    static const std::vector<NativeEffectInfo> rows (std::begin (effectRows), std::end (effectRows));
    return rows;
}

const NativeInstrumentInfo* findInstrument (InstrumentKind kind)
{
    for (const auto& row : instruments())
        if (row.kind == kind)
            return &row;
    return nullptr;
}

const NativeEffectInfo* findEffect (EffectKind kind)
{
    for (const auto& row : effects())
        if (row.kind == kind)
            return &row;
    return nullptr;
}
} // namespace kelv::natives
