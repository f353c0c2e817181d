// The PC's own glyphs, rasterized from the packaged fonts when the game is built.
#pragma once

#include <cstdint>

namespace quorvane::pc {

// One byte per glyph row, the leftmost pixel in the top bit; indexed by code page 437 byte.
extern const uint8_t kFont8x8[256][8];    // TitleMode cells
extern const uint8_t kFont8x16[256][16];  // PlayMode cells

}  // namespace quorvane::pc
