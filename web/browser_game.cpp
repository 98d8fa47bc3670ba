#include "web/browser_game.h"

#include <cmath>
#include <random>

#include "movie/stage_layout.h"
#include "web/canvas_pixels.h"

namespace mirtok::web {

namespace {

std::unique_ptr<player::RandomSource> dealRandom(std::optional<std::uint32_t> seed) {
    return std::make_unique<player::SeededRandom>(seed ? *seed : std::random_device{}());
}

}  // namespace

BrowserGame::BrowserGame(PageServices services, std::optional<std::uint32_t> seed, double scale)
    : services_(std::move(services)), random_(dealRandom(seed)), scale_(scale) {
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
    return drew ? &picture_ : nullptr;
}

void BrowserGame::setScale(double scale) {
    if (scale != scale_) {
        scale_ = scale;
        session_->forgetPicture();
    }
}

}  // namespace mirtok::web
