/*
 * Ties one game session to a page that shows it and reads it out. draw updates a kept image and
 * copies its changed parts into the canvas bytes; describe reads the accessible layer after such a
 * draw or a change of the turn's flags, and compares it with the reading it kept.
 */
#include "web/browser_game.h"

#include <cmath>
#include <random>

#include "movie/stage_layout.h"
#include "web/canvas_pixels.h"

namespace mirtok::web {

namespace {

// A seed of 0 is a given seed like any other; only a missing one asks random_device.
std::unique_ptr<player::RandomSource> dealRandom(std::optional<std::uint32_t> seed) {
    return std::make_unique<player::SeededRandom>(seed ? *seed : std::random_device{}());
}

}  // namespace

BrowserGame::BrowserGame(PageServices services, std::optional<std::uint32_t> seed, double scale)
    : services_(std::move(services)), random_(dealRandom(seed)), scale_(scale) {
    // The session is handed *random_, so random_ is made first and, being declared earlier, is
    // destroyed later.
    session_ = std::make_unique<session::GameSession>(
        player::PlayerServices{services_.clock, *random_, services_.sound, services_.store,
                               services_.urls},
        services_.reportError);
    session_->start();
}

BrowserGame::~BrowserGame() = default;

const CanvasPicture* BrowserGame::draw(bool force) {
    const bool drew = session_->drawIfChanged(
        [this](const player::Clip& root, bool whole) {
            const int width = static_cast<int>(std::lround(movie::layout::stageWidth * scale_));
            const int height = static_cast<int>(std::lround(movie::layout::stageHeight * scale_));
            // A fresh image holds nothing to build on, so a new size forces a whole redraw.
            if (!image_ || image_->width() != width || image_->height() != height) {
                image_.emplace(width, height);
                whole = true;
            }
            picture_.changed = renderer_.update(root, *image_, scale_, whole);
            picture_.width = width;
            picture_.height = height;
            toCanvasBytes(*image_, picture_.rgba, picture_.changed);
        },
        force);
    // Stays set until describe clears it, so a later call that drew nothing cannot hide an earlier
    // picture.
    drewSinceDescribed_ = drewSinceDescribed_ || drew;
    return drew ? &picture_ : nullptr;
}

void BrowserGame::setScale(double scale) {
    if (scale != scale_) {
        scale_ = scale;
        session_->forgetPicture();
    }
}

// The values run from 0 to 15, so the initial -1 in describedFlags_ matches none.
int BrowserGame::turnFlags() const {
    const movie::GameState& s = session_->movie().state();
    return (s.isplayersmove ? 1 : 0) | (s.gamestarted ? 2 : 0) | (s.gameended ? 4 : 0) |
           (s.compbegins ? 8 : 0);
}

const std::string* BrowserGame::describe() {
    const int flags = turnFlags();
    if (!drewSinceDescribed_ && flags == describedFlags_) {
        return nullptr;
    }
    drewSinceDescribed_ = false;
    describedFlags_ = flags;
    LayerState now = readLayer(*session_);
    if (described_ && now == *described_) {
        return nullptr;
    }
    // The first description has nothing to compare with and carries no news.
    description_ =
        layerJson(now, described_ ? whatHappened(*described_, now) : std::vector<std::string>{});
    described_ = std::move(now);
    return &description_;
}

std::string BrowserGame::dealNews() const {
    return dealText(readLayer(*session_));
}

}  // namespace mirtok::web
