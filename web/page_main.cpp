// The page's side of the game: the browser's clock, storage, audio and tabs behind the
// player's services, and the few entry points that the page's script (page.js) calls.

#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "movie/art/icon.h"
#include "render/renderer.h"
#include "session/game_session.h"
#include "web/browser_game.h"
#include "web/canvas_pixels.h"
#include "web/web_store.h"

// Each returns at once; what the browser refuses (storage, audio) is taken as missing. The
// bodies are JavaScript that passes through the C preprocessor: no "===" (it splits it), and
// clang-format must leave them alone.
// clang-format off
EM_JS(int, page_storage_get, (const char* key, char* out, int capacity), {
    const text = mirtokPage.storageGet(UTF8ToString(key));
    if (text == null) return -1;
    const length = lengthBytesUTF8(text);
    if (length < capacity) stringToUTF8(text, out, capacity);
    return length;
});
EM_JS(int, page_storage_set, (const char* key, const char* text), {
    return mirtokPage.storageSet(UTF8ToString(key), UTF8ToString(text)) ? 1 : 0;
});
EM_JS(void, page_sound_prepare,
      (const char* name, const std::int16_t* samples, int count, int sampleRate), {
    mirtokPage.soundPrepare(UTF8ToString(name), HEAP16.slice(samples >> 1, (samples >> 1) + count),
                            sampleRate);
});
EM_JS(void, page_sound_start, (const char* name), {
    mirtokPage.soundStart(UTF8ToString(name));
});
EM_JS(void, page_open_url, (const char* url), {
    mirtokPage.openUrl(UTF8ToString(url));
});
EM_JS(void, page_report_error, (const char* message), {
    console.error(UTF8ToString(message));
});
// clang-format on

namespace {

using namespace mirtok;

class PageClock final : public player::MillisecondClock {
  public:
    double nowMs() const override { return emscripten_get_now(); }  // performance.now()
};

class LocalStorage final : public web::TextStorage {
  public:
    std::optional<std::string> get(std::string_view key) const override {
        const std::string k(key);
        // Its length first, then the text in a buffer of that size; another tab may write
        // between the two calls, and then the text is asked for again at its new length.
        int length = page_storage_get(k.c_str(), nullptr, 0);
        for (int tries = 0; tries < 3 && length >= 0 && length < maxLength; ++tries) {
            std::string text(static_cast<std::size_t>(length) + 1, '\0');
            const int now = page_storage_get(k.c_str(), text.data(), length + 1);
            if (now == length) {
                text.resize(static_cast<std::size_t>(length));
                return text;
            }
            length = now;
        }
        return std::nullopt;  // missing, refused, or larger than any store
    }
    bool set(std::string_view key, std::string_view text) override {
        return page_storage_set(std::string(key).c_str(), std::string(text).c_str()) != 0;
    }

