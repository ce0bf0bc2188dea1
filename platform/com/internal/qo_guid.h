// GUIDs written as constants, in the order of their registry form
// {d1-d2-d3-d4-d5}, for the pieces that define the identifiers they offer.
#pragma once

#include <wtypes.h>

#include <cstdint>

namespace qo {

constexpr GUID MakeGuid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::uint16_t d4,
                        std::uint64_t d5) {
  return GUID{d1,
              d2,
              d3,
              {static_cast<std::uint8_t>(d4 >> 8), static_cast<std::uint8_t>(d4),
               static_cast<std::uint8_t>(d5 >> 40), static_cast<std::uint8_t>(d5 >> 32),
               static_cast<std::uint8_t>(d5 >> 24), static_cast<std::uint8_t>(d5 >> 16),
               static_cast<std::uint8_t>(d5 >> 8), static_cast<std::uint8_t>(d5)}};
}

}  // namespace qo
