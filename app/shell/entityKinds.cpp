/*
 * Looks kinds up by scanning the constant table; the pointer answered refers into it and must not
 * be freed.
 */
#include "shell/entityKinds.h"

namespace shell {

const EntityKind* entityKind(const std::string& key) {
    for (const auto& k : kEntityKinds)
        if (key == k.key) return &k;
    return nullptr;
}

const EntityKind* entityKindOfProfile(const std::string& scene) {
    for (const auto& k : kEntityKinds)
        if (scene == k.profileScene) return &k;
    return nullptr;
}

}  // namespace shell
