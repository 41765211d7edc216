// late_thread_local_holder: a program of the sanitizer build that opens a module with thread-local
// data after its start and keeps a block of its own only in that data, its thread's copy of the
// data placed 16 bytes into a page, where the sanitizer runtime's guess about glibc misreads it.
//
//   late_thread_local_holder MODULE held|dropped
//
// held: the block of 100 bytes stays in the module's data to the end; dropped: the module forgets
// it again, so that nothing holds it. Prints "thread-local block at page offset N" (N is 16 when
// the placing worked) and exits with 0, or with 2 and the reason on stderr; LeakSanitizer's verdict
// comes after, at the exit.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using HoldInThisThread = void* const* (*)(void* block);

int Fail(const char* reason)
{
    std::fprintf(stderr, "late_thread_local_holder: %s\n", reason);
    return 2;
}

// Takes blocks of `size` bytes (kept, so that none is a leak) until the allocator's next one will
// begin `offset` bytes into a page. The allocator hands out neighbouring blocks in turn: two equal
// steps in a row say which way it walks and how far, and so where the next one lies.
bool TakeUntilTheNextBeginsAt(std::size_t size, std::uintptr_t offset)
{
    static void* taken[1 << 14];
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::uintptr_t last = 0;
    std::intptr_t lastStep = 0;
    for (void*& block : taken) {
        block = std::malloc(size);
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        const auto step = static_cast<std::intptr_t>(at - last);
        if (last != 0 && step == lastStep && (at + step) % page == offset)
            return true;
        lastStep = step;
        last = at;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "held") != 0 && std::strcmp(argv[2], "dropped") != 0))
        return Fail("usage: late_thread_local_holder MODULE held|dropped");
    void* module = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return Fail(::dlerror());
    const auto hold = reinterpret_cast<HoldInThisThread>(::dlsym(module, "HoldInThisThread"));
    if (hold == nullptr)
        return Fail(::dlerror());
    // Made before the placing, which would otherwise hand it the placed spot, and held by nothing
    // but this variable until the module holds it.
    static void* volatile handOver;
    handOver = std::malloc(100);
    // The module's data is one pointer: the dynamic linker allocates this thread's copy of it, as
    // a block of that size, on the first use.
    if (!TakeUntilTheNextBeginsAt(sizeof(void*), 16))
        return Fail("the allocator's blocks never came in steps");
    void* const* const held = hold(handOver);
    handOver = nullptr;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::printf("thread-local block at page offset %ju\n",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(held) % page));
    // Said before the exit, where LeakSanitizer may end the program without flushing.
    std::fflush(stdout);
    if (std::strcmp(argv[2], "dropped") == 0)
        hold(nullptr);
    return 0;
}
