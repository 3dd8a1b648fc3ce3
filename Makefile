# The three commands a newcomer needs: make run, make test, make bench.
MAKEFLAGS += --no-print-directory
BUILD_DIR := build
NATIVE_BUILD := $(BUILD_DIR)/native
JOBS ?= $(shell nproc)
WEB_DEPS := web/node_modules/.package-lock.json
WEB_SOURCES := $(shell find web -path web/node_modules -prune -o -path web/dist -prune -o -type f -print 2>/dev/null)

E2E_DEPS := tests/e2e/node_modules/.package-lock.json

# Installation: `make install PREFIX=/usr DESTDIR=/tmp/stage`, as with any GNU package.
PREFIX ?= /usr/local
DESTDIR ?=
VERSION := $(shell awk '/^project.pimlet VERSION/ {print $$3}' native/CMakeLists.txt)
DEB_ARCH = $(shell dpkg --print-architecture)
DEB_PACKAGE = $(BUILD_DIR)/pimlet_$(VERSION)_$(DEB_ARCH).deb
DESKTOP_ENTRY := native/desktop/com.tollen.pimlet.desktop
METAINFO := native/desktop/com.tollen.pimlet.metainfo.xml

.PHONY: all bootstrap native web run test test-native test-web test-metadata test-lint format test-e2e bench bench-native bench-web bench-host bench-workspace bench-throughput bench-idle bench-signal bench-worktrees bench-restore fuzz clean install uninstall package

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

run: native
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start Pimlet from a desktop session" >&2; \
	  exit 1; \
	fi
	@$(BUILD_DIR)/pimlet

test-web: $(WEB_DEPS)
	@cd web && npm run --silent typecheck && npm test --silent

$(E2E_DEPS): tests/e2e/package.json tests/e2e/package-lock.json | bootstrap
	@cd tests/e2e && npm ci --no-audit --no-fund --loglevel=error

# Drives the real app under Xvfb through WebKitWebDriver.
test-e2e: native $(E2E_DEPS)
	@cd tests/e2e && npm test

# The desktop entry and the AppStream metadata as desktops and software centres read them.
test-metadata: bootstrap
	@desktop-file-validate $(DESKTOP_ENTRY)
	@appstreamcli validate --no-net --pedantic $(METAINFO)

# The front end's lint (ESLint, a floating promise an error), and the native sources as
# clang-format writes them (`make format` rewrites them so).
NATIVE_SOURCES = $(shell find native -path native/third_party -prune -o \( -name '*.cpp' -o -name '*.h' \) -print 2>/dev/null)
test-lint: bootstrap $(WEB_DEPS)
	@cd web && npm run --silent lint
	@clang-format --dry-run -Werror $(NATIVE_SOURCES)

format: bootstrap
	@clang-format -i $(NATIVE_SOURCES)

test: test-native test-web test-lint test-metadata test-e2e

# The executable (front end embedded), desktop entry, icons and metadata under $(DESTDIR)$(PREFIX).
install: native
	@scripts/install-tree install "$(NATIVE_BUILD)" "$(PREFIX)" "$(DESTDIR)"

uninstall: native
	@scripts/install-tree uninstall "$(NATIVE_BUILD)" "$(PREFIX)" "$(DESTDIR)"

# A Debian package of the same files under /usr: build/pimlet_<version>_<arch>.deb.
package: native
	@scripts/package-deb "$(NATIVE_BUILD)" "$(VERSION)" "$(DEB_PACKAGE)"

bench-native: native
	@$(NATIVE_BUILD)/pimlet_bench

bench-web: $(WEB_DEPS)
	@cd web && npm run --silent bench

# The app's bridge, event delivery and start-up beside a bare GTK + WebKitGTK page (webkit_floor).
bench-host: native $(E2E_DEPS)
	@cd tests/e2e && PIMLET_FLOOR_BINARY=$(CURDIR)/$(NATIVE_BUILD)/webkit_floor node bench/host.js

# Enter-to-output latency, the app's memory while `yes` runs and Ctrl+C's reach, in the real app.
bench-workspace: native $(E2E_DEPS)
	@cd tests/e2e && node bench/workspace.js

# Output at full speed (a 64 MiB coloured log, a million lines) beside a bare PTY read (pty_floor)
# and Alacritty on the same display, and tab switches and Enter-to-output while a tab floods.
bench-throughput: native $(E2E_DEPS)
	@cd tests/e2e && PIMLET_PTY_FLOOR_BINARY=$(CURDIR)/$(NATIVE_BUILD)/pty_floor node bench/throughput.js

# Round trip, processor time and memory of the app doing nothing, beside the bare page.
bench-idle: native $(E2E_DEPS)
	@cd tests/e2e && PIMLET_FLOOR_BINARY=$(CURDIR)/$(NATIVE_BUILD)/webkit_floor node bench/idle.js

# Wall time of `pimlet signal` with the app running and without, beside starting /bin/true.
bench-signal: native $(E2E_DEPS)
	@cd tests/e2e && node bench/signal.js

# Making a worktree tab in a repository of 10,000 files, and the Changes view of a 5,000-line diff.
bench-worktrees: native $(E2E_DEPS)
	@cd tests/e2e && node bench/worktrees.js

# Start-up with 12 tabs keeping 5,000 rows each beside nothing kept, and a streaming tab's frames while kept.
bench-restore: native $(E2E_DEPS)
	@cd tests/e2e && node bench/restore.js

bench: bench-native bench-web bench-host bench-workspace bench-throughput bench-idle bench-signal bench-worktrees bench-restore

# Coverage-guided fuzzing of the parsers and argument decoding (clang's libFuzzer).
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	@scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) web/dist
