// A title library that has no "GetTitleHost"; its "ReleaseTitleHost" only
// reports that it was (wrongly) called.
#include "call_record.h"
#include "orvel_title_engine.h"

ORVEL_ENGINE_EXPORT HRESULT ReleaseTitleHost(orvel::TitleHost* engine) {
  OrvelSendEvent("ReleaseTitleHost", engine);
  return S_OK;
}
