# Convenience targets; each one configures what it needs, so they work on a fresh clone.
BUILD_DIR ?= build
# Ninja where it is installed, else CMake's default generator here (Unix Makefiles; the backslash
# keeps the name one word in the commands below).
GENERATOR ?= $(if $(shell command -v ninja),Ninja,Unix\ Makefiles)
# A build folder keeps the generator it was configured with, which CMake insists on: `make run`
# before Ninja is installed, then `make test` after it, go on with Unix Makefiles.
generator_option = $(if $(wildcard $(1)/CMakeCache.txt),,-G $(GENERATOR))
# $(call configure,DIR,OPTIONS): configures the build folder DIR with OPTIONS, CMAKE_FLAGS last so
# that they can override them. configure_native is the configure of $(BUILD_DIR), the native
# Release build that build, run, record, bench-portable and cost-build share.
configure = cmake -S . -B $(1) $(call generator_option,$(1)) $(2) $(CMAKE_FLAGS)
configure_native = $(call configure,$(BUILD_DIR),-DCMAKE_BUILD_TYPE=Release)
# ctest, followed by the reason of each skipped test (tests/build/ctest_reasons.sh), with ctest's
# status.
CTEST := bash $(CURDIR)/tests/build/ctest_reasons.sh
CMAKE_FLAGS ?=
JOBS ?= 2
WINDOWS_BUILD_DIR ?= build-windows
AARCH64_BUILD_DIR ?= build-aarch64
# The static qemu-aarch64 (Debian's qemu-user-static, taken as a file: make emulator) that
# tests/emulation/binfmt_run.sh registers in a binfmt_misc of a user namespace's own.
EMULATION_DIR ?= build-emulation
STATIC_QEMU := $(abspath $(EMULATION_DIR))/qemu-aarch64-static
RELEASE_DIR ?= build-release
RELEASE_WORK_DIR ?= build-release-work
WINDOWS_TOOLCHAIN := $(CURDIR)/cmake/mingw-w64-x86_64.cmake
AARCH64_TOOLCHAIN := $(CURDIR)/cmake/aarch64-linux-gnu.cmake
# The cross compiler of the other platforms (CONTRIBUTING.md, The cross compiler): Zig, pinned by
# package.json and package-lock.json and installed by npm ci into node_modules; its cache, shared
# by every Zig build folder, is ZIG_CACHE_DIR.
ZIG_TOOLCHAIN := $(CURDIR)/cmake/zig.cmake
ZIG_CACHE_DIR ?= build-zig-cache
PORTABLE_DIR ?= build-portable
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120
# The fuzz target's reader may take 1 MiB of matrices (tests/fuzz/CMakeLists.txt), so a single
# allocation above 128 MB is a finding; the resident limit stands above the build's own footprint.
FUZZ_RSS_LIMIT_MB ?= 1024
# A sanitizer report ends a program with status 66, so it never passes for the status 1 of a failure.
SANITIZER_ENV := ASAN_OPTIONS=exitcode=66 UBSAN_OPTIONS=exitcode=66:print_stacktrace=1
# The workload never gets down to 45 slots on it: all 100 generations run every operator.
WORKLOAD_INSTANCE := tests/data/crowded100.ttp

.PHONY: all build run record test windows test-windows emulator aarch64 test-aarch64 portable \
  test-portable \
  release package test-release test-package test-reproducible clean help

all: build

