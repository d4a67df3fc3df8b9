# The two commands of the README: `make run` and `make test`.
# `make build` builds the programs only: no test tools or data are needed.
# Each build is a preset of CMakePresets.json (build, build-asan, build-tsan,
# build-fuzz, build-deb), so that `cmake --preset NAME` by hand makes the
# same build in the same folder as make does.
JOBS ?= $(shell nproc)

.PHONY: run test deps test-deps configure build build-all build-asan build-tsan test-normal test-asan test-tsan \
	format-check tidy deb fuzz clean

deps:
	@bash scripts/install-deps

test-deps:
	@bash scripts/install-deps tests

configure: deps
	@cmake --preset build >/dev/null

build: configure
	@cmake --build --preset programs -j $(JOBS)

build-all: configure test-deps
	@cmake --build --preset build -j $(JOBS)

build-asan: deps test-deps
	@cmake --preset build-asan >/dev/null
	@cmake --build --preset build-asan -j $(JOBS)

# ThreadSanitizer: only the codec and engine tests (tests/codecs, tests/gdiplus),
# where the encoders and decoders run on several threads. The test preset
# leaves out the one of 65535 GIF frames: it runs on one thread, and takes
# minutes under the sanitizer.
build-tsan: deps test-deps
	@cmake --preset build-tsan >/dev/null
	@cmake --build --preset build-tsan -j $(JOBS)

test-normal: build-all
	@ctest --preset build -j $(JOBS)

test-asan: build-asan
	@ctest --preset build-asan -j $(JOBS)

test-tsan: build-tsan
	@ctest --preset build-tsan -j $(JOBS)

# Every tracked C++ file in the style of .clang-format.
format-check: test-deps
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

test: format-check test-normal test-asan test-tsan

# clang-tidy with .clang-tidy over the project's files (scripts/tidy.sh); any
# finding fails. Not part of `make test`: it takes minutes.
tidy: configure
	@bash scripts/install-deps tidy
	@JOBS=$(JOBS) bash scripts/tidy.sh

run: build
	@build/app/vorlane

# make deb: a Release build of the programs alone, packed by CPack as
# vorlane_<version>_<arch>.deb in this folder (scripts/check-deb.sh tries it).
deb:
	@bash scripts/install-deps deb
	@cmake --preset build-deb >/dev/null
	@cmake --build --preset build-deb -j $(JOBS)
	@rm -rf build-deb/package
	@cpack --config build-deb/CPackConfig.cmake -B build-deb/package >/dev/null
	@mv build-deb/package/vorlane_*.deb .
	@ls vorlane_*.deb

# make fuzz [FUZZ_SECONDS=600] [FUZZ_TARGETS="bmp png jpeg gif"]: libFuzzer with
# ASan + UBSan and coverage of all our code, the targets side by side, each over its corpus for
# FUZZ_SECONDS, with the dictionary fuzz/<target>.dict where there is one; new
# inputs and findings land in fuzz/out/<target>/.
FUZZ_SECONDS ?= 300
# The codecs of the format table (platform/gdiplus/ImageFormats.def), one
# fuzz target each.
FUZZ_TARGETS ?= $(shell sed -n 's/^VORLANE_IMAGE_FORMAT(.*, "\([a-z0-9]*\)")$$/\1/p' platform/gdiplus/ImageFormats.def)
fuzz:
	@bash scripts/install-deps fuzz
	@cmake --preset build-fuzz >/dev/null
	@cmake --build --preset build-fuzz -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@pids=; for t in $(FUZZ_TARGETS); do \
		mkdir -p fuzz/out/$$t; \
		dict=; [ -f fuzz/$$t.dict ] && dict=-dict=fuzz/$$t.dict; \
		build-fuzz/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $$dict \
			-artifact_prefix=fuzz/out/$$t/ fuzz/out/$$t fuzz/corpus/$$t > fuzz/out/$$t.log 2>&1 & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; \
	for t in $(FUZZ_TARGETS); do tail -n 2 fuzz/out/$$t.log; done; exit $$status

clean:
	rm -rf build build-asan build-tsan build-fuzz build-deb
