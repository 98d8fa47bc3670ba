#pragma once
// Our movie runtime: the stage, the frame clock, input, and the facilities the movie's
// scripts use. It knows nothing about the game.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/clip.h"
#include "player/clock.h"
#include "player/local_store.h"
#include "player/random.h"
#include "player/sound.h"
#include "player/url_opener.h"

namespace mirtok::player {

// What the player needs from its surroundings; all of it outlives the player.
struct PlayerServices {
    MillisecondClock& clock;
    RandomSource& random;
    SoundSink& sound;
    LocalStore& store;
    UrlOpener& urls;
};

inline constexpr int keyEnter = 13;
inline constexpr int keyEscape = 27;

enum class MouseButton { Left, Middle, Right, Other };

// What a window hands its player control: every press and release of a mouse button or a
// key that the host let through.
class PlayerInput {
  public:
    virtual void mouseDown(Point p, MouseButton button) = 0;
    virtual void mouseUp(Point p, MouseButton button) = 0;
    virtual void keyDown(int keyCode) = 0;
    virtual void keyUp(int keyCode) = 0;

  protected:
    ~PlayerInput() = default;
};

class Player final : public PlayerInput {
  public:
    using ClipFactory = std::function<std::unique_ptr<Clip>()>;
    using CommandHandler =
        std::function<void(std::u16string_view command, std::u16string_view args)>;

    static constexpr double frameRate = 15;

    Player(PlayerServices services, int rootFrames);

    Clip& root() { return root_; }
    const Clip& root() const { return root_; }

    // --- the host's side ---
    // The movie's commands ("FSCommand:" requests) go to this handler.
    void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
    // Sets a variable of the root timeline to a text.
    void SetVariable(std::u16string_view name, std::u16string_view value);

    // One tick of the frame clock: every animating timeline advances one frame, in depth order.
    void tick();
    // Ticks the frames that have come due on the millisecond clock since the last call;
    // returns how many. Frames that fell due while nothing animated are let go: they would
    // have changed nothing, and the first input after an idle spell must not replay them.
    int runDueFrames();
    // When the next frame falls due on the millisecond clock; never while nothing animates,
    // so that the host can sleep until input.
    std::optional<double> nextFrameDueMs() const;
    // Whether the frame clock has anything to do.
    bool animating() const;

    // Only the left button works the stage's buttons; the player has no use for the others.
    void mouseDown(Point p, MouseButton button) override;
    void mouseUp(Point p, MouseButton button) override;
    void mouseDown(Point p) { mouseDown(p, MouseButton::Left); }
    void mouseUp(Point p) { mouseUp(p, MouseButton::Left); }
    void keyDown(int keyCode) override;
    void keyUp(int keyCode) override;

    // --- the movie's side ---
    void registerClip(std::string exportName, ClipFactory factory);
    // Attaches a library clip on a numbered layer above everything placed on the stage; a
    // clip already on that layer is replaced. Nullptr for an unknown export name.
    Clip* attachMovie(std::string_view exportName, std::string_view instanceName, int layer);
    // The export names of the library's clips, in order.
    std::vector<std::string> clipExportNames() const;
    Clip* layer(int layer) const { return root_.childAt(layerDepth(layer)); }

    void fsCommand(std::string_view command, std::string_view args);
    // Whole milliseconds since the movie started: the scripts' clock has no finer unit.
    double getTimer() const;
    double random() { return services_.random.next(); }
    // The library's sounds, handed over by export name like its clips.
    void registerSound(std::string exportName, std::shared_ptr<const PcmSound> sound);
    void startSound(std::string_view exportName);
    SharedObject openStore(std::string_view name) {
        return SharedObject(services_.store, std::string(name));
    }
    void openUrl(std::string_view url) { services_.urls.open(url); }

    // Placed elements take depths from 1 up; attached layers lie above all of them.
    static constexpr int layerDepth(int layer) { return 1 << 20 | layer; }

  private:
    const Clip* buttonAt(Point p, std::size_t& index) const;
    // Input may start a timeline; time that passed while none played must not count.
    void wakeFromIdle();
    double frameAfter(double ms) const;
    using KeyHandler = std::function<void(int)> Clip::*;
    void dispatchKey(KeyHandler handler, int keyCode);

    PlayerServices services_;
    double startMs_;
    double nextFrameMs_;
    Clip root_;
    std::map<std::string, ClipFactory, std::less<>> library_;
    std::map<std::string, std::shared_ptr<const PcmSound>, NameLess> sounds_;
    CommandHandler commandHandler_;
    std::uint64_t pressedSerial_ = 0;
    std::size_t pressedButton_ = 0;
};

}  // namespace mirtok::player
