# Tarvenix Pro: `make run` starts the program, `make test` runs every test.
# Both install what is missing on a Debian 12 machine first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all bootstrap ui build run package test test-cpp test-fuzz test-ui test-lint test-e2e test-smoke bench clean

all: build

bootstrap:
	@scripts/bootstrap

# The page is built again only when one of its inputs changed: a file under
# ui/ (sources, index.html, tsconfig, the Vite configuration), the package
# files or the lock file. The built index.html is the stamp: Vite writes it on
# every build, and a missing ui/dist builds the page again.
UI_STAMP := ui/dist/index.html
UI_INPUTS := $(shell find ui -path ui/dist -prune -o -type f -print) package.json package-lock.json

$(UI_STAMP): $(UI_INPUTS) | bootstrap
	npm run --silent build
	@touch $@

ui: bootstrap $(UI_STAMP)

# Configured once; CMake itself configures again when a CMakeLists.txt changed.
# The embedded table is made again only when a file of ui/dist changed.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: ui $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	@scripts/run $(BUILD)

# The Debian package, $(BUILD)/package/tarvenix-pro_<version>_<arch>.deb.
package: build
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls package/*.deb

# The suites run under scripts/test-guard, which fails when they leave
# anything outside their own folders. The machine's load is measured once,
# after the build: every wait of the window, end-to-end and host tests is
# stretched by the factor (1 + load per core), so a busy machine makes them
# slower, not red.
test: build
	TARVENIX_TEST_SCALE=$${TARVENIX_TEST_SCALE:-$$(scripts/load-factor)} \
	  scripts/test-guard $(MAKE) --no-print-directory test-lint test-cpp test-fuzz test-ui test-e2e test-smoke

# ESLint over the page, the rooms' includes over the host, and the two lint
# rules' own tests (lint/).
test-lint:
	npm run --silent lint
	node lint/room_includes.js src
	node --test --test-reporter=dot lint/

test-cpp:
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The fuzzing build: clang, only the rooms the fuzz targets read, instrumented
# and with the sanitizers (see CMakeLists.txt); each target runs a few seconds
# from its seeds as a test of that build.
FUZZ_BUILD ?= $(BUILD)-fuzz
$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVENIX_FUZZ=ON >/dev/null

test-fuzz: bootstrap $(FUZZ_BUILD)/CMakeCache.txt
	@cmake --build $(FUZZ_BUILD) -j$(JOBS)
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j$(JOBS)

test-ui:
	npm run --silent test

# The end-to-end runs record every statement a page sends to a harness's
# network server; the replay after them checks each one against the network
# guard for the role that sent it (see src/app/statement_replay.h).
E2E_STATEMENTS := $(abspath $(BUILD))/e2e-page-statements.jsonl

test-e2e:
	rm -f $(E2E_STATEMENTS)
	TARVENIX_HARNESS_SQL_RECORD=$(E2E_STATEMENTS) npm run --silent e2e
	$(BUILD)/lan-statement-replay $(E2E_STATEMENTS)

test-smoke:
	scripts/window-tests $(BUILD)

bench: build
	cmake --build $(BUILD) -j$(JOBS) --target benchmarks
	@scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) ui/dist
