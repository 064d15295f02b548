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
  const char* family; /* the face's family name, UTF-8 */
  const char* file;   /* the font file */
  int32_t fallback;   /* 1 when the requested face lacks these characters */
} KestrinFontRun;

typedef void (*KestrinRunCallback)(void* context, const KestrinFontRun* run);
/* A character that no installed font covers, at UTF-16 index `index`. */
typedef void (*KestrinMissingCallback)(void* context, uint32_t code_point, int32_t index);

/* `font` is a TitleFontInfo record (face name, charset, height, bold,
 * italic), as the host hands it to SetFontInfo. Returns the number of
 * uncovered characters, or -1 when the arguments are unusable. */
typedef int32_t (*KestrinDescribeFontsFunction)(const void* font, const uint16_t* text, KestrinRunCallback on_run,
                                                KestrinMissingCallback on_missing, void* context);
#define KESTRIN_DESCRIBE_FONTS "KestrinDescribeFonts"

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_KESTRIN_REPORT_H */
