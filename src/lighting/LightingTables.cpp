/*
 * Holds the keyboard's geometry tables as constant data, plus the lookup that maps an LED back to
 * its place in the key grid. kKeyGrid places LED indices in grid cells, while kDiagonalGrid,
 * kKeyOrder and kZoneKeys list the same indices in other orders for patterns that walk the board.
 * Every table marks an empty slot with N (kNoLed), so code reading them must skip that value.
 * FindInGrid reads only kKeyGrid.
 */
#include "lighting/LightingTables.h"

namespace quorvex::lighting {

namespace {
// A one-letter alias keeps the rows of the tables aligned; it is the same value as kNoLed.
constexpr std::uint8_t N = kNoLed;
}

// A full-size board: macro column, main block, navigation block, numeric pad.
const std::array<std::array<std::uint8_t, kGridColumns>, kGridRows> kKeyGrid = {{
    {N, 0, N, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, N, 13, 14, 15, 16, 17, N, N},
    {120, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, N, 35, 36, 37, 38, 39, 40, 41},
    {121, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, N, 56, 57, 58, 59, 60, 61, 119},
    {122, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 62, 75, N, 79, 80, 81, 76, 77, 78, 82},
    {123, 84, 102, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, N, N, N, 96, N, 97, 98, 99, 118},
    {124, 105, 106, 107, N,   N,   N,   108, N, N,   N, 109,
     110, 111, 112, 125, 113, 114, 115, 116, N, 117, N},
}};

// The grid's keys sorted by (column + row, row) and cut into 12 runs.
const std::array<std::array<std::uint8_t, 12>, kDiagonalBands> kDiagonalGrid = {{
    {0, 120, 21, 121, 1, 22, 42, 122, 2, 23, N, N},
    {43, 63, 123, 3, 24, 44, 64, 84, 124, 4, N, N},
    {25, 45, 65, 102, 105, 5, 26, 46, 66, 85, N, N},
    {106, 6, 27, 47, 67, 86, 107, 7, 28, 48, N, N},
    {68, 87, 8, 29, 49, 69, 88, 9, 30, 50, N, N},
    {70, 89, 10, 31, 51, 71, 90, 108, 11, 32, N, N},
    {52, 72, 91, 12, 33, 53, 73, 92, 34, 54, N, N},
    {74, 93, 13, 55, 62, 94, 109, 14, 35, 75, N, N},
    {95, 110, 15, 36, 56, 111, 16, 37, 57, 79, N, N},
    {112, 17, 38, 58, 80, 125, 39, 59, 81, 96, N, N},
    {113, 40, 60, 76, 114, 41, 61, 77, 97, 115, N, N},
    {119, 78, 98, 116, 82, 99, 118, 117, N, N, N, N},
}};

// The first 118 entries are kKeyGrid read row by row with its N cells skipped (18, 22, 22, 22, 19
// and 15 keys per row). The last eight are the indices the grid does not hold.
const std::array<std::uint8_t, kKeyOrderSize> kKeyOrder = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10, 11, 12,  13,  14,  15,  16,  17,
    120, 21,  22,  23,  24,  25,  26,  27,  28,  29,  30, 31, 32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  121, 42,  43,  44,  45,  46,  47, 48, 49,  50,  51,  52,  53,  54,
    55,  56,  57,  58,  59,  60,  61,  119, 122, 63,  64, 65, 66,  67,  68,  69,  70,  71,
    72,  73,  74,  62,  75,  79,  80,  81,  76,  77,  78, 82, 123, 84,  102, 85,  86,  87,
    88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98, 99, 118, 124, 105, 106, 107, 108,
    109, 110, 111, 112, 125, 113, 114, 115, 116, 117, 18, 19, 20,  83,  100, 101, 103, 104,
};

// Row 0 is all N, so zone 0 walks no list. Zones 1 and 2 use four entries each, and zone 3 uses
// all twelve.
const std::array<std::array<std::uint8_t, 12>, 4> kZoneKeys = {{
    {N, N, N, N, N, N, N, N, N, N, N, N},
    {44, 64, 65, 66, N, N, N, N, N, N, N, N},
    {96, 113, 114, 115, N, N, N, N, N, N, N, N},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
}};

// Scans row by row, left to right, and stops at the first match. On false, `column` and `row` are
// left unchanged. Example: 120 is found at column 0, row 1.
bool FindInGrid(int led, int& column, int& row) {
  // Rejecting kNoLed and anything above it means an empty N cell can never count as a match.
  if (led < 0 || led >= kNoLed) {
    return false;
  }
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      if (kKeyGrid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == led) {
        column = c;
        row = r;
        return true;
      }
    }
  }
  return false;
}

} // namespace quorvex::lighting
