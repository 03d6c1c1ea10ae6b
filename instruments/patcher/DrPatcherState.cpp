#include "instruments/patcher/DrPatcherState.h"

#include "io/drp/DrpReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace kelv
{
namespace
{
    struct Span
    {
        const std::uint8_t* data = nullptr;
        size_t size = 0;
    };

    template <typename T>
    T readLe (const std::uint8_t* p)
    {
        std::uint64_t v = 0;
        for (size_t i = 0; i < sizeof (T); ++i)
            v |= (std::uint64_t) p[i] << (8 * i);
        T out;
        std::memcpy (&out, &v, sizeof out);
        return out;
    }

    struct Record
    {
        std::int32_t id;
        Span payload;
    };

    /** Nested records from the start of a payload; stops quietly at the first one that does not fit. */
    std::vector<Record> nestedRecords (Span s)
    {
        std::vector<Record> out;
        size_t at = 0;
        while (s.size - at >= 12)
        {
            const auto id = readLe<std::int32_t> (s.data + at);
            const auto length = readLe<std::int64_t> (s.data + at + 4);
            if (length < 0 || (std::uint64_t) length > s.size - at - 12)
                break;
            out.push_back ({ id, { s.data + at + 12, (size_t) length } });
            at += 12 + (size_t) length;
        }
        return out;
    }


    std::string readText (Span s, bool wide)
    {
        std::string out;
        if (wide)
        {
            const size_t units = s.size / 2;
            for (size_t i = 0; i < units; ++i)
            {
                std::uint32_t u = readLe<std::uint16_t> (s.data + 2 * i);
                if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units)
                {
                    const std::uint32_t low = readLe<std::uint16_t> (s.data + 2 * i + 2);
                    if (low >= 0xDC00 && low <= 0xDFFF)
                    {
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                        ++i;
                    }
                }
                drp::appendUtf8 (out, u);
            }
        }
        else
            for (size_t i = 0; i < s.size; ++i)
                drp::appendUtf8 (out, s.data[i]);
        while (! out.empty() && out.back() == '\0')
            out.pop_back();
        return out;
    }

    std::string lower (std::string s)
    {
        for (auto& c : s)
            c = (char) std::tolower ((unsigned char) c);
        return s;
    }

    struct PortInfo
    {
        int module;
        bool isInput;
        int index, type;
    };

    struct Edge
    {
        int from, to, bus;
        float gain;
    };

    constexpr int inputEnd = -1, outputEnd = -2, elsewhere = -3;

    struct Analyses
    {
        DrPatcherState& st;
        const std::map<std::int64_t, PortInfo>& table;
        std::optional<std::int64_t> mainIn, mainOut;

        bool isSplitter (int m) const
        {
            const auto n = lower (st.modules[(size_t) m].name);
            return n == "rurodi stereo shaper" || n == "frequency splitter";
        }
        bool isGenerator (int m) const { return m >= 0 && st.modules[(size_t) m].isGenerator; }

        int sourceEnd (std::int64_t port) const
        {
            if (mainIn && port == *mainIn)
                return inputEnd;
            const int m = table.at (port).module;
            return m >= 0 ? m : elsewhere;
        }
        int destinationEnd (std::int64_t port) const
        {
            if (mainOut && port == *mainOut)
                return outputEnd;
            const int m = table.at (port).module;
            return m >= 0 ? m : elsewhere;
        }

        /** Analysed audio wires whose two ports are known. */
        std::vector<const DrPatcherWire*> audioWires() const
        {
            std::vector<const DrPatcherWire*> out;
            for (const auto& w : st.wires)
                if (! w.ignored && w.type == 0 && table.count (w.source) != 0 && table.count (w.destination) != 0)
                    out.push_back (&w);
            return out;
        }

        void generator()
        {
            if (! mainOut)
                return;
            float best = -1.0f;
            for (const auto& w : st.wires)
            {
                if (w.ignored || w.type != 0 || w.destination != *mainOut || table.count (w.source) == 0)
                    continue;
                const int m = table.at (w.source).module;
                if (isGenerator (m) && w.gain > best)
                {
                    best = w.gain;
                    st.generator = m;
                }
            }
        }

        void seriesChain()
        {
            const auto wires = audioWires();
            for (const auto* w : wires)
                if (table.at (w->source).index != 0 || table.at (w->destination).index != 0 || std::abs (w->gain - 1.0f) > 0.001f
                    || sourceEnd (w->source) == elsewhere || destinationEnd (w->destination) == elsewhere)
                    return;
            std::vector<std::int32_t> chain;
            int current = inputEnd;
            for (;;)
            {
                int next = 0, count = 0;
                for (const auto* w : wires)
                    if (sourceEnd (w->source) == current)
                    {
                        next = destinationEnd (w->destination);
                        ++count;
                    }
                if (count != 1)
                    return;
                if (next == outputEnd)
                    break;
                if (next < 0 || isGenerator (next) || chain.size() > st.modules.size())
                    return;
                chain.push_back (next);
                current = next;
            }
            if (wires.size() == chain.size() + 1)
                st.series = chain;
        }

        std::optional<std::vector<Edge>> edges (bool dropElsewhere) const
        {
            std::vector<Edge> out;
            for (const auto* w : audioWires())
            {
                if (table.at (w->destination).index != 0)
                    continue;
                const Edge e { sourceEnd (w->source), destinationEnd (w->destination), table.at (w->source).index,
                               std::isfinite (w->gain) ? w->gain : 1.0f };
                if (e.from == elsewhere || e.to == elsewhere)
                {
                    if (dropElsewhere)
                        continue;
                    return std::nullopt;
                }
                if (! dropElsewhere && e.bus != 0 && (e.from < 0 || ! isSplitter (e.from)))
                    return std::nullopt;
                out.push_back (e);
            }
            return out;
        }

        void split()
        {
            const auto found = edges (false);
            if (! found)
                return;
            const auto& e = *found;
            std::vector<bool> used (e.size(), false);
            auto outgoing = [&] (int v)
            {
                std::vector<size_t> out;
                for (size_t i = 0; i < e.size(); ++i)
                    if (e[i].from == v)
                        out.push_back (i);
                return out;
            };
            auto incomingCount = [&] (int v) { return std::count_if (e.begin(), e.end(), [v] (const Edge& x) { return x.to == v; }); };

            std::vector<std::int32_t> trunk;
            float trunkGain = 1.0f;
            int current = inputEnd;
            for (;;)
            {
                const auto outs = outgoing (current);
                if (outs.size() != 1 || e[outs[0]].to < 0 || incomingCount (e[outs[0]].to) != 1)
                    break;
                const int m = e[outs[0]].to;
                if (isGenerator (m))
                    return;
                used[outs[0]] = true;
                trunk.push_back (m);
                trunkGain *= e[outs[0]].gain;
                current = m;
                if (isSplitter (m))
                    break;
            }
            const int point = trunk.empty() ? inputEnd : trunk.back();
            const bool atSplit = point >= 0 && isSplitter (point);
            std::vector<DrPatcherBranch> branches;
            for (size_t first : outgoing (point))
            {
                if (used[first])
                    continue;
                used[first] = true;
                DrPatcherBranch branch;
                branch.gain = e[first].gain * trunkGain;
                branch.bus = atSplit ? e[first].bus : 0;
                int at = e[first].to;
                while (at >= 0)
                {
                    const auto outs = outgoing (at);
                    if (isGenerator (at) || isSplitter (at) || incomingCount (at) != 1 || outs.size() != 1
                        || branch.modules.size() > st.modules.size())
                        return;
                    branch.modules.push_back (at);
                    used[outs[0]] = true;
                    branch.gain *= e[outs[0]].gain;
                    at = e[outs[0]].to;
                }
                if (at != outputEnd)
                    return;
                branches.push_back (std::move (branch));
            }
            if (std::find (used.begin(), used.end(), false) != used.end())
                return;
            if (branches.size() >= 2 || (branches.size() == 1 && atSplit))
            {
                st.branches = std::move (branches);
                if (atSplit)
                {
                    trunk.pop_back();
                    st.splitter = point;
                }
                st.trunk = std::move (trunk);
            }
        }

        void expression()
        {
            auto all = *edges (true);
            auto reach = [&] (int start, bool forward)
            {
                std::vector<int> seen { start };
                for (size_t k = 0; k < seen.size(); ++k)
                    for (const auto& x : all)
                    {
                        const int from = forward ? x.from : x.to, to = forward ? x.to : x.from;
                        if (from == seen[k] && std::find (seen.begin(), seen.end(), to) == seen.end())
                            seen.push_back (to);
                    }
                return seen;
            };
            const auto fromInput = reach (inputEnd, true), toOutput = reach (outputEnd, false);
            auto in = [] (const std::vector<int>& v, int x) { return std::find (v.begin(), v.end(), x) != v.end(); };
            std::vector<Edge> kept;
            for (const auto& x : all)
                if (in (fromInput, x.from) && in (fromInput, x.to) && in (toOutput, x.from) && in (toOutput, x.to))
                    kept.push_back (x);

            std::map<int, std::vector<int>> buses;
            for (const auto& x : kept)
            {
                if (isGenerator (x.from) || isGenerator (x.to))
                    return;
                if (x.bus != 0 && x.from >= 0)
                    buses[x.from];
            }
            for (const auto& x : kept)
                if (x.from >= 0 && buses.count (x.from) != 0)
                {
                    auto& set = buses[x.from];
                    if (std::find (set.begin(), set.end(), x.bus) == set.end())
                        set.push_back (x.bus);
                }
            for (auto& [m, set] : buses)
            {
                if (! isSplitter (m))
                    return;
                std::sort (set.begin(), set.end());
            }

            struct GraphEdge
            {
                int from, to;
                PatcherExpr expr;
            };
            std::vector<GraphEdge> graph;
            std::map<std::pair<int, int>, std::pair<int, int>> leaves;
            int nextVertex = 2;
            auto leaf = [&] (int module, int bus)
            {
                const auto key = std::make_pair (module, bus);
                auto it = leaves.find (key);
                if (it != leaves.end())
                    return it->second;
                const std::pair<int, int> v { nextVertex, nextVertex + 1 };
                nextVertex += 2;
                leaves[key] = v;
                PatcherExpr e;
                e.kind = PatcherExpr::moduleLeaf;
                e.module = module;
                e.bus = bus;
                graph.push_back ({ v.first, v.second, e });
                return v;
            };
            for (const auto& x : kept)
            {
                int from = 0;
                if (x.from >= 0)
                    from = leaf (x.from, buses.count (x.from) != 0 ? x.bus : -1).second;
                PatcherExpr w;
                w.gain = x.gain;
                if (x.to == outputEnd)
                    graph.push_back ({ from, 1, w });
                else if (buses.count (x.to) != 0)
                    for (int bus : buses[x.to])
                        graph.push_back ({ from, leaf (x.to, bus).first, w });
                else
                    graph.push_back ({ from, leaf (x.to, -1).first, w });
            }

            for (int step = 0; step < 100000; ++step)
            {
                if (graph.size() == 1 && graph[0].from == 0 && graph[0].to == 1)
                {
                    st.expression = graph[0].expr;
                    return;
                }
                bool reduced = false;
                for (size_t i = 0; i < graph.size() && ! reduced; ++i)
                    for (size_t j = i + 1; j < graph.size() && ! reduced; ++j)
                        if (graph[i].from == graph[j].from && graph[i].to == graph[j].to)
                        {
                            PatcherExpr p;
                            p.kind = PatcherExpr::inParallel;
                            for (auto* child : { &graph[i].expr, &graph[j].expr })
                            {
                                if (child->kind == PatcherExpr::inParallel && child->gain == 1.0f)
                                    p.children.insert (p.children.end(), child->children.begin(), child->children.end());
                                else
                                    p.children.push_back (*child);
                            }
                            graph[i].expr = std::move (p);
                            graph.erase (graph.begin() + (std::ptrdiff_t) j);
                            reduced = true;
                        }
                if (reduced)
                    continue;
                int vertex = -1;
                for (int v = 2; v < nextVertex && vertex < 0; ++v)
                {
                    const auto ins = std::count_if (graph.begin(), graph.end(), [v] (const GraphEdge& g) { return g.to == v; });
                    const auto outs = std::count_if (graph.begin(), graph.end(), [v] (const GraphEdge& g) { return g.from == v; });
                    if (ins == 1 && outs == 1)
                        vertex = v;
                }
                if (vertex < 0)
                    return;
                const auto a = (size_t) (std::find_if (graph.begin(), graph.end(), [vertex] (const GraphEdge& g) { return g.to == vertex; }) - graph.begin());
                const auto b = (size_t) (std::find_if (graph.begin(), graph.end(), [vertex] (const GraphEdge& g) { return g.from == vertex; }) - graph.begin());
                const float gain = graph[a].expr.gain * graph[b].expr.gain;
                std::vector<PatcherExpr> children;
                for (auto* part : { &graph[a].expr, &graph[b].expr })
                {
                    if (part->kind == PatcherExpr::plainWire)
                        continue;
                    if (part->kind == PatcherExpr::inSeries)
                        children.insert (children.end(), part->children.begin(), part->children.end());
                    else
                    {
                        children.push_back (*part);
                        children.back().gain = 1.0f;
                    }
                }
                PatcherExpr joined;
                if (children.size() == 1)
                    joined = children[0];
                else if (children.size() > 1)
                {
                    joined.kind = PatcherExpr::inSeries;
                    joined.children = std::move (children);
                }
                joined.gain = gain;
                const int from = graph[a].from, to = graph[b].to;
                graph.erase (graph.begin() + (std::ptrdiff_t) std::max (a, b));
                graph.erase (graph.begin() + (std::ptrdiff_t) std::min (a, b));
                graph.push_back ({ from, to, std::move (joined) });
            }
        }
    };
} // namespace