help:
	@echo "make build          configure and build everything in $(BUILD_DIR) (Release)"
	@echo "make run            build pendrox alone, then start it in data/ beside the shipped instance"
	@echo "make record         build pendrox-trace, then make a record of three verified runs in"
	@echo "                    $(BUILD_DIR)/record.json (pendrox-trace --verify --runs 3 in data/)"
	@echo "make test           build, then run the whole test suite with CTest"
	@echo "make test-sanitize  the test suite and one full workload under ASan and UBSan"
	@echo "make memcheck       one full workload under valgrind; every heap block must be freed"
	@echo "make fuzz           the instance reader's fuzz target for FUZZ_SECONDS ($(FUZZ_SECONDS)) s"
	@echo "make windows        cross-build the Windows programs in $(WINDOWS_BUILD_DIR)"
	@echo "make test-windows   the Windows unit and end-to-end tests, under Wine"
	@echo "make emulator       fetch Debian's static qemu-aarch64 into $(EMULATION_DIR) (a file, not"
	@echo "                   installed), which starts aarch64 programs in tests/emulation/binfmt_run.sh"
	@echo "make aarch64        cross-build the 64-bit ARM Linux programs in $(AARCH64_BUILD_DIR)"
	@echo "make test-aarch64   the Linux test suite of the ARM build, under qemu-aarch64 (the tests whose"
	@echo "                   programs start their own file through tests/emulation/binfmt_run.sh)"
	@echo "make portable       the Linux programs on musl, built by the pinned Zig (npm ci), in"
	@echo "                   $(PORTABLE_DIR)/x86_64-linux-musl and $(PORTABLE_DIR)/aarch64-linux-musl"
	@echo "make test-portable  their goldens and --verify, the aarch64 ones under qemu-aarch64"
	@echo "make release        every release archive and SHA256SUMS in $(RELEASE_DIR) (= make package)"
	@echo "make test-release   unpack each archive and run its programs (= make test-package)"
	@echo "make test-reproducible  the release and a build of the commit in a clone elsewhere must be"
	@echo "                        byte-identical"
	@echo "make test-windows-arm64 the release's ARM64 Windows programs under Wine for ARM64, in an"
	@echo "                        arm64 Debian root made once in $(WINE_ARM64_DIR) (needs root)"
	@echo "make bench          time the workload and its cost curve (bench/run.sh)"
	@echo "make bench-portable the shipped workload with glibc's rand() and with the copy of glibc's"
	@echo "                   generator (pendrox-trace-portable), alternating; their wall-time ratio"
	@echo "make cost           the workload's instructions (valgrind) against bench/cost-baseline.txt"
	@echo "make cost-update    record the current instruction counts as the new baseline"
	@echo "make cost-build     the Release programs that make cost runs (with pendrox-trace-msvcrt and"
	@echo "                   pendrox-trace-portable)"
	@echo "make test-cost-guard  check that make cost catches one extra distance call per generation"
	@echo "make test-fresh-root  set-up and make test in a fresh Debian 12 root without /proc (needs"
	@echo "                     root and debootstrap: apt-get install debootstrap)"
	@echo "make golden         re-record the golden traces this project records (GOLDEN_PLATFORMS;"
	@echo "                   GOLDEN_WINDOWS=native records the Windows ones without Wine)"
	@echo "make clean          remove every build folder"

build:
	$(configure_native)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds pendrox alone (make build and make test build the tools and the tests) and starts it in
# the folder that holds the shipped instance.
run:
	$(configure_native)
	cmake --build $(BUILD_DIR) --target pendrox -j $(JOBS)
	cd data && $(abspath $(BUILD_DIR))/pendrox

# A record as a contestant makes one with the published archive (README.md, When the number looks
# wrong), with this build's pendrox-trace: three verified runs in data/, beside the shipped
# instance; the record goes to the build folder, out of the source tree.
record:
	$(configure_native)
	cmake --build $(BUILD_DIR) --target pendrox-trace -j $(JOBS)
	cd data && $(abspath $(BUILD_DIR))/pendrox-trace --verify --runs 3 \
	  --record $(abspath $(BUILD_DIR))/record.json

test: build
	cd $(BUILD_DIR) && $(CTEST) --output-on-failure -j $(JOBS)

# Reliability checks. test-sanitize: the whole test suite and one full workload built with
# AddressSanitizer and UndefinedBehaviorSanitizer; memcheck: one full workload of the Release build
# under valgrind, which must free every heap block; fuzz: the instance reader's fuzz target for
# FUZZ_SECONDS seconds, fed by the seeds in tests/fuzz/corpus.
.PHONY: test-sanitize memcheck fuzz
test-sanitize:
	$(call configure,$(SANITIZE_DIR),-DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DPENDROX_SANITIZE=ON)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) $(CTEST) --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) bash tests/reliability/full_workload.sh $(WORKLOAD_INSTANCE) \
	  $(CURDIR)/$(SANITIZE_DIR)/pendrox

