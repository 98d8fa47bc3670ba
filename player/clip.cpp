/*
 * Keeps a tree of clips in which each parent owns its children by depth, and answers questions
 * about position, visibility and drawing order by walking it. Removal takes two steps: a removed
 * clip moves to its parent's removedChildren_, and collectRemoved frees it later.
 */
#include "player/clip.h"

#include <algorithm>

namespace mirtok::player {

namespace {
// Starts at 1 because Player uses serial 0 for no pressed clip.
std::uint64_t nextSerial = 1;
}

bool RoundedRect::contains(Point p) const {
    if (p.x < rect.left || p.x > rect.right || p.y < rect.top || p.y > rect.bottom) {
        return false;
    }
    // Capping at half the shorter side keeps the clamp bounds below in order: a 100 by 20
    // rectangle with radius 15 gets 10.
    const double r = std::min({cornerRadius, rect.width() / 2, rect.height() / 2});
    if (r <= 0) {
        return true;
    }
    // Outside the corner circles only where both coordinates are inside a corner square.
    const double cx = std::clamp(p.x, rect.left + r, rect.right - r);
    const double cy = std::clamp(p.y, rect.top + r, rect.bottom - r);
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    // With r 10 and the corner at (0, 0), point (2, 2) gives 128 > 100 and is outside; (3, 3)
    // gives 98 and is inside.
    return dx * dx + dy * dy <= r * r;
}

Clip::Clip(std::string name, int frameCount)
    : name_(std::move(name)), serial_(nextSerial++), timeline_(frameCount) {}

Clip::~Clip() = default;

Point Clip::stagePosition() const {
    Point p = position_;
    for (const Clip* c = parent_; c; c = c->parent_) {
        p.x += c->position_.x;
        p.y += c->position_.y;
    }
    return p;
}

bool Clip::shown() const {
    for (const Clip* c = this; c; c = c->parent_) {
        // Descendants of a removed clip carry no flag of their own, so each ancestor's must be
        // tested.
        if (!c->visible_ || c->removed_) {
            return false;
        }
    }
    return true;
}

Value Clip::variable(std::string_view name) const {
    const auto it = variables_.find(name);
    return it == variables_.end() ? Value{} : it->second;
}

void Clip::setVariable(std::string_view name, Value value) {
    const auto it = variables_.find(name);
    if (it == variables_.end()) {
        variables_.emplace(std::string(name), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void Clip::addContent(Content content, int depth, FrameSpan frames) {
    content_.emplace(depth, ContentItem{frames, std::move(content)});
}

const TextField* Clip::textField(std::string_view variable) const {
    // Searches from the lowest depth up and ignores frame spans, so a field not showing now is
    // found too.
    for (const auto& [depth, item] : content_) {
        if (const auto* f = std::get_if<TextField>(&item.content);
            f && sameName(f->variable, variable)) {
            return f;
        }
    }
    return nullptr;
}

std::vector<DisplayEntry> Clip::displayList() const {
    std::vector<DisplayEntry> list;
    list.reserve(content_.size() + children_.size());
    const int frame = timeline_.currentFrame();
    auto item = content_.begin();
    auto child = children_.begin();
    while (item != content_.end() || child != children_.end()) {
        // On equal depths the <= takes content first, so it lies below the child. Hidden children
        // are listed as well.
        if (item != content_.end() && (child == children_.end() || item->first <= child->first)) {
            if (item->second.frames.contains(frame)) {
                list.push_back({&item->second, nullptr});
            }
            ++item;
        } else {
            list.push_back({nullptr, child->second.get()});
            ++child;
        }
    }
    return list;
}

Clip& Clip::place(int depth, std::unique_ptr<Clip> child) {
    // Overwriting the slot directly would destroy the old clip at once, perhaps while its own
    // script is running.
    if (Clip* old = childAt(depth)) {
        old->removeMovieClip();
    }
    Clip& placed = *child;
    placed.parent_ = this;
    children_[depth] = std::move(child);
    // Comes last, so that frame 1 already finds the clip linked to its parent and depth.
    placed.timeline_.begin();
    return placed;
}

Clip* Clip::childAt(int depth) const {
    const auto it = children_.find(depth);
    return it == children_.end() ? nullptr : it->second.get();
}

Clip* Clip::child(std::string_view name) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (sameName(it->second->name(), name)) {
            return it->second.get();
        }
    }
    return nullptr;
}

void Clip::removeMovieClip() {
    if (removed_ || !parent_) {
        return;
    }
    // Makes a repeated call do nothing; a clip without a parent is never removed.
    removed_ = true;
    parent_->detach(*this);
}

void Clip::detach(Clip& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->second.get() == &child) {
            // Only ownership moves: parent_ stays set, so a script still running in the clip can
            // reach its ancestors.
            removedChildren_.push_back(std::move(it->second));
            children_.erase(it);
            return;
        }
    }
}

void Clip::collectRemoved() {
    // Must not run while a removed clip's script is active; Player::tick calls it before any
    // timeline advances.
    removedChildren_.clear();
    for (auto& [depth, child] : children_) {
        child->collectRemoved();
    }
}

}  // namespace mirtok::player
