# The three commands a newcomer needs: make run, make test, make bench.
BUILD_DIR := build
NATIVE_BUILD := $(BUILD_DIR)/native
JOBS ?= $(shell nproc)

.PHONY: all bootstrap native test test-native bench fuzz clean

all: native

bootstrap:
	@scripts/bootstrap

native: bootstrap
	@cmake -S native -B $(NATIVE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(NATIVE_BUILD) -j $(JOBS)

test-native: native
	@cd $(NATIVE_BUILD) && ctest --output-on-failure -j $(JOBS)

test: test-native

bench: native
	@$(NATIVE_BUILD)/pimlet_bench

# Coverage-guided fuzzing of the parsers and argument decoding (clang's libFuzzer).
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	@scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
