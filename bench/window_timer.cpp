// window-timer: starts a command and tells, from the X server's own notifications, when its
// window became viewable; then, on a line "close" on standard input, asks the window manager
// to close that window and tells how long the process took to end.
//
//   window-timer CMD [ARG...]      prints "visible MS PID WINDOW", later "exited MS CODE"
//   window-timer --self            maps a window of its own: the cost of the method itself
//
// Event-driven rather than polled: it hears every map of a top-level window on the root and
// looks there for the window whose _NET_WM_PID is the child's.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::optional<long> windowPid(Display* d, Window w) {
    static const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) != Success ||
        !data) {
        return std::nullopt;
    }
    std::optional<long> pid;
    if (type == XA_CARDINAL && format == 32 && items == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    XFree(data);
    return pid;
}

bool viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The viewable window of process pid at or below w (a frame holds its client a level or two down).
Window findClient(Display* d, Window w, long pid, int depth = 0) {
    if (windowPid(d, w) == pid) {
        return viewable(d, w) ? w : None;
    }
    if (depth == 3) {
        return None;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == None; ++i) {
            found = findClient(d, children[i], pid, depth + 1);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

int xErrors = 0;
int ignoreErrors(Display*, XErrorEvent*) {
    ++xErrors;  // windows vanish while we look at them
    return 0;
}

// Waits for an X event up to deadline; false on timeout.
bool nextEvent(Display* d, XEvent& e, Clock::time_point deadline) {
    while (!XPending(d)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
    XNextEvent(d, &e);
    return true;
}

int selfTest(Display* d) {
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSetWindowAttributes attrs;
    attrs.event_mask = StructureNotifyMask;
    const Window w = XCreateWindow(d, root, 0, 0, 100, 100, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWEventMask, &attrs);
    XSync(d, False);
    const auto t0 = Clock::now();
    XMapWindow(d, w);
    XFlush(d);
    XEvent e;
    while (nextEvent(d, e, t0 + std::chrono::seconds(5))) {
        if (e.type == MapNotify && viewable(d, w)) {
            std::printf("visible %.3f %d 0x%lx\n", msSince(t0), getpid(), w);
            return 0;
        }
    }
    std::fprintf(stderr, "window-timer: own window never became viewable\n");
    return 1;
}

// Asks the window manager to close w, as a close box or wmctrl -c does.
void requestClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // a pager or other direct user tool
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::cerr << "usage: window-timer CMD [ARG...] | window-timer --self\n";
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::cerr << "window-timer: cannot open the display\n";
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    if (std::strcmp(argv[1], "--self") == 0) {
        return selfTest(d);
    }
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(d));
        execvp(argv[1], argv + 1);
        std::perror("window-timer: exec");
        _exit(127);
    }
    Window client = None;
    XEvent e;
    while (client == None && nextEvent(d, e, t0 + std::chrono::seconds(20))) {
        if (e.type == MapNotify && e.xmap.event == root) {
            client = findClient(d, e.xmap.window, child);
        }
    }
    if (client == None) {
        std::fprintf(stderr, "window-timer: no viewable window from %s\n", argv[1]);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    }
    std::printf("visible %.3f %d 0x%lx\n", msSince(t0), child, client);
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line) && line != "close") {
    }
    const auto t1 = Clock::now();
    requestClose(d, client);
    int status = 0;
    // A fine poll: waitpid cannot wait with a bound.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (msSince(t1) > 10000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::printf("exited timeout -1\n");
            return 1;
        }
        usleep(200);
    }
    std::printf("exited %.3f %d\n", msSince(t1),
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    XCloseDisplay(d);
    return 0;
}
