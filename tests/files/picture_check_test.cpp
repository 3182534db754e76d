// The check that every picture from outside passes before a decoder sees
// it: small pictures of each kind get through with their size, and each of
// the headers and bodies that would make Allegro's loaders write outside
// their bitmap, read past the file or allocate for a picture the file cannot
// hold is refused with its reason.
#include "files/picture_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "files/crafted_pictures.h"

namespace {

using crafted::Bytes;
using files::PictureType;

// Runs check_picture over one table of files built in memory, where a row gives either the size to
// expect or a piece of the refusal text. Two parameterised tests share that table: the first
// compares the outcome, the second takes the accepted rows other than PNG and tries each shorter
// length. The small helpers build pixel bodies and the crafted builders put headers in front, so a
// row states only the fields that matter to it. The limit of 1 << 26 is 67,108,864, while the
// 16384 x 16384 row asks for 268,435,456 pixels.
constexpr files::PictureLimits kLimits{int64_t{1} << 26};

struct Case {
  const char* what;
  PictureType type;
  Bytes file;
  // Searched for inside the reported problem, not compared with the whole of it, so a text such as
  // "rows of 2 bytes" may sit in a longer sentence.
  const char* refusal;  // nullptr: accepted
  // Compared only for accepted rows; a refused row can leave them out.
  int width = 0, height = 0;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would show as a dump of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// GoogleTest accepts only letters, digits and underscores here, and names within a suite must
// differ. "bmp bit fields 5-6-5" becomes "bmp_bit_fields_5_6_5", so two rows whose texts differ
// only in punctuation would collide. The cast is needed because isalnum is undefined for a
// negative char.
std::string name_of(const char* what) {
  std::string name = what;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class PictureCheck : public ::testing::TestWithParam<Case> {};

TEST_P(PictureCheck, AcceptsOrRefusesWithItsReason) {
  const Case& c = GetParam();
  // No row expects -1, so an accepted picture passes only when the check has written both values.
  int width = -1, height = -1;
  std::string problem;
  const bool ok = files::check_picture(c.type, c.file.data(), c.file.size(), kLimits, &width,
                                       &height, &problem);
  if (!c.refusal) {
    EXPECT_TRUE(ok) << problem;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_NE(problem.find(c.refusal), std::string::npos) << problem;
  }
}

// Every file cut short anywhere is refused: no prefix of a good file is
// one the loaders may be given.
TEST_P(PictureCheck, NoPrefixOfAGoodFileGetsThrough) {
  // Rows that do not apply return at once and count as passed, which lets both tests share one
  // table.
  const Case& c = GetParam();
  // libpng, not the check, reads a PNG's body.
  if (c.refusal || c.type == PictureType::kPng) return;
  // Stops one byte short of the full file, so an accepted row must end with the last byte its
  // picture needs: a spare byte at the end could let the longest prefix through and fail this
  // test. The 8-bit BMP has 54 header bytes, 8 of palette and 8 of pixels, so lengths 0 to 69 are
  // tried.
  for (size_t n = 0; n < c.file.size(); ++n) {
    int width, height;
    std::string problem;
    EXPECT_FALSE(files::check_picture(c.type, c.file.data(), n, kLimits, &width, &height, &problem))
        << n << " of " << c.file.size() << " bytes";
  }
}

// Takes ints so that a run-length body can be written as plain numbers, each cut to its low eight
// bits. In the accepted rle8 row, 4,1 fills the first row of four, 0,0 ends it, 2,1 draws two
// pixels, 0,2,2,0 moves two right and none down, and 0,1 ends the picture.
Bytes bytes(std::initializer_list<int> values) {
  Bytes b;
  for (const int v : values) b.push_back(static_cast<uint8_t>(v));
  return b;
}

// The round brackets ask for n copies of v; braces would mean a list of values. In the padded
// 24-bit BMP, 3 pixels take 9 bytes, rounded up to 12, so its two rows need 24.
Bytes repeated(size_t n, uint8_t v) { return Bytes(n, v); }

// Keeps the parts in order, so a packet's count can go before its data. In the LBM run that leaves
// its row, 127 announces 128 literal bytes and all 128 follow, while a 16-pixel plane row holds 2,
// so the file is not short and the row's end is what stops it.
Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) crafted::append(b, p);
  return b;
}

// Gives 12 bytes, red first, to stand ahead of the pixels when compression is 3. 0xF800, 0x07E0
// and 0x1F are fields of 5, 6 and 5 bits; the refused row has the same sizes and differs only in
// its masks.
Bytes masks(uint32_t red, uint32_t green, uint32_t blue) {
  Bytes b;
  crafted::le32(b, red);
  crafted::le32(b, green);
  crafted::le32(b, blue);
  return b;
}

// A text chunk that says it holds 1.9 GB.
Bytes huge_text_chunk() {
  Bytes b;
  // Only three data bytes follow, while the length field says 0x71000000, or 1,895,825,408. png()
  // puts the chunk between IHDR and IDAT, so the size has been stated before it, and its row
  // expects 4 x 2 to be accepted.
  crafted::png_chunk(b, "tEXt", crafted::Bytes{'a', 0, 'b'}, 0x71000000);
  return b;
}

// Run-length counts differ by format. PCX 0xC4 is a run of 4, and 0xC6,5 covers one row of three
// 2-byte planes. TGA 0x81 repeats one colour for 2 pixels, and 0x00 gives one literal pixel. In
// ILBM, 1 copies 2 bytes and 0xFF repeats the next byte twice. An ILBM plane row is padded to 16
// bits, so width 20 takes 4 bytes, and 0xF8 in the third sets pixel 20, counted from 0, one past
// the last.
const std::vector<Case> kCases = {
    // --- accepted -------------------------------------------------------------
    {"bmp 8 bit", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 2, .colours = 2, .body = repeated(8, 1)}), nullptr, 4, 2},
    {"bmp 24 bit padded rows", PictureType::kBmp,
     crafted::bmp({.width = 3, .height = 2, .bits = 24, .body = repeated(24, 9)}), nullptr, 3, 2},
    {"bmp 1 bit", PictureType::kBmp,
     crafted::bmp({.width = 33, .height = 1, .bits = 1, .colours = 2, .body = repeated(8, 0)}),
     nullptr, 33, 1},
    {"bmp rle8", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 2, .compression = 1, .colours = 2,
                   .body = bytes({4, 1, 0, 0, 2, 1, 0, 2, 2, 0, 0, 1})}),
     nullptr, 4, 2},
    {"bmp rle4 with an absolute run", PictureType::kBmp,
     crafted::bmp({.width = 5, .height = 1, .bits = 4, .compression = 2, .colours = 2,
                   .body = bytes({0, 5, 0x12, 0x34, 0x50, 0, 0, 1})}),
     nullptr, 5, 1},
    {"bmp bit fields 5-6-5", PictureType::kBmp,
     crafted::bmp({.width = 2, .height = 1, .bits = 16, .compression = 3,
                   .body = joined({masks(0xF800, 0x07E0, 0x1F), repeated(4, 0)})}),
     nullptr, 2, 1},
    {"pcx 8 bit", PictureType::kPcx, crafted::pcx({.body = bytes({0xC4, 7, 0xC4, 1})}), nullptr, 4,
     2},
    {"pcx 24 bit", PictureType::kPcx,
     crafted::pcx({.xmax = 1, .ymax = 0, .planes = 3, .row_bytes = 2, .body = bytes({0xC6, 5})}),
     nullptr, 2, 1},
    {"tga true colour", PictureType::kTga, crafted::tga({.body = repeated(12, 3)}), nullptr, 2, 2},
    {"tga run-length", PictureType::kTga,
     crafted::tga({.image_type = 10, .body = bytes({0x81, 1, 2, 3, 0x00, 4, 5, 6, 0x00, 7, 8, 9})}),
     nullptr, 2, 2},
    {"tga paletted", PictureType::kTga,
     crafted::tga({.image_type = 1, .bits = 8, .colours = 2, .body = repeated(4, 1)}), nullptr, 2,
     2},
    {"ilbm", PictureType::kLbm, crafted::lbm({.body = bytes({0xAA, 0x55})}), nullptr, 16, 1},
    {"ilbm run-length", PictureType::kLbm,
     crafted::lbm({.width = 12, .planes = 2, .compression = 1,
                   .body = bytes({1, 0xFF, 0xF0, 0xFF, 0})}),
     nullptr, 12, 1},
    {"pbm", PictureType::kLbm, crafted::lbm({.pbm = true, .width = 4, .planes = 8,
                                             .body = repeated(4, 1)}),
     nullptr, 4, 1},
    {"png", PictureType::kPng, crafted::png(4, 2), nullptr, 4, 2},

    // --- sizes ----------------------------------------------------------------
    {"bmp of 65536 x 65537 in 93 bytes", PictureType::kBmp,
     crafted::bmp({.width = 65536, .height = 65537, .body = repeated(39, 0x5A)}), "too large"},
    {"bmp of garbage width", PictureType::kBmp,
     crafted::bmp({.width = 0xF00DF00D, .height = 3, .body = repeated(39, 0)}), "too large"},
    {"bmp of more pixels than taken", PictureType::kBmp,
     crafted::bmp({.width = 16384, .height = 16384, .body = {}}), "too large"},
    {"bmp of no width", PictureType::kBmp, crafted::bmp({.width = 0, .body = {}}), "empty"},
    {"bmp stored top row first", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 0xFFFFFFFE, .body = repeated(8, 0)}), "top row first"},
    {"pcx whose right edge is left of its left", PictureType::kPcx,
     crafted::pcx({.xmin = 9, .xmax = 3, .body = {}}), "empty"},
    {"pcx of 65536 x 65536", PictureType::kPcx,
     crafted::pcx({.xmax = 65535, .ymax = 65535, .row_bytes = 65535, .body = {}}), "too large"},
    {"tga of no height", PictureType::kTga, crafted::tga({.height = 0, .body = {}}), "empty"},
    {"lbm of 65535 x 65535", PictureType::kLbm, crafted::lbm({.width = 65535, .height = 65535, .body = {}}),
     "too large"},
    {"png of 65536 x 65537", PictureType::kPng, crafted::png(65536, 65537), "too large"},
    {"png wider than any side", PictureType::kPng, crafted::png(20000, 1), "too large"},

    // --- bodies the header claims and the file lacks ----------------------------
    {"bmp body cut short", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 2, .colours = 2, .body = repeated(7, 1)}),
     "the file ends before its pixels do"},
    {"bmp rle without its end", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 2, .compression = 1, .body = bytes({2, 1})}),
     "the file ends before its pixels do"},
    {"tga body cut short", PictureType::kTga, crafted::tga({.body = repeated(11, 3)}),
     "the file ends before its pixels do"},
    {"tga run-length cut short", PictureType::kTga,
     crafted::tga({.image_type = 10, .body = bytes({0x81, 1, 2, 3, 0x81})}),
     "the file ends before its pixels do"},
    {"pcx cut short", PictureType::kPcx, crafted::pcx({.body = bytes({0xC4, 7, 0xC3, 1})}),
     "the file ends before its pixels do"},
    {"lbm whose form is longer than the file", PictureType::kLbm,
     [] {
       Bytes b = crafted::lbm({.body = bytes({0xAA, 0x55})});
       // The body has an even length and so no pad byte: this drops the pixel byte 0x55 and leaves
       // 63 of 64 bytes, while the FORM and BODY lengths still count it.
       b.pop_back();
       return b;
     }(),
     "the file ends before its pixels do"},

    // --- what would make a loader write outside its bitmap ----------------------
    {"bmp rle8 run past its row", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 1, .compression = 1, .body = bytes({255, 1, 0, 1})}),
     "runs past the end of a row"},
    {"bmp rle8 absolute run past its row", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 1, .compression = 1,
                   .body = bytes({0, 5, 1, 2, 3, 4, 5, 0, 0, 1})}),
     "runs past the end of a row"},
    {"bmp rle8 moved below the bottom row", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 2, .compression = 1,
                   .body = bytes({0, 2, 0, 5, 1, 1, 0, 1})}),
     "a run-length move out of the picture"},
    {"bmp rle at 24 bits", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 1, .bits = 24, .compression = 1, .body = bytes({0, 1})}),
     "is not read"},
    {"bmp of 7 bits a pixel", PictureType::kBmp,
     crafted::bmp({.width = 4, .height = 1, .bits = 7, .body = repeated(4, 0)}), "is not read"},
    {"bmp with bit fields of no known layout", PictureType::kBmp,
     crafted::bmp({.width = 2, .height = 1, .bits = 16, .compression = 3,
                   .body = joined({masks(0xF0, 0x0F, 0xF00), repeated(4, 0)})}),
     "bit fields"},
    {"tga palette of 1000 colours", PictureType::kTga,
     crafted::tga({.image_type = 1, .bits = 8, .colours = 1000, .body = repeated(4, 1)}),
     "at most 256"},
    {"tga palette of 15-bit entries", PictureType::kTga,
     crafted::tga({.image_type = 1, .bits = 8, .colours = 2, .entry_bits = 15,
                   .body = repeated(4, 1)}),
     "are not read"},
    {"tga run-length packet past its row", PictureType::kTga,
     crafted::tga({.image_type = 10, .width = 1, .height = 1, .body = bytes({0xFF, 1, 2, 3})}),
     "runs past the end of a row"},
    {"tga paletted without a palette", PictureType::kTga,
     crafted::tga({.image_type = 1, .bits = 8, .body = repeated(4, 1)}), "is not read"},
    {"pcx rows shorter than the picture", PictureType::kPcx,
     crafted::pcx({.row_bytes = 2, .body = bytes({0xC2, 7, 0xC2, 1})}), "rows of 2 bytes"},
    {"pcx rows far longer than the picture", PictureType::kPcx,
     crafted::pcx({.row_bytes = 13, .body = bytes({0xCD, 7, 0xCD, 1})}), "rows of 13 bytes"},
    {"lbm colour map of 2000 colours", PictureType::kLbm,
     crafted::lbm({.colours = 2000, .body = bytes({0xAA, 0x55})}), "at most 256"},
    {"lbm run past its row", PictureType::kLbm,
     crafted::lbm({.compression = 1, .body = joined({bytes({127}), repeated(128, 1)})}),
     "runs past the end of a row"},
    {"lbm repeat past its row", PictureType::kLbm,
     crafted::lbm({.compression = 1, .body = bytes({0x81, 1})}), "runs past the end of a row"},
    {"ilbm bits past its width", PictureType::kLbm,
     crafted::lbm({.width = 8, .body = bytes({0xFF, 0x01})}), "past its width"},
    {"ilbm bits past an odd width", PictureType::kLbm,
     crafted::lbm({.width = 20, .body = bytes({0xFF, 0xFF, 0xF8, 0})}), "past its width"},
    {"pbm of odd width", PictureType::kLbm,
     crafted::lbm({.pbm = true, .width = 3, .planes = 8, .body = repeated(4, 1)}), "odd width"},
    {"lbm with two bodies before its colour map", PictureType::kLbm,
     [] {
       const Bytes plain = crafted::lbm({.body = bytes({0xAA, 0x55})});
       // lbm() writes CMAP before a single BODY, so this order has to be put together by hand. The
       // slice skips FORM and its length (8 bytes), then takes the 4-byte type and BMHD with its
       // 8-byte chunk header and 20 bytes of data, ending at 40. A change to the header lbm()
       // writes must be followed here.
       Bytes inside(plain.begin() + 8, plain.begin() + 40);  // "ILBM" and BMHD
       crafted::iff_chunk(inside, "BODY", bytes({0xAA, 0x55}));
       crafted::iff_chunk(inside, "BODY", bytes({0xAA, 0x55}));
       crafted::iff_chunk(inside, "CMAP", Bytes(6, 0x80));
       Bytes form{'F', 'O', 'R', 'M'};
       // Counted afresh as 32 + 10 + 10 + 14 = 66, so the form's length is right and the chunks
       // alone are at fault.
       crafted::be32(form, static_cast<uint32_t>(inside.size()));
       crafted::append(form, inside);
       return form;
     }(),
     "two BODY chunks"},
    {"lbm of 9 planes", PictureType::kLbm, crafted::lbm({.planes = 9, .body = {}}), "9 planes"},

    // --- PNG: the size comes first ----------------------------------------------
    {"png with a text chunk claiming 1.9 GB", PictureType::kPng,
     crafted::png(4, 2, huge_text_chunk()), nullptr, 4, 2},
    {"png whose first chunk is not IHDR", PictureType::kPng,
     [] {
       Bytes b = crafted::png(4, 2);
       // Byte 12 is the first letter of the chunk type, after the 8-byte signature and the 4-byte
       // length. The CRC is left as it was, yet the reason must still be the missing IHDR.
       b[12] = 'X';
       return b;
     }(),
     "no IHDR"},
};

// Each row runs under both tests, with its text as the last part of the test's name, so one
// picture can be picked out with a filter.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return name_of(info.param.what); });

}  // namespace
