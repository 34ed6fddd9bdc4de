#include "connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Unread bytes past which a head is handed on whatever it holds: the HTTP
// library answers an over-long line or header itself.
constexpr size_t kHeadLimit = 32 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
// How often the event thread looks for deadlines passed.
constexpr milliseconds kSweepInterval{50};

std::pair<std::string, int> addressOf(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = "";
    if (addr.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        return {text, ntohs(in.sin_port)};
    }
    if (addr.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(addr);
        inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
        return {text, ntohs(in.sin6_port)};
    }
    return {"", 0};
}

}  // namespace

struct Connections::Connection {
    int fd = -1;
    std::string remoteIp, localIp;
    int remotePort = 0, localPort = 0;
    // Bytes read ahead, unread from `pos`; no end of head before `scanned`.
    std::string pending;
    size_t pos = 0, scanned = 0;
    Clock::time_point since;                     // accepted, or its last answer sent
    std::optional<Clock::time_point> firstByte;  // of the request being read
    size_t served = 0;
    bool open = true;  // the peer has not closed, as far as read

    size_t unread() const { return pending.size() - pos; }

    // Reads what the socket holds without waiting; false once the peer has
    // closed or the connection failed.
    bool readAvailable() {
        char buf[kReadChunk];
        for (;;) {
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                if (pos == pending.size()) pending.clear(), pos = scanned = 0;
                pending.append(buf, static_cast<size_t>(n));
                if (static_cast<size_t>(n) < sizeof buf || unread() >= kHeadLimit) return true;
                continue;
            }
            if (n == 0) return false;
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
    }

    // The unread bytes hold a whole head: up to an empty line, which ends
    // the line before it ("\n" then "\r\n"), or one leading empty line.
    bool headComplete() {
        if (unread() >= 2 && pending.compare(pos, 2, "\r\n") == 0) return true;
        const size_t from = std::max(pos, scanned);
        if (pending.find("\n\r\n", from) != std::string::npos) return true;
        scanned = pending.size() >= 2 ? std::max(pos, pending.size() - 2) : pos;
        return false;
    }

    // Whether a worker should take it now: a whole head, or more than any head.
    bool ready() { return headComplete() || unread() >= kHeadLimit; }

    // The path of the request line, when the line is in.
    std::string path() const {
        const size_t end = pending.find('\n', pos);
        if (end == std::string::npos) return "";
        const size_t a = pending.find(' ', pos);
        if (a == std::string::npos || a > end) return "";
        const size_t b = pending.find(' ', a + 1);
        return pending.substr(a + 1, (b == std::string::npos || b > end ? end : b) - a - 1);
    }
};

// A connection's bytes as the HTTP library reads them: first what was read
// ahead, then the socket, with the pauses and the deadline of the settings.
class Connections::Stream final : public httplib::Stream {
public:
    Stream(Connection& c, const ConnectionSettings& s, Clock::time_point deadline)
        : c_(c), s_(s), deadline_(deadline) {}

    bool is_readable() const override { return c_.unread() > 0 || waitFor(POLLIN); }
    bool is_writable() const override { return waitFor(POLLOUT); }

    ssize_t read(char* out, size_t size) override {
        while (c_.unread() == 0) {
            if (!waitFor(POLLIN)) return -1;
            char buf[kReadChunk];
            const ssize_t n = recv(c_.fd, buf, sizeof buf, 0);
            if (n == 0) return 0;
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                return -1;
            }
            c_.pending.assign(buf, static_cast<size_t>(n));
            c_.pos = c_.scanned = 0;
        }
        const size_t n = std::min(size, c_.unread());
        std::memcpy(out, c_.pending.data() + c_.pos, n);
        c_.pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* data, size_t size) override {
        const std::string_view text(data, size);
        if (!wrote_ && text.rfind("HTTP/1.1 1", 0) != 0) {
            // The library writes the status line and headers of an answer in
            // one go (after a "100 Continue", which says nothing of closing).
            wrote_ = true;
            const std::string_view head = text.substr(0, text.find("\r\n\r\n") + 2);
            answerCloses_ = head.find("\r\nConnection: close\r\n") != std::string_view::npos;
        }
        for (;;) {
            const ssize_t n = send(c_.fd, data, size, MSG_NOSIGNAL);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLOUT)) return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.remoteIp;
        port = c_.remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.localIp;
        port = c_.localPort;
    }
    socket_t socket() const override { return c_.fd; }

    // The answer said "Connection: close" (as after a request that could not
    // be read): the connection ends after it.
    bool answerCloses() const { return answerCloses_; }

private:
    // Waits for the socket to read or write: a read no longer than the pause
    // and never past the deadline, a write no longer than the write pause.
    bool waitFor(short events) const {
        for (;;) {
            auto limit = events == POLLOUT ? s_.writePause : s_.readPause;
            if (events == POLLIN)
                limit = std::min(limit, std::chrono::duration_cast<milliseconds>(deadline_ - Clock::now()));
            if (limit.count() <= 0) return false;
            pollfd p{c_.fd, events, 0};
            const int r = poll(&p, 1, static_cast<int>(limit.count()));
            if (r < 0 && errno == EINTR) continue;
            return r > 0;
        }
    }

    Connection& c_;
    const ConnectionSettings& s_;
    const Clock::time_point deadline_;
    bool wrote_ = false, answerCloses_ = false;
};

Connections::Connections(ServeRequest serve, StalledAnswer stalledAnswer)
    : serve_(std::move(serve)), stalledAnswer_(std::move(stalledAnswer)) {}

Connections::~Connections() { stop(); }

