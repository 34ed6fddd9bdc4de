// A map that holds at most a fixed number of entries: putting a new one into
// a full map drops the least recently used. Looking an entry up with `find`
// counts as a use; `peek` does not. Not thread-safe: its owner locks.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

template <typename Value>
class LruMap {
public:
    explicit LruMap(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // The entry, now the most recently used; null when absent.
    Value* find(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }
    Value* peek(const std::string& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second->second;
    }
    // The entry for `key`, made with Value{} when absent (dropping the least
    // recently used one of a full map); the most recently used either way.
    Value& get(const std::string& key) {
        if (Value* v = find(key)) return *v;
        if (index_.size() >= capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(key, Value{});
        index_.emplace(key, order_.begin());
        return order_.front().second;
    }
    void erase(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        order_.erase(it->second);
        index_.erase(it);
    }
    // Drops entries from the least recently used end while `stale(value)`
    // holds: with entries whose staleness follows their last use, exactly the
    // stale ones.
    template <typename Stale>
    void dropStale(Stale stale) {
        while (!order_.empty() && stale(order_.back().second)) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }
    size_t size() const { return index_.size(); }
    size_t capacity() const { return capacity_; }

private:
    using Entry = std::pair<std::string, Value>;
    size_t capacity_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};
