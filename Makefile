# The two commands of the README: `make run` and `make test`. Both install what
# is missing (scripts/install-deps), configure, build and generate the content.

BUILD       ?= build
ASAN_BUILD  ?= build-asan
FUZZ_BUILD  ?= build-fuzz
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench asan fuzz format clean preview

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-app $(BUILD) $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer. The
# content is taken from the main build's asset tree rather than generated twice.
asan: build
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIRARU_SANITIZE=ON \
	  -DKIRARU_BENCH=OFF -DKIRARU_CONTENT=OFF -DKIRARU_ASSET_DIR=$(abspath $(BUILD))/assets $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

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
	  -DKIRARU_FUZZ=ON -DKIRARU_BENCH=OFF -DKIRARU_CONTENT=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Contact sheets of the characters drawn by the runtime: $(BUILD)/preview/<name>_NN.png.
preview: build
	cmake --build $(BUILD) --target character_preview

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
