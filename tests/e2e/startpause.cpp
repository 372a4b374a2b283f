// Loaded into the program before its own libraries (LD_PRELOAD): holds the program at a moment of
// its start, when it loads its Qt platform plugin while it makes its application object, until
// the test lets it go on. TACKLY_TEST_HELD names the file written once the program is held,
// TACKLY_TEST_GO_ON the file whose coming lets it go on.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" void *dlopen(const char *file, int mode)
{
    using Open = void *(*)(const char *, int);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    static bool held = false;
    const char *heldFile = std::getenv("TACKLY_TEST_HELD");
    const char *goOn = std::getenv("TACKLY_TEST_GO_ON");
    if (!held && file && std::strstr(file, "/platforms/") && heldFile && goOn) {
        held = true;
        ::close(::open(heldFile, O_WRONLY | O_CREAT, 0600));
        const timespec tick = {0, 10 * 1000 * 1000};
        while (::access(goOn, F_OK) != 0)
            ::nanosleep(&tick, nullptr);
    }
    return real(file, mode);
}
