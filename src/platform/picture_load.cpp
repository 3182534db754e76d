#include "platform/picture_load.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "files/file_ptr.h"

namespace platform {
namespace {

// A read-only packfile over bytes in memory that notes every attempt to read
// past their end. Allegro's loaders take the end of a file as a run of EOF
// values and hand back a picture with made-up pixels; the note lets us refuse
// a file that stops before its picture does.
struct MemoryReader {
  const uint8_t* data;
  long size;
  long pos = 0;
  bool read_past_end = false;
};

int reader_close(void*) { return 0; }
int reader_getc(void* u) {
  auto* r = static_cast<MemoryReader*>(u);
  if (r->pos >= r->size) {
    r->read_past_end = true;
    return EOF;
  }
  return r->data[r->pos++];
}
int reader_ungetc(int c, void* u) {
  auto* r = static_cast<MemoryReader*>(u);
  if (r->pos == 0) return EOF;
  --r->pos;
  return c;
}
long reader_fread(void* p, long n, void* u) {
  auto* r = static_cast<MemoryReader*>(u);
  if (n < 0) return 0;
  if (n > r->size - r->pos) {
    r->read_past_end = true;
    n = r->size - r->pos;
  }
  if (n == 0) return 0;
  std::memcpy(p, r->data + r->pos, static_cast<size_t>(n));
  r->pos += n;
  return n;
}
int reader_putc(int, void*) { return EOF; }
long reader_fwrite(const void*, long, void*) { return 0; }
int reader_fseek(void* u, int offset) {
  auto* r = static_cast<MemoryReader*>(u);
  if (offset < 0) return -1;
  if (offset > r->size - r->pos) {
    r->read_past_end = true;
    r->pos = r->size;
    return -1;
  }
  r->pos += offset;
  return 0;
}
int reader_feof(void* u) {
  auto* r = static_cast<MemoryReader*>(u);
  return r->pos >= r->size;
}
int reader_ferror(void*) { return 0; }

const PACKFILE_VTABLE kMemoryReaderVtable = {
    reader_close,  reader_getc,  reader_ungetc, reader_fread,  reader_putc,
    reader_fwrite, reader_fseek, reader_feof,   reader_ferror,
};

using PackLoader = BITMAP* (*)(PACKFILE*, RGB*);

BitmapPtr load_from_memory(PackLoader loader, const uint8_t* bytes, size_t size, RGB* palette,
                           std::string* problem) {
  MemoryReader reader{bytes, static_cast<long>(size)};
  PACKFILE* f = pack_fopen_vtable(&kMemoryReaderVtable, &reader);
  if (!f) return *problem = "out of memory", nullptr;
  BitmapPtr picture(loader(f, palette));
  pack_fclose(f);
  if (reader.read_past_end) picture.reset();
  if (!picture) *problem = "damaged picture";
  return picture;
}

// The bytes in a file of our own, removed when done: Allegro reads LBM by
// name only, and this way it reads what was checked.
class PrivateCopy {
 public:
  PrivateCopy(const uint8_t* bytes, size_t size) {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorwick-picture-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0) {
      path_.clear();
      return;
    }
    files::FilePtr file(fdopen(fd, "wb"));
    if (!file) {
      ::close(fd);
      return;
    }
    written_ =
        std::fwrite(bytes, 1, size, file.get()) == size && files::close_file(std::move(file));
  }
  ~PrivateCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  const char* path() const { return written_ ? path_.c_str() : nullptr; }

 private:
  std::string path_;
  bool written_ = false;
};

BitmapPtr load_unchecked(files::PictureType type, const uint8_t* bytes, size_t size, RGB* palette,
                         std::string* problem) {
  switch (type) {
    case files::PictureType::kBmp:
      return load_from_memory(load_bmp_pf, bytes, size, palette, problem);
    case files::PictureType::kPcx:
      return load_from_memory(load_pcx_pf, bytes, size, palette, problem);
    case files::PictureType::kTga:
      return load_from_memory(load_tga_pf, bytes, size, palette, problem);
    case files::PictureType::kLbm: {
      const PrivateCopy copy(bytes, size);
      if (!copy.path()) return *problem = "no room for a copy of the picture", nullptr;
      BitmapPtr picture(load_lbm(copy.path(), palette));
      if (!picture) *problem = "damaged picture";
      return picture;
    }
    case files::PictureType::kPng:
      break;
  }
  *problem = "not read here";
  return nullptr;
}

}  // namespace

BitmapPtr load_checked_picture(files::PictureType type, const uint8_t* bytes, size_t size,
                               const files::PictureLimits& limits, RGB* palette,
                               std::string* problem) {
  int width = 0, height = 0;
  if (!files::check_picture(type, bytes, size, limits, &width, &height, problem)) return nullptr;
  // Allegro is given a run-length BMP expanded: its own run-length reader
  // writes wherever the runs say.
  std::vector<uint8_t> plain;
  if (type == files::PictureType::kBmp && files::expand_bmp_runs(bytes, size, limits, &plain)) {
    bytes = plain.data();
    size = plain.size();
  }
  BitmapPtr picture = load_unchecked(type, bytes, size, palette, problem);
  if (picture && (picture->w != width || picture->h != height)) {
    *problem = "damaged picture: its size is not the header's";
    picture.reset();
  }
  return picture;
}

}  // namespace platform