  private:
    static constexpr int maxLength = 128 * 1024;
};

class WebAudioSink final : public player::SoundSink {
  public:
    void prepare(std::string_view exportName,
                 const std::shared_ptr<const player::PcmSound>& sound) override {
        if (sound) {
            page_sound_prepare(std::string(exportName).c_str(), sound->samples.data(),
                               static_cast<int>(sound->samples.size()), sound->sampleRate);
        }
    }
    void start(std::string_view exportName,
               std::shared_ptr<const player::PcmSound> sound) override {
        if (sound) {
            page_sound_start(std::string(exportName).c_str());
        }
    }
};

class TabOpener final : public player::UrlOpener {
  public:
    void open(std::string_view url) override { page_open_url(std::string(url).c_str()); }
};

void reportError(std::string_view message) {
    page_report_error(std::string(message).c_str());
}

struct Page {
    PageClock clock;
    LocalStorage storage;
    web::WebStore store{storage};
    WebAudioSink sound;
    TabOpener urls;
    std::unique_ptr<web::BrowserGame> game;
    web::CanvasPicture icon;
};

Page& page() {
    static Page p;
    return p;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int mirtok_start(const char* seedText, double scale) {
    Page& p = page();
    try {
        p.game.reset();
        p.game = std::make_unique<web::BrowserGame>(
            web::PageServices{p.clock, p.sound, p.store, p.urls, reportError},
            session::dealSeedFrom(seedText), scale);
        return 1;
    } catch (const std::exception& e) {
        reportError(e.what());
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE void mirtok_stop() {
    page().game.reset();
}

// kind, button: session::InputEvent's kinds and player::MouseButton, in their order; modifiers:
// 1 Shift, 2 Ctrl, 4 Alt (only Alt changes what the filter does).
EMSCRIPTEN_KEEPALIVE int mirtok_input(int kind, int button, int clicks, int keyCode, int modifiers,
                                      double x, double y) {
    web::BrowserGame* game = page().game.get();
    if (!game || kind < 0 || kind > 3 || button < 0 || button > 3) {
        return 0;
    }
    session::InputEvent event;
    event.kind = static_cast<session::InputEvent::Kind>(kind);
    event.button = static_cast<session::InputEvent::MouseButton>(button);
    event.clicks = clicks;
    event.keyCode = keyCode;
    event.alt = (modifiers & 4) != 0;
    event.at = {x, y};
    return game->input(event) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void mirtok_run_due_frames() {
    if (web::BrowserGame* game = page().game.get()) {
        game->runDueFrames();
    }
}

// In performance.now()'s milliseconds; -1 while nothing animates.
EMSCRIPTEN_KEEPALIVE double mirtok_next_frame_due() {
    const web::BrowserGame* game = page().game.get();
    const std::optional<double> due = game ? game->nextFrameDueMs() : std::nullopt;
    return due ? *due : -1;
}

EMSCRIPTEN_KEEPALIVE int mirtok_ended() {
    const web::BrowserGame* game = page().game.get();
    return game && game->ended() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void mirtok_set_scale(double scale) {
    if (web::BrowserGame* game = page().game.get()) {
        game->setScale(scale);
    }
}

// The stage's RGBA bytes if it changed since the last call (or `force`), else 0; the size
// follows from mirtok_picture_size.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* mirtok_draw(int force) {
    web::BrowserGame* game = page().game.get();
    const web::CanvasPicture* picture = game ? game->draw(force != 0) : nullptr;
    return picture ? picture->rgba.data() : nullptr;
}

// Where the last picture drawn changed, which is all the page need copy to the canvas: the
// number of rectangles, then left, top, width and height of each.
EMSCRIPTEN_KEEPALIVE const std::int32_t* mirtok_picture_changes() {
    static std::vector<std::int32_t> out;
    out.clear();
    if (const web::BrowserGame* game = page().game.get()) {
        const auto& changed = game->picture().changed;
        out.push_back(static_cast<std::int32_t>(changed.size()));
        for (const render::PixelRect& r : changed) {
            out.insert(out.end(), {r.left, r.top, r.width(), r.height()});
        }
    } else {
        out.push_back(0);
    }
    return out.data();
}

// Width in the low 16 bits, height in the high: of the last picture drawn.
EMSCRIPTEN_KEEPALIVE int mirtok_picture_size() {
    const web::BrowserGame* game = page().game.get();
    return game ? game->picture().width | game->picture().height << 16 : 0;
}

// The accessible layer's description as UTF-8 JSON (web/accessible_layer.h) if the stage or
// the turn changed since the last call, else 0; the page reads it after every change.
EMSCRIPTEN_KEEPALIVE const char* mirtok_describe() {
    web::BrowserGame* game = page().game.get();
    const std::string* description = game ? game->describe() : nullptr;
    return description ? description->c_str() : nullptr;
}

// What the player is told of the deal when Play again starts a game (valid until the next call).
EMSCRIPTEN_KEEPALIVE const char* mirtok_deal_news() {
    static std::string text;
    web::BrowserGame* game = page().game.get();
    text = game ? game->dealNews() : "";
    return text.c_str();
}

// The game's icon, size x size RGBA bytes, for the page's favicon.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* mirtok_icon(int size) {
    Page& p = page();
    try {
        render::Renderer renderer;
        const render::Image image = renderer.render(*movie::art::mainIcon(size), size, size);
        web::toCanvasBytes(image, p.icon.rgba);
        return p.icon.rgba.data();
    } catch (const std::exception& e) {
        reportError(e.what());
        return nullptr;
    }
}

}  // extern "C"

int main() {
    return 0;
}
