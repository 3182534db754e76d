#include "files/png_reader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "files/picture_check.h"

namespace files {
namespace {

constexpr size_t kSignatureBytes = 8;
// The signature and the IHDR chunk, which must come first: enough to know
// the picture's size before libpng is given the file.
constexpr size_t kHeadBytes = 33;
// An ancillary chunk (text, a colour profile) may claim gigabytes in a few
// bytes; libpng gives none more than this, and keeps at most this many.
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;
constexpr png_uint_32 kMaxCachedChunks = 256;

// The bytes libpng reads from; it never gets more than is there.
struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

void read_from_memory(png_structp png, png_bytep out, size_t n) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (n > source->size - source->pos) png_error(png, "the file ends early");
  std::memcpy(out, source->data + source->pos, n);
  source->pos += n;
}

// A stream whose first bytes were read already to look at the header:
// libpng gets those, then the rest of the stream.
struct StreamSource {
  const uint8_t* head;
  size_t head_size;
  std::FILE* file;
  size_t pos = 0;
};

void read_from_stream(png_structp png, png_bytep out, size_t n) {
  auto* source = static_cast<StreamSource*>(png_get_io_ptr(png));
  if (source->pos < source->head_size) {
    const size_t from_head = std::min(n, source->head_size - source->pos);
    std::memcpy(out, source->head + source->pos, from_head);
    source->pos += from_head;
    out += from_head;
    n -= from_head;
  }
  if (n > 0 && std::fread(out, 1, n, source->file) != n) png_error(png, "the file ends early");
}

// libpng's own handlers print to stderr; here errors only jump back to the
// reader and warnings are dropped.
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// libpng itself allocates little for a picture (its structures, a row or
// two, the inflate state); a larger request is for a chunk's data, which it
// would otherwise take whole (and clear) whatever length the chunk claims.
// Such a request fails, and libpng skips the chunk.
constexpr png_alloc_size_t kMaxLibpngBlock = kMaxChunkBytes;

png_voidp limited_malloc(png_structp, png_alloc_size_t size) {
  return size <= kMaxLibpngBlock ? std::malloc(size) : nullptr;
}
void limited_free(png_structp, png_voidp p) { std::free(p); }

// libpng's two structures, and the row pointers png_read_image writes
// through: everything a long jump out of libpng must leave intact lives
// here or in the caller's picture, made before the jump point.
struct Reader {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning,
                                             nullptr, limited_malloc, limited_free);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows;

  Reader() {
    if (!ready()) return;
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
  bool ready() const { return png && info; }
};

void take_palette(png_structp png, png_infop info, PngPicture& picture) {
  png_colorp entries = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &entries, &count);
  png_bytep alpha = nullptr;
  int alphas = 0;
  png_get_tRNS(png, info, &alpha, &alphas, nullptr);
  count = std::clamp(count, 0, 256);
  picture.palette.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    picture.palette[i] = {entries[i].red, entries[i].green, entries[i].blue,
                          i < alphas ? alpha[i] : uint8_t{255}};
}

