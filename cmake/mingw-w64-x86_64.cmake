# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model, which Qt's and the panel's std::thread-free code both accept and which
# gives C++11 threads to Qt's core).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(R2T6_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${R2T6_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${R2T6_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${R2T6_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${R2T6_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
