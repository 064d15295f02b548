#include "platform/file_system.h"

namespace orvel::platform {
namespace {

// A file that is removed when the save that made it does not complete.
class TemporaryFile {
 public:
  ~TemporaryFile() {
    if (!path.empty()) FileSystem().remove_file(path);
  }
  WideString path;
};

}  // namespace

FileSystemCalls& FileSystem() {
  static FileSystemCalls calls = SystemFileSystemCalls();
  return calls;
}

HRESULT SaveFile(const WideString& target, const std::function<HRESULT(const WideString& path)>& write) {
  const FileSystemCalls& calls = FileSystem();
  WideString resolved;
  if (calls.resolve_save_target(target, &resolved) < 0) return E_FAIL;
  TemporaryFile temporary;
  const HRESULT created = calls.create_file_beside(resolved, &temporary.path);
  if (created == kDirectoryRefused && calls.is_writable_file(resolved)) {
    // No new file may go beside it: overwrite in place, as a plain save does.
    // This one case keeps no earlier file when the write fails part way.
    const HRESULT written = write(resolved);
    return written < 0 ? written : calls.flush_file(resolved);
  }
  if (created < 0) return E_FAIL;
  HRESULT result = write(temporary.path);
  if (result >= 0) result = calls.flush_file(temporary.path);
  if (result >= 0) result = calls.move_file_over(temporary.path, resolved);
  if (result >= 0) temporary.path.clear();  // it is the target now
  return result;
}

}  // namespace orvel::platform
