// Asks the calling thread's message loop to quit, as a host without a usable
// title engine must. On Windows this is PostQuitMessage; Linux has no message
// queue, so the request goes to a "PostQuitMessage(int)" of the process when
// the host application provides one, and is dropped otherwise.
#pragma once

namespace orvel::platform {

void PostQuitRequest(int exit_code);

}  // namespace orvel::platform
