// The SFZ text layer: comments, defines and includes, then headers and opcodes merged into one
// map per region.
#include "instruments/soundfont/SfzParser.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace kelv::sfz
{
namespace
{
std::string lower (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return s;
}

bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string removeComments (const std::string& text)
{
    std::string out;
    out.reserve (text.size());
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/')
        {
            const auto end = text.find ('\n', i + 2);
            out += '\n';
            if (end == std::string::npos)
                break;
            i = end + 1;
            continue;
        }
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*')
        {
            const auto close = text.find ("*/", i + 1 + 1);
            const auto end = close == std::string::npos ? text.size() : close + 2;
            const auto lineFeeds = std::count (text.begin() + (long) i, text.begin() + (long) std::min (end, text.size()), '\n');
            out.append ((size_t) lineFeeds, '\n');
            out += ' ';
            i = end;
            continue;
        }
        out += text[i++];
    }
    return out;
}

std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;)
    {
        const auto end = text.find ('\n', start);
        if (end == std::string::npos)
        {
            if (start < text.size()) // a final line feed ends the last line, it starts none
                lines.push_back (text.substr (start));
            return lines;
        }
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
}

void substitute (std::string& line, size_t from, const DefineTable& defines)
{
    for (const auto& [name, value] : defines)
    {
        size_t pos = from;
        while ((pos = line.find (name, pos)) != std::string::npos)
        {
            line.replace (pos, name.size(), value);
            pos += value.size();
        }
    }
}

bool startsWith (const std::string& text, const char* prefix) { return text.rfind (prefix, 0) == 0; }

bool isNameChar (char c) { return std::isalnum ((unsigned char) c) || c == '_' || c == '$'; }

/** Where a value starting at `from` ends on its line. */
size_t valueEnd (const std::string& line, size_t from)
{
    for (size_t i = from; i < line.size(); ++i)
    {
        if (line[i] == '<')
            return i;
        if (line[i] == ' ' || line[i] == '\t')
        {
            size_t j = i;
            while (j < line.size() && (line[j] == ' ' || line[j] == '\t'))
                ++j;
            size_t k = j;
            while (k < line.size() && isNameChar (line[k]) && (unsigned char) line[k] < 128)
                ++k;
            if (k > j && k < line.size() && line[k] == '=')
                return i;
            i = j - 1;
        }
    }
    return line.size();
}

enum class Header
{
    none,
    control,
    global,
    master,
    group,
    region,
    ignored
};
} // namespace

std::string trim (const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && isBlank (text[a]))
        ++a;
    while (b > a && isBlank (text[b - 1]))
        --b;
    return text.substr (a, b - a);
}

std::string preprocess (const std::string& text, const IncludeReader& readInclude, DefineTable& defines, int depth)
{
    std::string out;
    for (auto line : splitLines (removeComments (text)))
    {
        if (! defines.empty() && line.find ('$') != std::string::npos)
        {
            size_t from = 0;
            const auto first = line.find_first_not_of (" \t\r\n");
            if (first != std::string::npos && line.compare (first, 7, "#define") == 0)
            {
                // The name being defined stays as written.
                size_t p = first + 7;
                while (p < line.size() && std::isspace ((unsigned char) line[p]))
                    ++p;
                while (p < line.size() && ! std::isspace ((unsigned char) line[p]))
                    ++p;
                from = p;
            }
            substitute (line, from, defines);
        }
        const auto trimmed = trim (line);
        if (startsWith (trimmed, "#define"))
        {
            std::istringstream stream (trimmed.substr (7));
            std::string name;
            stream >> name;
            std::string value;
            std::getline (stream, value);
            value = trim (value);
            if (! name.empty() && name[0] == '$')
            {
                std::erase_if (defines, [&] (const auto& d) { return d.first == name; });
                defines.emplace_back (name, value);
                std::stable_sort (defines.begin(), defines.end(),
                                  [] (const auto& x, const auto& y) { return x.first.size() > y.first.size(); });
            }
            continue;
        }
        if (startsWith (trimmed, "#include"))
        {
            const auto open = trimmed.find ('"');
            const auto close = trimmed.rfind ('"');
            if (open == std::string::npos || close == open)
                continue;
            if (depth > 15 || ! readInclude)
                continue;
            if (const auto included = readInclude (trimmed.substr (open + 1, close - open - 1)))
            {
                out += preprocess (*included, readInclude, defines, depth + 1);
                out += '\n';
            }
            continue;
        }
        out += line;
        out += '\n';
    }
    return out;
}

