// Run-time options of the sanitizer build, compiled into every program of it
// (tests, the client, the demo service, the tools the build itself runs), so
// a program reports the same way whether ctest, the build or a developer
// starts it. ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS in the environment
// still override any single option.
//
// LEGAL_SANITIZER_DIR is the absolute path of tools/sanitizers/, set by
// cmake/Sanitizers.cmake.
#include <sys/syscall.h>
#include <unistd.h>

#define LEGAL_SAN_VISIBLE extern "C" __attribute__((visibility("default"), used))

namespace {

// True in the programs that host the web engine and delete web views: the
// client, the web-view tests, the reports tab's test, the article screen tests,
// the profile screens' tests (the judgment view), the screen fuzz target and
// the judgment benchmark. The web engine's own teardown
// (~WebContentsAdapter inside libQt6WebEngineCore) frees an object through a
// base of another size, which ASan reports as new-delete-type-mismatch
// whenever a web view is deleted. ASan has no suppression by library for that
// check, so it is off in these programs and stays on in every other one.
// This runs while the sanitizer starts up, before its interceptors work: a
// raw system call and plain loops only, no libc string functions.
bool named(const char* path, long start, long n, const char* name) {
    long i = 0;
    for (; name[i] != '\0'; ++i)
        if (start + i >= n || path[start + i] != name[i]) return false;
    return start + i == n;
}

bool hostsWebEngine() {
    char path[4096];
    const long n = syscall(SYS_readlink, "/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    long start = n;
    while (start > 0 && path[start - 1] != '/') --start;
    static const char* const hosts[] = {"legal-client", "engine_webview_tests", "profiles_tests",
                                        "shell_web_tests", "articles_tests",
                                        "fuzz_screen_answers", "report_bench"};
    for (const char* name : hosts)
        if (named(path, start, n, name)) return true;
    return false;
}

}  // namespace

// No library is unloaded in this build. A program that ends its Qt
// application closes its display connection, and the system's OpenGL driver
// (loaded for the web engine's shared context) is unloaded with it: what it
// still held would be reported at exit as leaks of an unknown module, which
// no suppression can name, and any other report from its frames would lose
// its symbols. Kept loaded, its memory stays reachable from its globals, as
// it is in a program that never ends its application.
LEGAL_SAN_VISIBLE int dlclose(void*) { return 0; }

// Leaks are checked at exit and fail the program; the leaks the third-party
// libraries keep by design are named in lsan.supp.
//
// intercept_tls_get_addr=0: ASan otherwise records, from each call of
// __tls_get_addr, where a thread's block of a loaded library's thread-local
// data lies, and the leak check scans those ranges. For a block that glibc
// placed in its spare static TLS (libraries opened late, as the web engine
// is) this runtime guesses the range from a header that does not exist when
// the address happens to sit 16 bytes past a page boundary: the range it reads
// is garbage (seen: 0x212d-0x80000322f on the main thread), and the leak
// check dies scanning it ("Tracer caught signal 11"), about once in fifty runs
// of a program that opens a web view. Without the record, the static TLS and
// the heap are scanned as before, and the blocks glibc allocates for dynamic
// TLS are heap chunks reached through the thread's DTV like any other.
LEGAL_SAN_VISIBLE const char* __asan_default_options() {
#define LEGAL_ASAN_COMMON "detect_leaks=1:check_initialization_order=1:strict_init_order=1:allocator_may_return_null=1:intercept_tls_get_addr=0"
    return hostsWebEngine() ? LEGAL_ASAN_COMMON ":new_delete_type_mismatch=0" : LEGAL_ASAN_COMMON;
#undef LEGAL_ASAN_COMMON
}

LEGAL_SAN_VISIBLE const char* __lsan_default_options() {
    return "suppressions=" LEGAL_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

// Builds use -fno-sanitize-recover=undefined, so the first report stops the
// program; the options add a stack to it.
LEGAL_SAN_VISIBLE const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:report_error_type=1:"
           "suppressions=" LEGAL_SANITIZER_DIR "/ubsan.supp";
}
