#include "platform/file_system.h"

namespace orvel::platform {
namespace {

// A file that is removed when the save that made it does not complete.
class TemporaryFile {
 public:
  ~TemporaryFile() {
    if (!path.empty()) calls::RemoveFile(path);
  }
  WideString path;
};

}  // namespace

HRESULT SaveFile(const WideString& target, const std::function<HRESULT(const WideString& path)>& write) {
  WideString resolved;
  if (calls::ResolveSaveTarget(target, &resolved) < 0) return E_FAIL;
  TemporaryFile temporary;
  const HRESULT created = calls::CreateFileBeside(resolved, &temporary.path);
  if (created == calls::kDirectoryRefused && calls::IsWritableFile(resolved)) {
    // No new file may go beside it: overwrite in place, as a plain save does.
    // This one case keeps no earlier file when the write fails part way.
    const HRESULT written = write(resolved);
    return written < 0 ? written : calls::FlushFile(resolved);
  }
  if (created < 0) return E_FAIL;
  HRESULT result = write(temporary.path);
  if (result >= 0) result = calls::FlushFile(temporary.path);
  if (result >= 0) result = calls::MoveFileOver(temporary.path, resolved);
  if (result >= 0) temporary.path.clear();  // it is the target now
  return result;
}

}  // namespace orvel::platform
