// legal-demo-fixed-json --bytes N: the fixed-JSON server on a free loopback
// port, for a load generator outside the process (bench/wrk_lists.py). Prints
// "listening on http://127.0.0.1:PORT" and answers until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fixed_json_server.h"

int main(int argc, char** argv) {
    size_t bytes = 2;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--bytes") == 0) bytes = std::strtoul(argv[i + 1], nullptr, 10);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server's threads inherit the mask
    FixedJsonServer server(FixedJsonServer::bodyOfSize(bytes));
    if (server.port() <= 0) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    return 0;
}
