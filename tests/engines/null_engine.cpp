// A title library whose "GetTitleHost" yields no engine.
#include "call_record.h"
#include "orvel_title_engine.h"

ORVEL_ENGINE_EXPORT orvel::TitleHost* GetTitleHost() {
  OrvelSendEvent("GetTitleHost");
  return nullptr;
}

ORVEL_ENGINE_EXPORT HRESULT ReleaseTitleHost(orvel::TitleHost* engine) {
  OrvelSendEvent("ReleaseTitleHost", engine);
  return S_OK;
}