memcheck: build
	bash tests/reliability/full_workload.sh $(WORKLOAD_INSTANCE) valgrind --error-exitcode=66 \
	  --leak-check=full --errors-for-leak-kinds=all --log-file=$(CURDIR)/$(BUILD_DIR)/memcheck.log \
	  $(CURDIR)/$(BUILD_DIR)/pendrox
	grep -A 8 'HEAP SUMMARY' $(BUILD_DIR)/memcheck.log
	grep -q 'All heap blocks were freed' $(BUILD_DIR)/memcheck.log

fuzz:
	$(call configure,$(FUZZ_DIR),-DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DPENDROX_FUZZ=ON -DPENDROX_BUILD_TESTS=OFF)
	cmake --build $(FUZZ_DIR) --target pendrox-fuzz-reader -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/findings
	$(FUZZ_DIR)/tests/fuzz/pendrox-fuzz-reader -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	  -timeout=10 -malloc_limit_mb=128 -rss_limit_mb=$(FUZZ_RSS_LIMIT_MB) -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_DIR)/findings/ \
	  $(FUZZ_DIR)/corpus tests/fuzz/corpus

# The Windows programs (.exe), cross-built with mingw-w64; their tests run under Wine.
windows:
	$(call configure,$(WINDOWS_BUILD_DIR),-DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN))
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

test-windows: windows
	cd $(WINDOWS_BUILD_DIR) && $(CTEST) --output-on-failure -j $(JOBS)

# Fetched once (tests/emulation/fetch_qemu.sh); make clean removes it.
emulator: $(STATIC_QEMU)

$(STATIC_QEMU):
	bash tests/emulation/fetch_qemu.sh $(EMULATION_DIR)

# The 64-bit ARM Linux programs, cross-built like the release ones (static); the whole Linux test
# suite runs them under qemu-aarch64, the tests whose programs start their own file through
# tests/emulation/binfmt_run.sh.
aarch64:
	$(call configure,$(AARCH64_BUILD_DIR),-DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(AARCH64_TOOLCHAIN) -DPENDROX_RELEASE=ON \
	  -DPENDROX_STATIC_QEMU=$(STATIC_QEMU))
	cmake --build $(AARCH64_BUILD_DIR) -j $(JOBS)

test-aarch64: aarch64 emulator
	cd $(AARCH64_BUILD_DIR) && $(CTEST) --output-on-failure -j $(JOBS)

# The pinned cross compiler, installed by npm ci from package-lock.json (npm writes its own
# node_modules/.package-lock.json at every install).
node_modules/.package-lock.json: package.json package-lock.json
	npm ci --ignore-scripts

# The Linux programs on musl, built by the cross compiler (cmake/zig.cmake): static, with the
# project's copy of glibc's generator, as the macOS programs are built; test-portable checks them
# against the glibc goldens and --verify (tests/portable/musl_test.sh), the aarch64 ones under
# qemu-aarch64 (--verify through tests/emulation/binfmt_run.sh), and fails when either set fails.
PORTABLE_TARGETS := x86_64-linux-musl aarch64-linux-musl
portable: node_modules/.package-lock.json
	$(foreach target,$(PORTABLE_TARGETS),\
	  $(call configure,$(PORTABLE_DIR)/$(target),-DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_TOOLCHAIN_FILE=$(ZIG_TOOLCHAIN) -DPENDROX_ZIG_TARGET=$(target) \
	    -DPENDROX_ZIG_CACHE_DIR=$(abspath $(ZIG_CACHE_DIR)) -DPENDROX_BUILD_TESTS=OFF) && \
	  cmake --build $(PORTABLE_DIR)/$(target) --target pendrox pendrox-trace -j $(JOBS) &&) true

