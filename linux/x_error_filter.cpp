#include "linux/x_error_filter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace mirtok::host {

namespace {

XErrorHandler chained = nullptr;

int lateWakeupFilter(Display* display, XErrorEvent* error) {
    // SDL wakes its sleeping event loop by sending an event to the window over a connection
    // of its own. One sent as the window closes may reach the server after the window is
    // gone, and the error comes back when SDL closes that connection at the very end: Xlib's
    // default answer, ending the process with code 1, would turn a clean close into a failure.
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    if (!chained || chained == lateWakeupFilter) {
        return 0;
    }
    return chained(display, error);
}

}  // namespace

XErrorFilter::XErrorFilter() {
    const XErrorHandler found = XSetErrorHandler(lateWakeupFilter);
    if (found != lateWakeupFilter) {
        chained = found;
    }
    previous_ = reinterpret_cast<void (*)()>(found);
}

XErrorFilter::~XErrorFilter() {
    const auto found = reinterpret_cast<XErrorHandler>(previous_);
    XSetErrorHandler(found);
    if (found != lateWakeupFilter) {
        chained = nullptr;
    }
}

}  // namespace mirtok::host
