#pragma once
// A script value with the rules the game's scripts were written against: undefined reads as
// "" in text and 0 in arithmetic, and equality is loose, so the text "2" equals the number 2.

#include <string>
#include <string_view>
#include <variant>

namespace mirtok::player {

class Value {
  public:
    Value() = default;  // undefined
    Value(double number) : v_(number) {}
    Value(int number) : v_(static_cast<double>(number)) {}
    Value(std::string text) : v_(std::move(text)) {}
    Value(const char* text) : v_(std::string(text)) {}

    bool isUndefined() const { return std::holds_alternative<std::monostate>(v_); }
    bool isNumber() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }

    // Text that is not a plain decimal number reads as 0.
    double toNumber() const;
    // Whole numbers without a decimal point: -4, not -4.0.
    std::string toText() const;
    bool toBoolean() const { return toNumber() != 0; }
    int toInt() const;  // toNumber truncated toward zero, clamped to int

    friend bool looseEquals(const Value& a, const Value& b);

  private:
    std::variant<std::monostate, double, std::string> v_;
};

// Plain decimal form of a number, as text fields show it.
std::string numberText(double number);
// The number a text stands for, or 0.
double textNumber(std::string_view text);

// Letter case does not count in the names of variables and clips.
bool sameName(std::string_view a, std::string_view b);

struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace mirtok::player
