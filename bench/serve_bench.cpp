// serve_asset over a mix of paths, with a count of heap allocations per request.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "scheme/vexa_scheme.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

vexa::HttpRequest request(const char* uri) {
  vexa::HttpRequest r;
  r.uri = uri;
  return r;
}

void serve(benchmark::State& state, const char* uri) {
  const vexa::HttpRequest r = request(uri);
  const long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(vexa::serve_asset(r));
  state.counters["allocs/req"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void mix(benchmark::State& state) {
  const vexa::HttpRequest requests[] = {
      request("vexa://localhost/"),
      request("vexa://localhost/assets/hero.png"),
      request("vexa://localhost/nothing.txt"),
      request("vexa://localhost/index.HTML"),
      request("vexa://localhost/STYLE.CSS"),
  };
  const long before = allocations.load();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa::serve_asset(requests[i]));
    i = i + 1 == std::size(requests) ? 0 : i + 1;
  }
  state.counters["allocs/req"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK_CAPTURE(serve, page, "vexa://localhost/");
BENCHMARK_CAPTURE(serve, picture, "vexa://localhost/assets/hero.png");
BENCHMARK_CAPTURE(serve, miss, "vexa://localhost/nothing.txt");
BENCHMARK_CAPTURE(serve, upper_case_extension, "vexa://localhost/icon.SVG");
BENCHMARK(mix);
BENCHMARK_MAIN();
