# Cross build for 64-bit Windows with MinGW-w64, POSIX thread model (std::thread and
# std::mutex need it). Programs run under Wine through scripts/wine-run, so ctest and
# try_run work on this host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_DLLTOOL ${_mingw}-dlltool CACHE FILEPATH "dlltool for import libraries")
set(CMAKE_OBJDUMP ${_mingw}-objdump CACHE FILEPATH "objdump for PE files")

# Packages, libraries and headers come from the MinGW-w64 root, never from the build
# machine's own folders. The prefixes on CMAKE_PREFIX_PATH (installs made with this
# toolchain, such as IOCommon's) are roots as well, so that find_package finds what they
# hold as it does natively.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing beyond Windows itself at run time: the GCC runtime, the C++ library and
# winpthread are linked into every DLL and program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# One Wine prefix per build folder, so that builds never share registry or profile state.
get_filename_component(_iocommon_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${_iocommon_source}/scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wine-prefix)
