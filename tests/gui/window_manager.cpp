/*
 * Starts openbox when no window manager owns screen 0's WM_S0 selection, and answers focus and
 * placement questions about the X display. Each helper and each method opens its own display
 * connection and closes it before returning. The constructor and destructor poll that selection
 * every 10 ms to learn when a manager has taken or left the screen. focused_title climbs from the
 * focused window to the first named one. placed_at finds a viewable window by title, then climbs
 * to the root's child, whose position is the frame's corner.
 */
#include "gui/window_manager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/child_process.h"

namespace {

std::string program_on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The loop runs while start <= size, so a PATH ending in ':' also tries an empty directory,
  // giving "/" + name.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  // With no executable match the bare name is returned, and the child process is started with it
  // as given.
  return name;
}

// Whether some client owns the selection a window manager holds on screen 0.
bool screen_managed() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Atom selection = XInternAtom(d, "WM_S0", False);
  const bool owned = XGetSelectionOwner(d, selection) != None;
  XCloseDisplay(d);
  return owned;
}

std::string name_of(Display* d, Window w) {
  char* name = nullptr;
  if (!XFetchName(d, w, &name) || !name) return {};
  std::string out = name;
  XFree(name);
  return out;
}

Window find_named(Display* d, Window w, const std::string& title) {
  // A matching title counts only on a viewable window; an unmapped one of that name is passed
  // over, and its children are still searched.
  if (name_of(d, w) == title) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) found = find_named(d, children[i], title);
  if (children) XFree(children);
  return found;
}

template <typename F>
bool wait_for(F done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is checked before the deadline, so one already true returns at once without
  // sleeping.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

window_manager::window_manager() {
  // Another one manages the screen already (a desktop): leave it be.
  if (screen_managed()) {
    // process_ stays empty, so the destructor leaves the manager that was already there alone.
    running_ = true;
    return;
  }
  process_ = std::make_unique<child_process>(std::vector<std::string>{program_on_path("openbox"), "--sm-disable"});
  // If openbox never takes the selection within 10 s, running_ is false but process_ is set, so
  // the destructor still terminates it.
  running_ = wait_for(screen_managed, 10000);
}

window_manager::~window_manager() {
  if (!process_) return;
  process_->terminate();
  // The result is not checked; the wait just gives up after 5 s.
  wait_for([] { return !screen_managed(); }, 5000);
}

std::string window_manager::focused_title() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return {};
  Window w = None;
  int revert = 0;
  XGetInputFocus(d, &w, &revert);
  std::string title;
  // The focus may sit on a child of the top-level window: walk up to the
  // first window with a name.
  while (w != None && w != PointerRoot && title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      title = name;
      XFree(name);
      break;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    // Stops at the root's child, so the root's own name is never read.
    if (parent == root) break;
    w = parent;
  }
  XCloseDisplay(d);
  return title;
}

std::optional<std::pair<int, int>> window_manager::placed_at(const std::string& title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  std::optional<std::pair<int, int>> at;
  Window w = find_named(d, DefaultRootWindow(d), title);
  // Up to the window just below the root: the manager's frame, if any.
  while (w != None) {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    // The root's child is the manager's frame, or the window itself when no frame wraps it; its x
    // and y are relative to the root.
    if (parent == root) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, w, &a)) at = std::make_pair(a.x, a.y);
      break;
    }
    w = parent;
  }
  XCloseDisplay(d);
  return at;
}
