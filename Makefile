# Tarvenix Pro: `make run` starts the program, `make test` runs every test.
# Both install what is missing on a Debian 12 machine first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all bootstrap ui build run test test-cpp test-ui test-e2e test-smoke bench clean

all: build

bootstrap:
	@scripts/bootstrap

ui: bootstrap
	npm run --silent build

build: ui
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@scripts/run $(BUILD)

test: build
	$(MAKE) --no-print-directory test-cpp test-ui test-e2e test-smoke

test-cpp:
	ctest --test-dir $(BUILD) --output-on-failure -j2

test-ui:
	npm run --silent test

test-e2e:
	npm run --silent e2e

test-smoke:
	scripts/smoke-test $(BUILD)
	scripts/print-smoke-test $(BUILD)
	scripts/statement-print-test $(BUILD)

bench: build
	cmake --build $(BUILD) -j$(JOBS) --target benchmarks
	@scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) ui/dist
