#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Settings payloads of the note-effect kinds, in the byte layouts their saved states use.
namespace kelv::nfx
{
/** A curve of points over x; the Keyboard Splitter and the Envelope embed it. */
struct MapCurve
{
    struct Point
    {
        double x = 0.0, y = 0.0;
        float tension = 0.0f;
        std::uint8_t hold = 0; // 2: the segment ending here holds the previous value
        std::array<std::uint8_t, 3> kept { 0, 0, 2 };

        bool operator== (const Point&) const = default;
    };

    std::vector<Point> points;
    std::array<std::int32_t, 5> kept { 0, -1, -1, -1, -1 };

    static MapCurve constant (double v);
    double valueAt (double x) const noexcept;
    bool isConstant (double v) const noexcept;
    bool operator== (const MapCurve&) const = default;
};

std::optional<MapCurve> decodeMapCurve (const std::vector<std::uint8_t>& bytes, size_t& at);
void encodeMapCurve (const MapCurve& curve, std::uint32_t tag, std::vector<std::uint8_t>& out);

struct KeyMapperSettings
{
    std::int32_t first = 2, enabled = 1, baseKey = 0, offset = 0, multimode = 0, slide = 0;
    std::array<std::vector<std::int16_t>, 12> rows;
    std::vector<std::uint8_t> tail;

    bool operator== (const KeyMapperSettings&) const = default;
};
KeyMapperSettings defaultKeyMapper();
std::optional<KeyMapperSettings> decodeKeyMapper (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeKeyMapper (const KeyMapperSettings& s);

struct ColorMapperSettings
{
    std::int32_t first = 0;
    std::array<std::int32_t, 16> voice {}, colour {};

    bool operator== (const ColorMapperSettings&) const = default;
};
ColorMapperSettings defaultColorMapper();
std::optional<ColorMapperSettings> decodeColorMapper (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeColorMapper (const ColorMapperSettings& s);

struct LevelScalerSettings
{
    struct Property
    {
        std::int32_t center = 0, multiply = 8192, offset = 0, tension = 0, humanize = 0, mode = 1;
        bool operator== (const Property&) const = default;
    };
    std::int32_t version = 1;
    std::int32_t selected = 0;
    std::array<Property, 6> properties; // velocity, release, fine pitch, pan, Mod X, Mod Y

    bool operator== (const LevelScalerSettings&) const = default;
};
LevelScalerSettings defaultLevelScaler();
void resetLevelScalerProperty (LevelScalerSettings& s, int property);
std::optional<LevelScalerSettings> decodeLevelScaler (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeLevelScaler (const LevelScalerSettings& s);
/** The Level Scaler's transfer of a value x in lo..hi; random is the caller's 0..1 number. */
double levelScale (const LevelScalerSettings& s, int property, double x, double lo, double hi, double random);

struct KeyboardSplitterSettings
{
    struct Zone
    {
        MapCurve keys, velocity;
        std::int32_t transpose = 0;
        bool absolute = false, random = false;
        std::string name;
        bool operator== (const Zone&) const = default;
    };
    std::uint32_t header = 0x100003;
    bool velocityMapShown = false; // which map the editor shows: the keyboard map or the velocity map
    std::array<Zone, 16> zones;

    bool operator== (const KeyboardSplitterSettings&) const = default;
};
KeyboardSplitterSettings defaultKeyboardSplitter();
std::optional<KeyboardSplitterSettings> decodeKeyboardSplitter (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeKeyboardSplitter (const KeyboardSplitterSettings& s);

/** The user plays the first key of each zone from low to high; the notes are swallowed. */
struct ManualMapping
{
    std::int32_t zone = 0;
    double last = -1.0;
    bool active = false;
};
ManualMapping startManualMapping();
bool manualMappingKey (KeyboardSplitterSettings& s, ManualMapping& m, int key);
void finishManualMapping (KeyboardSplitterSettings& s, ManualMapping& m);
void setKeyWindow (MapCurve& curve, double lo, double hi);

struct EnvelopeSettings
{
    struct Property
    {
        std::int32_t version = 3;
        std::array<float, 3> levels {};
        MapCurve curveA;
        std::array<std::int32_t, 4> afterA {};
        MapCurve curveB;
        std::array<std::int32_t, 5> afterB {};
        bool operator== (const Property&) const = default;
    };
    struct Articulator
    {
        std::int32_t colour = 0, lowKey = 0, highKey = 132;
        std::array<Property, 5> properties;
        bool operator== (const Articulator&) const = default;
    };
    std::uint32_t version = 0x10003;
    std::array<std::int32_t, 4> globals { 1, 0, 0, 0 };
    std::array<float, 4> globalLevels {};
    std::array<Articulator, 16> articulators;

    bool operator== (const EnvelopeSettings&) const = default;
};
EnvelopeSettings defaultEnvelope();
std::optional<EnvelopeSettings> decodeEnvelope (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeEnvelope (const EnvelopeSettings& s);
} // namespace kelv::nfx
