# Cross build for 64-bit ARM Linux with Debian's cross compiler (package g++-aarch64-linux-gnu):
#   cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Tests run the programs under qemu-aarch64 (package qemu-user). The emulator finds the ARM
# loader and libraries of a dynamically linked program in /usr/aarch64-linux-gnu (package
# libc6-arm64-cross, which the cross compiler brings along); a static one needs nothing.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

# (GoogleTest's C parts need the C compiler.)
set(PENDROX_AARCH64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${PENDROX_AARCH64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PENDROX_AARCH64_TRIPLET}-g++)

set(PENDROX_AARCH64_SYSROOT /usr/${PENDROX_AARCH64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${PENDROX_AARCH64_SYSROOT})
# Debian's multiarch packages for arm64 (dpkg --add-architecture arm64, then libmd-dev:arm64) put
# their libraries in /usr/lib/aarch64-linux-gnu, outside that folder: searched as a root of its own
# and named directly (a path under a root is not moved under another).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/lib/${PENDROX_AARCH64_TRIPLET})
list(APPEND CMAKE_LIBRARY_PATH /usr/lib/${PENDROX_AARCH64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(PENDROX_QEMU_AARCH64 qemu-aarch64)
if(NOT PENDROX_QEMU_AARCH64)
  set(PENDROX_QEMU_AARCH64 qemu-aarch64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${PENDROX_QEMU_AARCH64} -L ${PENDROX_AARCH64_SYSROOT})
