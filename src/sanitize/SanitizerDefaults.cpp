// The sanitizers' defaults that every program of a hardening build carries (the tool, the prober,
// the tests and their helpers, the benchmarks, the fuzz targets), so that each runs alike whatever
// ASAN_OPTIONS it is given; a flag named there still overrides its default here.
//
// intercept_tls_get_addr=0. The sanitizer runtime of Debian 12's GCC 12 (and LLVM's of that time)
// notes where the thread-local block of a module opened after the start lies (through the
// `__tls_get_addr` it intercepts) by a guess made for glibc 2.19 to 2.24: a block that begins 16
// bytes into a page is taken to follow a header of that glibc, and the two words before it are read
// as the block's start and size. Since glibc 2.25 a block is plain malloc'd memory with no header,
// so a small one lands there by chance (one in 128), and the two words read are the sanitizer's own
// header of that allocation. At the program's end LeakSanitizer's tracer then scans from that
// nonsense address and dies ("Tracer caught signal 11", "DTLS 12 at 0x...") after every test has
// passed. One such module is the JPEG plug-in's libjpeg, which Qt opens for the window's banner;
// whether its block lands there depends on everything allocated before it, and so on the locale and
// the environment. Nothing is lost without the interception: a thread-local block is allocated
// under `__tls_get_addr`, which LeakSanitizer's standing suppressions name, so the block is kept as
// a root of its own and what it holds counts as reachable, and every other leak is still reported.
// tests/sanitize/LateThreadLocalTest.cpp shows all three.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
