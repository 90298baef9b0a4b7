// Times what a user sees, read back from the X server's own pixels.
//
//   screen_timing keys WINDOW [COUNT]
//     Key to glyph: focuses WINDOW (an X window id), presses a key through
//     XTest and polls the screen until the glyph is there; then erases it
//     with Backspace, waits for the old picture, rests longer than a display
//     frame and goes again. COUNT presses (50 by default); prints every time
//     and the median in milliseconds. The window must show a line being typed
//     (a prompt waiting for its answer): the key is "x".
//
//   screen_timing launch PICTURE PROGRAM [ARG...]
//     Launch to picture: starts PROGRAM and polls the screen until it shows
//     PICTURE. Without the file PICTURE, waits instead until the screen has
//     stood still for a second and keeps the part that changed as PICTURE.
//     Prints the launch time and the time the picture was first complete, in
//     seconds since the epoch, then ends the program (SIGTERM, SIGKILL after
//     two seconds).
//
// Polling the pixels adds its own cost to what is measured (a small area for
// keys, a few hundred microseconds; the whole window at start-up, about a
// millisecond): the figures are upper bounds of what the screen shows.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct Picture {
    Rect at;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Picture&) const = default;
};

[[noreturn]] void die(const std::string& why)
{
    std::fprintf(stderr, "screen_timing: %s\n", why.c_str());
    std::exit(1);
}

// Reads rectangles of the root window, through shared memory where the
// server offers it (a whole window in about a millisecond).
class Screen {
public:
    Screen()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            die("cannot open the display");
        root_ = DefaultRootWindow(display_);
        XWindowAttributes a{};
        XGetWindowAttributes(display_, root_, &a);
        size_ = {0, 0, a.width, a.height};
        if (XShmQueryExtension(display_)) {
            const int screen = DefaultScreen(display_);
            image_ = XShmCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen),
                                     ZPixmap, nullptr, &shm_, a.width, a.height);
            if (image_) {
                shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * a.height,
                                    IPC_CREAT | 0600);
                shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
                shm_.readOnly = False;
                XShmAttach(display_, &shm_);
                XSync(display_, False);
                shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
            }
        }
    }
    ~Screen()
    {
        if (image_) {
            XShmDetach(display_, &shm_);
            XDestroyImage(image_);
            shmdt(shm_.shmaddr);
        }
        XCloseDisplay(display_);
    }

    Display* display() const { return display_; }
    Rect size() const { return size_; }

    Picture grab(Rect r)
    {
        Picture p{r, std::vector<std::uint32_t>(static_cast<std::size_t>(r.w) * r.h)};
        XImage* from = nullptr;
        int stride = 0;
        if (image_) {
            // The shared image has the screen's size; r.w x r.h of it is filled.
            XImage part = *image_;
            part.width = r.w;
            part.height = r.h;
            if (!XShmGetImage(display_, root_, &part, r.x, r.y, AllPlanes))
                die("XShmGetImage failed");
            from = image_;
            stride = r.w * 4;  // the server packs the rows it sends: 32-bit pixels need no pad
        } else {
            from = XGetImage(display_, root_, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h),
                             AllPlanes, ZPixmap);
            if (!from)
                die("XGetImage failed");
            stride = from->bytes_per_line;
        }
        if (from->bits_per_pixel != 32)
            die("the screen is not 32 bits per pixel");
        for (int row = 0; row < r.h; ++row)
            std::memcpy(&p.pixels[static_cast<std::size_t>(row) * r.w], from->data + static_cast<std::ptrdiff_t>(row) * stride,
                        static_cast<std::size_t>(r.w) * 4);
        if (from != image_)
            XDestroyImage(from);
        return p;
    }

private:
    Display* display_ = nullptr;
    Window root_{};
    Rect size_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
};

