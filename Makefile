# The whole set-up: `make run` starts Corvellan, `make test` runs every test.
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
TEST_DIR := build/test
RELEASE_DIR := build/release
CMAKE_FLAGS := -G Ninja -Wno-dev

.PHONY: bootstrap build run install test test-unit test-e2e bench clean

bootstrap:
	@scripts/bootstrap

$(RELEASE_DIR)/build.ninja: | bootstrap
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DCORVELLAN_BUILD_TESTS=OFF

$(TEST_DIR)/build.ninja: | bootstrap
	cmake -S . -B $(TEST_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DCORVELLAN_SANITIZE=ON \
	  -DCORVELLAN_BUILD_BENCHMARKS=OFF -DCORVELLAN_SHARED_CORE=ON

build: bootstrap $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: bootstrap $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) --target corvellan -j $(JOBS)
	$(RELEASE_DIR)/src/corvellan

# The program, its download helper, its desktop entry and its icon under PREFIX (bin/, libexec/corvellan/,
# share/applications/, share/icons/).
install: build
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

test: bootstrap $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	$(MAKE) --no-print-directory test-unit test-e2e

# One test more than jobs: some tests wait on timers or child programs, and the spare keeps every core busy.
test-unit:
	cd $(TEST_DIR) && ctest -LE e2e -j $$(($(JOBS) + 1)) --output-on-failure --timeout 300

test-e2e:
	scripts/e2e-tests $(TEST_DIR) $(JOBS)

bench: build
	cmake --build $(RELEASE_DIR) --target corvellan_benchmarks -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build
