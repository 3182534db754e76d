#include "tool/picture_file.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// One 32-bit bitmap row as red, green, blue bytes.
void row_to_rgb(BITMAP* band, int y, int width, uint8_t* out) {
  const auto* px = reinterpret_cast<const uint32_t*>(band->line[y]);
  for (int x = 0; x < width; ++x) {
    const uint32_t c = px[x];
    out[3 * x] = static_cast<uint8_t>(getr32(c));
    out[3 * x + 1] = static_cast<uint8_t>(getg32(c));
    out[3 * x + 2] = static_cast<uint8_t>(getb32(c));
  }
}

class PngWriter : public PictureWriter {
 public:
  PngWriter(FilePtr file, int width, int height)
      : file_(std::move(file)), width_(width), height_(height), row_(3 * size_t(width)) {}
  ~PngWriter() override { png_destroy_write_struct(&png_, &info_); }

  bool start() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png_) return false;
    info_ = png_create_info_struct(png_);
    if (!info_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_init_io(png_, file_.get());
    // Tile maps repeat whole rows of pixels: the Up filter finds those, and
    // light compression keeps the writer from costing more than the drawing.
    png_set_compression_level(png_, 3);
    png_set_filter(png_, 0, PNG_FILTER_UP);
    png_set_IHDR(png_, info_, width_, height_, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png_, info_);
    return true;
  }

  bool write_rows(BITMAP* band, int rows) override {
    if (failed_ || rows_done_ + rows > height_) return failed_ = true, false;
    if (setjmp(png_jmpbuf(png_))) return failed_ = true, false;
    for (int y = 0; y < rows; ++y) {
      row_to_rgb(band, y, width_, row_.data());
      png_write_row(png_, row_.data());
    }
    rows_done_ += rows;
    return true;
  }

  bool finish() override {
    if (failed_ || rows_done_ != height_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_end(png_, nullptr);
    return std::fclose(file_.release()) == 0;
  }

 private:
  FilePtr file_;
  int width_, height_;
  std::vector<uint8_t> row_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  int rows_done_ = 0;
  bool failed_ = false;
};

class TgaWriter : public PictureWriter {
 public:
  TgaWriter(FilePtr file, int width, int height)
      : file_(std::move(file)), width_(width), height_(height), row_(3 * size_t(width)) {}

  bool start() {
    uint8_t h[18] = {};
    h[2] = 2;  // uncompressed true colour
    h[12] = static_cast<uint8_t>(width_);
    h[13] = static_cast<uint8_t>(width_ >> 8);
    h[14] = static_cast<uint8_t>(height_);
    h[15] = static_cast<uint8_t>(height_ >> 8);
    h[16] = 24;
    h[17] = 0x20;  // top row first
    return std::fwrite(h, 1, sizeof h, file_.get()) == sizeof h;
  }

  bool write_rows(BITMAP* band, int rows) override {
    if (failed_ || rows_done_ + rows > height_) return failed_ = true, false;
    for (int y = 0; y < rows; ++y) {
      row_to_rgb(band, y, width_, row_.data());
      for (size_t i = 0; i < row_.size(); i += 3) std::swap(row_[i], row_[i + 2]);  // BGR
      if (std::fwrite(row_.data(), 1, row_.size(), file_.get()) != row_.size())
        return failed_ = true, false;
    }
    rows_done_ += rows;
    return true;
  }

  bool finish() override {
    if (failed_ || rows_done_ != height_) return false;
    return std::fclose(file_.release()) == 0;
  }

 private:
  FilePtr file_;
  int width_, height_;
  std::vector<uint8_t> row_;
  int rows_done_ = 0;
  bool failed_ = false;
};

}  // namespace

PictureFormat picture_format_of(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return PictureFormat::kNone;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return PictureFormat::kPng;
  if (ext == "tga") return PictureFormat::kTga;
  return PictureFormat::kNone;
}

std::unique_ptr<PictureWriter> PictureWriter::create(const std::string& path, PictureFormat format,
                                                     int width, int height) {
  // TGA stores its size in 16 bits; PNG allows far more than any map.
  if (width <= 0 || height <= 0) return nullptr;
  if (format == PictureFormat::kTga && (width > 65535 || height > 65535)) return nullptr;
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) return nullptr;
  if (format == PictureFormat::kPng) {
    auto w = std::make_unique<PngWriter>(std::move(file), width, height);
    if (w->start()) return w;
  } else if (format == PictureFormat::kTga) {
    auto w = std::make_unique<TgaWriter>(std::move(file), width, height);
    if (w->start()) return w;
  }
  return nullptr;
}

bool save_picture(const std::string& path, BITMAP* picture) {
  auto writer = PictureWriter::create(path, picture_format_of(path), picture->w, picture->h);
  return writer && writer->write_rows(picture, picture->h) && writer->finish();
}
