/*
 * Converts text between Latin-1 and UTF-8 and filters it for XML. Everything that reads UTF-8
 * steps through it with one strict decoder, which moves at least one byte on even when the input
 * is malformed, so each loop ends. The callers differ in what they do with a bad byte: reject the
 * text, drop the byte or write a question mark.
 */
#include "tool/text_encoding.h"

#include <cstdint>

namespace {

constexpr uint32_t kMalformed = 0xFFFFFFFF;

// The character starting at text[at], advancing `at` past it; kMalformed
// (advancing one byte) when the bytes there are not a well-formed sequence.
uint32_t next_character(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return ++at, lead;
  int length;
  uint32_t cp, lowest;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, lowest = 0x10000;
  } else {
    return ++at, kMalformed;
  }
  // Compared as bytes remaining, so a sequence cut off by the end of the text is never read past
  // it; `at` must be inside the text on entry.
  if (text.size() - at < static_cast<size_t>(length)) return ++at, kMalformed;
  for (int k = 1; k < length; ++k) {
    const uint8_t b = byte(at + k);
    if ((b & 0xC0) != 0x80) return ++at, kMalformed;
    cp = cp << 6 | (b & 0x3F);
  }
  // `lowest` refuses overlong forms: C0 AF would decode to 0x2F, which has a one-byte form.
  // Surrogates and values past 0x10FFFF are refused too.
  if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ++at, kMalformed;
  at += length;
  return cp;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool xml_holds(uint32_t cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  return cp != 0xFFFE && cp != 0xFFFF;
}

}  // namespace

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The cast keeps bytes from 0x80 up from turning negative where char is signed; E9 becomes C3
  // A9.
  for (const char c : bytes) append_utf8(out, static_cast<uint8_t>(c));
  return out;
}

bool is_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();)
    if (next_character(text, at) == kMalformed) return false;
  return true;
}

std::string as_utf8(std::string_view bytes) {
  // Latin-1 bytes that happen to form valid UTF-8, such as C3 A9, are kept as UTF-8.
  return is_utf8(bytes) ? std::string(bytes) : latin1_to_utf8(bytes);
}

std::string xml_safe(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const size_t start = at;
    const uint32_t cp = next_character(utf8, at);
    if (cp != kMalformed && xml_holds(cp)) out.append(utf8.substr(start, at - start));
  }
  return out;
}

std::string utf8_to_latin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const uint32_t cp = next_character(utf8, at);
    // kMalformed is above 0xFF, so each bad byte gives a '?', as do a zero character and one
    // outside Latin-1.
    out += cp != 0 && cp <= 0xFF ? static_cast<char>(cp) : '?';
  }
  return out;
}
