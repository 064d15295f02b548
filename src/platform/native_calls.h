// What each platform provides beneath the shared logic of src/platform/: its
// own calls, no policy. One implementation per platform (posix/, win32/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_subtitle.h"
#include "platform/file_system.h"
#include "text/wide_string.h"

namespace orvel::platform::native {

// The file system calls of this platform, as FileSystemCalls names them.
FileHandle OpenToRead(const WideString& path, std::size_t* size);
std::ptrdiff_t ReadAt(FileHandle file, char* into, std::size_t room, std::size_t offset);
FileHandle OpenToWrite(const WideString& path, bool empty);
std::ptrdiff_t Write(FileHandle file, const char* bytes, std::size_t size);
void StartWriteback(FileHandle file, std::size_t from, std::size_t to);
bool Flush(FileHandle file);
bool Close(FileHandle file);
Creation CreateNewFile(const WideString& path);
SaveTarget InspectSaveTarget(const WideString& path);
HRESULT ResolveSaveTarget(const WideString& path, WideString* target);
HRESULT MoveFileOver(const WideString& source, const WideString& target);
void RemoveFile(const WideString& path) noexcept;

// The size of a large page where PreferLargePages may give them.
constexpr std::size_t kLargePageBytes = std::size_t{1} << 21;
// A large file read into memory then takes a page fault every two megabytes
// instead of every four kilobytes.
void PreferLargePages(char* begin, std::size_t size) noexcept;
// The pages read as zeros after.
void ReleaseWholePages(char* begin, std::size_t size) noexcept;
// Backs the whole pages in [begin, begin + size), about to be written, all at
// once: one call costs less than a page fault for each.
void PrefaultPages(char* begin, std::size_t size) noexcept;

// A thread running `run`, with a stack of `stack_bytes` where the system lets
// a program choose it; joined when this goes away. Throws std::system_error
// when no thread can be started, as std::thread does.
class JoinedThread {
 public:
  JoinedThread(std::size_t stack_bytes, std::function<void()> run);
  ~JoinedThread();
  JoinedThread(const JoinedThread&) = delete;
  JoinedThread& operator=(const JoinedThread&) = delete;

 private:
  struct Running;
  std::unique_ptr<Running> running_;
};

// The processors of the calling thread's CPU set (which the threads it
// starts inherit); 0 when the system does not say.
std::size_t AffinityProcessors();
// The `cpu.max` texts of the process's control group and of each group above
// it, any of which may limit it; none where the platform has no such limit.
std::vector<std::string> CpuQuotaTexts();

// The directory part of `path` with its trailing separator; empty for a bare name.
WideString DirectoryPart(const WideString& path);

// A shared library by the name the system searches for; null when it is not found.
void* OpenLibrary(const char* windows_file_name);
void CloseLibrary(void* handle);
void* FindLibrarySymbol(void* handle, const char* name);

}  // namespace orvel::platform::native
