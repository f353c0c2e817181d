// Build-time tool: rasterizes the PC's two ROM fonts, as packaged in TrueType form, into the
// glyph tables of pc/font.h.
//
//   fontgen <Px_IBM_CGA.ttf> <Px_IBM_VGA8.ttf> <output.cpp>
//
// Any surprise in the fonts stops the build: a blank or shifted table would only show up later
// as a garbled screen.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../pc/cp437.h"

namespace {

constexpr int kCellWidth = 8;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "fontgen: %s\n", message.c_str());
  std::exit(1);
}

std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// Rasterizes all 256 glyphs of one font into cells `height` pixels tall, one row byte each.
std::vector<uint8_t> Rasterize(FT_Library library, const std::string& path, int height) {
  FT_Face face = nullptr;
  if (FT_Error error = FT_New_Face(library, path.c_str(), 0, &face)) {
    Fail("cannot open font " + path + " (FreeType error " + std::to_string(error) + ")");
  }
  if (FT_Set_Pixel_Sizes(face, 0, height) != 0) {
    Fail(path + ": cannot set pixel size " + std::to_string(height));
  }

  // The ROM fonts fill the whole cell: ascender plus descender span exactly one cell, and the
  // baseline sits `ascender` rows below the cell's top. Work in font units so nothing rounds.
  const long em = face->units_per_EM;
  const long ascender_units = static_cast<long>(face->ascender) * height;
  const long span_units = static_cast<long>(face->ascender - face->descender) * height;
  if (em <= 0 || ascender_units % em != 0 || span_units != em * height) {
    Fail(path + ": metrics do not describe " + std::to_string(kCellWidth) + "x" +
         std::to_string(height) + " cells (units per em " + std::to_string(em) + ", ascender " +
         std::to_string(face->ascender) + ", descender " + std::to_string(face->descender) + ")");
  }
  const int baseline = static_cast<int>(ascender_units / em);

  std::vector<uint8_t> table(256 * height, 0);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code_point = quorvane::pc::Cp437ToUnicode(static_cast<uint8_t>(byte));
    const std::string what = path + ": byte " + std::to_string(byte) + " (U+" +
                             Hex(static_cast<unsigned>(code_point), 4) + ")";
    const FT_UInt index = FT_Get_Char_Index(face, code_point);
    if (index == 0) Fail(what + ": no glyph");
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
      Fail(what + ": cannot render");
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
      Fail(what + ": not a monochrome bitmap");
    }
    if (bitmap.pitch < 0) Fail(what + ": upward bitmap");
    // A font drawn for some other cell (a stretched or 9-wide one) would still rasterize, but
    // not advance by exactly one 8-pixel cell.
    if (slot->advance.x != kCellWidth * 64) {
      char pixels[32];
      std::snprintf(pixels, sizeof pixels, "%g", slot->advance.x / 64.0);
      Fail(what + ": advances " + pixels + " pixels, not " + std::to_string(kCellWidth));
    }

    const int top = baseline - slot->bitmap_top;
    for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
      const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
      for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
        if (((row[x / 8] >> (7 - x % 8)) & 1) == 0) continue;
        const int cell_x = slot->bitmap_left + x;
        const int cell_y = top + y;
        if (cell_x < 0 || cell_x >= kCellWidth || cell_y < 0 || cell_y >= height) {
          Fail(what + ": pixel at column " + std::to_string(cell_x) + ", row " +
               std::to_string(cell_y) + " lies outside its cell");
        }
        table[byte * height + cell_y] |= static_cast<uint8_t>(0x80 >> cell_x);
      }
    }
  }

  // On the PC exactly three characters draw nothing: NUL, space and the no-break space. Any
  // other blank glyph, or ink on these three, means the font was read wrongly.
  for (int byte = 0; byte < 256; ++byte) {
    bool inked = false;
    for (int y = 0; y < height; ++y) inked = inked || table[byte * height + y] != 0;
    const bool blank_on_pc = byte == 0 || byte == ' ' || byte == 255;
    if (inked == blank_on_pc) {
      Fail(path + ": byte " + std::to_string(byte) + (inked ? " has pixels" : " came out blank"));
    }
  }

  FT_Done_Face(face);
  return table;
}

void WriteTable(std::ostream& out, const char* name, const std::vector<uint8_t>& table,
                int height) {
  out << "const uint8_t " << name << "[256][" << height << "] = {\n";
  for (int byte = 0; byte < 256; ++byte) {
    out << "    {";
    for (int y = 0; y < height; ++y) {
      out << (y == 0 ? "" : ", ") << "0x" << Hex(table[byte * height + y], 2);
    }
    out << "},  // " << byte << "\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontgen <Px_IBM_CGA.ttf> <Px_IBM_VGA8.ttf> <output.cpp>\n");
    return 2;
  }
  // A failed run must not leave an older table behind for the build to pick up.
  std::remove(argv[3]);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) Fail("cannot start FreeType");
  const std::vector<uint8_t> font8x8 = Rasterize(library, argv[1], 8);
  const std::vector<uint8_t> font8x16 = Rasterize(library, argv[2], 16);
  FT_Done_FreeType(library);

  std::ostringstream text;
  text << "// Generated by fontgen from " << argv[1] << " and " << argv[2] << ". Do not edit.\n"
       << "#include \"pc/font.h\"\n\n"
       << "namespace quorvane::pc {\n\n";
  WriteTable(text, "kFont8x8", font8x8, 8);
  text << "\n";
  WriteTable(text, "kFont8x16", font8x16, 16);
  text << "\n}  // namespace quorvane::pc\n";

  // Written in one piece, only after every check passed.
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << text.str();
  out.close();
  if (!out) {
    std::remove(argv[3]);
    Fail(std::string("cannot write ") + argv[3]);
  }
  return 0;
}
