// Screen parameters: a table of named values with reference semantics. The
// same table object travels from forwardTo into the history entry and into
// every show of the screen. JSON-representable values live in `values`;
// anything else (callbacks, descriptor lists, objects) lives in `refs`.
#pragma once
#include <any>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

struct Table {
    nlohmann::json values = nlohmann::json::object();
    std::map<std::string, std::any> refs{};

    bool has(const std::string& key) const { return values.contains(key) || refs.count(key) > 0; }
    // A flag is set only when it holds the JSON value true.
    bool flag(const std::string& key) const {
        auto it = values.find(key);
        return it != values.end() && it->is_boolean() && it->get<bool>();
    }
    std::string text(const std::string& key, const std::string& fallback = {}) const {
        auto it = values.find(key);
        if (it == values.end()) return fallback;
        if (it->is_string()) return it->get<std::string>();
        if (it->is_null()) return fallback;
        return it->dump();
    }
    const nlohmann::json* get(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &*it;
    }
    void set(const std::string& key, nlohmann::json v) { values[key] = std::move(v); }
    template <class T>
    T* ref(const std::string& key) {
        auto it = refs.find(key);
        return it == refs.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    template <class T>
    void setRef(const std::string& key, T v) { refs[key] = std::move(v); }

    static std::shared_ptr<Table> make(nlohmann::json v = nlohmann::json::object()) {
        auto t = std::make_shared<Table>();
        t->values = v.is_object() ? std::move(v) : nlohmann::json::object();
        return t;
    }
};

using Params = std::shared_ptr<Table>;

}  // namespace engine
