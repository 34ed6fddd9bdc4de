// Start to the first settled frame on an X screen, seen from outside the
// program: starts PROGRAM, waits for its first top-level window to map, then
// grabs the window's pixels every few milliseconds until they have not
// changed for SETTLE ms. The frame counts from the last change before that
// quiet. Optionally it then reads the program's memory (smaps_rollup) at a
// given time after the start, and ends the program.
//
//   x_first_frame [--settle MS] [--memory-at MS] [--verbose] -- PROGRAM [ARGS...]
//
// --verbose prints each change's time on stderr.
//
// Prints one line: "mapped MS settled MS" and, with --memory-at,
// " rss KB pss KB private KB". Exit status 1 when no window settles within
// 20 s or the program ends first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Fields of /proc/PID/smaps_rollup in kB.
std::map<std::string, long> rollup(pid_t pid) {
    std::map<std::string, long> fields;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || line.find("kB") == std::string::npos) continue;
        fields[line.substr(0, colon)] = std::atol(line.c_str() + colon + 1);
    }
    return fields;
}

// The window's pixels, hashed: through shared memory when the server offers
// it (a grab then costs a copy, not a round trip of the whole image).
class Grabber {
public:
    Grabber(Display* d, Window w, int width, int height) : d_(d), w_(w), width_(width), height_(height) {
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        if (!XShmQueryExtension(d)) return;
        image_ = XShmCreateImage(d, a.visual, unsigned(a.depth), ZPixmap, nullptr, &shm_, unsigned(width), unsigned(height));
        if (!image_) return;
        shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(d, &shm_);
        XSync(d, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);
    }
    ~Grabber() {
        if (!image_) return;
        XShmDetach(d_, &shm_);
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
    }
    // 0 when the window could not be read (not viewable yet).
    std::uint64_t hash() {
        const char* data = nullptr;
        std::size_t size = 0;
        XImage* plain = nullptr;
        if (image_) {
            if (!XShmGetImage(d_, w_, image_, 0, 0, AllPlanes)) return 0;
            data = image_->data;
            size = std::size_t(image_->bytes_per_line) * std::size_t(height_);
        } else {
            plain = XGetImage(d_, w_, 0, 0, unsigned(width_), unsigned(height_), AllPlanes, ZPixmap);
            if (!plain) return 0;
            data = plain->data;
            size = std::size_t(plain->bytes_per_line) * std::size_t(height_);
        }
        std::uint64_t h = 1469598103934665603ull;
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, data + i, 8);
            h = (h ^ v) * 1099511628211ull;
        }
        if (const char* dir = std::getenv("X_FIRST_FRAME_DUMP")) dump(dir, data, plain ? plain->bytes_per_line : image_->bytes_per_line);
        if (plain) XDestroyImage(plain);
        return h | 1;
    }

private:
    // Each grab as a PPM file (what the frames were, when a figure surprises).
    void dump(const char* dir, const char* data, int stride) {
        const std::string name = std::string(dir) + "/frame-" + std::to_string(dumped_++) + ".ppm";
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return;
        std::fprintf(f, "P6 %d %d 255\n", width_, height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const unsigned char* p = reinterpret_cast<const unsigned char*>(data) + y * stride + x * 4;
                const unsigned char rgb[3] = {p[2], p[1], p[0]};
                std::fwrite(rgb, 1, 3, f);
            }
        std::fclose(f);
    }

    int dumped_ = 0;
    Display* d_;
    Window w_;
    int width_, height_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
};

}  // namespace

int main(int argc, char** argv) {
    double settleMs = 300, memoryAtMs = -1;
    bool verbose = false;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) settleMs = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--memory-at") == 0 && i + 1 < argc) memoryAtMs = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--verbose") == 0) verbose = true;
    }
    if (i + 1 >= argc) {
        std::fputs("usage: x_first_frame [--settle MS] [--memory-at MS] [--verbose] -- PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    char** program = argv + i + 1;
    // A server started just now may not take connections yet.
    Display* d = XOpenDisplay(nullptr);
    for (int k = 0; !d && k < 40; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        d = XOpenDisplay(nullptr);
    }
    if (!d) {
        std::fputs("x_first_frame: no X display\n", stderr);
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(program[0], program);
        _exit(127);
    }
    auto finish = [&](int status) {
        kill(pid, SIGTERM);
        for (int k = 0; k < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return status;
    };
    auto ended = [&] { return waitpid(pid, nullptr, WNOHANG) == pid; };

    // The first top-level window of some size to map.
    Window window = 0;
    double mappedMs = -1;
    int width = 0, height = 0;
    while (!window) {
        if (msSince(t0) > 20000 || ended()) return finish(1);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != MapNotify || e.xmap.event != root) continue;
            XWindowAttributes a{};
            if (!XGetWindowAttributes(d, e.xmap.window, &a) || a.width < 100 || a.height < 100) continue;
            window = e.xmap.window;
            mappedMs = msSince(t0);
            width = a.width;
            height = a.height;
            break;
        }
        if (!window) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }

    Grabber grab(d, window, width, height);
    std::uint64_t last = 0;
    double changedMs = -1;
    for (;;) {
        const double now = msSince(t0);
        if (now > 20000 || ended()) return finish(1);
        const std::uint64_t h = grab.hash();
        if (h != 0 && h != last) {
            last = h;
            changedMs = msSince(t0);
            if (verbose) std::fprintf(stderr, "changed %.1f\n", changedMs);
        }
        if (changedMs >= 0 && msSince(t0) - changedMs >= settleMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("mapped %.1f settled %.1f", mappedMs, changedMs);
    if (memoryAtMs >= 0) {
        while (msSince(t0) < memoryAtMs) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended()) return finish(1);
        auto m = rollup(pid);
        std::printf(" rss %ld pss %ld private %ld", m["Rss"], m["Pss"], m["Private_Clean"] + m["Private_Dirty"]);
    }
    std::printf("\n");
    std::fflush(stdout);
    return finish(0);
}
