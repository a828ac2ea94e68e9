# Cross-compiles for i686 Windows with mingw-w64 GCC (win32 thread model);
# test programs run under Wine through tools/wine-run. Not the POSIX model: its thread
# library, linked into every module, takes a TLS slot per module load and never frees it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(triple i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${triple}-gcc-win32)
set(CMAKE_CXX_COMPILER ${triple}-g++-win32)
set(CMAKE_RC_COMPILER  ${triple}-windres)

# On i686, ld keeps a delay-load entry point (cmake/DelayLoadedSystemDlls.cmake) only when
# its own name is referenced. A call compiled for a DLL import names the import slot
# alone: ld then drops the entry point the slot should lead to, and the slot holds 0.
# Declared without the import attribute, system functions are called through their entry
# points, which every import library has. (x86_64 keeps them either way.)
set(CMAKE_C_FLAGS_INIT "-DDECLSPEC_IMPORT=")
set(CMAKE_CXX_FLAGS_INIT "-DDECLSPEC_IMPORT=")

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)
