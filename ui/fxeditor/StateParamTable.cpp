#include "ui/fxeditor/StateParamTable.h"

#include "fx/EffectKind.h"
#include "fx/zavovar/ZavovarStateParams.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace kelv::stateparams
{
namespace
{
    std::string printed (const char* format, int a, const char* word, int b)
    {
        char text[64];
        std::snprintf (text, sizeof (text), format, a, word, b);
        return text;
    }

    Table zavovarTable()
    {
        Table t;
        for (const auto& p : zavovarfx::stateParams())
            t.names.push_back (p.name);
        return t;
    }

    Table delayBankTable()
    {
        static constexpr const char* continuous[16] = { "Input pan",     "Input volume",     "Filter 1 cutoff", "Filter 1 resonance",
                                                        "Filter 1 gain", "Feedback pan",     "Feedback level",  "Feedback cross",
                                                        "Time",          "Stereo offset",    "Filter 2 cutoff", "Filter 2 resonance",
                                                        "Filter 2 gain", "Output pan",       "Output volume",   "Send to next" };
        static constexpr const char* discrete[11] = { "Filter 1 type", "Filter 1 order", "Filter 2 type", "Filter 2 order",
                                                      "Filter 1 post", "Mode",           "Steps",         "Shape",
                                                      "On",            "Tap",            "Sync" };
        Table t;
        for (int b = 0; b < 8; ++b)
        {
            for (int i = 0; i < 16; ++i)
                t.names.push_back (bandParamName (b, b == 7 && i == 15 ? "Unused" : continuous[i]));
            for (const auto* text : discrete)
                t.names.push_back (bandParamName (b, text));
        }
        t.names.push_back ("Solo");
        t.names.push_back ("Oversample");
        return t;
    }

    Table rozoTable()
    {
        static constexpr const char* words[3] = { "volume", "pan", "send" };
        Table t;
        for (int bank = 1; bank <= 8; ++bank)
            for (int band = 1; band <= 31; ++band)
                for (const auto* word : words)
                    t.names.push_back (printed ("Bank %d %s %d", bank, word, band));
        for (int band = 1; band <= 31; ++band)
            for (const auto* word : words)
            {
                char text[64];
                std::snprintf (text, sizeof (text), "Master %s %d", word, band);
                t.names.push_back (text);
            }
        return t;
    }

    Table multibandDelayTable()
    {
        static constexpr const char* words[3] = { "delay", "volume", "pan" };
        Table t;
        for (int bank = 1; bank <= 8; ++bank)
            for (const auto* word : words)
                for (int band = 1; band <= 16; ++band)
                    t.names.push_back (printed ("Bank %d %s %d", bank, word, band));
        t.names.push_back ("Target");
        t.names.push_back ("Bank");
        return t;
    }

    bool build (int kind, Table& t)
    {
        switch ((EffectKind) kind)
        {
            case EffectKind::zavovar: t = zavovarTable(); return true;
            case EffectKind::rurodiDelayBank: t = delayBankTable(); return true;
            case EffectKind::convolver: t.names = { "Predelay", "Self-conv", "Stretch", "EQ", "Normalize" }; return true;
            case EffectKind::rozo: t = rozoTable(); return true;
            case EffectKind::multibandDelay: t = multibandDelayTable(); return true;
            default: return false;
        }
    }
} // namespace

int Table::find (const char* wanted) const noexcept
{
    if (wanted == nullptr)
        return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted)
            return (int) i;
    return -1;
}

const char* Table::name (int i) const noexcept
{
    return i >= 0 && i < (int) names.size() ? names[(size_t) i].c_str() : "";
}

const Table* table (int kind)
{
    static std::mutex lock;
    static std::map<int, Table> tables;
    const int key = kind & 0xFF;
    std::lock_guard<std::mutex> held (lock);
    if (auto found = tables.find (key); found != tables.end())
        return &found->second;
    Table t;
    if (! build (key, t))
        return nullptr;
    return &tables.emplace (key, std::move (t)).first->second;
}

std::string bandParamName (int bank, const char* text)
{
    return "B" + std::to_string (bank + 1) + " " + (text != nullptr ? text : "");
}
} // namespace kelv::stateparams
