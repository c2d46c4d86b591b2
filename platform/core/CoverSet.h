// The covers of a full-screen window, kept in step with the monitors: when the desktop's
// monitors change, the covers whose monitor is gone are destroyed, those whose monitor stayed
// where it was are left alone, those whose monitor moved or changed size are moved, and the
// monitors that came get covers of their own. Every port keeps its covers this way; only the
// making, moving and destroying of one cover is the port's.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "Geometry.h"

namespace platform {

// `Cover` is the port's handle of one cover: a window id, a handle, a pointer that owns one.
template <typename Cover>
class CoverSet {
public:
    struct Entry {
        Cover Handle;
        TRect Place;
    };

    // One cover for each of `places` (as MonitorLayout's Covers gives them) when this
    // returns, in their order. A cover already at one of the places stays untouched, so
    // monitors that were only listed in another order cost nothing; the covers left over are
    // moved to the places left over, and what then remains is destroyed or made.
    //   make(place) -> std::optional<Cover>: a new cover there, or none when the desktop
    //                  refuses one (that monitor then shows the desktop; the next change of
    //                  the monitors tries again);
    //   move(cover, place): puts a cover that already exists there;
    //   destroy(cover): takes a cover away for good.
    // The covers are destroyed before any is moved or made, so a desktop that limits its
    // windows has the most room for the new ones.
    template <typename Make, typename Move, typename Destroy>
    void Reconcile(const std::vector<TRect>& places, Make&& make, Move&& move, Destroy&& destroy) {
        std::vector<std::optional<Cover>> placed(places.size());
        std::vector<bool> claimed(places.size(), false);
        std::vector<Entry> rest;
        for (Entry& entry : entries_) {
            const size_t at = Unclaimed(places, claimed, entry.Place);
            if (at < places.size()) {
                claimed[at] = true;
                placed[at].emplace(std::move(entry.Handle));
            } else {
                rest.push_back(std::move(entry));
            }
        }
        entries_.clear();
        // The leftovers that have a place left to go to keep their order; the others go.
        size_t open = 0;
        for (size_t i = 0; i < places.size(); ++i)
            open += claimed[i] ? 0 : 1;
        while (rest.size() > open) {
            destroy(rest.back().Handle);
            rest.pop_back();
        }
        size_t next = 0;
        for (size_t i = 0; i < places.size(); ++i) {
            if (claimed[i])
                continue;
            if (next < rest.size()) {
                move(rest[next].Handle, places[i]);
                placed[i].emplace(std::move(rest[next].Handle));
                ++next;
            } else {
                std::optional<Cover> made = make(places[i]);
                if (made)
                    placed[i].emplace(std::move(*made));
            }
        }
        for (size_t i = 0; i < places.size(); ++i)
            if (placed[i])
                entries_.push_back(Entry{std::move(*placed[i]), places[i]});
    }

    // Destroys every cover, as when the window goes.
    template <typename Destroy>
    void Clear(Destroy&& destroy) {
        for (Entry& entry : entries_)
            destroy(entry.Handle);
        entries_.clear();
    }

    const std::vector<Entry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }

    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const Entry& entry : entries_)
            visit(entry.Handle);
    }

    bool Contains(const Cover& cover) const {
        for (const Entry& entry : entries_)
            if (entry.Handle == cover)
                return true;
        return false;
    }

private:
    // The first place not yet taken that equals `place`, or places.size().
    static size_t Unclaimed(const std::vector<TRect>& places, const std::vector<bool>& claimed,
                            const TRect& place) {
        for (size_t i = 0; i < places.size(); ++i)
            if (!claimed[i] && places[i] == place)
                return i;
        return places.size();
    }

    std::vector<Entry> entries_;
};

}  // namespace platform
