// The answer edge (shell/answer.h): any body through decodeAnswer, with the
// limits the client uses and with a tight nesting limit, and every value of
// what decodes through the typed accessors the screens read it with.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "shell/answer.h"

using nlohmann::json;

namespace {

std::string show(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 200); }

// Nesting depth of a decoded value (a scalar is 0), walked without recursion.
int depthOf(const json& root) {
    int deepest = 0;
    std::vector<std::pair<const json*, int>> todo{{&root, 0}};
    while (!todo.empty()) {
        auto [v, d] = todo.back();
        todo.pop_back();
        if (!v->is_structured()) continue;
        deepest = std::max(deepest, d + 1);
        for (const auto& child : *v) todo.push_back({&child, d + 1});
    }
    return deepest;
}

// What a handler may read from any value: no accessor throws, and what they
// answer stays in their stated ranges.
void readLikeAHandler(const json& v) {
    (void)shell::valueText(v);
    (void)shell::textOf(v);
    const auto number = shell::numberOf(v);
    if (number) FUZZ_CHECK(std::isfinite(*number), "number %s", show(v).c_str());
    if (const auto count = shell::countOf(v)) {
        FUZZ_CHECK(*count >= 0 && *count <= shell::kMaxCount, "count %lld from %s", *count, show(v).c_str());
        FUZZ_CHECK(number && *number == static_cast<double>(*count), "count %lld but number of %s", *count,
                   show(v).c_str());
    }
    FUZZ_CHECK(shell::listOf(v).is_array(), "listOf %s", show(v).c_str());
    const json message = shell::serverMessage(v);
    FUZZ_CHECK(message.is_null() || (message.is_string() && !message.get<std::string>().empty()), "message %s",
               show(message).c_str());
    (void)shell::isSuccess(v);
    (void)shell::hasField(v, "response");
    (void)shell::field(shell::field(v, "response"), "list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (int limit : {0, 1, 3, 64}) {
        const int depth = shell::jsonDepth(text, limit);
        FUZZ_CHECK(depth >= 0 && depth <= limit + 1, "depth %d at limit %d", depth, limit);
    }

    const shell::AnswerLimits tight{.maxBytes = 4096, .maxDepth = 3};
    if (const auto decoded = shell::decodeAnswer(text, tight)) {
        FUZZ_CHECK(size <= tight.maxBytes, "%zu bytes taken", size);
        FUZZ_CHECK(depthOf(*decoded) <= tight.maxDepth, "depth %d taken: %s", depthOf(*decoded), show(*decoded).c_str());
    }

    const auto decoded = shell::decodeAnswer(text);
    if (!decoded) return 0;
    FUZZ_CHECK(depthOf(*decoded) <= shell::AnswerLimits{}.maxDepth, "depth %d taken", depthOf(*decoded));
    // The answer as the debug output prints it decodes to the same value.
    const auto again = shell::decodeAnswer(decoded->dump());
    FUZZ_CHECK(again && *again == *decoded, "%s did not read back", show(*decoded).c_str());

    std::vector<const json*> todo{&*decoded};
    for (std::size_t seen = 0; !todo.empty() && seen < 20000; ++seen) {
        const json* v = todo.back();
        todo.pop_back();
        readLikeAHandler(*v);
        if (v->is_structured())
            for (const auto& child : *v) todo.push_back(&child);
    }
    return 0;
}
