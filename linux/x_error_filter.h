#pragma once
// While a video session lasts, the one X error that a clean close can bring is not fatal.
// (No Xlib here: its macros would reach every file that includes this.)

namespace mirtok::host {

// Xlib's error handler is one for the whole process: this makes the filter it for the
// object's lifetime and puts back the handler it found. Every other error goes on to the
// handler found, never to the filter itself, so that a scope within a scope, or one after
// another, cannot send an error round in circles.
class XErrorFilter {
  public:
    XErrorFilter();
    XErrorFilter(const XErrorFilter&) = delete;
    XErrorFilter& operator=(const XErrorFilter&) = delete;
    ~XErrorFilter();

  private:
    void (*previous_)();  // the XErrorHandler found
};

}  // namespace mirtok::host
