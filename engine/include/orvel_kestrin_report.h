/* The reference title engine's font report, beside GetTitleHost and
 * ReleaseTitleHost: which face draws each run of a text, and which characters
 * no installed font covers. Plain C, so any client can load it by name. */
#ifndef ORVEL_KESTRIN_REPORT_H
#define ORVEL_KESTRIN_REPORT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A run of UTF-16 units [start, start + length) drawn with one face. */
typedef struct KestrinFontRun {
  int32_t start;
  int32_t length;
  const char* family;  /* the face's family name, UTF-8 */
  const char* file;    /* the font file */
  int32_t fallback;    /* 1 when the requested face lacks these characters */
} KestrinFontRun;

typedef void (*KestrinRunCallback)(void* context, const KestrinFontRun* run);
/* A character that no installed font covers, at UTF-16 index `index`. */
typedef void (*KestrinMissingCallback)(void* context, uint32_t code_point, int32_t index);

/* `font` is a TitleFontInfo record (face name, charset, height, bold,
 * italic), as the host hands it to SetFontInfo. Returns the number of
 * uncovered characters, or -1 when the arguments are unusable. */
typedef int32_t (*KestrinDescribeFontsFunction)(const void* font, const uint16_t* text,
                                                KestrinRunCallback on_run,
                                                KestrinMissingCallback on_missing, void* context);
#define KESTRIN_DESCRIBE_FONTS "KestrinDescribeFonts"

/* What an engine was last asked to draw on the calling thread: its text and
 * the records in force. A reading host keeps its entries to itself; a tool
 * that renders an entry through the host reads back here what it drew. */
typedef struct KestrinTitleView {
  const uint16_t* text;  /* NUL-terminated UTF-16, valid until the next call */
  const void* font;      /* the TitleFontInfo record in force */
  float x, y;            /* the position, on the 320 by 240 reference canvas */
} KestrinTitleView;

/* 1 and the view when an engine on this thread has been given a text, else 0. */
typedef int32_t (*KestrinLastTitleFunction)(KestrinTitleView* view);
#define KESTRIN_LAST_TITLE "KestrinLastTitle"

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_KESTRIN_REPORT_H */
