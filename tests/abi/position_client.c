/* A caller in plain C that knows the library only as a binary: it finds the
 * exports by name (and on Windows by ordinal) and reaches interface operations
 * by their slot numbers. With --expect-quit it checks instead that a host whose
 * title library has no engine leaves a quit message with exit code 0. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <objbase.h>
#include <windows.h>
typedef HMODULE Library;
static Library OpenLibrary(const char* path) { return LoadLibraryA(path); }
static void CloseLibrary(Library library) { FreeLibrary(library); }
static void* FindByName(Library library, const char* name) { return (void*)GetProcAddress(library, name); }
static void* FindByOrdinal(Library library, int ordinal) {
  /* MAKEINTRESOURCEA puts the number where a name pointer is expected, which GetProcAddress takes
     as an ordinal. */
  return (void*)GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
}
/* COM has to be initialised on a thread before that thread uses it, so main calls this before it
   loads the library. */
static void PrepareThread(void) { CoInitializeEx(NULL, COINIT_APARTMENTTHREADED); }
/* The DLL reports what would be a C++ exception as a result code. */
static const int kCatchesAtBoundary = 1;
/* 1 and the exit code when the thread's queue holds a quit message. */
static int TakeQuitMessage(int* exit_code) {
  MSG message;
  /* PeekMessageW returns at once when nothing is queued, and PM_REMOVE takes the message off, so a
     second call can tell whether another was posted. */
  if (!PeekMessageW(&message, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) return 0;
  *exit_code = (int)message.wParam;
  return 1;
}
#else
#include <dlfcn.h>
typedef void* Library;
/* RTLD_NOW resolves every symbol at load time, so an unresolved one fails here and not in the
   middle of a check. */
static Library OpenLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void CloseLibrary(Library library) { dlclose(library); }
static void* FindByName(Library library, const char* name) { return dlsym(library, name); }
static void* FindByOrdinal(Library library, int ordinal) {
  (void)library;
  (void)ordinal;
  return NULL; /* shared objects have no ordinals */
}
static void PrepareThread(void) {}
/* The Linux library lets its C++ exceptions reach the caller, which a C caller cannot catch. */
static const int kCatchesAtBoundary = 0;
static int TakeQuitMessage(int* exit_code) {
  (void)exit_code;
  /* No message queue exists here, so a run with --expect-quit cannot pass on this platform. */
  return 0;
}
#endif

typedef int32_t Result;
typedef void* (*CreateFunction)(void);
typedef Result (*ReleaseFunction)(void*);
typedef Result (*BeginFunction)(void* self, int32_t expected);
/* No shared header ties these types to the library, so the compiler cannot notice a mismatch; the
   object is passed explicitly as the first argument. Text is uint16_t because wchar_t is four
   bytes wide on Linux. */
typedef Result (*AddFunction)(void* self, int32_t id, const uint16_t* text, int64_t start, int64_t end, float x,
                              float y);
typedef Result (*CountFunction)(void* self, int32_t* count);
typedef Result (*ByteGetter)(void* self, uint8_t* value);
typedef Result (*IntGetter)(void* self, int32_t* value);

static int passes = 0;
static int failures = 0;

/* A failed check is counted and the run goes on, so one run reports every mismatch it can reach. */
static void Check(int condition, const char* what) {
  printf("%s: %s\n", condition ? "ok" : "FAILED", what);
  if (condition) {
    ++passes;
  } else {
    ++failures;
  }
}

static void* Slot(void* interface_pointer, int position) {
  /* The first pointer in the object leads to its table of functions. Positions count from zero, so
     slot 20 is the twenty-first entry, and nothing here checks that the table is that long. */
  void** table = *(void***)interface_pointer;
  return table[position];
}

/* The order matters twice: main picks its functions by index, and an entry's index plus one is the
   ordinal expected for it. */
static const char* const kExports[4] = {"GetSubtitleDumperHost", "GetSubtitleParserHost", "ReleaseSubtitleDumperHost",
                                        "ReleaseSubtitleParserHost"};

int main(int argc, char** argv) {
  /* Exit codes are 2 for wrong usage or a library that does not load, 1 for failed checks and 0
     when all passed. */
  const int expect_quit = argc == 3 && strcmp(argv[2], "--expect-quit") == 0;
  if (argc != 2 && !expect_quit) {
    fprintf(stderr, "usage: %s path/to/the/library [--expect-quit]\n", argv[0]);
    return 2;
  }
  PrepareThread();
  Library library = OpenLibrary(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  CreateFunction get_dumper = (CreateFunction)FindByName(library, kExports[0]);
  CreateFunction get_parser = (CreateFunction)FindByName(library, kExports[1]);
  ReleaseFunction release_dumper = (ReleaseFunction)FindByName(library, kExports[2]);
  ReleaseFunction release_parser = (ReleaseFunction)FindByName(library, kExports[3]);
  Check(get_dumper && get_parser && release_dumper && release_parser, "four exports by name");
  /* Going on would call through a null function pointer. */
  if (failures) return 1;
  /* Where ordinals do not exist the lookup gives null and the whole block is skipped. */
  if (FindByOrdinal(library, 1) != NULL) {
    int ordinal;
    for (ordinal = 1; ordinal <= 4; ++ordinal) {
      /* Ordinal 3, for example, must give the same address as the name at index 2,
         ReleaseSubtitleDumperHost. */
      Check(FindByOrdinal(library, ordinal) == FindByName(library, kExports[ordinal - 1]), kExports[ordinal - 1]);
    }
    Check(FindByOrdinal(library, 5) == NULL, "no fifth ordinal");
  }

  if (expect_quit) {
    /* Starting at -1 means that a 0 seen later was really taken from the message. */
    int exit_code = -1;
    void* host = get_parser();
    Check(host != NULL, "a host without engine is still created");
    /* The left side runs first and fills exit_code before it is compared. It also removes the
       message, which the next check relies on. */
    Check(TakeQuitMessage(&exit_code) && exit_code == 0, "WM_QUIT with exit code 0 is queued");
    Check(!TakeQuitMessage(&exit_code), "exactly one quit message");
    Check(release_parser(host) == 0, "release of the host");
    CloseLibrary(library);
    printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
  }

  /* An array of 16-bit units with its own terminator, as a wide literal would have the wrong unit
     size on Linux. */
  static const uint16_t hello[] = {'H', 'e', 'l', 'l', 'o', 0};
  void* dumper = get_dumper();
  Check(((AddFunction)Slot(dumper, 20))(dumper, 1, hello, 0, 2000, 0.5f, 0.9f) == 1,
        "dumper slot 20 is AddSubtitle, returning the count 1");
  /* Null text and an end before the start (5 to 1) are still accepted and counted. */
  Check(((AddFunction)Slot(dumper, 20))(dumper, 2, NULL, 5, 1, 0.0f, 0.0f) == 2, "a second AddSubtitle returns 2");
  /* The list holds two entries at this point, so the count of 1 in the next check shows that this
     call emptied it. The expected 10 does not show up in that count. */
  Check(((BeginFunction)Slot(dumper, 19))(dumper, 10) == 0, "dumper slot 19 is BeginSubtitleList");
  Check(((AddFunction)Slot(dumper, 20))(dumper, 3, hello, 0, 1, 0.0f, 0.0f) == 1,
        "after BeginSubtitleList the count starts again at 1");
  if (kCatchesAtBoundary) {
    /* The cast makes the constant negative, like the signed result it is compared with. */
    Check(((BeginFunction)Slot(dumper, 19))(dumper, -4) == (int32_t)0x80070057,
          "BeginSubtitleList(-4) is E_INVALIDARG, not an exception");
    /* One entry was in the list before the refused call; a result of 2 would mean it had stayed. */
    Check(((AddFunction)Slot(dumper, 20))(dumper, 4, hello, 0, 1, 0.0f, 0.0f) == 1,
          "and leaves an empty list that takes entries");
  }
  Check(release_dumper(dumper) == 0, "release of the dumper");

  void* parser = get_parser();
  /* A value no empty list would report, so finding it unchanged proves that the failing call wrote
     nothing. */
  int32_t count = 77;
  Check(((CountFunction)Slot(parser, 4))(parser, &count) == (int32_t)0x80004005 && count == 77,
        "parser slot 4 is GetSubtitleCount: E_FAIL on an empty list, value untouched");
  /* Neither 0 nor 1, so a getter that succeeds without writing fails its check. */
  uint8_t face_enable = 9, shadow_enable = 9;
  int32_t face_alpha = 0;
  Check(((ByteGetter)Slot(parser, 6))(parser, &face_enable) == 0 && face_enable == 1, "parser slot 6 is GetFaceEnable");
  Check(((ByteGetter)Slot(parser, 8))(parser, &shadow_enable) == 0 && shadow_enable == 0,
        "parser slot 8 is GetShadowEnable");
  Check(((IntGetter)Slot(parser, 10))(parser, &face_alpha) == 0 && face_alpha == 255, "parser slot 10 is GetFaceAlpha");
  Check(release_parser(parser) == 0, "release of the parser");
  Check(release_parser(NULL) == 0 && release_dumper(NULL) == 0, "release of null");

  /* Both hosts are released before this, as the code that releases them is unloaded here. */
  CloseLibrary(library);
  printf("%d passed, %d failed\n", passes, failures);
  return failures == 0 ? 0 : 1;
}
