#include "web/browser_game.h"

#include <exception>
#include <random>

#include "movie/stage_layout.h"
#include "render/drawn_state.h"
#include "web/canvas_pixels.h"

namespace mirtok::web {

namespace {

std::unique_ptr<player::RandomSource> dealRandom(std::optional<std::uint32_t> seed) {
    return std::make_unique<player::SeededRandom>(seed ? *seed : std::random_device{}());
}

}  // namespace

BrowserGame::BrowserGame(PageServices services, std::optional<std::uint32_t> seed, double scale)
    : services_(std::move(services)), random_(dealRandom(seed)), scale_(scale) {
    session_ = std::make_unique<host::GameSession>(
        player::PlayerServices{services_.clock, *random_, services_.sound, services_.store,
                               services_.urls},
        static_cast<host::MainWindow&>(*this), services_.reportError);
    // The root's second frame deals: run it at once, so that the first picture shows the deal.
    guarded([this] { session_->player().tick(); });
}

BrowserGame::~BrowserGame() = default;

template <typename F>
void BrowserGame::guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        services_.reportError(e.what());
    }
}

bool BrowserGame::input(const host::InputEvent& event) {
    bool Handled = false;
    host::ApplicationEvents1Message(event, Handled);
    if (!Handled && !ended_) {
        guarded([&] { host::deliver(session_->player(), event); });
    }
    return Handled;
}

void BrowserGame::runDueFrames() {
    if (!ended_) {
        guarded([this] { session_->player().runDueFrames(); });
    }
}

std::optional<double> BrowserGame::nextFrameDueMs() const {
    return ended_ ? std::nullopt : session_->player().nextFrameDueMs();
}

const CanvasPicture* BrowserGame::draw(bool force) {
    const player::Clip& root = session_->player().root();
    const std::uint64_t state = render::drawnState(root);
    if (!force && drawn_ == state) {
        return nullptr;
    }
    try {
        const render::Image image =
            renderer_.render(root, movie::layout::stageWidth, movie::layout::stageHeight, scale_);
        picture_.width = image.width();
        picture_.height = image.height();
        toCanvasBytes(image, picture_.rgba);
    } catch (const std::exception& e) {
        services_.reportError(e.what());
        return nullptr;
    }
    drawn_ = state;
    return &picture_;
}

void BrowserGame::setScale(double scale) {
    if (scale != scale_) {
        scale_ = scale;
        drawn_.reset();
    }
}

}  // namespace mirtok::web
