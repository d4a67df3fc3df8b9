# The two commands of the README: `make run` and `make test`.
# `make build` builds the programs only: no test tools or data are needed.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: run test deps test-deps configure build build-all build-asan test-normal test-asan deb fuzz clean

deps:
	@bash scripts/install-deps

test-deps:
	@bash scripts/install-deps tests

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vorlane vorlane-trim

build-all: configure test-deps
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps test-deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORLANE_SANITIZE=ON -DVORLANE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test-normal: build-all
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-normal test-asan

run: build
	@$(BUILD)/app/vorlane

# make deb: a Release build of the programs alone, packed by CPack as
# vorlane_<version>_<arch>.deb in this folder (scripts/check-deb.sh tries it).
DEB_BUILD ?= build-deb
deb:
	@bash scripts/install-deps deb
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORLANE_BUILD_TESTS=OFF -DVORLANE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS) --target vorlane vorlane-trim
	@rm -rf $(DEB_BUILD)/package
	@cpack --config $(DEB_BUILD)/CPackConfig.cmake -B $(DEB_BUILD)/package >/dev/null
	@mv $(DEB_BUILD)/package/vorlane_*.deb .
	@ls vorlane_*.deb

# make fuzz [FUZZ_SECONDS=600] [FUZZ_TARGETS="bmp png jpeg gif"]: libFuzzer with
# ASan + UBSan and coverage of all our code, the targets side by side, each over its corpus for
# FUZZ_SECONDS; new inputs and findings land in fuzz/out/<target>/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_TARGETS ?= bmp png jpeg gif
fuzz:
	@bash scripts/install-deps fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
		-DVORLANE_SANITIZE=ON -DVORLANE_FUZZ=ON -DVORLANE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@pids=; for t in $(FUZZ_TARGETS); do \
		mkdir -p fuzz/out/$$t; \
		$(FUZZ_BUILD)/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
			-artifact_prefix=fuzz/out/$$t/ fuzz/out/$$t fuzz/corpus/$$t > fuzz/out/$$t.log 2>&1 & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; \
	for t in $(FUZZ_TARGETS); do tail -n 2 fuzz/out/$$t.log; done; exit $$status

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEB_BUILD)
