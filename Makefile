# Thin front over the CMake presets. Every target installs what it needs
# first (scripts/setup, as root on Debian 12) and builds what it runs.
PRESETS ?= native native-asan native-m32 native-tsan win64 win32
JOBS    ?= $(shell nproc)

.PHONY: setup build test demo bench fuzz soak clean FORCE

setup:
	@bash scripts/setup

build: setup $(addprefix build-,$(PRESETS))

# Pattern targets are not declared phony (make would then skip the rule);
# FORCE makes them run every time, and CMake decides what is out of date.
build-%: setup FORCE
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)

test-%: build-% FORCE
	ctest --preset $* -j $(JOBS)

# The station's window tests pack and flash with the native build's tools.
test-win64: build-native

test: setup
	@bash scripts/test-all $(PRESETS)

demo: build-native build-win64
	@bash scripts/demo

bench: build-native build-win64 build-native-m32
	@bash scripts/bench

# FUZZ_SECONDS per target (default 60), FUZZ_RUNS executions at most,
# FUZZ_JOBS at once (default half the cores), FUZZ_ONLY=regex to pick targets.
fuzz: setup
	@JOBS=$(JOBS) bash scripts/fuzz

# The real station through fault cycles (not part of `make test`): SEED
# (default 1), CYCLES (default 100), PHONES (default 16), CYCLE=N replays one.
soak: setup build-native build-win64
	@bash scripts/soak

# Everything the targets make: build trees (with the fuzzers' finds under
# build/fuzz/work/) and the demo's output.
clean:
	rm -rf build demo-out

FORCE:
