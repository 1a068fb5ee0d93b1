# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model: the store
# deciphers on std::thread). Programs and tests run through Wine; tools/windows uses this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMO_MINGW}-windres)

# The system's MinGW libraries, and the prefix the libraries Debian has no MinGW package of are
# built into (tools/windows-libraries).
set(CMAKE_FIND_ROOT_PATH /usr/${LUMO_MINGW} ${LUMO_WINDOWS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static, so that the programs run without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(LUMO_WINE NAMES wine wine64)
if(LUMO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMO_WINE})
endif()
