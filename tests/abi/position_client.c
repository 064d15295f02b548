/* A caller in plain C that knows the library only as a binary: it finds the
 * exports by name and reaches interface operations by their slot numbers. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

typedef int32_t Result;
typedef void* (*CreateFunction)(void);
typedef Result (*ReleaseFunction)(void*);
typedef Result (*BeginFunction)(void* self, int32_t expected);
typedef Result (*AddFunction)(void* self, int32_t id, const uint16_t* text, int64_t start,
                              int64_t end, float x, float y);
typedef Result (*CountFunction)(void* self, int32_t* count);
typedef Result (*ByteGetter)(void* self, uint8_t* value);
typedef Result (*IntGetter)(void* self, int32_t* value);

static int passes = 0;
static int failures = 0;

static void Check(int condition, const char* what) {
  printf("%s: %s\n", condition ? "ok" : "FAILED", what);
  if (condition) {
    ++passes;
  } else {
    ++failures;
  }
}

static void* Slot(void* interface_pointer, int position) {
  void** table = *(void***)interface_pointer;
  return table[position];
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s path/to/libOrvel_Subtitle.so\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  CreateFunction get_dumper = (CreateFunction)dlsym(library, "GetSubtitleDumperHost");
  CreateFunction get_parser = (CreateFunction)dlsym(library, "GetSubtitleParserHost");
  ReleaseFunction release_dumper = (ReleaseFunction)dlsym(library, "ReleaseSubtitleDumperHost");
  ReleaseFunction release_parser = (ReleaseFunction)dlsym(library, "ReleaseSubtitleParserHost");
  Check(get_dumper && get_parser && release_dumper && release_parser, "four exports by name");
  if (failures) return 1;

  static const uint16_t hello[] = {'H', 'e', 'l', 'l', 'o', 0};
  void* dumper = get_dumper();
  Check(((AddFunction)Slot(dumper, 20))(dumper, 1, hello, 0, 2000, 0.5f, 0.9f) == 1,
        "dumper slot 20 is AddSubtitle, returning the count 1");
  Check(((AddFunction)Slot(dumper, 20))(dumper, 2, NULL, 5, 1, 0.0f, 0.0f) == 2,
        "a second AddSubtitle returns 2");
  Check(((BeginFunction)Slot(dumper, 19))(dumper, 10) == 0, "dumper slot 19 is BeginSubtitleList");
  Check(((AddFunction)Slot(dumper, 20))(dumper, 3, hello, 0, 1, 0.0f, 0.0f) == 1,
        "after BeginSubtitleList the count starts again at 1");
  Check(release_dumper(dumper) == 0, "release of the dumper");

  void* parser = get_parser();
  int32_t count = 77;
  Check(((CountFunction)Slot(parser, 4))(parser, &count) == (int32_t)0x80004005 && count == 77,
        "parser slot 4 is GetSubtitleCount: E_FAIL on an empty list, value untouched");
  uint8_t face_enable = 9, shadow_enable = 9;
  int32_t face_alpha = 0;
  Check(((ByteGetter)Slot(parser, 6))(parser, &face_enable) == 0 && face_enable == 1,
        "parser slot 6 is GetFaceEnable");
  Check(((ByteGetter)Slot(parser, 8))(parser, &shadow_enable) == 0 && shadow_enable == 0,
        "parser slot 8 is GetShadowEnable");
  Check(((IntGetter)Slot(parser, 10))(parser, &face_alpha) == 0 && face_alpha == 255,
        "parser slot 10 is GetFaceAlpha");
  Check(release_parser(parser) == 0, "release of the parser");
  Check(release_parser(NULL) == 0 && release_dumper(NULL) == 0, "release of null");

  dlclose(library);
  printf("%d passed, %d failed\n", passes, failures);
  return failures == 0 ? 0 : 1;
}
