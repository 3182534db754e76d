/* zorwick_game.h - load a Zorwick map in a game and play its anims as the
 * editor plays them.
 *
 * One header, C99, no dependency beyond the C library (and its POSIX calls
 * where the platform has them), usable from C++ as it is. In exactly one C
 * or C++ file of the game write
 *
 *     #define ZORWICK_GAME_IMPLEMENTATION
 *     #include "zorwick_game.h"
 *
 * and include it plainly everywhere else.
 *
 * A map is opened from a map file (zg_open), from the bytes of one already in
 * memory (zg_open_memory) or from the side files the editor's EXPORT writes
 * (zg_open_exported). Opening checks every size, offset and cell of the data
 * as the editor's own reader does, and refuses a damaged map with a message
 * instead of reading outside it. Where the platform is POSIX, a file opened
 * by name must be a regular file: a pipe, a device or a folder is refused at
 * once rather than waited on or read without end (ZORWICK_GAME_NO_POSIX,
 * defined before the implementation, keeps to the C library alone, which
 * cannot tell them apart). Opening allocates the map in one block;
 * nothing after it allocates, and the library keeps no global state, so maps
 * may be used from different threads as long as one map is used by one
 * thread at a time.
 *
 * Cells, as the map stores them: a still block holds block number x 32, an
 * anim cell -16 x (anim number + 1). zg_block_at resolves an anim cell into
 * the still block its anim shows now; zg_tick advances every anim by one tick
 * of the editor's anim engine.
 */
#ifndef ZORWICK_GAME_H
#define ZORWICK_GAME_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZG_LAYERS 8        /* layer 0 and the seven others */
#define ZG_AUTHOR_FIELDS 4 /* author name and three lines of project text */

typedef struct zg_map zg_map;

/* Anim types: the seven a map stores, and the three run-time states the
 * engine moves an anim into while it plays (zg_reset_anims puts them back). */
enum {
  ZG_ANIM_NONE = 0,
  ZG_ANIM_LOOP_FORWARD = 1,
  ZG_ANIM_LOOP_REVERSE = 2,
  ZG_ANIM_ONCE = 3,
  ZG_ANIM_ONCE_HOLD = 4,
  ZG_ANIM_PINGPONG_FORWARD = 5,
  ZG_ANIM_PINGPONG_REVERSE = 6,
  ZG_ANIM_PINGPONG_REVERSE_FORWARD_LEG = 7, /* run-time */
  ZG_ANIM_PINGPONG_FORWARD_BACKWARD_LEG = 8, /* run-time */
  ZG_ANIM_ONCE_FINISHED = 9                 /* run-time */
};

/* A block structure. Graphics are numbered from 0 in the order stored; a
 * foreground of -1 draws nothing. */
typedef struct zg_block {
  long background;
  long foreground[3];
  unsigned long user1, user2;
  unsigned int user3, user4;
  unsigned char user5, user6, user7;
  unsigned char flags; /* bits 0..3 collision TL, TR, BL, BR; 4..7 other */
} zg_block;

/* An anim and its state now. */
typedef struct zg_anim {
  int type;          /* a ZG_ANIM_ value, or another stored value that never moves */
  int delay;         /* ticks between frames, as stored */
  int delay_counter; /* ticks left before the next step */
  int user_byte;
  int frame_count;
  int frame;           /* the frame shown now, 0..frame_count-1, or -1 */
  int reference_block; /* shown where the anim does not run */
  int block;           /* the block it shows now */
} zg_anim;

/* The sizes the side files do not store: the map and block sizes and the
 * depth the map was exported at. */
typedef struct zg_exported_sizes {
  int map_width, map_height;
  int block_width, block_height;
  int depth; /* 8, 15, 16, 24 or 32 */
} zg_exported_sizes;

/* Opening. NULL on failure, with a one-line message in err (when err is not
 * NULL and errlen is not 0; the message is cut to fit and always ended). A
 * path naming no regular file is refused without waiting (see above). */
zg_map* zg_open(const char* path, char* err, size_t errlen);
zg_map* zg_open_memory(const void* bytes, size_t size, char* err, size_t errlen);
/* basename.CMA (the colour map, needed at depth 8 only), basename.ABD,
 * basename.GFX and basename.MAR (which becomes layer 0). */
zg_map* zg_open_exported(const char* basename, const zg_exported_sizes* sizes, char* err,
                         size_t errlen);
void zg_close(zg_map* map); /* NULL is fine */

/* Sizes, in blocks and pixels; depth 8, 15, 16, 24 or 32. */
int zg_width(const zg_map* map);
int zg_height(const zg_map* map);
int zg_block_width(const zg_map* map);
int zg_block_height(const zg_map* map);
int zg_depth(const zg_map* map);
int zg_block_count(const zg_map* map);
int zg_graphic_count(const zg_map* map);
int zg_anim_count(const zg_map* map);

/* 1 when layer 0..7 exists. */
int zg_has_layer(const zg_map* map, int layer);
/* The stored value of a cell; 0 for a missing layer or a place outside. */
int zg_cell(const zg_map* map, int layer, int x, int y);
/* The still block the cell shows now; -1 for a missing layer or a place
 * outside the map. */
int zg_block_at(const zg_map* map, int layer, int x, int y);

/* 0 and the fields of block n, or -1 for a block the map does not have. */
int zg_block_info(const zg_map* map, int block, zg_block* out);
/* 0 and anim i now, or -1 for an anim the map does not have. */
int zg_anim_info(const zg_map* map, int anim, zg_anim* out);
/* The block of frame f of anim i, or -1. */
int zg_anim_frame(const zg_map* map, int anim, int frame);
/* The block anim i shows now, or -1. */
int zg_anim_block(const zg_map* map, int anim);
/* Author text 0..3 (author name, project lines 1..3); "" when not stored or
 * out of range. */
const char* zg_author(const zg_map* map, int field);

/* One tick of every anim; anims back into their starting state. */
void zg_tick(zg_map* map);
void zg_reset_anims(zg_map* map);

/* Block n's picture, background then the foregrounds masked over it, into
 * out: block_width x block_height pixels row by row, four bytes each in the
 * order R, G, B, A. The transparent colour (index 0 at depth 8, pink at the
 * others) has alpha 0, every other pixel 255. At depth 8 colours come from
 * the colour map. 0, or -1 (out untouched) for a block the map does not have
 * or a depth-8 map without a colour map. */
int zg_block_rgba(const zg_map* map, int block, unsigned char* out);

#ifdef __cplusplus
}
#endif

#endif /* ZORWICK_GAME_H */

#ifdef ZORWICK_GAME_IMPLEMENTATION
#ifndef ZORWICK_GAME_IMPLEMENTED
#define ZORWICK_GAME_IMPLEMENTED

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Where the platform is POSIX, files are opened through descriptors, so that
 * only regular files are read (see zg__file_open). Defining
 * ZORWICK_GAME_NO_POSIX keeps to the C library alone. */