// The smallest rectangle holding every pixel that differs; w == 0 when none does.
Rect changed_area(const Picture& a, const Picture& b)
{
    int x0 = a.at.w, y0 = a.at.h, x1 = -1, y1 = -1;
    for (int y = 0; y < a.at.h; ++y)
        for (int x = 0; x < a.at.w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * a.at.w + x;
            if (a.pixels[i] != b.pixels[i]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    if (x1 < 0)
        return {};
    return {a.at.x + x0, a.at.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

double seconds_since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls `r` until `done` holds of its picture; false after `timeout` seconds.
template <typename Done>
bool poll(Screen& s, Rect r, Done done, double timeout, int pause_us = 0)
{
    const Clock::time_point start = Clock::now();
    while (!done(s.grab(r))) {
        if (seconds_since(start) > timeout)
            return false;
        if (pause_us)
            std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
    }
    return true;
}

// The screen once it has not changed for `still` seconds.
Picture settled(Screen& s, Rect r, double still, double timeout)
{
    const Clock::time_point start = Clock::now();
    Picture last = s.grab(r);
    Clock::time_point since = Clock::now();
    while (seconds_since(since) < still) {
        if (seconds_since(start) > timeout)
            die("the screen did not settle");
        sleep_ms(20);
        Picture now = s.grab(r);
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
        }
    }
    return last;
}

void tap(Display* d, KeyCode k)
{
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
    XFlush(d);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int keys(Window window, int count)
{
    Screen s;
    Display* d = s.display();
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
        die("the X server has no XTest");
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a))
        die("no such window");
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    const Rect whole = s.size();
    Rect area{std::max(0, x), std::max(0, y), 0, 0};
    area.w = std::min(x + a.width, whole.w) - area.x;
    area.h = std::min(y + a.height, whole.h) - area.y;
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);
    sleep_ms(300);

    const KeyCode key = XKeysymToKeycode(d, XK_x);
    const KeyCode erase = XKeysymToKeycode(d, XK_BackSpace);
    // Typed and erased once first: the first key on a fresh line also adds the
    // line, which the scroll bar shows, and that stays after the erasing.
    tap(d, key);
    sleep_ms(100);
    tap(d, erase);
    const Picture before = settled(s, area, 0.3, 10);
    tap(d, key);
    const Picture typed = settled(s, area, 0.3, 10);
    const Rect glyph = changed_area(before, typed);
    if (glyph.w == 0)
        die("the key changed nothing on the screen");
    tap(d, erase);
    const Picture before_glyph = [&] {
        Picture p{glyph, {}};
        for (int row = 0; row < glyph.h; ++row) {
            const auto* from = &before.pixels[static_cast<std::size_t>(glyph.y - area.y + row) * area.w + glyph.x - area.x];
            p.pixels.insert(p.pixels.end(), from, from + glyph.w);
        }
        return p;
    }();
    if (!poll(s, glyph, [&](const Picture& p) { return p == before_glyph; }, 2, 1000)) {
        const Rect r = changed_area(before, s.grab(area));
        die("Backspace did not bring the old picture back (" + std::to_string(r.w) + "x" + std::to_string(r.h) +
            " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " differ; the key changed " +
            std::to_string(glyph.w) + "x" + std::to_string(glyph.h) + " at " + std::to_string(glyph.x) + "," +
            std::to_string(glyph.y) + ")");
    }

    std::mt19937 random(1);
    std::uniform_int_distribution<int> rest(60, 120);  // milliseconds: several display frames
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        sleep_ms(rest(random));
        const Clock::time_point pressed = Clock::now();
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XFlush(d);
        if (!poll(s, glyph, [&](const Picture& p) { return p != before_glyph; }, 2))
            die("a key was not drawn within two seconds");
        times.push_back(seconds_since(pressed) * 1000);
        XTestFakeKeyEvent(d, key, False, CurrentTime);
        XFlush(d);
        sleep_ms(rest(random));
        tap(d, erase);
        if (!poll(s, glyph, [&](const Picture& p) { return p == before_glyph; }, 2, 1000))
            die("Backspace did not bring the old picture back");
    }
    std::printf("key to glyph on screen, %d keys (ms):", count);
    for (double t : times)
        std::printf(" %.2f", t);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\n  median %.2f, fastest %.2f, slowest %.2f\n", median(times), sorted.front(), sorted.back());
    return 0;
}

double epoch_now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void save(const std::string& path, const Picture& p)
{
    std::ofstream out(path, std::ios::binary);
    const std::int32_t head[4] = {p.at.x, p.at.y, p.at.w, p.at.h};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    out.write(reinterpret_cast<const char*>(p.pixels.data()), static_cast<std::streamsize>(p.pixels.size() * 4));
    if (!out)
        die("cannot write " + path);
}

bool load(const std::string& path, Picture& p)
{
    std::ifstream in(path, std::ios::binary);
    std::int32_t head[4];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    p.at = {head[0], head[1], head[2], head[3]};
    p.pixels.resize(static_cast<std::size_t>(p.at.w) * p.at.h);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(p.pixels.data()), static_cast<std::streamsize>(p.pixels.size() * 4)));
}

int launch(const std::string& picture_path, char** program)
{
    Screen s;
    Picture wanted;
    const bool have = load(picture_path, wanted);
    const Picture empty = have ? Picture{} : s.grab(s.size());

    const double launched = epoch_now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, program[0], nullptr, nullptr, program, environ) != 0)
        die(std::string("cannot start ") + program[0]);
    double shown = 0;
    if (have) {
        if (!poll(s, wanted.at, [&](const Picture& p) { return p == wanted; }, 20))
            die("the picture never appeared");
        shown = epoch_now();
    } else {
        // Something must have changed before the screen can be said to stand still.
        if (!poll(s, s.size(), [&](const Picture& p) { return p != empty; }, 20, 5000))
            die("the program showed nothing");
        const Picture final_screen = settled(s, s.size(), 1.0, 30);
        const Rect r = changed_area(empty, final_screen);
        save(picture_path, s.grab(r));
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        sleep_ms(10);
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (have)
        std::printf("%.6f %.6f\n", launched, shown);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "keys" && argc >= 3)
        return keys(static_cast<Window>(std::strtoul(argv[2], nullptr, 0)), argc > 3 ? std::atoi(argv[3]) : 50);
    if (mode == "launch" && argc >= 4)
        return launch(argv[2], argv + 3);
    std::fprintf(stderr, "usage: screen_timing keys WINDOW [COUNT]\n"
                         "       screen_timing launch PICTURE PROGRAM [ARG...]\n");
    return 2;
}
