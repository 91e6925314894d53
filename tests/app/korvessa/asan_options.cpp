// Options of the AddressSanitizer run: reads and writes out of bounds fail it;
// leaks of the uninstrumented libraries it links are not what it looks for.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:abort_on_error=0";
}
