#include "player/player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/utf.h"

namespace mirtok::player {

namespace {

constexpr double frameMs = 1000.0 / Player::frameRate;
// After a long stall (a suspended laptop) the movie resumes rather than racing to catch up.
constexpr int maxTicksPerRun = 4;
// Clocks that add up frame lengths drift from the frame grid by rounding alone.
constexpr double clockSlackMs = 1e-3;

// Every clip on the stage, parents before children, lower depths first.
void collectClips(Clip& clip, std::vector<Clip*>& out) {
    out.push_back(&clip);
    for (auto& [depth, child] : clip.children()) {
        collectClips(*child, out);
    }
}

bool onStage(const Clip& clip) {
    for (const Clip* c = &clip; c; c = c->parent()) {
        if (c->removed()) {
            return false;
        }
    }
    return true;
}

bool anyAnimating(const Clip& clip) {
    if (clip.timeline().isAnimating()) {
        return true;
    }
    return std::any_of(clip.children().begin(), clip.children().end(),
                       [](const auto& entry) { return anyAnimating(*entry.second); });
}

// The topmost button under p: children above their parent, higher depths above lower.
const Clip* findButton(const Clip& clip, Point p, std::size_t& index) {
    if (!clip.visible()) {
        return nullptr;
    }
    for (auto it = clip.children().rbegin(); it != clip.children().rend(); ++it) {
        if (const Clip* hit = findButton(*it->second, p, index)) {
            return hit;
        }
    }
    const Point origin = clip.stagePosition();
    const Point local{p.x - origin.x, p.y - origin.y};
    for (std::size_t i = clip.buttons().size(); i-- > 0;) {
        if (clip.buttons()[i].hitArea.contains(local)) {
            index = i;
            return &clip;
        }
    }
    return nullptr;
}

}  // namespace

Player::Player(PlayerServices services, int rootFrames)
    : services_(services),
      startMs_(services.clock.nowMs()),
      nextFrameMs_(startMs_ + frameMs),
      root_("_root", rootFrames) {
    root_.timeline().setLoops(false);
}

double Player::getTimer() const {
    return std::floor(services_.clock.nowMs() - startMs_);
}

void Player::SetVariable(std::u16string_view name, std::u16string_view value) {
    wakeFromIdle();
    root_.setVariable(text::toUtf8(name), Value(text::toUtf8(value)));
}

void Player::tick() {
    root_.collectRemoved();
    std::vector<Clip*> clips;
    collectClips(root_, clips);
    // Clips attached during this tick start moving on the next one.
    for (Clip* clip : clips) {
        if (onStage(*clip)) {
            clip->timeline().tick();
        }
    }
}

double Player::frameAfter(double ms) const {
    const double frames = std::floor((ms - startMs_) / frameMs + clockSlackMs / frameMs);
    return startMs_ + (frames + 1) * frameMs;
}

int Player::runDueFrames() {
    const double now = services_.clock.nowMs();
    if (!std::isfinite(now)) {
        return 0;
    }
    int ticks = 0;
    while (animating() && now + clockSlackMs >= nextFrameMs_ && ticks < maxTicksPerRun) {
        tick();
        ++ticks;
        nextFrameMs_ += frameMs;
    }
    // Idle, stalled, or a clock that jumped back: the next frame is the next one on the grid.
    if (!animating() || now + clockSlackMs >= nextFrameMs_ || nextFrameMs_ > now + 2 * frameMs) {
        nextFrameMs_ = frameAfter(now);
    }
    return ticks;
}

std::optional<double> Player::nextFrameDueMs() const {
    if (!animating()) {
        return std::nullopt;
    }
    return nextFrameMs_;
}

void Player::wakeFromIdle() {
    if (!animating()) {
        nextFrameMs_ = frameAfter(services_.clock.nowMs());
    }
}

bool Player::animating() const {
    return anyAnimating(root_);
}

const Clip* Player::buttonAt(Point p, std::size_t& index) const {
    return findButton(root_, p, index);
}

void Player::mouseDown(Point p, MouseButton button) {
    if (button != MouseButton::Left) {
        return;
    }
    wakeFromIdle();
    std::size_t index = 0;
    const Clip* hit = buttonAt(p, index);
    pressedSerial_ = hit ? hit->serial() : 0;
    pressedButton_ = index;
}

void Player::mouseUp(Point p, MouseButton button) {
    if (button != MouseButton::Left) {
        return;
    }
    wakeFromIdle();
    std::size_t index = 0;
    const Clip* hit = buttonAt(p, index);
    const bool sameButton = hit && hit->serial() == pressedSerial_ && index == pressedButton_;
    pressedSerial_ = 0;
    if (sameButton) {
        // A copy: the handler may remove the clip that holds the button.
        const auto action = hit->buttons()[index].onRelease;
        if (action) {
            action();
        }
    }
}

void Player::keyDown(int keyCode) {
    wakeFromIdle();
    dispatchKey(&Clip::onKeyDown, keyCode);
}

void Player::keyUp(int keyCode) {
    wakeFromIdle();
    dispatchKey(&Clip::onKeyUp, keyCode);
}

void Player::dispatchKey(KeyHandler handler, int keyCode) {
    std::vector<Clip*> clips;
    collectClips(root_, clips);
    for (Clip* clip : clips) {
        // Hidden clips hear keys too; removed ones, even by an earlier listener, do not.
        if (clip->*handler && onStage(*clip)) {
            const auto call = clip->*handler;  // a copy: the handler may remove its clip
            call(keyCode);
        }
    }
}

void Player::registerClip(std::string exportName, ClipFactory factory) {
    library_[std::move(exportName)] = std::move(factory);
}

Clip* Player::attachMovie(std::string_view exportName, std::string_view instanceName, int layer) {
    const auto it = library_.find(exportName);
    if (it == library_.end()) {
        return nullptr;
    }
    std::unique_ptr<Clip> clip = it->second();
    clip->rename(std::string(instanceName));
    return &root_.place(layerDepth(layer), std::move(clip));
}

std::vector<std::string> Player::clipExportNames() const {
    std::vector<std::string> names;
    for (const auto& entry : library_) {
        names.push_back(entry.first);
    }
    return names;
}

void Player::registerSound(std::string exportName, std::shared_ptr<const PcmSound> sound) {
    services_.sound.prepare(exportName, sound);
    sounds_[std::move(exportName)] = std::move(sound);
}

void Player::startSound(std::string_view exportName) {
    const auto it = sounds_.find(exportName);
    services_.sound.start(exportName, it == sounds_.end() ? nullptr : it->second);
}

void Player::fsCommand(std::string_view command, std::string_view args) {
    if (commandHandler_) {
        commandHandler_(text::toUtf16(command), text::toUtf16(args));
    }
}

}  // namespace mirtok::player
