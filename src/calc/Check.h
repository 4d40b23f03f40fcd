#pragma once
#include <cstdint>
#include <string_view>

// INN length and check digits. kind 1: ten-digit (organisation), 2: twelve-digit (person).
// 0 correct, 1 empty after trimming, 3 kind 1 and not 10 characters,
// 4 kind 2 and not 12 characters, 5 a check digit is wrong (also for a
// non-digit in an examined position). Never throws.
std::uint16_t CheckINN(std::string_view text, std::uint8_t kind);
