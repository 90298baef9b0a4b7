// What the transcript's safe save asks of Linux that Emscripten's C library
// leaves out. The page's memory file system has no extended attributes: a
// file has none to list, and none can be set.
#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

extern "C" {

ssize_t flistxattr(int, char*, size_t)
{
    return 0;
}

ssize_t fgetxattr(int, const char*, void*, size_t)
{
    errno = ENODATA;
    return -1;
}

int fsetxattr(int, const char*, const void*, size_t, int)
{
    errno = ENOTSUP;
    return -1;
}

int fremovexattr(int, const char*)
{
    errno = ENOTSUP;
    return -1;
}

// The browser's random source, as getentropy hands it out.
ssize_t getrandom(void* buffer, size_t length, unsigned)
{
    auto* at = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const size_t n = length - done < 256 ? length - done : 256;
        if (getentropy(at + done, n) != 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += n;
    }
    return static_cast<ssize_t>(done);
}

}