test-portable: portable emulator
	status=0; \
	bash tests/portable/musl_test.sh $(PORTABLE_DIR)/x86_64-linux-musl \
	  "Advanced Micro Devices X86-64" || status=1; \
	bash tests/portable/musl_test.sh $(PORTABLE_DIR)/aarch64-linux-musl AArch64 qemu-aarch64 \
	  $(STATIC_QEMU) || status=1; \
	exit $$status

# Every release archive and SHA256SUMS in $(RELEASE_DIR), built reproducibly (packaging/release.sh;
# the builds are in $(RELEASE_WORK_DIR)). `make package` is the same target.
release: node_modules/.package-lock.json
	GENERATOR="$(GENERATOR)" JOBS="$(JOBS)" CMAKE_FLAGS="$(CMAKE_FLAGS)" \
	  ZIG_CACHE_DIR="$(abspath $(ZIG_CACHE_DIR))" \
	  bash packaging/release.sh $(RELEASE_DIR) $(RELEASE_WORK_DIR)

package: release

# Checks the archives and SHA256SUMS, unpacks each archive into a temporary folder and runs the
# programs there (tests/release/package_test.sh; the aarch64 pendrox-trace --verify through
# tests/emulation/binfmt_run.sh).
test-release: release emulator
	bash tests/release/package_test.sh $(RELEASE_DIR) $(STATIC_QEMU)

test-package: test-release

# The release's ARM64 Windows programs under Wine for ARM64 (tests/windows/arm64_test.sh): an arm64
# Debian 12 root with Debian's Wine, made once in $(WINE_ARM64_DIR) by tests/windows/arm64_root.sh
# (needs root and debootstrap) and kept there, runs them through a binfmt_misc of its own. The
# Windows unit suite for ARM64, built by the pinned Zig in $(WINDOWS_ARM64_DIR), gives the unit
# tests of what Wine answers the program.
WINE_ARM64_DIR ?= build-wine-arm64
WINDOWS_ARM64_DIR ?= build-windows-arm64
.PHONY: test-windows-arm64
# Where the root cannot be made or the kernel refuses the namespaces, the scripts say why and end
# with status 77: a skip here, a failure under CI=true.
skipped_on_77 = status=0; $(1) || status=$$?; \
  if [ $$status = 77 ]; then echo "make test-windows-arm64: skipped"; exit 0; fi; exit $$status
test-windows-arm64: release
	$(call skipped_on_77,bash tests/windows/arm64_root.sh $(WINE_ARM64_DIR))
	$(call configure,$(WINDOWS_ARM64_DIR),-DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(ZIG_TOOLCHAIN) -DPENDROX_ZIG_TARGET=aarch64-windows-gnu \
	  -DPENDROX_ZIG_CACHE_DIR=$(abspath $(ZIG_CACHE_DIR)))
	cmake --build $(WINDOWS_ARM64_DIR) --target pendrox_tests -j $(JOBS)
	$(call skipped_on_77,bash tests/windows/arm64_test.sh $(RELEASE_DIR) $(WINE_ARM64_DIR) \
	  $(WINDOWS_ARM64_DIR)/tests/windows/pendrox_tests.exe)

# Makes the release in the tree, builds the commit again in a clone in another folder, with another
# umask and time zone, and compares the bytes (with uncommitted changes in the tree: two clones).
# The builds share the pinned Zig's cache of the libraries it builds for each target.
test-reproducible: release
	GENERATOR="$(GENERATOR)" JOBS="$(JOBS)" CMAKE_FLAGS="$(CMAKE_FLAGS)" \
	  ZIG_CACHE_DIR="$(abspath $(ZIG_CACHE_DIR))" \
	  bash tests/release/reproducible_test.sh $(RELEASE_DIR)

# Re-records the golden traces that this project records itself (tests/golden/record.sh): the
# Linux ones with pendrox-trace, and with GOLDEN_PLATFORMS holding windows, the Windows ones in the
# way GOLDEN_WINDOWS names: wine, pendrox-trace.exe under Wine (slow: the whole workload under the
# emulator), or native, pendrox-trace-msvcrt (the same work with the Microsoft C runtime's
# generator, built for Linux; its traces are the Windows program's byte for byte). By default wine
# where Wine is installed, else native. The traces of the independent implementation are left
# alone and named.
GOLDEN_PLATFORMS ?= linux windows
GOLDEN_WINDOWS ?= $(if $(shell command -v wine64 || command -v wine || \
  ls /usr/lib/wine/wine64 /usr/lib/wine/wine 2> /dev/null),wine,native)
