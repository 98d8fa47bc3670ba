/*
 * Checks which X errors XErrorFilter swallows and how it hands back the handler it replaced. Xlib
 * keeps one error handler for the whole process, so the fixture puts a counting handler in place
 * first and each filter is built on top of it. Made-up error events go straight to the installed
 * handler, so no X server is needed.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <optional>

#include "linux/x_error_filter.h"

namespace mirtok::host {
namespace {

int seen = 0;

int countingHandler(Display*, XErrorEvent*) {
    ++seen;
    // Differs from the 0 expected for a swallowed error, so the answer shows whether this
    // handler's reply came back through the filter.
    return 7;
}

XErrorHandler installedHandler() {
    // Xlib offers no call that only reads the handler, but setting one returns the one before; it
    // is put back at once.
    const XErrorHandler current = XSetErrorHandler(countingHandler);
    XSetErrorHandler(current);
    return current;
}

// What the installed handler does with an error: its answer, and whether the handler in
// place before the filters heard of it.
struct Outcome {
    int answer;
    bool passedOn;
};

Outcome raise(unsigned char errorCode, unsigned char requestCode) {
    XErrorEvent error{};
    error.type = 0;
    error.error_code = errorCode;
    error.request_code = requestCode;
    seen = 0;
    const int answer = installedHandler()(nullptr, &error);
    // Exactly one, so an error passed on twice counts as wrong too.
    return {answer, seen == 1};
}

class XErrorFilterTest : public ::testing::Test {
  protected:
    void SetUp() override { found_ = XSetErrorHandler(countingHandler); }
    void TearDown() override { XSetErrorHandler(found_); }

  private:
    XErrorHandler found_ = nullptr;
};

TEST_F(XErrorFilterTest, OnlyTheLateWakeupIsSwallowedAndTheFoundHandlerComesBack) {
    {
        const XErrorFilter filter;
        EXPECT_NE(installedHandler(), countingHandler);
        // The rows change the error and the request separately: only BadWindow together with
        // X_SendEvent is swallowed, and neither is enough alone.
        const struct {
            unsigned char error;
            unsigned char request;
            bool passedOn;
        } cases[] = {
            {BadWindow, X_SendEvent, false},
            {BadWindow, X_MapWindow, true},
            {BadMatch, X_SendEvent, true},
            {BadAlloc, X_CreatePixmap, true},
        };
        for (const auto& c : cases) {
            const Outcome outcome = raise(c.error, c.request);
            EXPECT_EQ(outcome.passedOn, c.passedOn)
                << "error " << int(c.error) << ", request " << int(c.request);
            EXPECT_EQ(outcome.answer, c.passedOn ? 7 : 0);
        }
    }
    EXPECT_EQ(installedHandler(), countingHandler);
}

TEST_F(XErrorFilterTest, SessionsInSequenceOrNestedPassErrorsOnOnceWithoutCircling) {
    for (int session = 0; session < 2; ++session) {
        const XErrorFilter filter;
        EXPECT_TRUE(raise(BadMatch, X_SendEvent).passedOn) << "session " << session;
    }
    EXPECT_EQ(installedHandler(), countingHandler);
    {
        const XErrorFilter outer;
        {
            // Had the inner filter taken the outer one's function as its next handler, an error
            // passed on would call itself without end.
            const XErrorFilter inner;  // finds the filter itself in place
            EXPECT_TRUE(raise(BadMatch, X_SendEvent).passedOn);
            EXPECT_FALSE(raise(BadWindow, X_SendEvent).passedOn);
        }
        // The inner filter's end must leave the outer one working, not bring back the counting
        // handler early.
        EXPECT_NE(installedHandler(), countingHandler);
        EXPECT_TRUE(raise(BadMatch, X_SendEvent).passedOn);
    }
    EXPECT_EQ(installedHandler(), countingHandler);
}

}  // namespace
}  // namespace mirtok::host
