/*
 * Walks the visible clips depth first from the root and folds them into one hash. The same
 * Fingerprint is passed down, so the order of entries counts as well as their values. A child clip
 * is followed by recursion, while a text field adds its variable's current text.
 */
#include "session/drawn_state.h"

#include <cstring>
#include <functional>
#include <string>
#include <variant>

namespace mirtok::session {

namespace {

// FNV-1a over 64-bit words: quick, and a missed change would need a collision.
struct Fingerprint {
    std::uint64_t value = 1469598103934665603ull;
    void add(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xff;
            value *= 1099511628211ull;
        }
    }
    void add(double d) {
        std::uint64_t bits = 0;
        // Takes the bit pattern, so 0.0 and -0.0 count as different.
        std::memcpy(&bits, &d, sizeof bits);
        add(bits);
    }
    void add(const std::string& s) {
        add(static_cast<std::uint64_t>(s.size()));
        // std::hash may differ between program runs, so compare results only within one.
        add(static_cast<std::uint64_t>(std::hash<std::string>{}(s)));
    }
};

void visit(const player::Clip& clip, Fingerprint& f) {
    // A hidden clip keeps its whole subtree out of the hash.
    if (!clip.visible()) {
        return;
    }
    f.add(clip.serial());
    f.add(clip.position().x);
    f.add(clip.position().y);
    f.add(static_cast<std::uint64_t>(clip.timeline().currentFrame()));
    for (const player::DisplayEntry& entry : clip.displayList()) {
        if (entry.child) {
            visit(*entry.child, f);
        } else if (const auto* field = std::get_if<player::TextField>(&entry.content->content)) {
            f.add(clip.variable(field->variable).toText());
        }
    }
    f.add(std::uint64_t{0xc105ed});  // closes the clip, so that nesting counts
}

}  // namespace

std::uint64_t drawnState(const player::Clip& root) {
    Fingerprint f;
    visit(root, f);
    return f.value;
}

}  // namespace mirtok::session
