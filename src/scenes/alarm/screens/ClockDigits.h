#pragma once
// The alarm screens draw each digit of a clock field as its own label, so each can have its
// own colour: the tens as (v mod 100 - v mod 10) / 10 and the units as v mod 10.

#include <string>

namespace alarm_screens {

inline std::string tensDigit(int v) {
    return std::to_string((v % 100 - v % 10) / 10);
}
inline std::string unitsDigit(int v) {
    return std::to_string(v % 10);
}

}  // namespace alarm_screens
