// The host's hold on the title library and its engine: loaded by the plain
// file name at construction, the engine handed back and the library unloaded
// at destruction, in that order.
#pragma once

#include "platform/dynamic_library.h"
#include "orvel_title_engine.h"
#include "title/engine_canvas.h"

namespace orvel {

constexpr const char* kTitleLibraryName = "Orvel_Kestrin.dll";

class TitleEngine {
 public:
  // A library that loads but yields no engine (no "GetTitleHost", or a null
  // result) posts a quit request with exit code 0 to the calling thread.
  TitleEngine();
  ~TitleEngine();
  TitleEngine(const TitleEngine&) = delete;
  TitleEngine& operator=(const TitleEngine&) = delete;

  // Null when the host has no engine; that never changes after construction.
  TitleHost* get() const { return engine_; }
  // The canvas size the engine was last handed.
  EngineCanvas& canvas() { return canvas_; }

 private:
  platform::DynamicLibrary library_;
  TitleHost* engine_ = nullptr;
  EngineCanvas canvas_;
};

}  // namespace orvel
