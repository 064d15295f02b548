// A run of 32-bit words set to one value, as fast as the platform's C library
// fills memory: the background of every render is such a run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvel::platform {

void FillWords(std::uint32_t* words, std::size_t count, std::uint32_t value) noexcept;

}  // namespace orvel::platform
