/*
 * Hands the exit code straight to the system's own function.
 */
#include "platform/quit_request.h"

#include <windows.h>

namespace orvel::platform {

void PostQuitRequest(int exit_code) { PostQuitMessage(exit_code); }

}  // namespace orvel::platform
