// kwin-shot: a picture of an area of KWin's outputs as they show it, in pixels at the output's
// scale, through its ScreenShot2 interface on the session bus, as a PNG.
// Usage: kwin-shot X Y W H OUT.png   (the area in points)
// Exits 0 with the picture written, 1 with one line on stderr when KWin gave none.
#include <cairo.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "kwin-shot: %s\n", what.c_str());
    return 1;
}

std::uint32_t number(GVariant* results, const char* key) {
    std::uint32_t value = 0;
    g_variant_lookup(results, key, "u", &value);
    return value;
}

// QImage's RGB32 (its alpha byte made 0xff), ARGB32 and ARGB32_Premultiplied are laid out as
// Cairo's ARGB32, one native-endian word a pixel; the outputs' pixels are opaque, where
// premultiplying changes nothing.
constexpr std::uint32_t qimageRgb32 = 4, qimageArgb32 = 5, qimageArgb32Premultiplied = 6;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: kwin-shot X Y W H OUT.png\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (w <= 0 || h <= 0) {
        return fail("the area is empty");
    }
    const char* out = argv[5];
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        return fail(std::string("no session bus: ") + error->message);
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return fail("no pipe");
    }
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&pipeEnds[1], 1);  // takes the write end
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
        g_variant_new("(iiuua{sv}h)", x, y, unsigned(w), unsigned(h), &options, 0),
        G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 10000, fds, nullptr, nullptr, &error);
    g_object_unref(fds);
    if (!reply) {
        return fail(error->message);
    }
    // KWin writes the pixels after its answer and closes the pipe when done.
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            return fail("reading the pipe failed");
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    GVariant* results = g_variant_get_child_value(reply, 0);
    const std::uint32_t width = number(results, "width"), height = number(results, "height"),
                        stride = number(results, "stride"), format = number(results, "format");
    if (format != qimageRgb32 && format != qimageArgb32 && format != qimageArgb32Premultiplied) {
        return fail("unknown pixel format " + std::to_string(format));
    }
    if (width == 0 || height == 0 || data.size() < std::size_t(stride) * height ||
        int(stride) < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(width))) {
        return fail(std::to_string(data.size()) + " bytes for " + std::to_string(width) + "x" +
                    std::to_string(height) + " pixels of stride " + std::to_string(stride));
    }
    if (format == qimageRgb32) {
        for (std::uint32_t y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data.data() + std::size_t(y) * stride);
            for (std::uint32_t x = 0; x < width; ++x) {
                row[x] |= 0xff000000u;
            }
        }
    }
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        data.data(), CAIRO_FORMAT_ARGB32, int(width), int(height), int(stride));
    const cairo_status_t written = cairo_surface_write_to_png(picture, out);
    cairo_surface_destroy(picture);
    if (written != CAIRO_STATUS_SUCCESS) {
        return fail(std::string("cannot write ") + out + ": " + cairo_status_to_string(written));
    }
    return 0;
}
