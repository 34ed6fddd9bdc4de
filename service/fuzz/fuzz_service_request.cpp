// fuzz_service_request: the bytes are one connection's worth of HTTP. The
// HTTP library's own parser reads them (request line, headers, query string,
// form or JSON body), the service's routes answer them and the request log
// writes its masked line, exactly as for a real connection; the answer is
// discarded. The service runs on a small generated data set in a scratch
// folder made on the first input and removed at exit.
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "content.h"
#include "faults.h"
#include "generate.h"
#include "member.h"
#include "query.h"
#include "server.h"
#include "storage.h"

namespace fs = std::filesystem;

namespace {

// The input as the client's side of a connection; what the server writes is
// only counted.
class BytesStream : public httplib::Stream {
public:
    BytesStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool is_readable() const override { return pos_ < size_; }
    bool is_writable() const override { return true; }
    ssize_t read(char* out, size_t n) override {
        n = std::min(n, size_ - pos_);
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char*, size_t n) override { return static_cast<ssize_t>(n); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 50000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 8600;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    const uint8_t* data_;
    size_t size_, pos_ = 0;
};

// The service's routes on a server whose requests come from a stream.
class StreamServer : public ServiceServer {
public:
    void serve(httplib::Stream& stream) {
        bool closed = false;
        // Up to a few keep-alive requests from one input, as one connection.
        for (int i = 0; i < 4 && !closed && stream.is_readable(); ++i)
            if (!process_request(stream, false, closed, [](httplib::Request&) {})) break;
    }
};

struct Service {
    std::string dir;
    Dataset ds;
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<Db> db;
    std::unique_ptr<Outbox> outbox;
    std::unique_ptr<MemberService> members;
    std::unique_ptr<FaultInjector> faults;
    std::unique_ptr<RequestLog> log;
    ServerConfig config;
    StreamServer server;

    Service() {
        std::string pattern = (fs::temp_directory_path() / "fuzz-service-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : throw std::runtime_error("mkdtemp failed");
        generateDataset(ds, 1, "small");
        ds.buildIndexes();
        catalog = std::make_unique<Catalog>(ds);
        writeDataFiles(*catalog, dir);
        db = std::make_unique<Db>((fs::path(dir) / "data.sqlite").string());
        createSchema(*db);
        outbox = std::make_unique<Outbox>((fs::path(dir) / "outbox.jsonl").string());
        members = std::make_unique<MemberService>(*db, *outbox, MemberSettings{});
        faults = std::make_unique<FaultInjector>(std::vector<FaultRule>{}, 1);
        log = std::make_unique<RequestLog>("/dev/null");
        config.dataDir = dir;
        config.port = 8600;
        installRoutes(server, *catalog, *members, *faults, *log, config);
    }
    ~Service() {
        members.reset();
        db.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Service service;
    BytesStream stream(data, size);
    service.server.serve(stream);
    return 0;
}
