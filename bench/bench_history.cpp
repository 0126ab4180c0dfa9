// The history's memory. 10,000 presses on a 181 x 181 picture, each painting another cell, kept
// as 10,000 steps; and presses past the default bound of 64 MiB, so that the oldest steps go.
// Counters: the heap the steps took as the allocator counts it (heap_bytes, which has the budget
// budget_bytes), what the history counts against its bound (counted_bytes), the picture state
// it keeps (state_bytes) and the steps kept. A program of its own, since every run of a Google
// Benchmark program must carry the same counters.

#include "bench/runbenchmarks.h"
#include "editing/editorstate.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// The heap in use, as the allocator counts it: small blocks and mapped ones, headers included.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Presses cells one after another, by turns with the two pens on every pass over the picture,
// so that each press is a step; the counters are what the steps took.
void historyMemory(benchmark::State &state, qint64 presses, double budgetBytes) {
    PaletteColors colors{};
    for (int k = 0; k < kPaletteColors; ++k)
        colors[static_cast<std::size_t>(k)] = RGB(4 * k, 255 - 2 * k, k);
    for (auto _ : state) {
        EditorState editor;
        editor.startUp(colors);
        if (!editor.Creat_Label(181, 181))
            state.SkipWithError("181 x 181 was refused");
        editor.pressSwatch(5, kLeftButton);
        editor.pressSwatch(6, kRightButton);
        const History &history = editor.history();
        const qsizetype stateBefore = history.stateBytes();
        const qsizetype countedBefore = history.bytes();
        const int stepsBefore = history.count();
        const double heapBefore = heapInUse();
        const int cells = editor.canvas().cellCount();
        for (qint64 i = 0; i < presses; ++i)
            editor.pressCell(static_cast<int>(i % cells),
                             (i / cells) % 2 ? kRightButton : kLeftButton);
        state.counters["heap_bytes"] = heapInUse() - heapBefore;
        state.counters["state_bytes"] = static_cast<double>(history.stateBytes() - stateBefore);
        state.counters["counted_bytes"] = static_cast<double>(history.bytes() - countedBefore);
        state.counters["steps"] = history.count() - stepsBefore;
    }
    state.counters["budget_bytes"] = budgetBytes;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("history_memory/181x181/10000_one_cell_steps", historyMemory,
                                 10000, 512.0 * 1024)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Half as many presses again as the bound holds steps of one cell.
    const qint64 pastTheBound =
        History::kDefaultMaxBytes / (History::kStepBookkeepingBytes + 8) * 3 / 2;
    benchmark::RegisterBenchmark("history_memory/181x181/past_the_64MiB_bound", historyMemory,
                                 pastTheBound, double(History::kDefaultMaxBytes))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    return bench::runRegistered(argc, argv);
}
