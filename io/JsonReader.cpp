#include "io/JsonReader.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace kelv::json
{
namespace
{
struct Failure
{
    const char* message;
    size_t position;
};

class Parser
{
public:
    Parser (const char* textIn, size_t sizeIn) : text (textIn), size (sizeIn) {}

    juce::var parseDocument()
    {
        skipSpace();
        auto v = parseValue (0);
        skipSpace();
        if (pos < size)
            fail ("Unexpected characters after the value");
        return v;
    }

    size_t position() const noexcept { return pos; }

private:
    const char* text;
    size_t size;
    size_t pos = 0;

    [[noreturn]] void fail (const char* message) const { throw Failure { message, pos }; }

    char peek() const noexcept { return pos < size ? text[pos] : '\0'; }

    void skipSpace() noexcept
    {
        while (pos < size && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
    }

    bool matchWord (const char* word) noexcept
    {
        size_t n = std::char_traits<char>::length (word);
        if (size - pos < n || std::char_traits<char>::compare (text + pos, word, n) != 0)
            return false;
        pos += n;
        return true;
    }

    juce::var parseValue (int depth)
    {
        if (depth > maxDepth)
            fail ("Nesting too deep");

        switch (peek())
        {
            case '{': return parseObject (depth + 1);
            case '[': return parseArray (depth + 1);
            case '"': return parseString ('"');
            case '\'': return parseString ('\'');
            case '-':
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                return parseNumber();
            case 't': if (matchWord ("true")) return juce::var (true); break;
            case 'f': if (matchWord ("false")) return juce::var (false); break;
            case 'n': if (matchWord ("null")) return juce::var(); break;
            case '\0': if (pos >= size) fail ("Unexpected end of input"); break;
            default: break;
        }
        fail ("Syntax error");
    }

    juce::var parseObject (int depth)
    {
        ++pos; // '{'
        auto* object = new juce::DynamicObject();
        juce::var result (object);
        skipSpace();
        if (peek() == '}')
        {
            ++pos;
            return result;
        }
        for (;;)
        {
            skipSpace();
            const char quote = peek();
            if (quote != '"' && quote != '\'')
                fail ("Expected a property name");
            auto name = parseString (quote).toString();
            if (name.isEmpty())
                fail ("Invalid empty property name");
            skipSpace();
            if (peek() != ':')
                fail ("Expected ':'");
            ++pos;
            skipSpace();
            object->setProperty (juce::Identifier (name), parseValue (depth));
            skipSpace();
            const char c = peek();
            ++pos;
            if (c == '}')
                return result;
            if (c != ',')
            {
                --pos;
                fail ("Expected ',' or '}'");
            }
        }
    }

    juce::var parseArray (int depth)
    {
        ++pos; // '['
        juce::var result (juce::Array<juce::var> {});
        auto* array = result.getArray();
        skipSpace();
        if (peek() == ']')
        {
            ++pos;
            return result;
        }
        for (;;)
        {
            skipSpace();
            array->add (parseValue (depth));
            skipSpace();
            const char c = peek();
            ++pos;
            if (c == ']')
                return result;
            if (c != ',')
            {
                --pos;
                fail ("Expected ',' or ']'");
            }
        }
    }

    static int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::uint32_t readHex4()
    {
        if (size - pos < 4)
            fail ("Unexpected end of input in a string");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int h = hexValue (text[pos++]);
            if (h < 0)
                fail ("Invalid escape sequence");
            v = (v << 4) | (std::uint32_t) h;
        }
        return v;
    }

    static void appendUtf8 (std::string& out, std::uint32_t c)
    {
        if (c == 0 || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            c = 0xfffd;
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
    }

    juce::var parseString (char quote)
    {
        ++pos; // opening quote
        std::string out;
        for (;;)
        {
            if (pos >= size)
                fail ("Unterminated string");
            const char c = text[pos++];
            if (c == quote)
                break;
            if (c != '\\')
            {
                out += c;
                continue;
            }
            if (pos >= size)
                fail ("Unterminated string");
            const char e = text[pos++];
            switch (e)
            {
                case '"': out += '"'; break;
                case '\'': out += '\''; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'a': out += '\a'; break;
                case 'u':
                {
                    std::uint32_t cp = readHex4();
                    if (cp >= 0xd800 && cp <= 0xdbff && size - pos >= 6 && text[pos] == '\\' && text[pos + 1] == 'u')
                    {
                        const size_t save = pos;
                        pos += 2;
                        const std::uint32_t low = readHex4();
                        if (low >= 0xdc00 && low <= 0xdfff)
                            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                        else
                            pos = save;
                    }
                    appendUtf8 (out, cp);
                    break;
                }
                default: out += e; break;
            }
        }
        return juce::var (juce::String::fromUTF8 (out.data(), (int) out.size()));
    }

    juce::var parseNumber()
    {
        const size_t start = pos;
        const bool negative = peek() == '-';
        if (negative)
            ++pos;
        if (pos >= size || text[pos] < '0' || text[pos] > '9')
            fail ("Syntax error in number");

        std::uint64_t magnitude = 0;
        bool overflow = false;
        while (pos < size && text[pos] >= '0' && text[pos] <= '9')
        {
            const auto digit = (std::uint64_t) (text[pos] - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + digit;
            ++pos;
        }

        bool isReal = overflow;
        if (peek() == '.')
        {
            isReal = true;
            ++pos;
            while (pos < size && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
        }
        if (peek() == 'e' || peek() == 'E')
        {
            isReal = true;
            ++pos;
            if (peek() == '+' || peek() == '-')
                ++pos;
            if (pos >= size || text[pos] < '0' || text[pos] > '9')
                fail ("Syntax error in number");
            while (pos < size && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
        }

        const char next = peek();
        if (! (pos >= size || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == ','
               || next == '}' || next == ']'))
            fail ("Syntax error in number");

        // A magnitude beyond the signed 64-bit range is kept as a double, like any real number.
        constexpr auto int64Limit = (std::uint64_t) std::numeric_limits<std::int64_t>::max();
        if (! isReal && magnitude > int64Limit + (negative ? 1u : 0u))
            isReal = true;

        if (isReal)
        {
            double value = 0.0;
            const auto result = std::from_chars (text + start, text + pos, value, std::chars_format::general);
            if (result.ec == std::errc::result_out_of_range)
            {
                // from_chars leaves the value alone on overflow or underflow: decide by the exponent.
                bool tiny = false;
                for (size_t i = start; i < pos; ++i)
                    if ((text[i] == 'e' || text[i] == 'E') && i + 1 < pos && text[i + 1] == '-')
                        tiny = true;
                value = tiny ? 0.0 : (negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max());
            }
            else if (result.ec != std::errc())
                fail ("Syntax error in number");
            return juce::var (value);
        }

        if ((magnitude >> 31) != 0)
        {
            const auto v = negative ? (magnitude == int64Limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                                                    : -(std::int64_t) magnitude)
                                    : (std::int64_t) magnitude;
            return juce::var ((juce::int64) v);
        }
        const auto small = (int) magnitude;
        return juce::var (negative ? -small : small);
    }
};

juce::String lineAndColumn (const char* text, size_t position)
{
    int line = 1, column = 1;
    for (size_t i = 0; i < position; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
    return "Line " + juce::String (line) + ", column " + juce::String (column) + ": ";
}
} // namespace

juce::Result parse (const juce::String& text, juce::var& out)
{
    out = juce::var();
    const char* utf8 = text.toRawUTF8();
    const size_t size = text.getNumBytesAsUTF8();
    Parser parser (utf8, size);
    try
    {
        auto value = parser.parseDocument();
        out = std::move (value);
        return juce::Result::ok();
    }
    catch (const Failure& failure)
    {
        return juce::Result::fail (lineAndColumn (utf8, std::min (failure.position, size)) + failure.message);
    }
}
} // namespace kelv::json
