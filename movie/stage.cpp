// The stage as the root's first frame places it. Elements never move or go away; scripts
// change only their texts, their visibility and the sound toggle's frame.

#include <memory>

#include "movie/art/background.h"
#include "movie/art/button_face.h"
#include "movie/art/hand_drawn.h"
#include "movie/movie.h"
#include "movie/palette.h"
#include "movie/stage_layout.h"

namespace mirtok::movie {

namespace {

using player::Align;
using player::Button;
using player::Point;
using player::Rect;
using player::RoundedRect;
using player::StaticText;
using player::TextField;

// Depths of the placed elements, bottom to top.
enum Depth {
    // Depths start at 1, and an entry without a value takes the next number, so inserting one
    // shifts those after it.
    backgroundDepth = 1,
    firstKeyDepth,  // bt00 .. bt22 take nine depths
    // The keys fill depths 2 to 10, which puts the indicator at 11; without the + 9 the elements
    // after it would share depths with the keys.
    indicatorDepth = firstKeyDepth + 9,
    hostreplyDepth,
    waitDepth,
    sndDepth,
    leveltextDepth,
    buttonsDepth,
    humtxtDepth,
    comptxtDepth,
    scoreLabelDepth,
};

// The caller owns the clip until it is moved into place(), so shapes, fields and scripts can be
// added first.
std::unique_ptr<Clip> makeClip(std::string name, Point at, int frames = 1) {
    auto clip = std::make_unique<Clip>(std::move(name), frames);
    clip->setPosition(at);
    return clip;
}

// A field given in stage coordinates, kept relative to the clip that owns it.
TextField field(std::string variable, Rect onStage, Point owner, double size, player::Rgb color,
                Align align) {
    // Taking away the owner's position cancels the offset the clip adds when drawn: x = 49 in a
    // clip standing at 40 is stored as 9.
    return TextField{std::move(variable), onStage.moved({-owner.x, -owner.y}), size, color, align};
}

// A centre of {0, 0} with a width and height of 50 gives -25 to 25 on both axes.
Rect around(Point centre, double width, double height) {
    return {centre.x - width / 2, centre.y - height / 2, centre.x + width / 2,
            centre.y + height / 2};
}

art::PenStyle pen(double width, double cornerRadius) {
    art::PenStyle style;
    style.width = width;
    style.cornerRadius = cornerRadius;
    return style;
}

}  // namespace

// Each element is built as an owned clip, then handed to the root, while the members keep plain
// pointers to it. Those pointers are null until this has run, and toggleButtons, markRed and the
// pacing scripts dereference them unchecked.
void Movie::placeStage() {
    Clip& root = player_.root();
    art::addBackgroundArt(root.place(backgroundDepth, makeClip("background", {0, 0})));

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Point centre = layout::keyCentre(r, c);
            const std::string name = "bt" + std::to_string(r) + std::to_string(c);
            auto k = makeClip(name, centre);
            // The clip stands on the key's centre, so its art and fields are laid out around {0,
            // 0}. Seeding the pen with the name gives each key a seed of its own.
            k->addShape(art::handDrawnOutline(around({0, 0}, layout::keySize, layout::keySize),
                                              pen(2, 5), art::penSeed(name)));
            // Both fields share one rectangle so that the pink digit markRed writes into digit1
            // falls exactly on the purple one.
            const Rect digitRect{-20, -24.8, 19, 23.8};
            k->addTextField({"digit", digitRect, 32, palette::purple, Align::Center});
            k->addTextField({"digit1", digitRect, 32, palette::pink, Align::Center});
            // A plain pointer, because k is emptied by the move below while the clip itself stays
            // at the same address.
            Clip* self = k.get();
            // The key reports the row and column its instance name spells, as one-character texts.
            k->addButton(Button{RoundedRect{{-25, -25, 25, 25}, 4}, [this, self] {
                                    // "bt12" calls click with "1" as the row and "2" as the
                                    // column. A name too short to hold both digits does nothing.
                                    const std::string& n = self->name();
                                    if (n.size() >= 4) {
                                        click(Value(n.substr(2, 1)), Value(n.substr(3, 1)));
                                    }
                                }});
            // Row 1, column 2 lands at depth 2 + 3 + 2 = 7.
            keys_[static_cast<unsigned>(r)][static_cast<unsigned>(c)] =
                &root.place(firstKeyDepth + r * 3 + c, std::move(k));
        }
    }

    auto indicator = makeClip("indicator", layout::indicatorOrigin);
    // The outline is written in stage coordinates, and moving it by the negated origin makes it
    // relative to the clip.
    indicator->addShape(art::handDrawnOutline(
        Rect{32, 18, 222, 88}.moved({-layout::indicatorOrigin.x, -layout::indicatorOrigin.y}),
        pen(2, 5), art::penSeed("indicator")));
    indicator->addTextField(field("ind", {49, 22.75, 202.95, 82.5}, layout::indicatorOrigin, 40,
                                  palette::purple, Align::Center));
    indicator_ = &root.place(indicatorDepth, std::move(indicator));

    // Scripted before they are placed, so that placing them runs the frame 1 that stops them.
    auto hostreply = makeClip("hostreply", layout::hostreplyOrigin, 4);
    // Five frames for wait and four for hostreply reach the last frame that scriptPacingClips
    // gives a script.
    auto wait = makeClip("wait", layout::waitOrigin, 5);
    // The members are set before scriptPacingClips, which reads both timelines through them, and
    // before the moves below, after which the local pointers are empty.
    hostreply_ = hostreply.get();
    wait_ = wait.get();
    scriptPacingClips();
    root.place(hostreplyDepth, std::move(hostreply));
    root.place(waitDepth, std::move(wait));

    auto snd = makeClip("snd", layout::soundToggleOrigin, 2);
    // Without this stop the playhead would run on to frame 2 and show the other label. toggleSound
    // later picks the frame as sounden + 1.
    snd->timeline().setFrameScript(1, [clip = snd.get()] { clip->timeline().stop(); });
    const Point toSnd{-layout::soundToggleOrigin.x, -layout::soundToggleOrigin.y};
    snd->addShape(art::handDrawnOutline(Rect{384.75, 346.55, 454.75, 366.55}.moved(toSnd),
                                        pen(1, 4), art::penSeed("snd")));
    // The label tells the state: frame 1 off, frame 2 on.
    const Point labelAt{389.25 + toSnd.x, 360.95 + toSnd.y};
    snd->addStaticText(StaticText{"Sound off", labelAt, 13, palette::purple}, 0,
                       player::FrameSpan::only(1));
    snd->addStaticText(StaticText{"Sound on", labelAt, 13, palette::purple}, 0,
                       player::FrameSpan::only(2));
    snd->addButton(
        Button{RoundedRect{layout::soundToggleHitArea.moved(
                               {-layout::soundToggleOrigin.x, -layout::soundToggleOrigin.y}),
                           0},
               [this] { toggleSound(); }});
    snd_ = &root.place(sndDepth, std::move(snd));

    // Placed on the root itself, so these are plain stage coordinates with no origin to subtract.
    root.addTextField({"leveltext", {407, 116.15, 437, 153.6}, 24, palette::purple, Align::Center},
                      leveltextDepth);

    auto buttons = makeClip("buttons", layout::buttonsOrigin);
    // Matched to layout::panelButtons by index alone: reordering one means reordering the other,
    // and a seventh button there would need a seventh action here.
    const std::array<std::function<void()>, 6> actions{[this] { newGame(); },
                                                       [this] { btCompClick(); },
                                                       [this] { btLevelClick(); },
                                                       [this] { toggleHelp(); },
                                                       [this] { player_.openUrl(gamesPage()); },
                                                       [this] { exitApp(); }};
    for (std::size_t i = 0; i < layout::panelButtons.size(); ++i) {
        const auto& b = layout::panelButtons[i];
        const Point c{b.faceCentre.x - layout::buttonsOrigin.x,
                      b.faceCentre.y - layout::buttonsOrigin.y};
        // Half extents, so that the hit area below spans the same rectangle as the drawn face.
        const double w = layout::panelButtonWidth / 2;
        const double h = layout::panelButtonHeight / 2;
        for (player::Shape& face :
             art::buttonFace(around(c, layout::panelButtonWidth, layout::panelButtonHeight),
                             art::penSeed(b.label))) {
            buttons->addShape(std::move(face));
        }
        // The action is copied into the button, so it outlives this local array.
        buttons->addButton(
            Button{RoundedRect{{c.x - w, c.y - h, c.x + w, c.y + h}, 4.4}, actions[i]});
        buttons->addStaticText(StaticText{std::string(b.label),
                                          {c.x, b.labelBaseline - layout::buttonsOrigin.y},
                                          18,
                                          palette::purple,
                                          Align::Center});
    }
    // All six buttons share one clip, which lets toggleButtons hide them with a single call.
    buttons_ = &root.place(buttonsDepth, std::move(buttons));

    // The human's score is set flush right and the computer's flush left from about the same x, so
    // longer numbers grow away from each other.
    root.addTextField({"humtxt", {366, 320.35, 413, 346.65}, 16, palette::purple, Align::Right},
                      humtxtDepth);
    root.addTextField({"comptxt", {409, 320.35, 453, 346.65}, 16, palette::purple, Align::Left},
                      comptxtDepth);
    // The heading's baseline, 320.35, is the top edge of the two score fields, so it stands
    // directly above them.
    root.addStaticText(StaticText{"Hum. Comp.", {370, 320.35}, 16, palette::purple},
                       scoreLabelDepth);
}

}  // namespace mirtok::movie
