# The three commands a newcomer needs: make run, make test, make bench.
BUILD_DIR := build
NATIVE_BUILD := $(BUILD_DIR)/native
JOBS ?= $(shell nproc)
WEB_DEPS := web/node_modules/.package-lock.json
WEB_SOURCES := $(shell find web -path web/node_modules -prune -o -path web/dist -prune -o -type f -print 2>/dev/null)

.PHONY: all bootstrap native web test test-native test-web bench bench-native bench-web fuzz clean

all: native

bootstrap:
	@scripts/bootstrap

$(WEB_DEPS): web/package.json web/package-lock.json | bootstrap
	@cd web && npm ci --no-audit --no-fund --loglevel=error

web/dist/index.html: $(WEB_DEPS) $(WEB_SOURCES)
	@cd web && npm run --silent build

web: web/dist/index.html

native: bootstrap web
	@cmake -S native -B $(NATIVE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(NATIVE_BUILD) -j $(JOBS)

test-native: native
	@cd $(NATIVE_BUILD) && ctest --output-on-failure -j $(JOBS)

test-web: $(WEB_DEPS)
	@cd web && npm run --silent typecheck && npm test --silent

test: test-native test-web

bench-native: native
	@$(NATIVE_BUILD)/pimlet_bench

bench-web: $(WEB_DEPS)
	@cd web && npm run --silent bench

bench: bench-native bench-web

# Coverage-guided fuzzing of the parsers and argument decoding (clang's libFuzzer).
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	@scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) web/dist
