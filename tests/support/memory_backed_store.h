// A keychain for tests that keeps its entries in memory: a test's store
// derives from it and changes only the behaviour it is about (how it reads,
// whether it keeps across runs).
#pragma once
#include <engine/platform.h>

#include <memory>
#include <optional>
#include <string>

class MemoryBackedStore : public engine::SecureStore {
public:
    std::optional<std::string> get(const std::string& key) override { return inner_->get(key); }
    bool set(const std::string& key, const std::string& value) override { return inner_->set(key, value); }
    bool remove(const std::string& key) override { return inner_->remove(key); }

private:
    std::unique_ptr<engine::SecureStore> inner_ = engine::makeMemoryStore();
};
