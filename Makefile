# Front door: `make run` and `make test` do everything on a fresh Debian machine.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build package run test test-unit test-client test-e2e bench fuzz torture format format-check clean

all: build

deps:
	@tools/deps.sh

# ccache, when installed, lets the package's build reuse this one's objects.
CCACHE := $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_NOHASHDIR := true

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CCACHE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

package: deps
	@tools/package.sh $(BUILD_DIR)

run: build
	@tools/run.sh $(BUILD_DIR)

test: build package
	@tools/test.sh $(BUILD_DIR)

test-unit: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-client: deps
	@tools/client-tests.sh

test-e2e: build
	@tools/e2e.sh $(BUILD_DIR)

bench: build
	@tools/bench.sh $(BUILD_DIR)

fuzz: deps
	@tools/fuzz.sh

torture: build
	@tools/torture.sh $(BUILD_DIR) --trials $(or $(TRIALS),500)

format: deps
	@tools/format.sh --write

format-check: deps
	@tools/format.sh --check

clean:
	rm -rf $(BUILD_DIR)
