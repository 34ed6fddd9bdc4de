// fuzz_service_mask: the bytes as a request body through what the request log
// keeps of it, and as a query string or form body through the logged record.
// Besides crashes, it checks that no secret key keeps its value: after
// masking, every secret key in the JSON holds "***", and so does every secret
// parameter of the record.
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "masking.h"
#include "server.h"

namespace {

void checkMasked(const json& root) {
    std::vector<const json*> pending{&root};
    while (!pending.empty()) {
        const json& j = *pending.back();
        pending.pop_back();
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (isSecretKey(it.key()) && it.value() != "***") std::abort();
                if (it.value().is_structured()) pending.push_back(&it.value());
            }
        } else if (j.is_array()) {
            for (const json& item : j)
                if (item.is_structured()) pending.push_back(&item);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const json logged = loggedBody(bytes);
    (void)jsonText(logged);
    json parsed = json::parse(bytes, nullptr, false);
    if (!parsed.is_discarded()) {
        // A body is logged masked or, when too deep, only described.
        if (jsonNestingDepth(bytes) > kMaxLoggedDepth) {
            if (!logged.is_string() || logged.get<std::string>().rfind("(JSON nested deeper", 0) != 0) std::abort();
        } else {
            checkMasked(logged);
        }
        maskSecrets(parsed);
        checkMasked(parsed);
    }

    httplib::Request req;
    req.method = "POST";
    req.path = "/member/token";
    httplib::detail::parse_query_text(bytes, req.params);
    req.headers.emplace("Cookie", bytes);
    req.body = bytes;
    const json record = requestRecord(req, 200);
    for (const auto& [key, value] : req.params) {
        const json& inRecord = record["query"][key];
        const bool masked = inRecord.is_array() ? std::all_of(inRecord.begin(), inRecord.end(), [](const json& v) { return v == "***"; })
                                              : inRecord == "***";
        if (isSecretKey(key) && !masked) std::abort();
    }
    (void)jsonText(record);
    return 0;
}
