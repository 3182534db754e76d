#include "tool/jpeg_picture.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <utility>
#include <vector>

#include "files/picture_check.h"

namespace {

// libjpeg's error handler: a failure jumps back to the call that began the
// step, with libjpeg's own words for it (or, for a failure of ours, a mark
// of which).
struct JpegErrors {
  jpeg_error_mgr mgr;  // first, so that libjpeg's pointer to it points here
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool too_many_scans = false;
};

[[noreturn]] void on_jpeg_error(j_common_ptr c) {
  auto* errors = reinterpret_cast<JpegErrors*>(c->err);
  c->err->format_message(c, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings are kept off the terminal. Those that mean pixels are missing
// (the file or a run of data ends early) end the decoding: the decoder
// would fill the rest with grey. Others, such as stray bytes between
// markers, are let through as every viewer does.
void on_jpeg_message(j_common_ptr c, int level) {
  if (level < 0 && (c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER))
    on_jpeg_error(c);
}

// The most libjpeg may allocate for one picture: a progressive picture
// keeps its coefficients whole, 2 bytes a sample, and three full-size
// colour components at the largest picture come to 6 bytes a pixel.
constexpr long kMaxDecoderBytes = 8 * static_cast<long>(kMaxPicturePixels);

// The most scans one picture may hold. The decoder goes over the whole
// picture's coefficients for every scan, and a scan can be a few bytes
// that still names every block, so a small file repeating one scan
// thousands of times would keep it busy for minutes. Encoders write one
// scan for a sequential picture and from a few to a few dozen for a
// progressive one (libjpeg's usual progression is 10 for colour); 500
// leaves room for any of them while bounding the work on a hostile file
// to 500 passes.
constexpr int kMaxScans = 500;

// libjpeg calls this between the pieces of input it reads, and after each
// scan's header; past the most scans the decoding fails as on an error.
void on_jpeg_progress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number <= kMaxScans) return;
  reinterpret_cast<JpegErrors*>(c->err)->too_many_scans = true;
  on_jpeg_error(c);
}

// A decompressor, its error handler and its progress monitor, destroyed
// together.
struct Decoder {
  jpeg_decompress_struct d{};
  JpegErrors errors;
  jpeg_progress_mgr progress{};

  Decoder() {
    d.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = on_jpeg_error;
    errors.mgr.emit_message = on_jpeg_message;
    progress.progress_monitor = on_jpeg_progress;
  }
  ~Decoder() { jpeg_destroy_decompress(&d); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
};

// The steps that call libjpeg, each apart from any object with a
// destructor, which a long jump back would skip. False when libjpeg
// failed, with its message in the decoder's errors.
bool begin(Decoder& dec, FILE* file, const uint8_t* bytes, size_t size) {
  if (setjmp(dec.errors.jump)) return false;
  jpeg_create_decompress(&dec.d);  // clears all but the error handler
  dec.d.mem->max_memory_to_use = kMaxDecoderBytes;
  dec.d.progress = &dec.progress;
  if (file)
    jpeg_stdio_src(&dec.d, file);
  else
    jpeg_mem_src(&dec.d, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&dec.d, TRUE);
  return true;
}

enum class Decoded { kDone, kFailed, kLayout };

// Decodes into `pixels`, width x height of them, a row at a time through
// `row` (3 bytes a pixel); a picture that comes out at another size or not
// as three channels is left undecoded.
Decoded decode_rows(Decoder& dec, int width, int height, uint8_t* row, uint32_t* pixels) {
  if (setjmp(dec.errors.jump)) return Decoded::kFailed;
  dec.d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&dec.d);
  if (static_cast<int>(dec.d.output_width) != width ||
      static_cast<int>(dec.d.output_height) != height || dec.d.output_components != 3)
    return Decoded::kLayout;
  while (dec.d.output_scanline < dec.d.output_height) {
    uint32_t* out = pixels + size_t{dec.d.output_scanline} * static_cast<size_t>(width);
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&dec.d, rows, 1);
    for (int x = 0; x < width; ++x)
      out[x] =
          0xFF000000u | uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
  }
  jpeg_finish_decompress(&dec.d);
  return Decoded::kDone;
}

std::string jpeg_problem(const Decoder& dec) {
  if (dec.errors.too_many_scans)
    return "damaged JPEG picture: it has too many scans, more than " + std::to_string(kMaxScans);
  if (dec.errors.mgr.msg_code == JERR_NO_BACKING_STORE ||
      dec.errors.mgr.msg_code == JERR_OUT_OF_MEMORY)
    return "damaged JPEG picture: it needs more than " + std::to_string(kMaxDecoderBytes >> 20) +
           " MB to decode";
  return std::string("damaged JPEG picture: ") + dec.errors.message;
}

// The header's size and colour model weighed as every tileset picture's:
// no side past the longest, no more pixels than the most, and colours the
// decoder gives as red, green and blue.
bool header_fits(const Decoder& dec, int& width, int& height, std::string& problem) {
  const files::PictureLimits limits{kMaxPicturePixels};
  const int64_t w = dec.d.image_width, h = dec.d.image_height;
  width = static_cast<int>(w > limits.max_side ? int64_t{limits.max_side} + 1 : w);
  height = static_cast<int>(h > limits.max_side ? int64_t{limits.max_side} + 1 : h);
  if (w > limits.max_side || h > limits.max_side || w * h > limits.max_pixels)
    return problem = "a picture of " + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels is too large: at most " + std::to_string(limits.max_side) +
                     " a side and " + std::to_string(limits.max_pixels) + " pixels",
           false;
  if (dec.d.jpeg_color_space == JCS_CMYK || dec.d.jpeg_color_space == JCS_YCCK)
    return problem = "a CMYK JPEG picture is not read", false;
  return true;
}

}  // namespace

bool is_jpeg_signature(const uint8_t* bytes, size_t n) {
  return n >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool read_jpeg_size(FILE* file, int& width, int& height, std::string& problem) {
  width = height = 0;
  Decoder dec;
  if (std::fseek(file, 0, SEEK_SET) != 0) return problem = "cannot read the picture", false;
  if (!begin(dec, file, nullptr, 0)) return problem = jpeg_problem(dec), false;
  return header_fits(dec, width, height, problem);
}

bool read_jpeg(const uint8_t* bytes, size_t size, RgbaPicture& picture, std::string& problem) {
  picture = RgbaPicture{};
  Decoder dec;
  int width, height;
  if (!begin(dec, nullptr, bytes, size)) return problem = jpeg_problem(dec), false;
  if (!header_fits(dec, width, height, problem)) return false;
  std::vector<uint8_t> row(size_t{3} * width);
  std::vector<uint32_t> pixels(size_t(width) * height);
  switch (decode_rows(dec, width, height, row.data(), pixels.data())) {
    case Decoded::kDone:
      break;
    case Decoded::kFailed:
      return problem = jpeg_problem(dec), false;
    case Decoded::kLayout:
      return problem = "unexpected JPEG layout", false;
  }
  picture.width = width;
  picture.height = height;
  picture.pixels = std::move(pixels);
  return true;
}
