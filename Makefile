# The two commands of the README: `make run` and `make test`. Both install what
# is missing (scripts/install-deps), configure, build and generate the content.

BUILD       ?= build
ASAN_BUILD  ?= build-asan
RELEASE_BUILD ?= build-release
RELEASE_CC  ?= clang
RELEASE_CXX ?= clang++
FUZZ_BUILD  ?= build-fuzz
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=
# Warnings are errors in the developers' and CI builds; a plain `cmake` build leaves them warnings.
WERROR      ?= -DKIRARU_WERROR=ON
DESTDIR     ?=
PREFIX      ?= /usr/local

.PHONY: all deps configure build run demo-ctl test bench asan fuzz format clean preview install package release

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-app $(BUILD) $(ARGS)

# The kiraru-ctl demo on a demo data folder; ARGS adds one more kiraru-ctl call.
demo-ctl: build
	@scripts/demo-ctl $(BUILD) $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer. The
# content is taken from the main build's asset tree rather than generated twice.
asan: build
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIRARU_SANITIZE=ON $(WERROR) \
	  -DKIRARU_BENCH=OFF -DKIRARU_CONTENT=OFF -DKIRARU_ASSET_DIR=$(abspath $(BUILD))/assets $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(abspath tests/lsan.supp) \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# A Release build (-O3) with another compiler than the main build's, and its tests. The content
# is taken from the main build's asset tree.
release: build
	CC=$(RELEASE_CC) CXX=$(RELEASE_CXX) cmake -S . -B $(RELEASE_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release $(WERROR) -DKIRARU_CONTENT=OFF \
	  -DKIRARU_ASSET_DIR=$(abspath $(BUILD))/assets $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Installs under PREFIX (default /usr/local), below DESTDIR when set; stripped, as a package is.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package in $(BUILD): kiraru-alarm_<version>_<arch>.deb (apt install ./that.deb).
package: build
	cd $(BUILD) && cpack -G DEB

# Each binary also writes its results to $(BUILD)/bench-results/, from which the tracked ratios
# are printed one to a line ("RATIO ...").
bench: build
	@set -e; mkdir -p $(BUILD)/bench-results; for b in $(BUILD)/bench-bin/*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; \
	  "$$b" --benchmark_out=$(BUILD)/bench-results/$$(basename $$b).json \
	    --benchmark_out_format=json $(BENCH_ARGS); done
	@python3 bench/summary.py $(BUILD)/bench-results

# Each libFuzzer target runs for FUZZ_SECONDS (60 by default) from its seeds.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKIRARU_FUZZ=ON $(WERROR) -DKIRARU_BENCH=OFF -DKIRARU_CONTENT=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Contact sheets of the characters drawn by the runtime: $(BUILD)/preview/<name>_NN.png.
preview: build
	cmake --build $(BUILD) --target character_preview

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
