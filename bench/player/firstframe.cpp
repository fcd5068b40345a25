// firstframe: starts a player and reports how long it took until a picture
// showed on the X screen. The same method serves every player compared: the
// root window is read again and again until enough strongly coloured pixels
// (the test pattern's bars) appear; an empty window, a black picture or a
// grey control bar do not count.
//
//   firstframe [--timeout MS] [--min-pixels N] -- COMMAND ARGS...
//
// Prints the milliseconds from just before the player was started to the
// first screen read that held the picture, or "timeout".

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A sampled pixel counts as picture when its channels differ this much: the
// pattern's saturated colours do, greys and near-blacks do not.
constexpr int kSaturation = 120;
// Every this many pixels in each direction is sampled (keeps a read of the
// screen cheap next to the players being timed).
constexpr int kStep = 4;

int colouredSamples(XImage *img) {
  int n = 0;
  for (int y = 0; y < img->height; y += kStep)
    for (int x = 0; x < img->width; x += kStep) {
      const unsigned long p = XGetPixel(img, x, y);
      const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
      n += hi - lo >= kSaturation;
    }
  return n;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char **argv) {
  int timeoutMs = 10000, minPixels = 300, i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc)
      timeoutMs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--min-pixels") && i + 1 < argc)
      minPixels = std::atoi(argv[++i]);
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: firstframe [--timeout MS] [--min-pixels N] -- COMMAND ...\n");
    return 2;
  }
  Display *dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "firstframe: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes attr;
  XGetWindowAttributes(dpy, root, &attr);

  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[i + 1], argv + i + 1);
    _exit(127);
  }
  std::string result = "timeout";
  while (clock::now() - t0 < std::chrono::milliseconds(timeoutMs)) {
    XImage *img = XGetImage(dpy, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    if (img) {
      const int n = colouredSamples(img);
      XDestroyImage(img);
      if (n >= minPixels) {
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
        result = std::to_string(int(ms + 0.5));
        break;
      }
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      result = "exited";
      break;
    }
  }
  std::printf("%s\n", result.c_str());
  std::fflush(stdout);
  if (result != "exited")
    stop(pid);
  XCloseDisplay(dpy);
  return result == "timeout" || result == "exited" ? 1 : 0;
}
