#pragma once
// What emscripten's libc++ lacks of the C++20 the game is written in: the floating-point
// from_chars (before LLVM 20; emscripten 3.1.69 has LLVM 18's) and to_chars (before LLVM 14;
// 3.1.6 has LLVM 13's), here as mirtok::compat's fromChars and toChars, which the game's one
// number reader and writer (text/number_text.h) calls; both come from here while either is
// missing, so that the page reads and writes numbers alike whichever emscripten built it. The
// game itself writes around the missing bit_cast and operator<=> on std::array. The wasm build
// includes this before every C++ file; native builds never see it.

#include <version>
#ifndef _LIBCPP_VERSION
#error "libcxx_compat.h is for emscripten's libc++ only"
#endif

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

// 14000 is LLVM 14; from LLVM 16 on the scheme is 160000.
#if _LIBCPP_VERSION < 200000

#define MIRTOK_LIBCXX_COMPAT 1

namespace mirtok::compat {

namespace detail {

// The length of the longest prefix std::from_chars reads as a general-format double: an
// optional '-', then digits with at most one point and an exponent, or inf, infinity, nan.
inline std::size_t numberPattern(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    const auto startsWith = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(last - p) < n) {
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if ((p[i] | 0x20) != word[i]) {
                return false;
            }
        }
        return true;
    };
    if (startsWith("infinity")) {
        return static_cast<std::size_t>(p + 8 - first);
    }
    if (startsWith("inf")) {
        return static_cast<std::size_t>(p + 3 - first);
    }
    if (startsWith("nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) {
                ++q;
            }
            if (q != last && *q == ')') {
                p = q + 1;
            }
        }
        return static_cast<std::size_t>(p - first);
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t digits = 0;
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
    return static_cast<std::size_t>(p - first);
}

inline std::to_chars_result copyOut(char* first, char* last, const char* text, std::size_t length) {
    if (static_cast<std::size_t>(last - first) < length) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text, length);
    return {first + length, std::errc{}};
}

}  // namespace detail

// std::from_chars for a double in the general format.
inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    using namespace std;
    const size_t length = detail::numberPattern(first, last);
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
inline std::to_chars_result toChars(char* first, char* last, double value) {
    using namespace std;
    if (isnan(value)) {
        return detail::copyOut(first, last, signbit(value) ? "-nan" : "nan",
                               signbit(value) ? 4 : 3);
    }
    if (isinf(value)) {
        return detail::copyOut(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
    }
    string out = signbit(value) ? "-" : "";
    if (value == 0) {
        out += '0';
        return detail::copyOut(first, last, out.data(), out.size());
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
    return detail::copyOut(first, last, out.data(), out.size());
}

inline std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
    using namespace std;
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
    return detail::copyOut(first, last, text, static_cast<size_t>(length));
}

}  // namespace mirtok::compat

#endif
