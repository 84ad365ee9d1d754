// Absolute index and level lookups of tree nodes must not grow with the size of the tree.
// Each benchmark runs at 1,000, 10,000 and 100,000 nodes; equal times per lookup mean
// constant time.
#include "vcl/ComCtrls.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// A tree of the given size loaded depth-first, as tree files are: up to ten children per node,
// so the depth grows with the logarithm of the size like a project's page tree.
void addChildren(TTreeNodes &nodes, TTreeNode *parent, int &left, int depth)
{
    for (int i = 0; i < 10 && left > 0; ++i) {
        TTreeNode *node = nodes.AddChild(parent, QStringLiteral("Seite"));
        --left;
        if (depth < 6)
            addChildren(nodes, node, left, depth + 1);
    }
}

void load(TTreeNodes &nodes, int count)
{
    while (count > 0)
        addChildren(nodes, nullptr, count, 0);
}

std::vector<int> randomPositions(int count)
{
    std::mt19937 random(42);
    std::vector<int> positions(4096);
    for (int &p : positions)
        p = int(random() % unsigned(count));
    return positions;
}

void BM_AbsoluteIndexAndLevel(benchmark::State &state)
{
    TTreeNodes nodes;
    load(nodes, int(state.range(0)));
    std::vector<TTreeNode *> sample;
    for (int p : randomPositions(nodes.Count()))
        sample.push_back(nodes.Item(p));
    size_t i = 0;
    for (auto _ : state) {
        TTreeNode *node = sample[i++ & 4095];
        benchmark::DoNotOptimize(node->AbsoluteIndex());
        benchmark::DoNotOptimize(node->Level());
    }
}
BENCHMARK(BM_AbsoluteIndexAndLevel)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_ItemByAbsoluteIndex(benchmark::State &state)
{
    TTreeNodes nodes;
    load(nodes, int(state.range(0)));
    const std::vector<int> positions = randomPositions(nodes.Count());
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(nodes.Item(positions[i++ & 4095]));
}
BENCHMARK(BM_ItemByAbsoluteIndex)->Arg(1000)->Arg(10000)->Arg(100000);

// Appending depth-first keeps the index cache valid, so a lookup after each append stays cheap.
void BM_AppendThenLookup(benchmark::State &state)
{
    TTreeNodes nodes;
    load(nodes, int(state.range(0)));
    TTreeNode *last = nodes.Item(nodes.Count() - 1);
    for (auto _ : state) {
        last = nodes.Add(last, QStringLiteral("neu"));
        benchmark::DoNotOptimize(last->AbsoluteIndex());
        benchmark::DoNotOptimize(nodes.Item(nodes.Count() / 2)->Level());
    }
}
BENCHMARK(BM_AppendThenLookup)->Arg(1000)->Arg(10000)->Arg(100000);

// For comparison: a change in the middle of the order rebuilds the cache once on the next
// lookup (linear in the tree size, then constant again).
void BM_InsertInMiddleThenLookup(benchmark::State &state)
{
    TTreeNodes nodes;
    load(nodes, int(state.range(0)));
    TTreeNode *anchor = nodes.Item(nodes.Count() / 2);
    for (auto _ : state) {
        nodes.Insert(anchor, QStringLiteral("neu"));
        benchmark::DoNotOptimize(anchor->AbsoluteIndex());
    }
}
BENCHMARK(BM_InsertInMiddleThenLookup)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
