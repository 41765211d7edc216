// late_thread_local_module: a module with thread-local data that late_thread_local_holder opens
// long after its start, as Qt opens an image plug-in and the library it needs.
extern "C" __attribute__((visibility("default"))) void* const* HoldInThisThread(void* block);

namespace {

thread_local void* Held = nullptr;

}  // namespace

// Keeps `block` (or, given none, nothing) in this thread's copy of the module's data and says
// where that copy lies.
void* const* HoldInThisThread(void* block)
{
    Held = block;
    return &Held;
}
