# Two commands: `make run` starts Zefo against the bundled reference
# service; `make test` builds and runs every test. Both install what is
# missing on a Debian 12 machine first.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build configure deps clean screenshot fuzz soak bench package bundle

deps:
	@bash scripts/install-deps.sh

# A build folder configured before (by hand, with any generator) keeps its
# generator; a new one uses Ninja.
configure: deps
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null; \
	else \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only what it runs: the client and the reference service.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zefo zefo-refservice
	@bash scripts/run.sh $(BUILD_DIR)

# The end-to-end tests also run under real window managers, and weston's
# XWayland (dbus-daemon gives xfwm4 a session bus of its own); the package
# test makes the Debian package and runs Debian's validators on it.
TEST_DESKTOPS = openbox xfwm4 dbus-daemon weston xwayland
PACKAGE_TOOLS = dpkg-dev desktop-file-utils appstream lintian makeself
test: build
	@ZEFO_EXTRA_PACKAGES="$(TEST_DESKTOPS) $(PACKAGE_TOOLS)" bash scripts/install-deps.sh
	@bash scripts/test.sh $(BUILD_DIR)

# Pictures of every window for docs/: the real client under openbox on a
# virtual X server, against the reference service.
screenshot: build
	@ZEFO_EXTRA_PACKAGES="$(TEST_DESKTOPS)" bash scripts/install-deps.sh
	@cd $(BUILD_DIR) && ZEFO_SHOTS_OUT=$(CURDIR)/docs/screenshot QT_QPA_PLATFORM=offscreen \
	  QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" bin/zefo-screenshot-tour

# Every benchmark, several runs each (BENCH_RUNS, 5 by default), on a private
# Xvfb where a window is timed; rewrites the table of figures in
# docs/PERFORMANCE.md from what they printed (kept in $(BUILD_DIR)/bench-results).
bench: build
	@ZEFO_EXTRA_PACKAGES="python3" bash scripts/install-deps.sh
	@bash scripts/bench.sh $(BUILD_DIR)

# A Debian package of the client: $(BUILD_DIR)/zefo_<version>_amd64.deb.
package: build
	@ZEFO_EXTRA_PACKAGES="$(PACKAGE_TOOLS)" bash scripts/install-deps.sh
	@cd $(BUILD_DIR) && cpack -G DEB

# The per-user bundle, $(BUILD_DIR)/bundle/zefo/, and its self-extracting
# installer, $(BUILD_DIR)/bundle/zefo-<version>-installer.run.
bundle: build
	@ZEFO_EXTRA_PACKAGES="makeself" bash scripts/install-deps.sh
	@bash packaging/bundle/make-bundle.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# The push framing fuzzer (libFuzzer, clang) for FUZZ_SECONDS seconds; new
# inputs it finds stay in $(BUILD_DIR)-fuzz/corpus.
FUZZ_SECONDS ?= 60
fuzz:
	@ZEFO_EXTRA_PACKAGES="clang libclang-rt-14-dev" bash scripts/install-deps.sh
	@cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DZEFO_BUILD_FUZZ=ON -DZEFO_BUILD_TESTS=OFF -DZEFO_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_DIR)-fuzz --target push_fuzz
	@mkdir -p $(BUILD_DIR)-fuzz/corpus
	@$(BUILD_DIR)-fuzz/bin/push_fuzz -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $(BUILD_DIR)-fuzz/corpus fuzz/corpus

# An hour of pushed episodes and detail windows opened and closed, with the
# client's memory, threads and descriptors sampled (docs/soak-rss.csv and
# .svg); SOAK_SECONDS long. Opt-in: not part of `make test`.
SOAK_SECONDS ?= 3600
soak: build
	@ZEFO_EXTRA_PACKAGES="python3" bash scripts/install-deps.sh
	@python3 scripts/soak.py $(BUILD_DIR) docs/soak-rss --seconds $(SOAK_SECONDS)
