/*
 * Looks the function up by name at each call, so the program links without it.
 */
#include "platform/quit_request.h"

#include <dlfcn.h>

namespace orvel::platform {

void PostQuitRequest(int exit_code) {
  using PostQuitMessageFunction = void (*)(int);
  auto* post = reinterpret_cast<PostQuitMessageFunction>(dlsym(RTLD_DEFAULT, "PostQuitMessage"));
  if (post != nullptr) post(exit_code);
}

}  // namespace orvel::platform
