// An HTTP transport that sends nothing: it records every request and holds
// its completion until the test or fuzzer answers it. No test framework here,
// so fuzz targets share it with the tests.
#pragma once
#include <engine/platform.h>

#include <deque>
#include <functional>
#include <vector>

class HeldTransport : public engine::HttpTransport {
public:
    struct Pending {
        engine::HttpRequest request;
        std::function<void(const engine::HttpResponse&)> done;
    };
    int send(const engine::HttpRequest& request, std::function<void(const engine::HttpResponse&)> done) override {
        sent.push_back(request);
        pending.push_back({request, std::move(done)});
        return ++lastId_;
    }
    void cancel(int) override {}
    int inFlight() const override { return static_cast<int>(pending.size()); }

    std::vector<engine::HttpRequest> sent;
    std::deque<Pending> pending;

private:
    int lastId_ = 0;
};
