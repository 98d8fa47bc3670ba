#pragma once
// What emscripten 3.1.6's libc++ (LLVM 13) lacks of the C++20 the game is written in:
// floating-point from_chars and to_chars, bit_cast, and operator<=> on std::array. The wasm
// build includes this before every C++ file; native builds never see it.

#include <version>
#ifndef _LIBCPP_VERSION
#error "libcxx_compat.h is for emscripten's libc++ only"
#endif

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

#if _LIBCPP_VERSION < 14000

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

template <class T, size_t N>
constexpr auto operator<=>(const array<T, N>& a, const array<T, N>& b) {
    using Order = decltype(declval<const T&>() <=> declval<const T&>());
    for (size_t i = 0; i < N; ++i) {
        if (const Order order = a[i] <=> b[i]; order != 0) {
            return order;
        }
    }
    return Order(strong_ordering::equal);
}

namespace mirtok_compat {

// The length of the longest prefix std::from_chars reads as a general-format double: an
// optional '-', then digits with at most one point and an exponent, or inf, infinity, nan.
inline size_t numberPattern(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    const auto startsWith = [&](const char* word) {
        const size_t n = strlen(word);
        if (static_cast<size_t>(last - p) < n) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            if ((p[i] | 0x20) != word[i]) {
                return false;
            }
        }
        return true;
    };
    if (startsWith("infinity")) {
        return static_cast<size_t>(p + 8 - first);
    }
    if (startsWith("inf")) {
        return static_cast<size_t>(p + 3 - first);
    }
    if (startsWith("nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (isalnum(static_cast<unsigned char>(*q)) || *q == '_')) {
                ++q;
            }
            if (q != last && *q == ')') {
                p = q + 1;
            }
        }
        return static_cast<size_t>(p - first);
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t digits = 0;
    while (p != last && isDigit(*p)) {
        ++p;
        ++digits;
    }
    if (p != last && *p == '.') {
        ++p;
        while (p != last && isDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) {
            ++q;
        }
        if (q != last && isDigit(*q)) {
            while (q != last && isDigit(*q)) {
                ++q;
            }
            p = q;
        }
    }
    return static_cast<size_t>(p - first);
}

inline to_chars_result copyOut(char* first, char* last, const char* text, size_t length) {
    if (static_cast<size_t>(last - first) < length) {
        return {last, errc::value_too_large};
    }
    memcpy(first, text, length);
    return {first + length, errc{}};
}

}  // namespace mirtok_compat

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const size_t length = mirtok_compat::numberPattern(first, last);
    if (length == 0) {
        return {first, errc::invalid_argument};
    }
    const string text(first, length);  // strtod wants a terminator
    errno = 0;
    const double parsed = strtod(text.c_str(), nullptr);
    // Out of range as libstdc++ has it: an overflow, or an underflow all the way to zero.
    if (errno == ERANGE && (isinf(parsed) || parsed == 0)) {
        return {first + length, errc::result_out_of_range};
    }
    value = parsed;
    return {first + length, errc{}};
}

// The shortest text that reads back as the same double, in fixed or scientific notation,
// whichever is shorter (fixed on a tie).
inline to_chars_result to_chars(char* first, char* last, double value) {
    if (isnan(value)) {
        return mirtok_compat::copyOut(first, last, signbit(value) ? "-nan" : "nan",
                                      signbit(value) ? 4 : 3);
    }
    if (isinf(value)) {
        return mirtok_compat::copyOut(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
    }
    string out = signbit(value) ? "-" : "";
    if (value == 0) {
        out += '0';
        return mirtok_compat::copyOut(first, last, out.data(), out.size());
    }
    char scientific[40];
    int precision = 1;
    for (; precision < 17; ++precision) {
        snprintf(scientific, sizeof scientific, "%.*e", precision - 1, value);
        if (strtod(scientific, nullptr) == value) {
            break;
        }
    }
    snprintf(scientific, sizeof scientific, "%.*e", precision - 1, value);
    // "-d.ddde±XX": the digits without the point, and the exponent.
    const char* mantissa = scientific + (value < 0 ? 1 : 0);
    string digits(1, mantissa[0]);
    const char* e = strchr(mantissa, 'e');
    if (mantissa[1] == '.') {
        digits.append(mantissa + 2, e);
    }
    const int exponent = atoi(e + 1);
    const int n = static_cast<int>(digits.size());

    string fixed;
    if (exponent >= n - 1) {
        fixed = digits + string(static_cast<size_t>(exponent - (n - 1)), '0');
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + '.' +
                digits.substr(static_cast<size_t>(exponent + 1));
    } else {
        fixed = "0." + string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    string sci = digits.substr(0, 1);
    if (n > 1) {
        sci += '.' + digits.substr(1);
    }
    char exponentText[8];
    snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+',
             exponent < 0 ? -exponent : exponent);
    sci += exponentText;
    out += fixed.size() <= sci.size() ? fixed : sci;
    return mirtok_compat::copyOut(first, last, out.data(), out.size());
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    // As printf has them. The game asks for general only; hex (printf's %a writes a "0x"
    // that to_chars must not) is not carried over and prints as general.
    const char* conversion = format == chars_format::fixed        ? "%.*f"
                             : format == chars_format::scientific ? "%.*e"
                                                                  : "%.*g";
    char text[400];
    const int length = snprintf(text, sizeof text, conversion, precision, value);
    if (length < 0 || static_cast<size_t>(length) >= sizeof text) {
        return {last, errc::value_too_large};
    }
    return mirtok_compat::copyOut(first, last, text, static_cast<size_t>(length));
}

#endif

}  // namespace std
