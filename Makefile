# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# Makefile - short names for the usual builds; CMake and Ninja do the work.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Ninja when it is there; the demo must build with nothing but a compiler and CMake.
GENERATOR ?= $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all demo deps check sanitize gcc-sanitize valgrind fuzz bench clean

all:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Converts the bundled sample JPEGs into demo.pdf; needs only a compiler and CMake.
demo:
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIUM_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target snapleaf
	$(BUILD)/snapleaf -o demo.pdf examples/images/*.jpg
	@echo "wrote demo.pdf"

deps:
	sh tools/install-deps

# Installs what the tests need, builds everything and runs every test.
check: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIUM_TESTS=ON \
	      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, built by clang.
sanitize: deps
	CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	      -DFOLIUM_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# gcc under the sanitizers as well, so both compilers see the whole suite.
gcc-sanitize: deps
	CC=gcc CXX=g++ cmake -S . -B build-gcc-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	      -DFOLIUM_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_FLAGS)
	cmake --build build-gcc-asan -j $(JOBS)
	cd build-gcc-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The suite under valgrind's memcheck: any invalid read or write, any use of
# uninitialised memory and any leak fails the test. Every test program runs
# under valgrind, and so does snapleaf where a test runs it; the system's
# own programs that tests call (qpdf, the renderers, ImageMagick, sh) do not.
VALGRIND_COMMAND := valgrind;--quiet;--error-exitcode=97;--leak-check=full
VALGRIND_COMMAND := $(VALGRIND_COMMAND);--errors-for-leak-kinds=definite,indirect
VALGRIND_COMMAND := $(VALGRIND_COMMAND);--show-leak-kinds=definite,indirect
VALGRIND_COMMAND := $(VALGRIND_COMMAND);--trace-children=yes;--trace-children-skip=/usr/*,/bin/*,/sbin/*
valgrind: deps
	cmake -S . -B build-valgrind -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFOLIUM_TESTS=ON \
	      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
	      "-DCMAKE_CROSSCOMPILING_EMULATOR=$(VALGRIND_COMMAND)" $(CMAKE_FLAGS)
	cmake --build build-valgrind -j $(JOBS)
	cd build-valgrind && ctest --output-on-failure -j $(JOBS) --timeout 1500

# Each libFuzzer target for FUZZ_SECONDS (clang, build-fuzz/).
FUZZ_SECONDS ?= 30
fuzz:
	tests/fuzz/run $(FUZZ_SECONDS)

# Side-by-side timings against img2pdf, cat and basenc (on demand, never in CI).
bench: deps
	command -v img2pdf >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq img2pdf
	bench/compare

clean:
	rm -rf $(BUILD) build-asan build-gcc-asan build-valgrind build-fuzz demo.pdf
