# Cross-building kestrane-log, the in-process simulator and the unit tests
# for 64-bit Windows with Debian's mingw-w64 (the posix thread model, for
# std::thread and std::mutex). The libraries Debian does not build for
# Windows (SQLite, muParser, GoogleTest) and the header-only ones (CLI11,
# nlohmann-json) come from the prefix that scripts/windows-deps.sh makes:
# pass it as KESTRANE_WINDOWS_DEPS. Nothing is taken from the host's /usr,
# whose C headers are glibc's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KESTRANE_WINDOWS_DEPS})
# Programs (cmake, the page embedder) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One .exe that needs no MinGW DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The tests run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
