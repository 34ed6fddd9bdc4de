// Faults the sanitizer build must catch, one per argument. Each ctest
// sanitizers.<fault> runs one and passes only when the sanitizer named it
// and the program failed: a build that lost its flags, or that lets UBSan
// carry on after a report, fails these tests instead of passing quietly.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Read through volatile so the compiler cannot see the values.
volatile int g_seven = 7;

int heapOverflow() {
    char* p = static_cast<char*>(std::malloc(g_seven));
    std::memset(p, 'x', g_seven);
    const int c = p[g_seven];  // one past the end
    std::free(p);
    return c;
}

int useAfterFree() {
    int* p = new int(g_seven);
    delete p;
    return *p;
}

int signedOverflow() {
    int v = INT_MAX - 6 + g_seven;  // INT_MAX + 1
    return v;
}

int leak() {
    void* volatile p = std::malloc(64 * g_seven);
    p = nullptr;
    return p != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string fault = argc > 1 ? argv[1] : "";
    int r = 0;
    if (fault == "heap-buffer-overflow") r = heapOverflow();
    else if (fault == "heap-use-after-free") r = useAfterFree();
    else if (fault == "signed-integer-overflow") r = signedOverflow();
    else if (fault == "leak") r = leak();
    else return 2;
    // Reaching here after the fault means the sanitizer let it pass.
    return r == 12345 ? 3 : 0;
}
