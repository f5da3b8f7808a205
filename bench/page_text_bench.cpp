// Page text of a server-list reply built from one repeated piece of markup, from 64 KB
// to 1 MB: entity starts without an end, nested inline tags, line breaks, unclosed
// comments and tags, and a plain list page for comparison. Each row reports O(N) when
// the work grows with the reply's size alone.
#include "lounge/PageText.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

QByteArray repeated(const char* piece, qsizetype size) {
    QByteArray body;
    body.reserve(size);
    while (body.size() < size)
        body += piece;
    body.truncate(size);
    return body;
}

void pageTextOf(benchmark::State& state, const char* piece) {
    const QByteArray body = repeated(piece, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(lounge::pageText(body, "text/html"));
    state.SetBytesProcessed(state.iterations() * body.size());
    state.SetComplexityN(state.range(0));
}

}  // namespace

#define PAGE_TEXT_ROW(name, piece)                                              \
    BENCHMARK_CAPTURE(pageTextOf, name, piece)                                  \
        ->RangeMultiplier(4)                                                    \
        ->Range(64 << 10, 1 << 20)                                              \
        ->Unit(benchmark::kMillisecond)                                         \
        ->Complexity(benchmark::oN)

PAGE_TEXT_ROW(ampersands, "&");
PAGE_TEXT_ROW(numeric_entity_starts, "&#");
PAGE_TEXT_ROW(nested_bold, "<b>");
PAGE_TEXT_ROW(line_breaks, "<br>");
PAGE_TEXT_ROW(paragraphs, "<p>");
PAGE_TEXT_ROW(nested_tables, "<table><tr><td>");
PAGE_TEXT_ROW(unclosed_script_starts, "<script>");
PAGE_TEXT_ROW(unended_end_tags, "</");
PAGE_TEXT_ROW(plain_list, "<br>&nbsp;AX - Home Lounge(127.0.0.1/2000)");

BENCHMARK_MAIN();
