# Velmo: the desktop program (shell/), the web client (web/) and the local Service API (server/).
# `make run` and `make test` are the two commands; the rest are their steps.

SHELL := /bin/bash
BUILD_DIR := build
CMAKE_DIR := $(BUILD_DIR)/cmake
# The local Service API that `make run` starts; the desktop build's web client calls it.
LOCAL_API_ORIGIN ?= http://127.0.0.1:8787
# ccache hits across clones and worktrees: paths inside the checkout are hashed relative to it.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The Node that scripts/bootstrap installs when the system's is older than the web build needs.
export PATH := $(CURDIR)/.tools/node/bin:$(PATH)

.PHONY: all bootstrap build web cpp test test-cpp test-web test-e2e run lint bench clean

all: build

bootstrap:
	@scripts/bootstrap

# Browser export: the API origin stays empty, so pages call the server that serves them.
web: bootstrap
	cd web && VITE_API_ORIGIN= npm run --silent build

$(CMAKE_DIR)/build.ninja:
	cmake -S . -B $(CMAKE_DIR) -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
	  -DVELMO_API_ORIGIN=$(LOCAL_API_ORIGIN)

cpp: bootstrap $(CMAKE_DIR)/build.ninja
	cmake --build $(CMAKE_DIR)

build: web cpp

test: build
	scripts/test all

test-cpp: cpp
	scripts/test cpp

test-web: bootstrap
	scripts/test web

test-e2e: build
	scripts/test e2e

run: build
	scripts/run

lint: bootstrap $(CMAKE_DIR)/build.ninja
	scripts/lint

bench: build
	scripts/bench

clean:
	rm -rf $(BUILD_DIR)
