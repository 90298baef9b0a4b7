// Preloaded into a Qt program by startup_timing.sh: notes the wall-clock time
// at which the program first hands a window's pixels to the X server (Qt's
// backing store flush, through MIT-SHM or a plain PutImage), which is its
// first painted frame. The time goes to the file named by
// HERD_FIRST_FRAME_FILE, in seconds since the epoch. Nothing else changes:
// every call goes on to libxcb as it was.
//
// The two functions are declared here with libxcb's layout (a reply cookie
// is one unsigned int), so that no xcb development headers are needed.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool noted = false;

void note_first_frame()
{
    if (noted)
        return;
    noted = true;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = std::getenv("HERD_FIRST_FRAME_FILE");
    if (FILE* f = path ? std::fopen(path, "w") : nullptr) {
        std::fprintf(f, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fclose(f);
    }
}

// Qt's X11 plugin is opened with local symbols, so its libraries are not
// found by RTLD_NEXT; by the time it calls us, `library` is loaded.
template <typename F>
F* next(const char* library, const char* name)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    void* f = handle ? dlsym(handle, name) : dlsym(RTLD_NEXT, name);
    if (!f)
        std::abort();
    return reinterpret_cast<F*>(f);
}

}  // namespace

extern "C" {

struct xcb_void_cookie_t {
    unsigned int sequence;
};

xcb_void_cookie_t xcb_shm_put_image(void* c, std::uint32_t drawable, std::uint32_t gc, std::uint16_t total_width,
                                    std::uint16_t total_height, std::uint16_t src_x, std::uint16_t src_y,
                                    std::uint16_t src_width, std::uint16_t src_height, std::int16_t dst_x,
                                    std::int16_t dst_y, std::uint8_t depth, std::uint8_t format,
                                    std::uint8_t send_event, std::uint32_t shmseg, std::uint32_t offset)
{
    using F = decltype(xcb_shm_put_image);
    static F* real = next<F>("libxcb-shm.so.0", "xcb_shm_put_image");
    const xcb_void_cookie_t r = real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width,
                                     src_height, dst_x, dst_y, depth, format, send_event, shmseg, offset);
    note_first_frame();
    return r;
}

xcb_void_cookie_t xcb_put_image(void* c, std::uint8_t format, std::uint32_t drawable, std::uint32_t gc,
                                std::uint16_t width, std::uint16_t height, std::int16_t dst_x, std::int16_t dst_y,
                                std::uint8_t left_pad, std::uint8_t depth, std::uint32_t data_len,
                                const std::uint8_t* data)
{
    using F = decltype(xcb_put_image);
    static F* real = next<F>("libxcb.so.1", "xcb_put_image");
    const xcb_void_cookie_t r = real(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth,
                                     data_len, data);
    note_first_frame();
    return r;
}

}  // extern "C"
