# Thin front over the CMake presets. `make test` and `make demo` install
# what they need first (scripts/setup, as root on Debian 12).
PRESETS ?= native native-asan win64 win32
JOBS    ?= $(shell nproc)

.PHONY: setup build test demo bench fuzz clean $(addprefix build-,$(PRESETS)) $(addprefix test-,$(PRESETS))

setup:
	@bash scripts/setup

build: setup $(addprefix build-,$(PRESETS))

build-%:
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)

test-%: build-%
	ctest --preset $* -j $(JOBS)

test: setup
	@bash scripts/test-all $(PRESETS)

demo: setup build-native build-win64
	@bash scripts/demo

bench: setup build-native build-win64
	@bash scripts/bench

clean:
	rm -rf build
