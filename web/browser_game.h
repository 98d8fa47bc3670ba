#pragma once
// The game as a web page hosts it: the window's session, input filter and renderer, driven by
// the page's events and animation frames and drawn at the page's pixel density. It knows no
// browser API, so it runs and is tested natively as well.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "player/clock.h"
#include "player/local_store.h"
#include "player/random.h"
#include "player/sound.h"
#include "player/url_opener.h"
#include "render/renderer.h"
#include "session/game_session.h"
#include "session/input_filter.h"
#include "web/accessible_layer.h"

namespace mirtok::web {

// What the page gives the game; all of it outlives the game.
struct PageServices {
    player::MillisecondClock& clock;
    player::SoundSink& sound;
    player::LocalStore& store;
    player::UrlOpener& urls;
    // A script's error: the page shows it in its console, and the game goes on.
    std::function<void(std::string_view message)> reportError;
};

// A picture in the canvas's byte order (see canvas_pixels.h), and where it changed since the
// one before: only those rectangles need copying to the canvas.
struct CanvasPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::vector<render::PixelRect> changed;
};

class BrowserGame final {
  public:
    // Starts the movie and runs it to its first deal. `scale` is the page's device pixels to
    // the CSS pixel; no seed gives random deals.
    BrowserGame(PageServices services, std::optional<std::uint32_t> seed, double scale);
    BrowserGame(const BrowserGame&) = delete;
    BrowserGame& operator=(const BrowserGame&) = delete;
    ~BrowserGame();

    // An input event of the page passes the filter, then reaches the player; returns whether
    // the filter dropped it, so that the page keeps the browser from acting on it either.
    bool input(const session::InputEvent& event) { return session_->input(event); }
    // Runs the frames that fell due on the clock.
    void runDueFrames() { session_->runDueFrames(); }
    // When the next frame falls due; nothing while nothing animates, and the page then asks
    // for no animation frame at all.
    std::optional<double> nextFrameDueMs() const { return session_->nextFrameDueMs(); }
    // True once the movie asked to close (its Exit): the page then ends the game.
    bool ended() const { return session_->ended(); }

    // The stage redrawn where it changed since the last picture (all of it with `force`), else
    // null.
    const CanvasPicture* draw(bool force = false);
    // The last picture drawn.
    const CanvasPicture& picture() const { return picture_; }
    // A new pixel density (the page was zoomed or moved to another screen); the next draw
    // draws at it.
    void setScale(double scale);

    // The accessible layer's description (layerJson) when the stage or the turn changed since
    // the last one, with what happened meanwhile; else null. Cheap when nothing changed: it
    // reads the stage only after a draw that drew, or when the turn's flags moved (the keys
    // lock without a change to the picture when the computer is asked to begin).
    const std::string* describe();
    // The deal as the player is told it when the game starts again (dealText).
    std::string dealNews() const;

  private:
    int turnFlags() const;

    PageServices services_;
    std::unique_ptr<player::RandomSource> random_;
    std::unique_ptr<session::GameSession> session_;
    render::Renderer renderer_;
    std::optional<render::Image> image_;  // the last picture, which the next builds on
    CanvasPicture picture_;
    double scale_;
    bool drewSinceDescribed_ = true;
    int describedFlags_ = -1;
    std::optional<LayerState> described_;
    std::string description_;
};

}  // namespace mirtok::web