// Reads the whole picture into `picture`. Every libpng error (and the memory
// source running out) jumps back to the setjmp here; nothing in this
// function has a destructor, so the jump skips no clean-up.
PngProblem decode(Reader& r, int64_t max_pixels, PngPicture& picture) {
  if (setjmp(png_jmpbuf(r.png))) return PngProblem::kDamaged;
  png_read_info(r.png, r.info);
  png_uint_32 w = 0, h = 0;
  int bit_depth = 0, colour_type = 0;
  png_get_IHDR(r.png, r.info, &w, &h, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
  // libpng refuses sides beyond 2^31 - 1, so they fit an int.
  picture.width = static_cast<int>(w);
  picture.height = static_cast<int>(h);
  if (w == 0 || h == 0 || uint64_t{w} * h > static_cast<uint64_t>(std::max<int64_t>(max_pixels, 0)))
    return PngProblem::kSize;

  picture.paletted = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (picture.paletted) {
    take_palette(r.png, r.info, picture);
    png_set_packing(r.png);  // 1, 2 and 4-bit indices one to a byte
  } else {
    png_set_expand(r.png);    // grey below 8 bits to 8, a tRNS colour key to alpha
    png_set_scale_16(r.png);  // rounded to the nearest 8-bit value
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);  // opaque where there is no alpha
  }
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const size_t row_bytes = size_t{w} * (picture.paletted ? 1 : 4);
  if (png_get_rowbytes(r.png, r.info) != row_bytes) return PngProblem::kLayout;
  picture.pixels.resize(row_bytes * h);
  r.rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) r.rows[y] = picture.pixels.data() + row_bytes * y;
  png_read_image(r.png, r.rows.data());
  png_read_end(r.png, nullptr);
  return PngProblem::kNone;
}

// Decodes with the source already given to libpng; on a problem the picture
// keeps only what the problem reports.
PngProblem read_picture(Reader& r, int64_t max_pixels, PngPicture& picture) {
  PngProblem problem;
  try {
    problem = decode(r, max_pixels, picture);
  } catch (const std::bad_alloc&) {
    problem = PngProblem::kOutOfMemory;
  }
  if (problem != PngProblem::kNone) {
    const int width = picture.width, height = picture.height;
    picture = PngPicture{};
    if (problem == PngProblem::kSize) {
      picture.width = width;
      picture.height = height;
    }
  }
  return problem;
}

// The picture's size from its first bytes, refused (kSize, with the size
// the file gives) past the largest side or `max_pixels`, and kDamaged when
// IHDR is not the first chunk.
PngProblem check_head(const uint8_t* bytes, size_t size, int64_t max_pixels, PngPicture& picture) {
  int width = 0, height = 0;
  std::string problem;
  const PictureLimits limits{std::max<int64_t>(max_pixels, 0)};
  if (check_picture(PictureType::kPng, bytes, size, limits, &width, &height, &problem))
    return PngProblem::kNone;
  picture.width = width;
  picture.height = height;
  return width > 0 || height > 0 ? PngProblem::kSize : PngProblem::kDamaged;
}

}  // namespace

bool is_png_signature(const uint8_t* bytes, size_t size) {
  return bytes && size >= kSignatureBytes && png_sig_cmp(bytes, 0, kSignatureBytes) == 0;
}

PngProblem read_png(const uint8_t* bytes, size_t size, int64_t max_pixels, PngPicture& picture) {
  picture = PngPicture{};
  if (!is_png_signature(bytes, size)) return PngProblem::kNotPng;
  if (const PngProblem head = check_head(bytes, size, max_pixels, picture);
      head != PngProblem::kNone)
    return head;
  Reader r;
  if (!r.ready()) return PngProblem::kOutOfMemory;
  MemorySource source{bytes, size};
  png_set_read_fn(r.png, &source, read_from_memory);
  return read_picture(r, max_pixels, picture);
}

PngProblem read_png(std::FILE* file, int64_t max_pixels, PngPicture& picture) {
  picture = PngPicture{};
  uint8_t head[kHeadBytes];
  if (!file || std::fread(head, 1, kSignatureBytes, file) != kSignatureBytes ||
      !is_png_signature(head, kSignatureBytes))
    return PngProblem::kNotPng;
  const size_t got =
      kSignatureBytes + std::fread(head + kSignatureBytes, 1, kHeadBytes - kSignatureBytes, file);
  if (const PngProblem problem = check_head(head, got, max_pixels, picture);
      problem != PngProblem::kNone)
    return problem;
  Reader r;
  if (!r.ready()) return PngProblem::kOutOfMemory;
  StreamSource source{head, got, file};
  png_set_read_fn(r.png, &source, read_from_stream);
  return read_picture(r, max_pixels, picture);
}

}  // namespace files
