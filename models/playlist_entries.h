#pragma once
// The entries of a playlist document by key, in key order: the part of std::map that the
// document uses, kept in blocks of entries instead of one tree node each. A list of 100 000
// songs saves the node's links and allocation, about 40 bytes a song.
//
// Keys are almost always added last (a list is read or appended in order), which costs no
// move; a key put before others moves the entries after it. References stay valid while
// entries are only added last; every other change may move them (the document's
// `generation` says when).
#include <algorithm>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "models/m3u_file.h"

namespace orvix {

class playlist_entries {
public:
    using value_type = std::pair<int, playlist_entry>;
    using container = std::deque<value_type>;
    using iterator = container::iterator;
    using const_iterator = container::const_iterator;

    playlist_entries() = default;
    playlist_entries(std::initializer_list<value_type> list) { *this = list; }
    playlist_entries& operator=(std::initializer_list<value_type> list) {
        items_.clear();
        for (const value_type& item : list) emplace(item.first, item.second);
        return *this;
    }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    auto rbegin() { return items_.rbegin(); }
    auto rend() { return items_.rend(); }
    auto rbegin() const { return items_.rbegin(); }
    auto rend() const { return items_.rend(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    iterator find(int key) {
        const iterator it = lower_bound(key);
        return it != end() && it->first == key ? it : end();
    }
    const_iterator find(int key) const { return const_cast<playlist_entries&>(*this).find(key); }
    playlist_entry& at(int key) {
        const iterator it = find(key);
        if (it == end()) throw std::out_of_range("playlist_entries::at");
        return it->second;
    }
    const playlist_entry& at(int key) const { return const_cast<playlist_entries&>(*this).at(key); }

    // As std::map: an entry whose key is taken is not added.
    template <class... Args>
    std::pair<iterator, bool> emplace(int key, Args&&... args) {
        if (items_.empty() || items_.back().first < key) {
            items_.emplace_back(key, playlist_entry(std::forward<Args>(args)...));
            return {std::prev(end()), true};
        }
        const iterator it = lower_bound(key);
        if (it != end() && it->first == key) return {it, false};
        return {items_.emplace(it, key, playlist_entry(std::forward<Args>(args)...)), true};
    }
    template <class... Args>
    iterator emplace_hint(const const_iterator&, int key, Args&&... args) {
        return emplace(key, std::forward<Args>(args)...).first;
    }
    playlist_entry& operator[](int key) { return emplace(key).first->second; }
    // Puts `added` before the entry at `index`, keyed from `first_key` on; the keys of the
    // entries after them move up by their count.
    void insert_before(std::size_t index, int first_key, std::vector<playlist_entry>&& added) {
        const auto at = items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size()));
        const auto put = items_.insert(at, added.size(), value_type{});
        const int shift = static_cast<int>(added.size());
        for (std::size_t j = 0; j < added.size(); ++j)
            put[static_cast<std::ptrdiff_t>(j)] = {first_key + static_cast<int>(j), std::move(added[j])};
        for (auto it = put + shift; it != items_.end(); ++it) it->first += shift;
    }
    void swap(playlist_entries& other) noexcept { items_.swap(other.items_); }
    std::size_t erase(int key) {
        const iterator it = find(key);
        if (it == end()) return 0;
        items_.erase(it);
        return 1;
    }

private:
    iterator lower_bound(int key) {
        return std::lower_bound(begin(), end(), key, [](const value_type& item, int k) { return item.first < k; });
    }

    container items_;
};

}  // namespace orvix
