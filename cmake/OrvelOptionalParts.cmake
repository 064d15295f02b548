# The parts a user may go without: what each needs, and whether it is built.
# Every probe sets `out` to why the part cannot be built here, or to "".

include(CheckCXXSourceCompiles)

# Tests: GoogleTest (installed on Linux; its sources, built with the cross
# compiler, for Windows) and a way to run what the build makes.
function(orvel_tests_missing out)
  set(missing "")
  if(WIN32)
    set(ORVEL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows test suite")
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
      find_program(ORVEL_EMULATOR_PROGRAM ${emulator})
    endif()
    if(NOT EXISTS ${ORVEL_GTEST_SOURCE_DIR}/CMakeLists.txt)
      set(missing "no GoogleTest sources in ${ORVEL_GTEST_SOURCE_DIR} (Debian: googletest)")
    elseif(CMAKE_CROSSCOMPILING AND NOT ORVEL_EMULATOR_PROGRAM)
      set(missing "nothing here runs Windows programs (Debian: wine)")
    endif()
  else()
    find_package(GTest QUIET)
    find_program(ORVEL_LOCALEDEF localedef)
    if(NOT GTest_FOUND)
      set(missing "GoogleTest not found (Debian: libgtest-dev)")
    elseif(NOT ORVEL_LOCALEDEF)
      set(missing "localedef not found, which builds the test locales (Debian: locales)")
    endif()
  endif()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# Benchmarks: Google Benchmark, and the reference engine to draw with.
function(orvel_benchmarks_missing out)
  set(missing "")
  if(WIN32)
    set(missing "they draw with the reference engine, which is Linux only")
  elseif(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(missing "this build's programs cannot run here")
  else()
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
      set(missing "Google Benchmark not found (Debian: libbenchmark-dev)")
    endif()
  endif()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# Fuzzers: clang's libFuzzer, and POSIX (the fuzzer opens the engine with dlopen).
function(orvel_fuzzers_supported out)
  set(missing "")
  if(ORVEL_BUILD_FUZZERS)
    if(WIN32)
      set(missing "the fuzzers are POSIX programs")
    elseif(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(missing "libFuzzer needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
    else()
      set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
      check_cxx_source_compiles([[
        #include <cstddef>
        #include <cstdint>
        extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
      ]] ORVEL_HAVE_LIBFUZZER)
      if(NOT ORVEL_HAVE_LIBFUZZER)
        set(missing "${CMAKE_CXX_COMPILER} cannot link -fsanitize=fuzzer (Debian: libclang-rt-dev)")
      endif()
    endif()
  endif()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# Sets ORVEL_WITH_<part> from ORVEL_BUILD_<part> (ON, OFF or AUTO) and what
# the probe `probe` finds missing; one status line when the part is left out.
macro(orvel_decide_part part label probe)
  string(TOUPPER "${ORVEL_BUILD_${part}}" orvel_setting)
  set(ORVEL_WITH_${part} OFF)
  if(orvel_setting STREQUAL "AUTO" OR ORVEL_BUILD_${part})
    cmake_language(CALL ${probe} orvel_missing)
    if(NOT orvel_missing)
      set(ORVEL_WITH_${part} ON)
    elseif(orvel_setting STREQUAL "AUTO")
      message(STATUS "${label}: skipped, ${orvel_missing}")
    else()
      message(FATAL_ERROR "ORVEL_BUILD_${part}=${ORVEL_BUILD_${part}}, but ${orvel_missing}")
    endif()
  else()
    message(STATUS "${label}: off (ORVEL_BUILD_${part}=${ORVEL_BUILD_${part}})")
  endif()
endmacro()