#if !defined(ZORWICK_GAME_NO_POSIX) && \
    (defined(__unix__) || defined(__unix) || (defined(__APPLE__) && defined(__MACH__)))
#include <unistd.h>
#if defined(_POSIX_VERSION)
#define ZG__POSIX 1
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif
#endif

#define ZG__BLOCK_RECORD 32
#define ZG__MAX_BLOCKS 2048
#define ZG__ANIM_AREA 65536
#define ZG__ANIM_RECORD 16
#define ZG__ANIM_TOP (ZG__ANIM_AREA - ZG__ANIM_RECORD)
#define ZG__MAX_ANIMS 2048
#define ZG__END_MARKER 0xFF
#define ZG__GRAPHICS_STORE 0x400000L
#define ZG__COLOUR_MAP 768
#define ZG__AUTHOR_LEN 64
#define ZG__BRUSHES 8

struct zg_map {
  int width, height, block_width, block_height, depth;
  int block_count, graphic_count, anim_count, graphic_size;
  int has_colour_map;
  unsigned char colour_map[ZG__COLOUR_MAP];
  char author[ZG_AUTHOR_FIELDS][ZG__AUTHOR_LEN + 1];
  /* The anim area as the editor keeps it: records downward from the top,
   * frame positions counted from its end. */
  unsigned char anims[ZG__ANIM_AREA];
  unsigned char* blocks;            /* block_count records */
  unsigned char* graphics;          /* graphic_count graphics */
  unsigned char* layers[ZG_LAYERS]; /* width x height little-endian cells, or NULL */
};

/* --- little-endian loads and stores -------------------------------------- */

