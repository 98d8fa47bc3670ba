#pragma once
// The display list: clips placed at depths on their parent, each with a timeline, variables,
// its own content (shapes, bitmaps, text fields bound to its variables, static texts) at
// depths among its children, buttons and keyboard handlers.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "player/art.h"
#include "player/geometry.h"
#include "player/timeline.h"
#include "player/value.h"

namespace mirtok::player {

enum class Align { Left, Center, Right };

// A one-line text field showing a variable of the clip that owns it.
struct TextField {
    std::string variable;
    Rect rect;  // in the owner's coordinates
    double size = 12;
    Color color;
    Align align = Align::Left;
};

// Text that scripts never change: labels, banners, the help.
struct StaticText {
    std::string text;
    Point baseline;  // the anchor on the baseline, in the owner's coordinates
    double size = 12;
    Color color;
    Align align = Align::Left;  // which end of the text, or its middle, sits on the anchor
    // Above 0, the spaces widen equally until the text's advance, one closing space
    // included, is this wide.
    double justifiedAdvance = 0;
    double rotationDegrees = 0;  // about the anchor; positive turns the baseline upward
};

// The frames of its clip's timeline on which an item shows.
struct FrameSpan {
    int first = 1;
    int last = std::numeric_limits<int>::max();

    static constexpr FrameSpan only(int frame) { return {frame, frame}; }
    constexpr bool contains(int frame) const { return frame >= first && frame <= last; }
};

using Content = std::variant<Shape, Bitmap, TextField, StaticText>;

struct ContentItem {
    FrameSpan frames;
    Content content;
};

class Clip;

// One entry of a clip's drawing order: an item of its own content or a child clip.
struct DisplayEntry {
    const ContentItem* content = nullptr;
    const Clip* child = nullptr;
};

// Acts when the mouse button is released over it after being pressed over it.
struct Button {
    RoundedRect hitArea;  // in the owner's coordinates
    std::function<void()> onRelease;
};

class Clip {
  public:
    explicit Clip(std::string name, int frameCount = 1);
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    virtual ~Clip();

    const std::string& name() const { return name_; }
    void rename(std::string name) { name_ = std::move(name); }
    Clip* parent() const { return parent_; }
    std::uint64_t serial() const { return serial_; }

    Point position() const { return position_; }
    void setPosition(Point p) { position_ = p; }
    Point stagePosition() const;  // the origin in stage coordinates

    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    // Visible itself and every ancestor, and still on the stage.
    bool shown() const;

    Timeline& timeline() { return timeline_; }
    const Timeline& timeline() const { return timeline_; }

    // Variables; undefined when never set. Names are matched without regard to case.
    Value variable(std::string_view name) const;
    void setVariable(std::string_view name, Value value);
    const std::map<std::string, Value, NameLess>& variables() const { return variables_; }

    // Own content shares the depths of the children: at one depth, content lies below a child
    // and items keep the order in which they were added. Depth 0 lies below every child.
    void addContent(Content content, int depth = 0, FrameSpan frames = {});
    void addTextField(TextField field, int depth = 0) { addContent(std::move(field), depth); }
    void addStaticText(StaticText text, int depth = 0, FrameSpan frames = {}) {
        addContent(std::move(text), depth, frames);
    }
    void addShape(Shape shape, int depth = 0, FrameSpan frames = {}) {
        addContent(std::move(shape), depth, frames);
    }
    void addBitmap(Bitmap bitmap, int depth = 0, FrameSpan frames = {}) {
        addContent(std::move(bitmap), depth, frames);
    }
    const std::multimap<int, ContentItem>& content() const { return content_; }
    // The field bound to a variable, or nullptr.
    const TextField* textField(std::string_view variable) const;

    // What the clip shows on its current frame, bottom to top.
    std::vector<DisplayEntry> displayList() const;

    void addButton(Button button) { buttons_.push_back(std::move(button)); }
    const std::vector<Button>& buttons() const { return buttons_; }

    std::function<void(int keyCode)> onKeyDown;
    std::function<void(int keyCode)> onKeyUp;

    // Places a clip at a depth; a clip already there is removed. Runs the new clip's frame 1.
    Clip& place(int depth, std::unique_ptr<Clip> child);
    Clip* childAt(int depth) const;
    Clip* child(std::string_view name) const;  // the topmost child of that name
    const std::map<int, std::unique_ptr<Clip>>& children() const { return children_; }

    // Takes the clip off the stage. Safe from the clip's own scripts: the object lives on
    // until the player next collects removed clips.
    void removeMovieClip();
    bool removed() const { return removed_; }
    // Frees the clips removed below this one.
    void collectRemoved();

  private:
    void detach(Clip& child);

    std::string name_;
    Clip* parent_ = nullptr;
    std::uint64_t serial_;
    Point position_;
    bool visible_ = true;
    bool removed_ = false;
    Timeline timeline_;
    std::map<std::string, Value, NameLess> variables_;
    std::multimap<int, ContentItem> content_;
    std::vector<Button> buttons_;
    std::map<int, std::unique_ptr<Clip>> children_;
    std::vector<std::unique_ptr<Clip>> removedChildren_;
};

}  // namespace mirtok::player