golden_windows_wine = wine $(WINDOWS_BUILD_DIR)/pendrox-trace.exe
golden_windows_native = native $(BUILD_DIR)/pendrox-trace-msvcrt
golden_windows = $(if $(filter windows,$(GOLDEN_PLATFORMS)),$(golden_windows_$(GOLDEN_WINDOWS)))
.PHONY: golden
golden: build $(if $(filter wine,$(word 1,$(golden_windows))),windows)
	$(if $(filter windows,$(GOLDEN_PLATFORMS)),$(if $(golden_windows),,\
	  $(error GOLDEN_WINDOWS is '$(GOLDEN_WINDOWS)'; it takes wine or native)))
	bash tests/golden/record.sh $(BUILD_DIR)/pendrox-trace $(golden_windows)

# Times the workload on the shipped instance and its cost curve (bench/run.sh; needs GNU time).
.PHONY: bench
bench: build
	BUILD_DIR=$(BUILD_DIR) bash bench/run.sh

# The copy of glibc's generator against glibc's rand() in wall time (bench/portable_wall.sh):
# RUNS runs of each (3), alternating; CPU=N pins them to processor N.
.PHONY: bench-portable
bench-portable:
	$(configure_native)
	cmake --build $(BUILD_DIR) --target pendrox-trace pendrox-trace-portable -j $(JOBS)
	BUILD_DIR=$(BUILD_DIR) RUNS=$(RUNS) CPU=$(CPU) bash bench/portable_wall.sh

# The set-up on a fresh machine (tests/build/fresh_root.sh): a minimal Debian 12 root made with
# debootstrap in $(FRESH_ROOT_DIR), the tree copied in, the packages to build and run pendrox,
# make run, the packages of the whole suite, then make test without /proc; each step with its
# download size and time. Needs root and debootstrap (apt-get install debootstrap) and reaches
# the mirror that this machine's apt uses. KEEP_ROOT=1 keeps the root.
FRESH_ROOT_DIR ?= build-fresh-root
.PHONY: test-fresh-root
test-fresh-root:
	mkdir -p $(FRESH_ROOT_DIR)
	bash tests/build/fresh_root.sh . $(FRESH_ROOT_DIR)/root

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(AARCH64_BUILD_DIR) $(RELEASE_DIR) $(RELEASE_WORK_DIR) \
	  $(SANITIZE_DIR) $(FUZZ_DIR) $(FRESH_ROOT_DIR) $(PORTABLE_DIR) $(ZIG_CACHE_DIR) \
	  $(EMULATION_DIR) $(WINE_ARM64_DIR) $(WINDOWS_ARM64_DIR)


# The workload's cost in instructions (bench/cost.sh, needs valgrind), with glibc's rand(), with
# the Microsoft C runtime's (pendrox-trace-msvcrt) and with the project's copy of glibc's generator
# (pendrox-trace-portable): make cost compares it with
# bench/cost-baseline.txt and fails when it moved; make cost-update rewrites the baseline;
# make test-cost-guard checks that the comparison catches one extra distanceToFeasibility call
# per generation and passes a change of comments only.
.PHONY: cost cost-update cost-build test-cost-guard
cost-build:
	$(configure_native)
	cmake --build $(BUILD_DIR) --target pendrox pendrox-trace pendrox-trace-msvcrt \
	  pendrox-trace-portable -j $(JOBS)

cost: cost-build
	BUILD_DIR=$(BUILD_DIR) COST_REQUIRE_BASELINE=$(COST_REQUIRE_BASELINE) bash bench/cost.sh

cost-update: cost-build
	BUILD_DIR=$(BUILD_DIR) bash bench/cost.sh --update

test-cost-guard: cost-build
	BUILD_DIR=$(BUILD_DIR) bash tests/reliability/cost_guard.sh