static long zg__i32(const unsigned char* p) {
  unsigned long v = (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 |
                    (unsigned long)p[3] << 24;
  return v >= 0x80000000UL ? (long)(v - 0x80000000UL) - 0x7FFFFFFFL - 1 : (long)v;
}
static unsigned long zg__u32(const unsigned char* p) {
  return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 |
         (unsigned long)p[3] << 24;
}
static int zg__i16(const unsigned char* p) {
  unsigned v = (unsigned)p[0] | (unsigned)p[1] << 8;
  return v >= 0x8000u ? (int)v - 0x10000 : (int)v;
}
static unsigned long zg__be32(const unsigned char* p) {
  return (unsigned long)p[0] << 24 | (unsigned long)p[1] << 16 | (unsigned long)p[2] << 8 |
         (unsigned long)p[3];
}
static void zg__put32(unsigned char* p, long v) {
  unsigned long u = (unsigned long)v;
  p[0] = (unsigned char)(u & 0xFF);
  p[1] = (unsigned char)(u >> 8 & 0xFF);
  p[2] = (unsigned char)(u >> 16 & 0xFF);
  p[3] = (unsigned char)(u >> 24 & 0xFF);
}

static void zg__error(char* err, size_t errlen, const char* format, ...) {
  va_list args;
  if (!err || errlen == 0) return;
  va_start(args, format);
  vsnprintf(err, errlen, format, args);
  va_end(args);
}

static int zg__bytes_per_pixel(int depth) {
  switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

/* --- anim records ---------------------------------------------------------- */

typedef struct zg__anim_record {
  int type, delay, delay_counter, user_byte;
  long current, first, end; /* frame positions, negative */
} zg__anim_record;

static int zg__anim_offset(int i) { return ZG__ANIM_TOP - ZG__ANIM_RECORD * i; }

static int zg__slot_is_marker(const unsigned char* area, int i) {
  if (i < 0 || i >= ZG__ANIM_AREA / ZG__ANIM_RECORD) return 1;
  return area[zg__anim_offset(i)] == ZG__END_MARKER;
}

static zg__anim_record zg__load_anim(const unsigned char* area, int i) {
  const unsigned char* p = area + zg__anim_offset(i);
  zg__anim_record a;
  a.type = p[0];
  a.delay = p[1] >= 0x80 ? p[1] - 256 : p[1];
  a.delay_counter = p[2] >= 0x80 ? p[2] - 256 : p[2];
  a.user_byte = p[3];
  a.current = zg__i32(p + 4);
  a.first = zg__i32(p + 8);
  a.end = zg__i32(p + 12);
  return a;
}

static void zg__store_anim(unsigned char* area, int i, const zg__anim_record* a) {
  unsigned char* p = area + zg__anim_offset(i);
  p[0] = (unsigned char)a->type;
  p[1] = (unsigned char)(a->delay & 0xFF);
  p[2] = (unsigned char)(a->delay_counter & 0xFF);
  p[3] = (unsigned char)a->user_byte;
  zg__put32(p + 4, a->current);
  zg__put32(p + 8, a->first);
  zg__put32(p + 12, a->end);
}

/* The entry at a frame position, or 0 for a position outside the area. */
static long zg__frame_entry(const unsigned char* area, long pos) {
  if (pos > -4 || pos < -ZG__ANIM_AREA || pos % 4 != 0) return 0;
  return zg__i32(area + ZG__ANIM_AREA + pos);
}

static int zg__count_anims(const unsigned char* area) {
  int n = 0;
  while (!zg__slot_is_marker(area, n)) ++n;
  return n;
}

static void zg__reset(unsigned char* area) {
  int i;
  for (i = 0; !zg__slot_is_marker(area, i); ++i) {
    zg__anim_record a = zg__load_anim(area, i);
    if (a.type == ZG_ANIM_PINGPONG_FORWARD_BACKWARD_LEG) a.type = ZG_ANIM_PINGPONG_FORWARD;
    else if (a.type == ZG_ANIM_PINGPONG_REVERSE_FORWARD_LEG) a.type = ZG_ANIM_PINGPONG_REVERSE;
    else if (a.type == ZG_ANIM_ONCE_FINISHED) a.type = ZG_ANIM_ONCE;
    a.current = a.first;
    if ((a.type == ZG_ANIM_LOOP_REVERSE || a.type == ZG_ANIM_PINGPONG_REVERSE) && a.first != a.end)
      a.current = a.end - 4;
    a.delay_counter = a.delay;
    zg__store_anim(area, i, &a);
  }
}

static int zg__is_stepping(int type) {
  return type >= ZG_ANIM_LOOP_FORWARD && type <= ZG_ANIM_PINGPONG_FORWARD_BACKWARD_LEG;
}

/* One frame step of an anim whose delay has run out. Exactly one case applies
 * a step: a state entered here is not stepped again in the same tick. */
static void zg__step_frame(zg__anim_record* a) {
  const long s = a->first, e = a->end;
  long c = a->current;
  if (s == e) return; /* no frames: only the reference entry is ever shown */
  switch (a->type) {
    case ZG_ANIM_LOOP_FORWARD:
      c += 4;
      if (c == e) c = s;
      break;
    case ZG_ANIM_LOOP_REVERSE:
      c -= 4;
      if (c == s - 4) c = e - 4;
      break;
    case ZG_ANIM_ONCE:
      c += 4;
      if (c == e) {
        a->type = ZG_ANIM_ONCE_FINISHED;
        c = s;
      }
      break;
    case ZG_ANIM_ONCE_HOLD:
      if (c != e - 4) c += 4;
      break;
    case ZG_ANIM_PINGPONG_FORWARD:
    case ZG_ANIM_PINGPONG_REVERSE_FORWARD_LEG: {
      const long old = c;
      c = old + 4;
      if (c == e) {
        c = old - 4;
        a->type = a->type == ZG_ANIM_PINGPONG_FORWARD ? ZG_ANIM_PINGPONG_FORWARD_BACKWARD_LEG
                                                      : ZG_ANIM_PINGPONG_REVERSE;
        if (c < s) c = old; /* one frame only */
      }
      break;
    }
    case ZG_ANIM_PINGPONG_REVERSE:
    case ZG_ANIM_PINGPONG_FORWARD_BACKWARD_LEG:
      c -= 4;
      if (c == s - 4) {
        a->type = a->type == ZG_ANIM_PINGPONG_REVERSE ? ZG_ANIM_PINGPONG_REVERSE_FORWARD_LEG
                                                      : ZG_ANIM_PINGPONG_FORWARD;
        c = s + 4 < e ? s + 4 : s; /* one frame only: stay on it */
      }
      break;
    default:
      return; /* none, a finished once and unknown values never move */
  }
  a->current = c;
}

void zg_tick(zg_map* map) {
  int i;
  if (!map) return;
  for (i = 0; i < map->anim_count; ++i) {
    zg__anim_record a = zg__load_anim(map->anims, i);
    if (a.type == ZG_ANIM_NONE) continue; /* its counter does not run either */
    /* The counter is one signed byte: -128 less one is 127. */
    a.delay_counter = a.delay_counter == -128 ? 127 : a.delay_counter - 1;
    /* Keep the shown frame on the list, so that no step can walk off it. */
    if (a.first != a.end && zg__is_stepping(a.type) &&
        (a.current < a.first || a.current >= a.end || (a.current - a.first) % 4 != 0))
      a.current = a.current >= a.end ? a.end - 4 : a.first;
    if (a.delay_counter < 0) {
      a.delay_counter = a.delay;
      zg__step_frame(&a);
    }
    zg__store_anim(map->anims, i, &a);
  }
}

void zg_reset_anims(zg_map* map) {
  if (map) zg__reset(map->anims);
}

/* The block entry an anim shows now (block number x 32). */
static long zg__anim_shows(const zg_map* map, int i) {
  const zg__anim_record a = zg__load_anim(map->anims, i);
  if (a.type == ZG_ANIM_NONE || a.type == ZG_ANIM_ONCE_FINISHED || a.first == a.end)
    return zg__frame_entry(map->anims, a.first - 4);
  return zg__frame_entry(map->anims, a.current);
}

/* --- the checks a map must pass before anything indexes with its numbers -- */

/* Still blocks are multiples of 32 below the block count, anims multiples
 * of 16 from -16 x the anim count up to -16. */
static int zg__cells_valid(const unsigned char* cells, size_t count, int blocks, int anims) {
  const long block_limit = (long)blocks * ZG__BLOCK_RECORD;
  const long anim_limit = -16L * anims;
  size_t i;
  for (i = 0; i < count; ++i) {
    const int v = zg__i16(cells + 2 * i);
    if (v >= 0 ? (v >= block_limit || v % 32 != 0) : (v < anim_limit || v % 16 != 0)) return 0;
  }
  return 1;
}

/* The records of the area, filled from its top by chunk_size bytes: an end
 * marker inside them, each anim's list inside them and below the marker, and
 * no two lists sharing an entry. */
static int zg__anim_area_sound(const unsigned char* area, long chunk_size, char* err, size_t errlen) {
  const long lowest = ZG__ANIM_AREA - chunk_size;
  long marker_position;
  int count = 0, i;
  /* Each anim's entries [reference, end) are marked here to find overlaps. */
  unsigned char used[ZG__ANIM_AREA / 4];
  for (;; ++count) {
    if (zg__anim_offset(count) < lowest) {
      zg__error(err, errlen, "ANDT: no end marker after %d anim records", count);
      return 0;
    }
    if (area[zg__anim_offset(count)] == ZG__END_MARKER) break;
    if (count == ZG__MAX_ANIMS) {
      zg__error(err, errlen, "ANDT: more than %d anims", ZG__MAX_ANIMS);
      return 0;
    }
  }
  marker_position = -16L * (count + 1);
  memset(used, 0, sizeof used);
  for (i = 0; i < count; ++i) {
    const zg__anim_record a = zg__load_anim(area, i);
    long pos;
    if (a.first % 4 != 0 || a.end % 4 != 0) {
      zg__error(err, errlen, "ANDT: anim %d: frame positions %ld..%ld not multiples of 4", i,
                a.first, a.end);
      return 0;
    }
    if (a.first - 4 < -chunk_size || a.first > a.end || a.end > marker_position) {
      zg__error(err, errlen, "ANDT: anim %d: frame list %ld..%ld outside the chunk's frame lists",
                i, a.first, a.end);
      return 0;
    }
    for (pos = a.first - 4; pos < a.end; pos += 4) {
      unsigned char* u = &used[(ZG__ANIM_AREA + pos) / 4];
      if (*u) {
        zg__error(err, errlen, "ANDT: frame lists overlap at position %ld", pos);
        return 0;
      }
      *u = 1;
    }
  }
  return 1;
}

static int zg__frame_entries_valid(const unsigned char* area, int block_count, char* err,
                                   size_t errlen) {
  int i;
  for (i = 0; !zg__slot_is_marker(area, i); ++i) {
    const zg__anim_record a = zg__load_anim(area, i);
    const long end = a.end < 0 ? a.end : 0;
    long pos = a.first - 4 > -ZG__ANIM_AREA ? a.first - 4 : -ZG__ANIM_AREA;
    for (; pos < end; pos += 4) {
      const long entry = zg__frame_entry(area, pos);
      if (entry >= 0 && entry % ZG__BLOCK_RECORD == 0 &&
          entry < (long)block_count * ZG__BLOCK_RECORD)
        continue;
      zg__error(err, errlen, "ANDT: anim %d: entry %ld does not name one of %d blocks", i, entry,
                block_count);
      return 0;
    }
  }
  return 1;
}

static int zg__block_records_valid(const unsigned char* blocks, int block_count, int graphic_count,
                                   int graphic_size, char* err, size_t errlen) {
  const long limit = (long)graphic_size * graphic_count;
  int n, k;
  for (n = 0; n < block_count; ++n)
    for (k = 0; k < 4; ++k) {
      const long offset = zg__i32(blocks + n * ZG__BLOCK_RECORD + 4 * k);
      if (offset >= 0 && offset < limit && offset % graphic_size == 0) continue;
      zg__error(err, errlen, "BKDT: block %d: offset %ld is not one of %d graphics of %d bytes", n,
                offset, graphic_count, graphic_size);
      return 0;
    }
  return 1;
}

static int zg__sizes_sound(int width, int height, int bw, int bh, int depth, const char* what,
                           char* err, size_t errlen) {
  if (width <= 0 || height <= 0) {
    zg__error(err, errlen, "%s: map size %d x %d is not positive", what, width, height);
    return 0;
  }
  if (bw < 8 || bw > 128 || bh < 8 || bh > 128) {
    zg__error(err, errlen, "%s: block size %d x %d outside 8..128", what, bw, bh);
    return 0;
  }
  if (zg__bytes_per_pixel(depth) == 0) {
    zg__error(err, errlen, "%s: depth %d is not 8, 15, 16, 24 or 32", what, depth);
    return 0;
  }
  return 1;
}

/* --- building a map ------------------------------------------------------ */

/* What a map is made from, pointing into the caller's bytes until copied. */
typedef struct zg__parts {
  int width, height, block_width, block_height, depth, block_count, graphic_count;
  const unsigned char* colour_map;
  const unsigned char* blocks;
  const unsigned char* graphics;
  const unsigned char* layers[ZG_LAYERS];
  size_t layer_cells[ZG_LAYERS];
  char author[ZG_AUTHOR_FIELDS][ZG__AUTHOR_LEN + 1];
} zg__parts;

/* Checks the chunks read against each other and copies them into one new map, its
 * anims in their starting state. `area` is the anim area already laid out,
 * or NULL. */
static zg_map* zg__build(const zg__parts* p, const unsigned char* area, char* err, size_t errlen) {
  const size_t cells = (size_t)p->width * (size_t)p->height;
  const int graphic_size = p->block_width * p->block_height * zg__bytes_per_pixel(p->depth);
  const size_t block_bytes = (size_t)p->block_count * ZG__BLOCK_RECORD;
  const size_t graphic_bytes = (size_t)p->graphic_count * (size_t)graphic_size;
  size_t total = sizeof(zg_map), layer_bytes = 0, at;
  int anim_count = area ? zg__count_anims(area) : 0;
  int k;
  unsigned char* memory;
  zg_map* map;

  if (!zg__block_records_valid(p->blocks, p->block_count, p->graphic_count, graphic_size, err,
                               errlen))
    return NULL;
  if (area && !zg__frame_entries_valid(area, p->block_count, err, errlen)) return NULL;
  if (cells > ((size_t)-1) / 2) {
    zg__error(err, errlen, "the map is too large for this machine");
    return NULL;
  }
  for (k = 0; k < ZG_LAYERS; ++k) {
    if (!p->layers[k]) continue;
    if (p->layer_cells[k] != cells) {
      zg__error(err, errlen, "layer %d: %lu cells, the map has %lu", k,
                (unsigned long)p->layer_cells[k], (unsigned long)cells);
      return NULL;
    }
    if (!zg__cells_valid(p->layers[k], cells, p->block_count, anim_count)) {
      zg__error(err, errlen, "layer %d: a cell names a block or anim the map does not have", k);
      return NULL;
    }
    if (total > ((size_t)-1) - cells * 2 - layer_bytes) {
      zg__error(err, errlen, "the map is too large for this machine");
      return NULL;
    }
    layer_bytes += cells * 2;
  }
  total += block_bytes + graphic_bytes + layer_bytes;
  memory = (unsigned char*)malloc(total);
  if (!memory) {
    zg__error(err, errlen, "out of memory (%lu bytes)", (unsigned long)total);
    return NULL;
  }
  map = (zg_map*)(void*)memory;
  memset(map, 0, sizeof *map);
  map->width = p->width;
  map->height = p->height;
  map->block_width = p->block_width;
  map->block_height = p->block_height;
  map->depth = p->depth;
  map->block_count = p->block_count;
  map->graphic_count = p->graphic_count;
  map->graphic_size = graphic_size;
  map->anim_count = anim_count;
  if (p->colour_map) {
    map->has_colour_map = 1;
    memcpy(map->colour_map, p->colour_map, ZG__COLOUR_MAP);
  }
  memcpy(map->author, p->author, sizeof map->author);
  if (area) memcpy(map->anims, area, ZG__ANIM_AREA);
  else map->anims[ZG__ANIM_TOP] = ZG__END_MARKER;
  at = sizeof(zg_map);
  map->blocks = memory + at;
  if (block_bytes) memcpy(map->blocks, p->blocks, block_bytes);
  at += block_bytes;
  map->graphics = memory + at;
  if (graphic_bytes) memcpy(map->graphics, p->graphics, graphic_bytes);
  at += graphic_bytes;
  for (k = 0; k < ZG_LAYERS; ++k) {
    if (!p->layers[k]) continue;
    map->layers[k] = memory + at;
    memcpy(map->layers[k], p->layers[k], cells * 2);
    at += cells * 2;
  }
  zg__reset(map->anims);
  return map;
}

/* --- the map file -------------------------------------------------------- */

static const char* const zg__chunk_ids[] = {"MPHD", "EDHD", "ATHR", "CMAP", "BKDT", "ANDT",
                                            "BGFX", "BODY", "LYR1", "LYR2", "LYR3", "LYR4",
                                            "LYR5", "LYR6", "LYR7"};
enum { ZG__MPHD, ZG__EDHD, ZG__ATHR, ZG__CMAP, ZG__BKDT, ZG__ANDT, ZG__BGFX, ZG__BODY };

/* A chunk's name for a message, anything unprintable shown as '?'. */
static void zg__chunk_name(const unsigned char* id, char out[5]) {
  int i;
  for (i = 0; i < 4; ++i) out[i] = id[i] >= 0x20 && id[i] < 0x7f ? (char)id[i] : '?';
  out[4] = '\0';
}

static int zg__read_author(const unsigned char* d, size_t size, zg__parts* p, char* err,
                           size_t errlen) {
  size_t at = 0;
  int f;
  for (f = 0; f < ZG_AUTHOR_FIELDS; ++f) {
    int length = 0;
    while (at < size && d[at] != 0) {
      if (length == ZG__AUTHOR_LEN) {
        zg__error(err, errlen, "ATHR: a text longer than 64 characters");
        return 0;
      }
      p->author[f][length++] = (char)d[at++];
    }
    p->author[f][length] = '\0';
    if (at < size) ++at;
  }
  return 1;
}

/* The brushes after EDHD's 32 bytes: each one whole and of a size; their
 * cells are checked once the counts are known. */
static int zg__read_brushes(const unsigned char* e, size_t size, const unsigned char** cells,
                            size_t* counts, char* err, size_t errlen) {
  const int stored = zg__i16(e + 28);
  size_t at = 32;
  int slot;
  for (slot = 1; slot <= stored && slot <= ZG__BRUSHES; ++slot) {
    int w, h;
    size_t bytes;
    if (size - at < 4) {
      zg__error(err, errlen, "EDHD: brush %d cut short", slot);
      return 0;
    }
    w = zg__i16(e + at);
    h = zg__i16(e + at + 2);
    if (w <= 0 || h <= 0) {
      zg__error(err, errlen, "EDHD: brush %d has no size", slot);
      return 0;
    }
    bytes = (size_t)w * (size_t)h * 2 + 4;
    if (size - at < bytes) {
      zg__error(err, errlen, "EDHD: brush %d cut short", slot);
      return 0;
    }
    cells[slot - 1] = e + at + 4;
    counts[slot - 1] = (size_t)w * (size_t)h;
    at += bytes;
  }
  for (; slot <= ZG__BRUSHES; ++slot) cells[slot - 1] = NULL;
  return 1;
}

zg_map* zg_open_memory(const void* bytes, size_t size, char* err, size_t errlen) {
  const unsigned char* data = (const unsigned char*)bytes;
  static const unsigned char kNoBytes[1] = {0};
  unsigned char* area = NULL;
  const unsigned char* brushes[ZG__BRUSHES] = {NULL};
  size_t brush_cells[ZG__BRUSHES] = {0};
  unsigned long block_bytes = 0, graphic_bytes = 0;
  int have_header = 0, have_anims = 0, k;
  size_t at;
  zg__parts p;
  zg_map* map = NULL;

  zg__error(err, errlen, "%s", "");
  memset(&p, 0, sizeof p);
  if (!data) {
    zg__error(err, errlen, "no map data");
    return NULL;
  }
  if (size < 12 || memcmp(data, "FORM", 4) != 0) {
    zg__error(err, errlen, "not a map file: no FORM header");
    return NULL;
  }
  if ((unsigned long long)zg__be32(data + 4) + 8 != (unsigned long long)size) {
    zg__error(err, errlen, "FORM size does not match the file length");
    return NULL;
  }
  if (memcmp(data + 8, "FMAP", 4) != 0) {
    zg__error(err, errlen, "not a map file: FORM type is not FMAP");
    return NULL;
  }
  area = (unsigned char*)malloc(ZG__ANIM_AREA);
  if (!area) {
    zg__error(err, errlen, "out of memory");
    return NULL;
  }
  p.blocks = p.graphics = kNoBytes;

  /* Chunks come in any order, and a later copy of one replaces an earlier;
   * the rules between chunks run after the last. */
  for (at = 12; at != size;) {
    const unsigned char* h = data + at;
    unsigned long csize;
    const unsigned char* c;
    int kind = -1, i;
    char name[5];
    if (size - at < 8) {
      zg__error(err, errlen, "a chunk header is cut short");
      goto fail;
    }
    csize = zg__be32(h + 4);
    zg__chunk_name(h, name);
    if (csize > size - at - 8) {
      zg__error(err, errlen, "%s: chunk runs past the end of the file", name);
      goto fail;
    }
    c = h + 8;
    at += 8 + csize;
    for (i = 0; i < (int)(sizeof zg__chunk_ids / sizeof zg__chunk_ids[0]); ++i)
      if (memcmp(h, zg__chunk_ids[i], 4) == 0) kind = i;
    switch (kind) {
      case ZG__MPHD: {
        int capacity;
        if (csize >= 1 && c[0] >= 1 && c[0] <= 0x7F) {
          zg__error(err, errlen, "MPHD: format version is newer than this reader");
          goto fail;
        }
        if (csize < 24) {
          zg__error(err, errlen, "MPHD: shorter than 24 bytes");
          goto fail;
        }
        p.width = zg__i16(c + 4);
        p.height = zg__i16(c + 6);
        p.block_width = zg__i16(c + 12);
        p.block_height = zg__i16(c + 14);
        p.depth = zg__i16(c + 16);
        p.block_count = zg__i16(c + 20);
        p.graphic_count = zg__i16(c + 22);
        if (!zg__sizes_sound(p.width, p.height, p.block_width, p.block_height, p.depth, "MPHD", err,
                             errlen))
          goto fail;
        if (zg__i16(c + 18) != ZG__BLOCK_RECORD) {
          zg__error(err, errlen, "MPHD: block record size %d is not 32", zg__i16(c + 18));
          goto fail;
        }
        if (p.block_count < 0 || p.block_count > ZG__MAX_BLOCKS) {
          zg__error(err, errlen, "MPHD: block count %d outside 0..%d", p.block_count,
                    ZG__MAX_BLOCKS);
          goto fail;
        }
        capacity = (int)(ZG__GRAPHICS_STORE /
                         (p.block_width * p.block_height * zg__bytes_per_pixel(p.depth)));
        if (p.graphic_count < 0 || p.graphic_count > capacity) {
          zg__error(err, errlen, "MPHD: graphic count %d outside 0..%d", p.graphic_count,
                    capacity);
          goto fail;
        }
        have_header = 1;
        break;
      }
      case ZG__EDHD:
        if (csize < 32) {
          zg__error(err, errlen, "EDHD: shorter than 32 bytes");
          goto fail;
        }
        if (!zg__read_brushes(c, csize, brushes, brush_cells, err, errlen)) goto fail;
        break;
      case ZG__ATHR:
        if (!zg__read_author(c, csize, &p, err, errlen)) goto fail;
        break;
      case ZG__CMAP:
        if (csize != ZG__COLOUR_MAP) {
          zg__error(err, errlen, "CMAP: size is not 768 bytes");
          goto fail;
        }
        p.colour_map = c;
        break;
      case ZG__BKDT:
        if (csize > (unsigned long)ZG__MAX_BLOCKS * ZG__BLOCK_RECORD) {
          zg__error(err, errlen, "BKDT: larger than 65536 bytes");
          goto fail;
        }
        p.blocks = c;
        block_bytes = csize;
        break;
      case ZG__ANDT:
        if (csize > ZG__ANIM_AREA || csize < ZG__ANIM_RECORD || csize % 4 != 0) {
          zg__error(err, errlen, "ANDT: size not a multiple of 4 between 16 and 65536");
          goto fail;
        }
        memset(area, 0, ZG__ANIM_AREA);
        memcpy(area + ZG__ANIM_AREA - csize, c, csize);
        if (!zg__anim_area_sound(area, (long)csize, err, errlen)) goto fail;
        have_anims = 1;
        break;
      case ZG__BGFX:
        if (csize > (unsigned long)ZG__GRAPHICS_STORE) {
          zg__error(err, errlen, "BGFX: larger than 4194304 bytes");
          goto fail;
        }
        p.graphics = c;
        graphic_bytes = csize;
        break;
      default:
        if (kind >= ZG__BODY) {
          if (csize % 2 != 0) {
            zg__error(err, errlen, "%s: odd size", name);
            goto fail;
          }
          p.layers[kind - ZG__BODY] = c;
          p.layer_cells[kind - ZG__BODY] = csize / 2;
        }
        break; /* chunks of other kinds are passed over */
    }
  }

  if (!have_header) {
    zg__error(err, errlen, "no MPHD chunk");
    goto fail;
  }
  if ((unsigned long)p.block_count * ZG__BLOCK_RECORD > block_bytes) {
    zg__error(err, errlen, "BKDT: %lu bytes cannot hold %d blocks", block_bytes, p.block_count);
    goto fail;
  }
  if ((unsigned long)p.graphic_count *
          (unsigned long)(p.block_width * p.block_height * zg__bytes_per_pixel(p.depth)) >
      graphic_bytes) {
    zg__error(err, errlen, "BGFX: %lu bytes cannot hold %d graphics", graphic_bytes,
              p.graphic_count);
    goto fail;
  }
  {
    /* The brushes name blocks and anims as cells do. */
    const int anims = have_anims ? zg__count_anims(area) : 0;
    for (k = 0; k < ZG__BRUSHES; ++k)
      if (brushes[k] && !zg__cells_valid(brushes[k], brush_cells[k], p.block_count, anims)) {
        zg__error(err, errlen, "EDHD: brush %d names a block or anim the map does not have",
                  k + 1);
        goto fail;
      }
  }
  map = zg__build(&p, have_anims ? area : NULL, err, errlen);
fail:
  free(area);
  return map;
}

/* --- reading a file whole ---------------------------------------------------- */

/* The largest file read by name: far above any map, and low enough that
 * one more byte and a doubling of the buffer cannot overflow a size_t. */
#define ZG__LARGEST_FILE (((size_t)-1) / 4)
/* Where the file's size is not known beforehand, the buffer starts at this. */
#define ZG__FIRST_READ 65536

/* An open file, with what opening learnt of its size: `hint`, the size to
 * make the buffer for (0 when unknown), and `bound`, the most bytes to read
 * from it (ZG__LARGEST_FILE when there is no bound but the reader's). */
#ifdef ZG__POSIX

/* A pipe nobody writes to would keep a reader waiting for ever, and a device
 * can give bytes for ever or none: a game handed such a path must not hang.
 * So the path is opened without waiting (a pipe with no writer then opens at
 * once), and what it names is looked at before a byte is read. */
typedef struct zg__file {
  int fd;
  size_t hint, bound;
} zg__file;

static const char* zg__not_regular(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a regular file";
  if (S_ISFIFO(mode)) return "a pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

/* 1 with the file open; 0 with a message when the path cannot be opened
 * (*missing set) or names no regular file. */
static int zg__file_open(zg__file* file, const char* path, int* missing, char* err,
                         size_t errlen) {
  struct stat st;
  int flags = O_RDONLY | O_NONBLOCK;
#ifdef O_CLOEXEC
  flags |= O_CLOEXEC;
#endif
#ifdef O_NOCTTY
  flags |= O_NOCTTY; /* a terminal named by mistake stays no one's terminal */
#endif
  do
    file->fd = open(path, flags);
  while (file->fd < 0 && errno == EINTR);
  if (file->fd < 0) {
    *missing = 1;
    zg__error(err, errlen, "%s: cannot be opened", path);
    return 0;
  }
#ifndef O_CLOEXEC
  /* Strict C99 builds do not see the flag: the descriptor is kept from
   * programs the game starts as soon as it can be instead. */
  (void)fcntl(file->fd, F_SETFD, FD_CLOEXEC);
#endif
  if (fstat(file->fd, &st) != 0) {
    close(file->fd);
    zg__error(err, errlen, "%s: cannot be read", path);
    return 0;
  }
  if (!S_ISREG(st.st_mode)) {
    close(file->fd);
    zg__error(err, errlen, "%s: %s", path, zg__not_regular(st.st_mode));
    return 0;
  }
  /* The size is a hint only: a file may grow, and some regular files (those
   * the system makes up as they are read) give a size of 0. */
  file->hint = st.st_size > 0 && (unsigned long long)st.st_size < ZG__LARGEST_FILE
                   ? (size_t)st.st_size
                   : 0;
  file->bound = ZG__LARGEST_FILE;
  return 1;
}

/* Up to n bytes into `into`; 0 at the end of the file or, with *failed set,
 * on an error. */
static size_t zg__file_read(zg__file* file, unsigned char* into, size_t n, int* failed) {
  long got;
  if (n > (size_t)INT_MAX) n = (size_t)INT_MAX; /* what one read() surely takes */
  do
    got = (long)read(file->fd, into, n);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    *failed = 1;
    return 0;
  }
  return (size_t)got;
}

static void zg__file_close(zg__file* file) { close(file->fd); }

#else /* the C library alone, which cannot tell a regular file from a pipe */

typedef struct zg__file {
  FILE* f;
  size_t hint, bound;
} zg__file;

static int zg__file_open(zg__file* file, const char* path, int* missing, char* err,
                         size_t errlen) {
  long length;
  int first;
  file->f = fopen(path, "rb");
  if (!file->f) {
    *missing = 1;
    zg__error(err, errlen, "%s: cannot be opened", path);
    return 0;
  }
  /* A folder opens but gives no byte; its length is no length. */
  first = fgetc(file->f);
  if (first == EOF && ferror(file->f)) {
    fclose(file->f);
    zg__error(err, errlen, "%s: cannot be read", path);
    return 0;
  }
  /* Where the file can say its length, no more than that is read, so that
   * a device with no end gives no more bytes than its length of 0. */
  file->hint = 0;
  file->bound = ZG__LARGEST_FILE;
  if (fseek(file->f, 0, SEEK_END) == 0 && (length = ftell(file->f)) >= 0 &&
      (unsigned long)length < ZG__LARGEST_FILE)
    file->hint = file->bound = (size_t)length;
  if (fseek(file->f, 0, SEEK_SET) != 0) {
    fclose(file->f);
    zg__error(err, errlen, "%s: cannot be read", path);
    return 0;
  }
  return 1;
}

static size_t zg__file_read(zg__file* file, unsigned char* into, size_t n, int* failed) {
  const size_t got = fread(into, 1, n, file->f);
  if (got == 0 && ferror(file->f)) *failed = 1;
  return got;
}

static void zg__file_close(zg__file* file) { fclose(file->f); }

#endif

/* The whole of the file at path, read into a new buffer; NULL with a message
 * when it cannot be opened (*missing set), is no regular file, cannot be read
 * or holds more than `limit` bytes (at most ZG__LARGEST_FILE). */
static unsigned char* zg__read_file(const char* path, size_t limit, size_t* size, int* missing,
                                    char* err, size_t errlen) {
  zg__file file;
  unsigned char* bytes;
  size_t stop, capacity, n = 0;
  int failed = 0;
  *missing = 0;
  if (!zg__file_open(&file, path, missing, err, errlen)) return NULL;
  /* One byte past the limit tells a file that is too large. */
  stop = file.bound <= limit ? file.bound : limit + 1;
  /* One byte past the size known, so that the read that finds the end needs
   * no larger buffer. */
  capacity = file.hint == 0 ? ZG__FIRST_READ : file.hint + 1;
  if (capacity > stop) capacity = stop;
  bytes = (unsigned char*)malloc(capacity > 0 ? capacity : 1);
  while (bytes && n < stop) {
    size_t got;
    if (n == capacity) {
      const size_t larger = capacity <= stop / 2 ? capacity * 2 : stop;
      unsigned char* grown = (unsigned char*)realloc(bytes, larger);
      if (!grown) {
        free(bytes);
        bytes = NULL;
        break;
      }
      bytes = grown;
      capacity = larger;
    }
    got = zg__file_read(&file, bytes + n, capacity - n, &failed);
    n += got;
    if (got == 0) break;
  }
  zg__file_close(&file);
  if (!bytes) {
    zg__error(err, errlen, "%s: out of memory", path);
    return NULL;
  }
  if (failed || n > limit) {
    free(bytes);
    zg__error(err, errlen, n > limit ? "%s: larger than such a file can be" : "%s: cannot be read",
              path);
    return NULL;
  }
  *size = n;
  return bytes;
}

zg_map* zg_open(const char* path, char* err, size_t errlen) {
  unsigned char* bytes;
  size_t size = 0;
  int missing;
  zg_map* map;
  if (!path) {
    zg__error(err, errlen, "no file name");
    return NULL;
  }
  bytes = zg__read_file(path, ZG__LARGEST_FILE, &size, &missing, err, errlen);
  if (!bytes) return NULL;
  map = zg_open_memory(bytes, size, err, errlen);
  free(bytes);
  return map;
}

/* --- the exported side files ----------------------------------------------- */

/* The whole of basename.ext, read into a new buffer; NULL when it cannot be
 * opened (`missing` set) or read. At most `limit` bytes are accepted. */
static unsigned char* zg__read_side(const char* basename, const char* ext, size_t limit,
                                    size_t* size, int* missing, char* err, size_t errlen) {
  char path[4096];
  const size_t base_len = strlen(basename), ext_len = strlen(ext);
  *missing = 0;
  if (base_len + ext_len + 2 > sizeof path) {
    zg__error(err, errlen, "%s: name too long", basename);
    return NULL;
  }
  memcpy(path, basename, base_len);
  path[base_len] = '.';
  memcpy(path + base_len + 1, ext, ext_len + 1);
  return zg__read_file(path, limit, size, missing, err, errlen);
}

zg_map* zg_open_exported(const char* basename, const zg_exported_sizes* sizes, char* err,
                         size_t errlen) {
  unsigned char *cma = NULL, *abd = NULL, *gfx = NULL, *mar = NULL, *area = NULL;
  size_t cma_size = 0, abd_size = 0, gfx_size = 0, mar_size = 0;
  const size_t max_cells = (size_t)32767 * 32767;
  int missing, graphic_size, has_anims = 0;
  unsigned long s = 0;
  zg__parts p;
  zg_map* map = NULL;

  zg__error(err, errlen, "%s", "");
  if (!basename || !sizes) {
    zg__error(err, errlen, "no file name or sizes");
    return NULL;
  }
  if (!zg__sizes_sound(sizes->map_width, sizes->map_height, sizes->block_width,
                       sizes->block_height, sizes->depth, "sizes", err, errlen))
    return NULL;
  if (sizes->map_width > 32767 || sizes->map_height > 32767) {
    zg__error(err, errlen, "sizes: map size %d x %d larger than 32767", sizes->map_width,
              sizes->map_height);
    return NULL;
  }
  memset(&p, 0, sizeof p);
  p.width = sizes->map_width;
  p.height = sizes->map_height;
  p.block_width = sizes->block_width;
  p.block_height = sizes->block_height;
  p.depth = sizes->depth;
  graphic_size = p.block_width * p.block_height * zg__bytes_per_pixel(p.depth);

  cma = zg__read_side(basename, "CMA", ZG__COLOUR_MAP, &cma_size, &missing, err, errlen);
  if (!cma && (!missing || p.depth == 8)) goto done;
  if (cma && cma_size != ZG__COLOUR_MAP) {
    zg__error(err, errlen, "%s.CMA: size is not 768 bytes", basename);
    goto done;
  }
  abd = zg__read_side(basename, "ABD", 4 + ZG__ANIM_AREA + ZG__MAX_BLOCKS * ZG__BLOCK_RECORD,
                      &abd_size, &missing, err, errlen);
  if (!abd) goto done;
  gfx = zg__read_side(basename, "GFX", (size_t)ZG__GRAPHICS_STORE, &gfx_size, &missing, err,
                      errlen);
  if (!gfx) goto done;
  mar = zg__read_side(basename, "MAR", max_cells * 2, &mar_size, &missing, err, errlen);
  if (!mar) goto done;

  area = (unsigned char*)calloc(ZG__ANIM_AREA, 1);
  if (!area) {
    zg__error(err, errlen, "out of memory");
    goto done;
  }
  /* ABD is a length S, the last S bytes of the anim area, then the block
   * records; or, for a map without anims, the records alone. It holds anims
   * when its first word is such a length and the area it gives is sound. */
  if (abd_size >= 4) {
    s = zg__u32(abd);
    if (s >= 2 * ZG__ANIM_RECORD && s <= ZG__ANIM_AREA && s % 4 == 0 && s <= abd_size - 4 &&
        (abd_size - 4 - s) % ZG__BLOCK_RECORD == 0) {
      memcpy(area + ZG__ANIM_AREA - s, abd + 4, s);
      has_anims = zg__anim_area_sound(area, (long)s, NULL, 0) && zg__count_anims(area) > 0;
    }
  }
  if (has_anims) {
    p.blocks = abd + 4 + s;
    p.block_count = (int)((abd_size - 4 - s) / ZG__BLOCK_RECORD);
  } else {
    if (abd_size % ZG__BLOCK_RECORD != 0) {
      zg__error(err, errlen, "%s.ABD: neither anims and blocks nor whole blocks", basename);
      goto done;
    }
    p.blocks = abd;
    p.block_count = (int)(abd_size / ZG__BLOCK_RECORD);
  }
  if (p.block_count > ZG__MAX_BLOCKS) {
    zg__error(err, errlen, "%s.ABD: more than %d blocks", basename, ZG__MAX_BLOCKS);
    goto done;
  }
  if (gfx_size % (size_t)graphic_size != 0) {
    zg__error(err, errlen, "%s.GFX: %lu bytes are not whole graphics of %d bytes", basename,
              (unsigned long)gfx_size, graphic_size);
    goto done;
  }
  p.graphics = gfx;
  p.graphic_count = (int)(gfx_size / (size_t)graphic_size);
  if (mar_size % 2 != 0) {
    zg__error(err, errlen, "%s.MAR: odd size", basename);
    goto done;
  }
  p.layers[0] = mar;
  p.layer_cells[0] = mar_size / 2;
  p.colour_map = cma;
  map = zg__build(&p, has_anims ? area : NULL, err, errlen);
done:
  free(cma);
  free(abd);
  free(gfx);
  free(mar);
  free(area);
  return map;
}

void zg_close(zg_map* map) { free(map); }

/* --- asking ---------------------------------------------------------------- */

int zg_width(const zg_map* map) { return map ? map->width : 0; }
int zg_height(const zg_map* map) { return map ? map->height : 0; }
int zg_block_width(const zg_map* map) { return map ? map->block_width : 0; }
int zg_block_height(const zg_map* map) { return map ? map->block_height : 0; }
int zg_depth(const zg_map* map) { return map ? map->depth : 0; }
int zg_block_count(const zg_map* map) { return map ? map->block_count : 0; }
int zg_graphic_count(const zg_map* map) { return map ? map->graphic_count : 0; }
int zg_anim_count(const zg_map* map) { return map ? map->anim_count : 0; }

int zg_has_layer(const zg_map* map, int layer) {
  return map && layer >= 0 && layer < ZG_LAYERS && map->layers[layer] != NULL;
}

int zg_cell(const zg_map* map, int layer, int x, int y) {
  if (!zg_has_layer(map, layer) || x < 0 || y < 0 || x >= map->width || y >= map->height) return 0;
  return zg__i16(map->layers[layer] + 2 * ((size_t)y * (size_t)map->width + (size_t)x));
}

int zg_block_at(const zg_map* map, int layer, int x, int y) {
  int v;
  if (!zg_has_layer(map, layer) || x < 0 || y < 0 || x >= map->width || y >= map->height)
    return -1;
  v = zg_cell(map, layer, x, y);
  if (v >= 0) return v / ZG__BLOCK_RECORD;
  return (int)(zg__anim_shows(map, -v / 16 - 1) / ZG__BLOCK_RECORD);
}

int zg_block_info(const zg_map* map, int block, zg_block* out) {
  const unsigned char* r;
  int k;
  if (!map || !out || block < 0 || block >= map->block_count) return -1;
  r = map->blocks + (size_t)block * ZG__BLOCK_RECORD;
  out->background = zg__i32(r) / map->graphic_size;
  for (k = 0; k < 3; ++k) {
    const long offset = zg__i32(r + 4 + 4 * k);
    out->foreground[k] = offset == 0 ? -1 : offset / map->graphic_size;
  }
  out->user1 = zg__u32(r + 16);
  out->user2 = zg__u32(r + 20);
  out->user3 = (unsigned)r[24] | (unsigned)r[25] << 8;
  out->user4 = (unsigned)r[26] | (unsigned)r[27] << 8;
  out->user5 = r[28];
  out->user6 = r[29];
  out->user7 = r[30];
  out->flags = r[31];
  return 0;
}

int zg_anim_info(const zg_map* map, int anim, zg_anim* out) {
  zg__anim_record a;
  if (!map || !out || anim < 0 || anim >= map->anim_count) return -1;
  a = zg__load_anim(map->anims, anim);
  out->type = a.type;
  out->delay = a.delay;
  out->delay_counter = a.delay_counter;
  out->user_byte = a.user_byte;
  out->frame_count = (int)((a.end - a.first) / 4);
  out->frame = -1;
  if (a.first != a.end && a.current >= a.first && a.current < a.end)
    out->frame = (int)((a.current - a.first) / 4);
  out->reference_block = (int)(zg__frame_entry(map->anims, a.first - 4) / ZG__BLOCK_RECORD);
  out->block = (int)(zg__anim_shows(map, anim) / ZG__BLOCK_RECORD);
  return 0;
}

int zg_anim_frame(const zg_map* map, int anim, int frame) {
  zg__anim_record a;
  if (!map || anim < 0 || anim >= map->anim_count || frame < 0) return -1;
  a = zg__load_anim(map->anims, anim);
  if (frame >= (a.end - a.first) / 4) return -1;
  return (int)(zg__frame_entry(map->anims, a.first + 4L * frame) / ZG__BLOCK_RECORD);
}

int zg_anim_block(const zg_map* map, int anim) {
  if (!map || anim < 0 || anim >= map->anim_count) return -1;
  return (int)(zg__anim_shows(map, anim) / ZG__BLOCK_RECORD);
}

const char* zg_author(const zg_map* map, int field) {
  if (!map || field < 0 || field >= ZG_AUTHOR_FIELDS) return "";
  return map->author[field];
}

/* --- pictures -------------------------------------------------------------- */

/* A 5- or 6-bit channel widened to 8 bits by repeating its top bits, so that
 * full scale is 255. */
static unsigned char zg__widen5(unsigned v) { return (unsigned char)(v << 3 | v >> 2); }
static unsigned char zg__widen6(unsigned v) { return (unsigned char)(v << 2 | v >> 4); }

/* One stored pixel's R, G and B into o; true when it is the transparent
 * colour. */
static int zg__pixel(const zg_map* map, const unsigned char* s, unsigned char* o) {
  switch (map->depth) {
    case 8: {
      const unsigned char* c = map->colour_map + 3 * s[0];
      o[0] = c[0], o[1] = c[1], o[2] = c[2];
      return s[0] == 0;
    }
    case 15: /* 0RRRRRGG GGGBBBBB, first byte high */
      o[0] = zg__widen5((unsigned)s[0] >> 2 & 31);
      o[1] = zg__widen5(((unsigned)s[0] & 3) << 3 | (unsigned)s[1] >> 5);
      o[2] = zg__widen5((unsigned)s[1] & 31);
      return s[0] == 0x7C && s[1] == 0x1F;
    case 16: /* RRRRRGGG GGGBBBBB */
      o[0] = zg__widen5((unsigned)s[0] >> 3);
      o[1] = zg__widen6(((unsigned)s[0] & 7) << 3 | (unsigned)s[1] >> 5);
      o[2] = zg__widen5((unsigned)s[1] & 31);
      return s[0] == 0xF8 && s[1] == 0x1F;
    case 24:
      o[0] = s[0], o[1] = s[1], o[2] = s[2];
      return s[0] == 255 && s[1] == 0 && s[2] == 255;
    default: /* 32: the first byte carries no colour */
      o[0] = s[1], o[1] = s[2], o[2] = s[3];
      return s[1] == 255 && s[2] == 0 && s[3] == 255;
  }
}

int zg_block_rgba(const zg_map* map, int block, unsigned char* out) {
  const int bpp = map ? zg__bytes_per_pixel(map->depth) : 0;
  const unsigned char* r;
  long pixels, i;
  int k;
  if (!map || !out || block < 0 || block >= map->block_count) return -1;
  if (map->depth == 8 && !map->has_colour_map) return -1;
  r = map->blocks + (size_t)block * ZG__BLOCK_RECORD;
  pixels = (long)map->block_width * map->block_height;
  /* The background whole, then each foreground but its transparent pixels. */
  for (k = 0; k < 4; ++k) {
    const long offset = zg__i32(r + 4 * k);
    const unsigned char* g = map->graphics + offset;
    if (k > 0 && offset == 0) continue;
    for (i = 0; i < pixels; ++i) {
      unsigned char px[4];
      const int transparent = zg__pixel(map, g + i * bpp, px);
      if (k > 0 && transparent) continue;
      px[3] = transparent ? 0 : 255;
      memcpy(out + 4 * i, px, 4);
    }
  }
  return 0;
}

#endif /* ZORWICK_GAME_IMPLEMENTED */
#endif /* ZORWICK_GAME_IMPLEMENTATION */