ParsedFile parse (const std::string& text, const IncludeReader& readInclude)
{
    ParsedFile result;
    DefineTable defines;
    OpcodeMap global, master, group, region;
    bool regionOpen = false;
    Header header = Header::none;

    const auto closeRegion = [&]
    {
        if (! regionOpen)
            return;
        OpcodeMap merged = global;
        for (const auto* scope : { &master, &group, &region })
            for (const auto& [name, value] : *scope)
                merged[name] = value;
        for (const char* name : { "default_path", "note_offset", "octave_offset" })
            if (auto it = result.control.find (name); it != result.control.end())
                merged[std::string ("__") + name] = it->second;
        result.regions.push_back (std::move (merged));
        region.clear();
        regionOpen = false;
    };

    for (const auto& line : splitLines (preprocess (text, readInclude, defines, 0)))
    {
        size_t p = 0;
        while (p < line.size())
        {
            const char c = line[p];
            if (c == ' ' || c == '\t' || c == '\r')
            {
                ++p;
                continue;
            }
            if (c == '<')
            {
                const auto close = line.find ('>', p + 1);
                if (close == std::string::npos)
                    break;
                const auto name = lower (line.substr (p + 1, close - p - 1));
                closeRegion();
                if (name == "control")
                    header = Header::control;
                else if (name == "global")
                {
                    global.clear();
                    master.clear();
                    group.clear();
                    header = Header::global;
                }
                else if (name == "master")
                {
                    master.clear();
                    group.clear();
                    header = Header::master;
                }
                else if (name == "group")
                {
                    group.clear();
                    header = Header::group;
                }
                else if (name == "region")
                {
                    regionOpen = true;
                    header = Header::region;
                }
                else
                    header = Header::ignored;
                p = close + 1;
                continue;
            }
            const auto equals = line.find ('=', p);
            if (equals == std::string::npos)
                break;
            const auto name = lower (trim (line.substr (p, equals - p)));
            const auto end = valueEnd (line, equals + 1);
            const auto value = trim (line.substr (equals + 1, end - equals - 1));
            p = end;
            if (name.empty())
                continue;
            switch (header)
            {
                case Header::none:
                case Header::global: global[name] = value; break;
                case Header::control: result.control[name] = value; break;
                case Header::master: master[name] = value; break;
                case Header::group: group[name] = value; break;
                case Header::region: region[name] = value; break;
                case Header::ignored: break;
            }
        }
    }
    closeRegion();
    return result;
}

int parseKey (const std::string& text)
{
    const auto t = lower (trim (text));
    if (t.empty())
        return -1;
    const auto leadingInteger = [] (const std::string& s) -> int
    {
        size_t i = 0;
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            negative = s[i++] == '-';
        if (i >= s.size() || ! std::isdigit ((unsigned char) s[i]))
            return -1000000;
        long long v = 0;
        while (i < s.size() && std::isdigit ((unsigned char) s[i]) && v < 100000000)
            v = v * 10 + (s[i++] - '0');
        return (int) (negative ? -v : v);
    };
    if (t[0] == '-' || std::isdigit ((unsigned char) t[0]))
    {
        const int v = leadingInteger (t);
        return v == -1000000 ? -1 : v;
    }
    static const int classes[] = { 9, 11, 0, 2, 4, 5, 7 }; // a to g
    if (t[0] < 'a' || t[0] > 'g')
        return -1;
    int pitch = classes[t[0] - 'a'];
    size_t next = 1;
    if (next < t.size() && t[next] == '#')
    {
        ++pitch;
        ++next;
    }
    else if (next < t.size() && t[next] == 'b' && t.size() >= 3 && (std::isdigit ((unsigned char) t[2]) || t[2] == '-'))
    {
        --pitch;
        ++next;
    }
    const int octave = leadingInteger (t.substr (next));
    if (octave == -1000000)
        return -1;
    return pitch + 12 * octave + 12;
}
} // namespace kelv::sfz
