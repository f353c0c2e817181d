// In-process costs of the console's hot paths: what the bonus game pays between its
// statements, and what the briefing's key wait pays per poll.
#include <benchmark/benchmark.h>

#include "console/console.h"
#include "console/events.h"
#include "console/keyboard.h"
#include "console/run_control.h"
#include "console/screen.h"
#include "host/headless/headless_host.h"

namespace {

using namespace quorvane;

struct Started {
  host::HeadlessHost host;
  Started() {
    console::StartConsole(host);
    console::SetScreenMode(console::kPlayMode);
  }
};

void BM_EventPointIdle(benchmark::State& state) {
  Started started;
  for (auto _ : state) {
    console::EventPoint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EventPointIdle);

void BM_EventPointIdleAfterEnable(benchmark::State& state) {
  Started started;
  console::EnableArrowKey(console::kArrowUp);
  console::OnArrowKey(console::kArrowUp, [] {});
  for (auto _ : state) {
    console::EventPoint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EventPointIdleAfterEnable);

void BM_BreakCheckIdle(benchmark::State& state) {
  Started started;
  for (auto _ : state) {
    console::BreakCheck();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BreakCheckIdle);

void BM_KeyPollEmpty(benchmark::State& state) {
  Started started;
  for (auto _ : state) benchmark::DoNotOptimize(console::KeyPoll());
}
BENCHMARK(BM_KeyPollEmpty);

// One step's delay: 9000 idle EventPoints, without the pacer's sleeps.
void BM_DelayCountsOfOneStep(benchmark::State& state) {
  Started started;
  for (auto _ : state) {
    for (float count = 1; count <= 9000; count = count + 1) console::EventPoint();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DelayCountsOfOneStep);

}  // namespace

BENCHMARK_MAIN();
