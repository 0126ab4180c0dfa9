// The history's memory: 10,000 presses on a 181 x 181 picture, each painting another cell, kept
// as 10,000 steps. Counters: the picture state the history keeps for them (state_bytes, which
// has the budget budget_bytes), what it counts against its bound (counted_bytes: that state
// and a fixed allowance per step for Qt's command objects), and the heap the steps took as the
// allocator counts it (heap_bytes). A program of its own, since every run of a Google Benchmark
// program must carry the same counters.

#include "bench/runbenchmarks.h"
#include "model/editorstate.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr int kSteps = 10000;
constexpr double kBudgetBytes = 1024 * 1024;

// The heap in use, as the allocator counts it: small blocks and mapped ones.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void historyMemory(benchmark::State &state) {
    PaletteColors colors{};
    for (int k = 0; k < kPaletteColors; ++k)
        colors[static_cast<std::size_t>(k)] = RGB(4 * k, 255 - 2 * k, k);
    for (auto _ : state) {
        EditorState editor;
        editor.startUp(colors);
        if (!editor.Creat_Label(181, 181))
            state.SkipWithError("181 x 181 was refused");
        editor.pressSwatch(5, kLeftButton);
        const History &history = editor.history();
        const qsizetype stateBefore = history.stateBytes();
        const qsizetype countedBefore = history.bytes();
        const int stepsBefore = history.count();
        const double heapBefore = heapInUse();
        for (int k = 0; k < kSteps; ++k)
            editor.pressCell(k, kLeftButton);
        state.counters["heap_bytes"] = heapInUse() - heapBefore;
        state.counters["state_bytes"] = static_cast<double>(history.stateBytes() - stateBefore);
        state.counters["counted_bytes"] = static_cast<double>(history.bytes() - countedBefore);
        state.counters["steps"] = history.count() - stepsBefore;
    }
    state.counters["budget_bytes"] = kBudgetBytes;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("history_memory/181x181/10000_one_cell_steps", historyMemory)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return bench::runRegistered(argc, argv);
}