void Connections::start(const ConnectionSettings& settings) {
    std::lock_guard<std::mutex> lock(mu_);
    if (running_ || stopping_) return;
    settings_ = settings;
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the wake-up
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    pool_ = std::make_unique<WorkerPool>(settings_.maxWorkers, settings_.workerIdleTime);
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void Connections::admit(int fd) {
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        std::tie(c->remoteIp, c->remotePort) = addressOf(addr);
    len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        std::tie(c->localIp, c->localPort) = addressOf(addr);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // an answer goes out at once, no delayed-ACK stall
    c->since = Clock::now();
    {
        std::lock_guard<std::mutex> lock(mu_);
        size_t& held = perAddress_[c->remoteIp];
        if (!running_ || stopping_ || held >= settings_.connectionsPerAddress) {
            if (held == 0) perAddress_.erase(c->remoteIp);
            ::close(fd);
            return;
        }
        ++held;
        live_.insert(c.get());
        inbox_.push_back(std::move(c));
    }
    wake();
}

void Connections::stop() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!running_ || stopping_) return;
        stopping_ = true;
        // Reads end at once; what a worker writes still goes out.
        for (Connection* c : live_) ::shutdown(c->fd, SHUT_RD);
    }
    wake();
    thread_.join();
    pool_->shutdown();
    ::close(epoll_);
    ::close(wake_);
}

void Connections::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void Connections::close(const Shared& c) {
    std::lock_guard<std::mutex> lock(mu_);
    if (c->fd < 0) return;
    live_.erase(c.get());
    const auto held = perAddress_.find(c->remoteIp);
    if (held != perAddress_.end() && --held->second == 0) perAddress_.erase(held);
    ::close(c->fd);
    c->fd = -1;
}

// Answers requests on a worker while their heads are in, then hands the
// connection back to the event thread to wait for the next.
void Connections::serve(Shared c) {
    Clock::time_point start = c->firstByte.value_or(Clock::now());
    for (;;) {
        bool closed = false;
        const bool last = ++c->served >= settings_.requestsPerConnection;
        Stream stream(*c, settings_, start + settings_.requestDeadline);
        const bool ok = serve_(stream, last, closed);
        if (!ok || closed || last || stream.answerCloses()) return close(c);
        c->since = Clock::now();
        c->firstByte.reset();
        if (!nextHead(*c)) return c->open ? wait(std::move(c)) : giveUp(c);
        start = *c->firstByte;
    }
}

// Waits up to the linger time for the whole head of the connection's next
// request; false when it is not in by then or the peer closed (c.open).
bool Connections::nextHead(Connection& c) {
    const auto until = c.since + settings_.linger;
    for (;;) {
        c.open = c.readAvailable();
        if (c.unread() > 0 && !c.firstByte) c.firstByte = Clock::now();
        if (c.ready()) return true;
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
        if (!c.open || left <= 0) return false;
        pollfd p{c.fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
}

void Connections::wait(Shared c) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!stopping_) {
            inbox_.push_back(std::move(c));
            c = nullptr;
        }
    }
    if (c) close(c);
    else wake();
}

void Connections::run() {
    epoll_event events[256];
    auto nextSweep = Clock::now() + kSweepInterval;
    for (;;) {
        const auto toSweep = std::chrono::duration_cast<milliseconds>(nextSweep - Clock::now()).count();
        const int n = epoll_wait(epoll_, events, 256, static_cast<int>(std::max<long long>(0, toSweep)) + 1);
        for (int i = 0; i < n; ++i) {
            if (!events[i].data.ptr) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
                continue;
            }
            const auto found = waiting_.find(static_cast<Connection*>(events[i].data.ptr));
            if (found == waiting_.end()) continue;
            Shared c = found->second;
            const bool open = c->readAvailable();
            if (!c->firstByte && c->unread() > 0) c->firstByte = Clock::now();
            const bool ready = c->ready();
            if (!ready && open) continue;
            epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
            waiting_.erase(found);
            if (ready) pool_->post([this, c] { serve(c); });
            else giveUp(c);
        }
        std::vector<Shared> arrived;
        bool stopping = false;
        {
            std::lock_guard<std::mutex> lock(mu_);
            arrived.swap(inbox_);
            stopping = stopping_;
        }
        for (Shared& c : arrived) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.ptr = c.get();
            if (stopping || epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &ev) != 0) close(c);
            else waiting_.emplace(c.get(), std::move(c));
        }
        if (stopping) {
            for (auto& [raw, c] : waiting_) close(c);
            waiting_.clear();
            return;
        }
        if (Clock::now() >= nextSweep) {
            sweep();
            nextSweep = Clock::now() + kSweepInterval;
        }
    }
}

// A head that will not be complete, past its deadline or cut short by the
// peer, gets the stalled answer (what the HTTP library answers a request it
// cannot read) from the thread that finds it, without a worker: thousands of
// slow senders leaving at once start no threads.
void Connections::giveUp(const Shared& c) {
    if (c->unread() > 0 || c->firstByte) {
        const std::string answer = stalledAnswer_(c->path());
        // What came in meanwhile is read first: a close with bytes unread
        // resets the connection, and the answer might be lost with it.
        c->readAvailable();
        [[maybe_unused]] const ssize_t n = send(c->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    close(c);
}

// Gives up on heads past their deadline, with the stalled answer, and closes
// connections idle past the keep-alive time.
void Connections::sweep() {
    const auto now = Clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Connection& c = *it->second;
        const bool stalled = c.firstByte && now - *c.firstByte > settings_.requestDeadline;
        if (!stalled && (c.firstByte || now - c.since <= settings_.idleLimit)) {
            ++it;
            continue;
        }
        epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
        if (stalled) giveUp(it->second);
        else close(it->second);
        it = waiting_.erase(it);
    }
}
