#include "model/Song.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_set>

namespace kelv
{
namespace
{
    constexpr std::uint64_t serialMask = (std::uint64_t (1) << 40) - 1;

    const Participant* localParticipant (const Song& song)
    {
        for (auto& p : song.session.participants)
            if (p.tag == song.session.me)
                return &p;
        return nullptr;
    }

    bool inOtherParticipantRange (const Song& song, int i)
    {
        const auto* local = localParticipant (song);
        for (auto& p : song.session.participants)
            if (&p != local && p.insertCount > 0 && i >= p.insertStart && i < p.insertStart + p.insertCount)
                return true;
        return false;
    }

    bool slotRefersTo (const EffectSlot& slot, int n)
    {
        if (slot.sidechain == n || slot.sidechain2 == n || slot.sendTransient == n || slot.sendSustain == n)
            return true;
        for (auto& branch : slot.branches)
            for (auto& inner : branch.chain)
                if (slotRefersTo (inner, n))
                    return true;
        return false;
    }

    /** A random version-4 UUID text. */
    std::string makeProjectId()
    {
        std::random_device rd;
        std::mt19937_64 gen ((std::uint64_t (rd()) << 32) ^ rd());
        std::uint64_t hi = gen(), lo = gen();
        hi = (hi & ~0xf000ull) | 0x4000ull;
        lo = (lo & ~(0xc0ull << 56)) | (0x80ull << 56);
        char text[40];
        std::snprintf (text, sizeof (text), "%08x-%04x-%04x-%04x-%012llx", (unsigned) (hi >> 32),
                       (unsigned) ((hi >> 16) & 0xffff), (unsigned) (hi & 0xffff), (unsigned) (lo >> 48),
                       (unsigned long long) (lo & 0xffffffffffffull));
        return text;
    }

    void appendNamedInsert (Song& song)
    {
        Insert ins;
        ins.name = defaultInsertName ((int) song.mixer.size());
        song.mixer.push_back (std::move (ins));
    }
} // namespace

//==============================================================================
std::vector<Arrangement> Song::defaultArrangements()
{
    std::vector<Arrangement> list (1);
    list[0].name = "Arrangement 1";
    return list;
}

//==============================================================================
bool Song::assignEntityIds()
{
    const std::uint64_t tag = (std::uint64_t) (std::uint32_t) session.me & 0xffffffu;
    bool changed = false;

    auto forEachUid = [this] (auto&& fn)
    {
        for (auto& c : channels)
            fn (c.uid);
        for (auto& p : patterns)
            fn (p.uid);
        for (auto& a : automations)
            fn (a.uid);
        for (auto& a : arrangements)
            fn (a.uid);
        for (auto& c : playlist)
            fn (c.uid);
        for (size_t i = 0; i < arrangements.size(); ++i)
            if ((int) i != currentArrangement)
                for (auto& c : arrangements[i].clips)
                    fn (c.uid);
    };

    forEachUid ([&] (std::uint64_t& uid)
    {
        if (uid != 0 && (uid >> 40) == tag)
            nextUid = std::max (nextUid, uid & serialMask);
    });

    std::unordered_set<std::uint64_t> seen;
    forEachUid ([&] (std::uint64_t& uid)
    {
        if (uid == 0 || ! seen.insert (uid).second)
        {
            ++nextUid;
            uid = (nextUid & serialMask) | (tag << 40);
            seen.insert (uid);
            changed = true;
        }
    });

    if (projectId.empty())
    {
        projectId = makeProjectId();
        changed = true;
    }
    return changed;
}

//==============================================================================
bool Song::insertInUse (int n) const
{
    if (n == 0)
        return ! mixer.empty();
    if (n < 0 || n >= (int) mixer.size())
        return false;

    const Insert& ins = mixer[(size_t) n];
    if (! ins.effects.empty() || ! ins.toMaster || ins.inputChannel >= 0 || ! ins.sends.empty())
        return true;
    if (! ins.name.empty() && ins.name != defaultInsertName (n))
        return true;
    if (ins.volume != 0.8f || ins.pan != 0.0f || ins.muted || ins.solo || ins.colour != 0 || ins.stereo != 0.0f
        || ins.eq[0] != 0.0f || ins.eq[1] != 0.0f || ins.eq[2] != 0.0f || ins.outputChannel != -2)
        return true;

    for (auto& c : channels)
        if (c.mixer == n)
            return true;
    for (auto& t : playlistTracks)
        if (t.insert == n)
            return true;
    for (auto& other : mixer)
    {
        for (auto& s : other.sends)
            if (s.target == n)
                return true;
        for (auto& slot : other.effects)
            if (slotRefersTo (slot, n))
                return true;
    }
    for (auto& a : automations)
    {
        if (a.source[0] == n)
            return true;
        if (a.target.isInsertTarget() && a.target.a == n)
            return true;
    }
    return false;
}

int Song::firstFreeInsert() const
{
    if (const auto* local = localParticipant (*this); local != nullptr && local->insertCount > 0)
        for (int i = local->insertStart; i < (int) mixer.size() && i < local->insertStart + local->insertCount; ++i)
            if (i > 0 && ! insertInUse (i))
                return i;

    for (int i = 1; i < (int) mixer.size(); ++i)
    {
        if (insertInUse (i))
            continue;
        if (session.participants.empty() || ! inOtherParticipantRange (*this, i))
            return i;
    }
    return 0;
}

int Song::claimFreeInsert()
{
    const auto* local = localParticipant (*this);
    if (local != nullptr && local->insertCount > 0 && ! mixer.empty() && local->insertStart <= maxInserts
        && local->insertStart + local->insertCount > 1)
    {
        const int rangeEnd = local->insertStart + local->insertCount;
        int i = std::max (local->insertStart, 1);
        for (;;)
        {
            if (i < (int) mixer.size())
            {
                if (! insertInUse (i))
                    return i;
                if (i >= maxInserts || i + 1 >= rangeEnd)
                    break;
                ++i;
            }
            else
            {
                appendNamedInsert (*this);
            }
        }
    }

    if (const int r = firstFreeInsert(); r > 0)
        return r;
    if (mixer.empty() || (int) mixer.size() > maxInserts)
        return 0;

    for (;;)
    {
        if ((int) mixer.size() > maxInserts)
            return 0;
        const int index = (int) mixer.size();
        appendNamedInsert (*this);
        if (! inOtherParticipantRange (*this, index))
            return index;
    }
}
} // namespace kelv
