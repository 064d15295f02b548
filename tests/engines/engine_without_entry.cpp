// A title library that has no "GetTitleHost"; its "ReleaseTitleHost" only
// reports that it was (wrongly) called.
#include "call_record.h"
#include "title/title_host.h"

extern "C" __attribute__((visibility("default"))) HRESULT ReleaseTitleHost(orvel::TitleHost* engine) {
  OrvelSendEvent("ReleaseTitleHost", engine);
  return S_OK;
}
