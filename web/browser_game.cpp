#include "web/browser_game.h"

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
        [this](const player::Clip& root) {
            const render::Image image = renderer_.render(root, movie::layout::stageWidth,
                                                         movie::layout::stageHeight, scale_);
            picture_.width = image.width();
            picture_.height = image.height();
            toCanvasBytes(image, picture_.rgba);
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
