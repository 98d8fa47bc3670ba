/*
 * Turns two desktop settings, read as text, into a window scale for X11. Each reader yields
 * nullopt for text it cannot use, so a malformed setting falls through to the next source exactly
 * as an absent one does. The resource text comes over a short-lived display connection of its own
 * and is copied out before that closes.
 */
#include "linux/desktop_scale.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>
#include <type_traits>

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include "session/display_scale.h"
#include "text/number_text.h"

namespace mirtok::host {

namespace {

constexpr int largestScale = 4;

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank exists here, so the last one is found too: in "  96\t" first is 2 and last is 3,
    // giving 2 characters.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

template <typename T>
std::optional<T> parsed(std::string_view text) {
    if constexpr (std::is_floating_point_v<T>) {
        return text::readNumber(text);
    } else {
        T value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The number must use up the whole text: "2x" stops early at the x and gives nullopt, as
        // does "2.5" for an int.
        if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
            return std::nullopt;
        }
        return value;
    }
}

}  // namespace

std::optional<int> gdkScale(const char* text) {
    if (!text) {
        return std::nullopt;
    }
    const std::optional<int> scale = parsed<int>(text);
    if (!scale || *scale < 1 || *scale > largestScale) {
        return std::nullopt;
    }
    return scale;
}

std::optional<double> xftDpi(const char* resources) {
    if (!resources || !*resources) {
        return std::nullopt;
    }
    XrmInitialize();
    // Must outlive the parsing below, since value.addr points into the database's own memory.
    const std::unique_ptr<_XrmHashBucketRec, decltype(&XrmDestroyDatabase)> database(
        XrmGetStringDatabase(resources), XrmDestroyDatabase);
    char* type = nullptr;
    XrmValue value{};
    if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) ||
        !value.addr) {
        return std::nullopt;
    }
    const std::optional<double> dpi = parsed<double>(trimmed(value.addr));
    if (!dpi || !std::isfinite(*dpi) || *dpi <= 0) {
        return std::nullopt;
    }
    return dpi;
}

double x11Scale(std::optional<int> gdkScale, std::optional<double> xftDpi) {
    if (gdkScale) {
        return *gdkScale;
    }
    return session::scaleForDpi(xftDpi);
}

std::string xResources(const char* displayName) {
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(displayName),
                                                                     XCloseDisplay);
    if (!display) {
        return {};
    }
    const char* text = XResourceManagerString(display.get());
    // The text belongs to the display, so the returned string is built before the connection
    // closes.
    return text ? text : "";
}

}  // namespace mirtok::host
