# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# Makefile - short names for the usual builds; CMake (and Ninja, where present) do the work.
BUILD ?= build
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Ninja when it is there; the demo must build with nothing but a compiler and CMake.
GENERATOR ?= $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

# configure DIR: cmake -S . -B DIR, with the generator chosen when the folder
# is first configured and kept from then on, since CMake refuses another for
# the same folder. So `make demo` on a machine without Ninja, then `make
# check` (which installs Ninja), share build/ and its objects.
configure = cmake -S . -B $(1) $(if $(wildcard $(1)/CMakeCache.txt),,-G "$(GENERATOR)")

.PHONY: all demo deps build-deps check sanitize gcc-sanitize tsan valgrind fuzz deb bench \
	bench-scale bench-parallel bench-report bench-reflink clean

all: build-deps
	$(call configure,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Converts the bundled sample JPEGs into demo.pdf. It installs what the
# build needs when that is missing (a compiler, CMake, the libraries), and
# nothing else: the test tools come with `make check`.
demo: build-deps
	$(call configure,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIUM_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target snapleaf
	$(BUILD)/snapleaf -o demo.pdf examples/images/*.jpg
	@echo "wrote demo.pdf"

build-deps:
	sh tools/install-deps build

deps:
	sh tools/install-deps

# Installs what the tests need, builds everything and runs every test.
check: deps
	$(call configure,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIUM_TESTS=ON \
	      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, built by clang.
# The tests labelled "install" (tests/install: they configure and build trees
# of their own, without the sanitizers, or check the sources) ran in `make
# check` and are left out here and below.
sanitize: deps
	CC=clang CXX=clang++ $(call configure,build-asan) -DCMAKE_BUILD_TYPE=Debug \
	      -DFOLIUM_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) -LE '^install$$'

# gcc under the sanitizers as well, so both compilers see the whole suite.
gcc-sanitize: deps
	CC=gcc CXX=g++ $(call configure,build-gcc-asan) -DCMAKE_BUILD_TYPE=Debug \
	      -DFOLIUM_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_FLAGS)
	cmake --build build-gcc-asan -j $(JOBS)
	cd build-gcc-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) -LE '^install$$'

# The tests of what runs in threads (images prepared ahead, snapleaf's
# workers) under ThreadSanitizer, built by clang.
TSAN_TESTS ?= Prepared|Parallel
tsan: deps
	CC=clang CXX=clang++ $(call configure,build-tsan) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DFOLIUM_TSAN=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target snapleaf image_prepare_test converter_parallel_test
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
	      ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The suite under valgrind's memcheck: any invalid read or write, any use of
# uninitialised memory and any leak fails the test. Every test program runs
# under valgrind, and so does snapleaf where a test runs it; the system's
# own programs that tests call (qpdf, the renderers, ImageMagick, sh) do not.
VALGRIND_COMMAND := valgrind;--quiet;--error-exitcode=97;--leak-check=full
VALGRIND_COMMAND := $(VALGRIND_COMMAND);--errors-for-leak-kinds=definite,indirect
VALGRIND_COMMAND := $(VALGRIND_COMMAND);--show-leak-kinds=definite,indirect
VALGRIND_COMMAND := $(VALGRIND_COMMAND);--trace-children=yes;--trace-children-skip=/usr/*,/bin/*,/sbin/*
valgrind: deps
	$(call configure,build-valgrind) -DCMAKE_BUILD_TYPE=Debug -DFOLIUM_TESTS=ON \
	      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
	      "-DCMAKE_CROSSCOMPILING_EMULATOR=$(VALGRIND_COMMAND)" $(CMAKE_FLAGS)
	cmake --build build-valgrind -j $(JOBS)
	cd build-valgrind && ctest --output-on-failure -j $(JOBS) --timeout 1500 -LE '^install$$'

# Each libFuzzer target for FUZZ_SECONDS (clang, build-fuzz/).
FUZZ_SECONDS ?= 30
fuzz:
	tests/fuzz/run $(FUZZ_SECONDS)

# The Debian packages libfolium0, libfolium-dev and snapleaf, in
# $(DEB_BUILD)/packages/ (see tools/make-deb).
deb: deps
	JOBS=$(JOBS) sh tools/make-deb $(DEB_BUILD) $(CMAKE_FLAGS)

# Side-by-side timings against img2pdf, cat and basenc, the text report's time
# and text pages' sizes beside cairo's (on demand, never in CI).
bench: deps
	command -v img2pdf >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq img2pdf
	pkg-config --exists cairo || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libcairo2-dev
	bench/compare
	bench/text

# Pages at 10,000 and 100,000, captions, and 20,000 tiny files against cat.
bench-scale: deps
	bench/scale

# Real RGBA PNG files of Debian's artwork and documentation packages, one
# thread and every processor, against img2pdf.
bench-parallel: deps
	command -v img2pdf >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq img2pdf
	for p in gimp-data opencv-doc desktop-base; do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$p; \
	done
	bench/parallel-png

# bench/report.c's 1,000-page report with Folium, libharu and cairo.
bench-report: deps
	for p in libhpdf-dev libcairo2-dev; do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$p; \
	done
	bench/report-peers

# An album on loop-mounted btrfs and xfs: --reflink against cat (needs root).
bench-reflink: deps
	command -v img2pdf >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq img2pdf
	for p in btrfs-progs xfsprogs; do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$p; \
	done
	bench/reflink

clean:
	rm -rf $(BUILD) $(DEB_BUILD) build-asan build-gcc-asan build-tsan build-valgrind build-fuzz demo.pdf
