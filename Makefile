# Convenience targets; each one configures what it needs, so they work on a fresh clone.
BUILD_DIR ?= build
GENERATOR ?= Ninja
CMAKE_FLAGS ?=
JOBS ?= 2

.PHONY: all build run test clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts the benchmark in the folder that holds the shipped instance.
run: build
	cd data && ../$(BUILD_DIR)/pendrox

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
