# Convenience targets; each one configures what it needs, so they work on a fresh clone.
BUILD_DIR ?= build
GENERATOR ?= Ninja
CMAKE_FLAGS ?=
JOBS ?= 2
WINDOWS_BUILD_DIR ?= build-windows
PACKAGE_DIR ?= build-package
WINDOWS_TOOLCHAIN := $(CURDIR)/cmake/mingw-w64-x86_64.cmake

.PHONY: all build run test windows test-windows package test-package clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts the benchmark in the folder that holds the shipped instance.
run: build
	cd data && ../$(BUILD_DIR)/pendrox

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The Windows programs (.exe), cross-built with mingw-w64; their tests run under Wine.
windows:
	cmake -S . -B $(WINDOWS_BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

test-windows: windows
	cd $(WINDOWS_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The release archives for Linux and Windows, in $(PACKAGE_DIR).
package:
	cmake -S . -B $(PACKAGE_DIR)/linux -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	  -DPENDROX_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_DIR)/linux -j $(JOBS)
	cpack --config $(PACKAGE_DIR)/linux/CPackConfig.cmake -B $(PACKAGE_DIR)
	cmake -S . -B $(PACKAGE_DIR)/windows -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) -DPENDROX_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_DIR)/windows -j $(JOBS)
	cpack --config $(PACKAGE_DIR)/windows/CPackConfig.cmake -B $(PACKAGE_DIR)

# Unpacks each archive into a temporary folder and runs the program there.
test-package: package
	bash tests/release/package_test.sh $(PACKAGE_DIR)

# Times the workload on the shipped instance and its cost curve (bench/run.sh; needs GNU time).
.PHONY: bench
bench: build
	BUILD_DIR=$(BUILD_DIR) bash bench/run.sh

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(PACKAGE_DIR)
