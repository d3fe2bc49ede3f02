# SPDX-License-Identifier: MIT
# The arm64 build for Debian-based phones, cross-compiled on a Debian 12
# amd64 machine from the :arm64 multiarch packages beside the native ones
# (tools/install-deps.sh --arm64 installs them):
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# No sysroot: the :arm64 libraries and their CMake packages live in the
# system's own /usr/lib/aarch64-linux-gnu, which CMAKE_LIBRARY_ARCHITECTURE
# makes CMake search first. Qt's host tools (moc, rcc, qmlcachegen...) are the
# native ones the :arm64 Qt packages name under /usr/lib/qt6.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the arm64 libraries")

# Nothing native may stand in for an arm64 library: only the arm64 folders
# and the architecture-independent headers are searched for them.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# The tests and tools run here under qemu's user-mode emulator, called
# directly (no binfmt_misc needed); the arm64 loader and libraries are found
# where multiarch put them.
find_program(ORBIN_QEMU_AARCH64 qemu-aarch64-static)
if(ORBIN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORBIN_QEMU_AARCH64})
endif()
