// A title library whose "GetTitleHost" yields no engine.
#include "call_record.h"
#include "title/title_host.h"

extern "C" __attribute__((visibility("default"))) orvel::TitleHost* GetTitleHost() {
  OrvelSendEvent("GetTitleHost");
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) HRESULT ReleaseTitleHost(orvel::TitleHost* engine) {
  OrvelSendEvent("ReleaseTitleHost", engine);
  return S_OK;
}