std::optional<DrPatcherState> parsePatcher (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 16)
        return std::nullopt;
    const auto version = readLe<std::uint32_t> (bytes.data());
    if (version != 3 && version != 4)
        return std::nullopt;
    const bool wide = version == 4;

    DrPatcherState st;
    std::map<std::int64_t, PortInfo> table;
    std::optional<std::int64_t> mainIn, mainOut;
    struct Position
    {
        std::int64_t id;
        float x, y;
    };
    std::vector<Position> positions;
    std::vector<bool> typed;

    auto readPosition = [&] (Span p)
    {
        if (p.size >= 16)
            positions.push_back ({ readLe<std::int64_t> (p.data), readLe<float> (p.data + 8), readLe<float> (p.data + 12) });
    };

    auto readObject = [&] (Span payload)
    {
        if (payload.size < 12)
            return;
        const auto nested = nestedRecords (payload);
        if (nested.empty())
            return;
        const auto& head = nested[0];
        const auto* p = head.payload.data;
        const size_t n = head.payload.size;
        switch (head.id)
        {
            case 1300:
            {
                if (n < 25)
                    return;
                DrPatcherWire w;
                w.destination = readLe<std::int64_t> (p);
                w.source = readLe<std::int64_t> (p + 8);
                w.gain = readLe<float> (p + 16);
                const auto flags = readLe<std::uint32_t> (p + 20);
                w.ignored = (flags & 1) != 0;
                const bool hasType = (flags & 2) != 0;
                w.type = hasType ? p[24] : 0;
                st.wires.push_back (w);
                typed.push_back (hasType);
                return;
            }
            case 1400:
            {
                if (n < 21)
                    return;
                DrPatcherPort port;
                port.id = readLe<std::int64_t> (p);
                port.type = readLe<std::int32_t> (p + 8);
                port.isInput = (readLe<std::uint32_t> (p + 12) & 1) == 0;
                port.index = readLe<std::int32_t> (p + 17);
                for (const auto& r : nested)
                    if (r.id == 1402)
                        port.name = readText (r.payload, wide);
                table[port.id] = { -1, port.isInput, port.index, port.type };
                if (port.type == 0 && port.index == 0)
                    (port.isInput ? mainOut : mainIn) = port.id;
                st.ports.push_back (std::move (port));
                return;
            }
            case 1600: readPosition (head.payload); return;
            case 5000:
            {
                if (n < 4)
                    return;
                DrPatcherModule m;
                m.isGenerator = readLe<std::uint32_t> (p) == 3;
                if (n >= 16)
                {
                    m.id = readLe<std::int64_t> (p + 4);
                    m.flags = readLe<std::int32_t> (p + 12);
                }
                const int index = (int) st.modules.size();
                for (size_t i = 1; i < nested.size(); ++i)
                {
                    const auto& r = nested[i];
                    if (r.id == 5005)
                        m.state.assign (r.payload.data, r.payload.data + r.payload.size);
                    else if (r.id == 5008)
                        m.name = readText (r.payload, wide);
                    else if (r.id == 5010)
                        m.label = readText (r.payload, wide);
                    else if (r.id == 5009 && r.payload.size >= 20)
                    {
                        DrPatcherPort port;
                        port.type = readLe<std::int32_t> (r.payload.data);
                        port.index = readLe<std::int32_t> (r.payload.data + 4);
                        port.id = readLe<std::int64_t> (r.payload.data + 8);
                        port.flags = readLe<std::int32_t> (r.payload.data + 16);
                        port.isInput = (port.flags & 1) != 0;
                        port.module = index;
                        table[port.id] = { index, port.isInput, port.index, port.type };
                        st.ports.push_back (std::move (port));
                    }
                }
                st.modules.push_back (std::move (m));
                return;
            }
            default: return;
        }
    };

    size_t at = 4;
    for (;;)
    {
        if (bytes.size() - at < 12)
            return std::nullopt;
        const auto id = readLe<std::int32_t> (bytes.data() + at);
        const auto length = readLe<std::int64_t> (bytes.data() + at + 4);
        if (length < 0 || (std::uint64_t) length > bytes.size() - at - 12)
            return std::nullopt;
        const Span payload { bytes.data() + at + 12, (size_t) length };
        if (id == 0)
            readObject (payload);
        else if (id == 1100 && payload.size >= 12)
            st.links.push_back ({ readLe<std::int64_t> (payload.data), readLe<std::int32_t> (payload.data + 8) });
        else if (id == 1600)
            readPosition (payload);
        at += 12 + (size_t) length;
        if (bytes.size() - at < 12)
            break;
    }
    if (at != bytes.size())
        return std::nullopt;

    int freePositions = 0;
    for (const auto& pos : positions)
    {
        auto m = pos.id != 0 ? std::find_if (st.modules.begin(), st.modules.end(), [&] (const DrPatcherModule& x) { return x.id == pos.id; })
                             : st.modules.end();
        if (m != st.modules.end())
        {
            m->x = pos.x;
            m->y = pos.y;
            m->hasPosition = true;
        }
        else if (freePositions < 2)
        {
            st.ioPositions[(size_t) (2 * freePositions)] = pos.x;
            st.ioPositions[(size_t) (2 * freePositions + 1)] = pos.y;
            st.hasIoPositions = ++freePositions == 2;
        }
    }
    for (size_t i = 0; i < st.wires.size(); ++i)
        if (! typed[i])
        {
            auto it = table.find (st.wires[i].destination);
            st.wires[i].type = it != table.end() ? it->second.type : 2;
        }

    Analyses analyses { st, table, mainIn, mainOut };
    analyses.generator();
    if (mainIn && mainOut)
    {
        analyses.seriesChain();
        analyses.split();
        analyses.expression();
    }
    return st;
}

int drPatcherMidiPort (const DrPatcherPort& port)
{
    if (port.type != 1)
        return -2;
    if (port.name == "Notes")
        return -1;
    int result = port.index;
    if (port.name.size() >= 10 && (port.name.rfind ("MIDI port ", 0) == 0 || port.name.rfind ("MIDI Port ", 0) == 0))
    {
        const char* p = port.name.c_str() + 10;
        while (*p == ' ' || *p == '\t')
            ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        long value = 0;
        while (std::isdigit ((unsigned char) *p) && value < 100000)
            value = value * 10 + (*p++ - '0');
        result = (int) (negative ? -value : value);
    }
    return result >= 0 && result <= 255 ? result : -2;
}
} // namespace kelv
