/*
 * Script values are converted here by asking which alternative the variant holds: numbers go to
 * text through numberText, texts to numbers through textNumber, and undefined falls through to 0
 * or empty text. toInt and mixed comparisons in looseEquals build on toNumber, so they inherit its
 * reading of text. Name comparison stands apart and folds case through one helper.
 */
#include "player/value.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/number_text.h"

namespace mirtok::player {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string numberText(double number) {
    if (std::isnan(number)) {
        return "NaN";
    }
    if (std::isinf(number)) {
        return number > 0 ? "Infinity" : "-Infinity";
    }
    if (number == 0) {
        return "0";  // -0 too
    }
    // Fifteen significant digits, all that a double keeps through a decimal round trip: a sum
    // such as 0.1 + 0.2 shows as 0.3.
    return mirtok::text::writeNumber(number, 15);
}

double textNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return 0;
    }
    return mirtok::text::readNumber(text).value_or(0);
}

double Value::toNumber() const {
    if (const double* n = std::get_if<double>(&v_)) {
        return *n;
    }
    if (const std::string* s = std::get_if<std::string>(&v_)) {
        return textNumber(*s);
    }
    return 0;
}

std::string Value::toText() const {
    if (const double* n = std::get_if<double>(&v_)) {
        return numberText(*n);
    }
    if (const std::string* s = std::get_if<std::string>(&v_)) {
        return *s;
    }
    return {};
}

int Value::toInt() const {
    const double n = toNumber();
    // std::clamp would let NaN through to the cast, which has no defined result for it.
    if (std::isnan(n)) {
        return 0;
    }
    // An out-of-range double must be clamped before the cast: -2.7 gives -2, and with a 32-bit int
    // 3e9 gives 2147483647.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(n), lo, hi));
}

// Undefined equals only undefined, not 0 or "". Two texts compare byte for byte, so "2" and "2.0"
// differ although each equals the number 2.
bool looseEquals(const Value& a, const Value& b) {
    if (a.isUndefined() || b.isUndefined()) {
        return a.isUndefined() && b.isUndefined();
    }
    if (a.isText() && b.isText()) {
        return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
    }
    return a.toNumber() == b.toNumber();
}

bool sameName(std::string_view a, std::string_view b) {
    // The size check comes first because this std::equal reads b for the whole length of a.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// Has to fold case exactly as sameName does, so that names equal there are equivalent keys here.
bool NameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

}  // namespace mirtok::player
