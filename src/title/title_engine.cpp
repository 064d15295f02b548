/*
 * Finds the functions that hand out and take back the engine by name in the loaded library. A
 * library that fails to load leaves the engine null and posts no quit request.
 */
#include "title/title_engine.h"

#include "platform/quit_request.h"

namespace orvel {

TitleEngine::TitleEngine() : library_(platform::DynamicLibrary::Load(kTitleLibraryName)) {
  if (!library_.IsLoaded()) return;
  auto get_title_host = reinterpret_cast<GetTitleHostFunction>(library_.FindSymbol(kGetTitleHostName));
  if (get_title_host != nullptr) engine_ = get_title_host();
  if (engine_ == nullptr) platform::PostQuitRequest(0);
}

TitleEngine::~TitleEngine() {
  if (engine_ == nullptr) return;
  // Looked up only now, while library_ is still loaded.
  auto release_title_host = reinterpret_cast<ReleaseTitleHostFunction>(library_.FindSymbol(kReleaseTitleHostName));
  if (release_title_host != nullptr) release_title_host(engine_);
  // library_ is unloaded after this body, once the engine is gone.
}

}  // namespace orvel
