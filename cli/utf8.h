// UTF-8 as RFC 3629 defines it, for the JSON the programs read and write.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 sequence at the start of `bytes` (1 to
// 4), or 0 when it is not one: no overlong forms, no surrogates, nothing
// above U+10FFFF (RFC 3629).
inline size_t utf8_sequence(std::string_view bytes)
{
    const auto at = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char b0 = at(0);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < n) return 0;
    if (at(1) < lo || at(1) > hi) return 0;
    for (size_t i = 2; i < n; i++)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return n;
}
