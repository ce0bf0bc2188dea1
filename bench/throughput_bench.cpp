// What a print server weighs: the library's call on a document beside
// libxml2's bare push parse of the same bytes and beside the DOM's load
// alone, in the same run; how the call and the parse scale from 1 to 8
// threads; and how many allocations each makes. A program of its own, so
// that the counting malloc below weighs on no other benchmark.
#include <QoPTPCParser.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "bench_common.h"

// ---- allocation counting ----

// glibc's own entry points, which the ones below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
// Per thread, so that the threads of a run do not share a cache line: a
// plain counter in the program's static TLS costs one add and takes no
// allocation of its own.
thread_local unsigned long tAllocations = 0;
}  // namespace

// Defined in the program, these take the place of libc's for every library
// in the process (libxml2, the platform, libstdc++'s operator new), so each
// allocation on the heap is counted, whoever makes it. A free is not an
// allocation and goes to libc unchanged.
extern "C" {
void* malloc(std::size_t size) {
  ++tAllocations;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  ++tAllocations;
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  ++tAllocations;
  return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
  ++tAllocations;
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  ++tAllocations;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  ++tAllocations;
  *block = __libc_memalign(alignment, size);
  return *block == nullptr ? ENOMEM : 0;
}
}

namespace {

using namespace qobench;

constexpr const char* kAllocationsCounter = "allocs/call";
constexpr const char* kThreadedTicket = "print-ticket.xml";
constexpr int kThreadCounts[] = {1, 2, 4, 8};

// Allocations made on this thread from its construction on, per iteration
// of the state's loop; summed over threads and divided by every thread's
// iterations when the run has several.
class AllocationCount {
 public:
  AllocationCount() : start_(tAllocations) {}
  void Report(benchmark::State& state) const {
    state.counters[kAllocationsCounter] = benchmark::Counter(
        static_cast<double>(tAllocations - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  unsigned long start_;
};

// ---- libxml2's bare push parse, with a kept context ----

// The DOM's options (no network, entities replaced), and XML_PARSE_HUGE so
// that the 10 MB document can come as one chunk: without it libxml2 stops
// a chunk of more than 10,000,000 bytes as a "huge input lookup".
constexpr int kPushOptions = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_HUGE;

// libxml2's SAX2 handler with every callback doing nothing (the bare
// parse of bench_common.h), driven through the push parser the DOM uses
// with handlers of its own that build its tree: libxml2 reads, checks and
// names everything (names from the context's dictionary, kept across
// resets) and builds nothing, the least any reader of the bytes does. Each
// parse: xmlCtxtResetPush, xmlCtxtUseOptions(kPushOptions), one
// xmlParseChunk of the whole buffer, xmlParseChunk(nullptr, 0, terminate).
// The dictionary's bound is lifted as the DOM lifts it on its kept
// context, so that the same names do not fail after enough documents.
class PushParser {
 public:
  PushParser() {
    xmlSAXHandler handler = NoOpSax2Handler();  // copied into the context
    context_.reset(xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
    if (context_ != nullptr) xmlDictSetLimit(context_->dict, 0);
  }

  // True when the bytes were a well-formed document.
  bool Parse(std::string_view bytes) {
    xmlParserCtxtPtr context = context_.get();
    if (context == nullptr || xmlCtxtResetPush(context, nullptr, 0, nullptr, nullptr) != 0) {
      return false;
    }
    xmlCtxtUseOptions(context, kPushOptions);
    xmlParseChunk(context, bytes.data(), static_cast<int>(bytes.size()), 0);
    xmlParseChunk(context, nullptr, 0, 1);
    return context->wellFormed != 0;
  }

 private:
  std::unique_ptr<xmlParserCtxt, ParserContextFree> context_;
};

void BM_PushParse(benchmark::State& state, const Document* document) {
  PushParser parser;
  // The first parse on a context grows its buffers and dictionary; kept
  // out of the timing, as the DOM's kept context is warm after one load.
  if (!parser.Parse(document->bytes)) {
    state.SkipWithError("libxml2's push parse failed");
    return;
  }
  AllocationCount allocations;
  for ([[maybe_unused]] auto _ : state) {
    if (!parser.Parse(document->bytes)) {
      state.SkipWithError("libxml2's push parse failed");
      break;
    }
  }
  allocations.Report(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
}

// ---- the library's call ----

template <class Record>
bool Call(const std::function<Record*()>& call) {
  try {
    std::unique_ptr<Record> record(call());
    benchmark::DoNotOptimize(record.get());
    return record != nullptr;
  } catch (const _com_error&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

bool ReadTicket(IStream* stream) {
  return Call<PrintTicketData>([stream] { return getPrintTicket(stream); });
}

bool ReadCapabilities(IStream* stream) {
  return Call<PrintCapabilitiesData>([stream] { return getPrintCapabilities(stream, false); });
}

// Each thread has its stream (a stream has one position) and COM of its
// own; the library rewinds the stream, so each call reads it whole. The
// record's delete is part of the call, as a host frees what it gets.
template <bool (*Read)(IStream*)>
void BM_Library(benchmark::State& state, const Document* document) {
  Ref<IStream> stream = MakeStream(document->bytes);
  if (stream.get() == nullptr || FAILED(EnsureComOnThisThread())) {
    state.SkipWithError("no stream or no COM");
    return;
  }
  // The first call on a thread makes its kept parser; out of the timing.
  if (!Read(stream.get())) {
    state.SkipWithError("the library's call failed");
    return;
  }
  AllocationCount allocations;
  for ([[maybe_unused]] auto _ : state) {
    if (!Read(stream.get())) {
      state.SkipWithError("the library's call failed");
      break;
    }
  }
  allocations.Report(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
}

// ---- the DOM's load alone ----

// What the library's call does before its readers start: the DOM made,
// set up and loaded from the stream as the library does it, the document
// then released, timed as BM_Library times a call. The library's time less
// this is its readers' part.
bool LoadOnly(IStream* stream) {
  DomFailure failure;
  Ref<IXMLDOMDocument2> loaded;
  return CreateAndLoad(stream, &loaded, &failure);
}

// ---- the summary ----

struct Figures {
  double seconds = -1.0;  // per call: wall time over every thread's calls
  double allocations = -1.0;
};

// Keeps the medians (or, without repetitions, the one run) by name and
// thread count, besides showing Google Benchmark's table.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      Figures figures;
      figures.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (auto found = run.counters.find(kAllocationsCounter); found != run.counters.end()) {
        figures.allocations = found->second.value;
      }
      std::string key = Key(run.run_name.function_name, static_cast<int>(run.threads));
      if (median) {
        medians_[key] = figures;
      } else {
        runs_[key].push_back(figures);
      }
    }
    ConsoleReporter::ReportRuns(reports);
  }

  Figures Of(const std::string& name, int threads = 1) const {
    std::string key = Key(name, threads);
    if (auto found = medians_.find(key); found != medians_.end()) return found->second;
    auto found = runs_.find(key);
    if (found == runs_.end() || found->second.empty()) return {};
    std::vector<Figures> runs = found->second;
    auto middle = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
    std::nth_element(runs.begin(), middle, runs.end(),
                     [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
    return *middle;
  }

 private:
  static std::string Key(const std::string& name, int threads) {
    return name + "@" + std::to_string(threads);
  }

  std::map<std::string, std::vector<Figures>> runs_;
  std::map<std::string, Figures> medians_;
};

std::string Micros(double seconds) {
  if (seconds < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds * 1e6);
  return text;
}

std::string Plain(double value, const char* format) {
  if (value < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

double Quotient(double numerator, double denominator) {
  return numerator < 0 || denominator <= 0 ? -1.0 : numerator / denominator;
}

void PrintComparison(const SummaryReporter& reporter, const std::vector<Document>& documents) {
  std::printf("\n%-18s %10s %14s %14s %9s %14s %14s\n", "document", "bytes", "library us",
              "push parse us", "ratio", "library allocs", "push allocs");
  for (const Document& document : documents) {
    Figures library = reporter.Of(BenchmarkName("BM_Library", document));
    Figures push = reporter.Of(BenchmarkName("BM_PushParse", document));
    std::printf(
        "%-18s %10zu %14s %14s %9s %14s %14s\n", document.name.c_str(), document.bytes.size(),
        Micros(library.seconds).c_str(), Micros(push.seconds).c_str(),
        Plain(Quotient(library.seconds, push.seconds), "%.2fx").c_str(),
        Plain(library.allocations, "%.1f").c_str(), Plain(push.allocations, "%.1f").c_str());
  }
}

// The call split in two, each part in push parses of the same bytes: the
// DOM's load, and the readers' part (the call less the load).
void PrintParts(const SummaryReporter& reporter, const std::vector<Document>& documents) {
  std::printf("\n%-18s %12s %12s %14s %14s %12s\n", "document", "DOM load us", "load/push",
              "readers us", "readers/push", "load allocs");
  for (const Document& document : documents) {
    double library = reporter.Of(BenchmarkName("BM_Library", document)).seconds;
    Figures load = reporter.Of(BenchmarkName("BM_DomLoad", document));
    double push = reporter.Of(BenchmarkName("BM_PushParse", document)).seconds;
    double readers = library < 0 || load.seconds < 0 ? -1.0 : library - load.seconds;
    std::printf("%-18s %12s %12s %14s %14s %12s\n", document.name.c_str(),
                Micros(load.seconds).c_str(), Plain(Quotient(load.seconds, push), "%.2fx").c_str(),
                Micros(readers).c_str(), Plain(Quotient(readers, push), "%.2fx").c_str(),
                Plain(load.allocations, "%.1f").c_str());
  }
}

void PrintThreads(const SummaryReporter& reporter) {
  std::string library = std::string("BM_LibraryThreads/") + kThreadedTicket;
  std::string push = std::string("BM_PushParseThreads/") + kThreadedTicket;
  std::printf("\n%s, us per call (wall time over every thread's calls) and speedup over 1 thread\n",
              kThreadedTicket);
  std::printf("%-8s %12s %9s %14s %9s %9s\n", "threads", "library us", "speedup", "push parse us",
              "speedup", "ratio");
  double libraryOne = reporter.Of(library, 1).seconds;
  double pushOne = reporter.Of(push, 1).seconds;
  for (int threads : kThreadCounts) {
    double libraryTime = reporter.Of(library, threads).seconds;
    double pushTime = reporter.Of(push, threads).seconds;
    std::printf("%-8d %12s %9s %14s %9s %9s\n", threads, Micros(libraryTime).c_str(),
                Plain(Quotient(libraryOne, libraryTime), "%.2fx").c_str(), Micros(pushTime).c_str(),
                Plain(Quotient(pushOne, pushTime), "%.2fx").c_str(),
                Plain(Quotient(libraryTime, pushTime), "%.2fx").c_str());
  }
}

// ---- the documents and the registration ----

struct Source {
  const char* directory;
  const char* name;
  bool ticket;
};
constexpr Source kSources[] = {
    {QO_EXAMPLES_DIR, "print-ticket.xml", true},
    {QO_BENCH_SOURCE_DIR, "empty-ticket.xml", true},
    {QO_BENCH_DATA_DIR, "caps-1m.xml", false},
    {QO_BENCH_DATA_DIR, "caps-10m.xml", false},
};

// Both sides must read every document, or the timing would compare a
// parse with a failure.
bool CheckDocuments(const std::vector<Document>& documents) {
  bool ok = true;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    Ref<IStream> stream = MakeStream(documents[i].bytes);
    bool library = stream.get() != nullptr &&
                   (kSources[i].ticket ? ReadTicket(stream.get()) : ReadCapabilities(stream.get()));
    bool push = PushParser().Parse(documents[i].bytes);
    if (!library || !push) {
      std::printf("check %s: FAILED: %s\n", documents[i].name.c_str(),
                  library ? "libxml2's push parse" : "the library's call");
      ok = false;
    }
  }
  std::fflush(stdout);
  return ok;
}

void Register(const std::vector<Document>& documents) {
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const Document& document = documents[i];
    benchmark::TimeUnit unit =
        kSources[i].ticket ? benchmark::kMicrosecond : benchmark::kMillisecond;
    auto library = kSources[i].ticket ? BM_Library<ReadTicket> : BM_Library<ReadCapabilities>;
    benchmark::RegisterBenchmark(BenchmarkName("BM_Library", document).c_str(), library, &document)
        ->Unit(unit)
        ->UseRealTime();
    benchmark::RegisterBenchmark(BenchmarkName("BM_DomLoad", document).c_str(), BM_Library<LoadOnly>,
                                 &document)
        ->Unit(unit)
        ->UseRealTime();
    benchmark::RegisterBenchmark(BenchmarkName("BM_PushParse", document).c_str(), BM_PushParse,
                                 &document)
        ->Unit(unit)
        ->UseRealTime();
  }
  const Document& ticket = documents[0];
  for (int threads : kThreadCounts) {
    benchmark::RegisterBenchmark(BenchmarkName("BM_LibraryThreads", ticket).c_str(),
                                 BM_Library<ReadTicket>, &ticket)
        ->Threads(threads)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(BenchmarkName("BM_PushParseThreads", ticket).c_str(), BM_PushParse,
                                 &ticket)
        ->Threads(threads)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Document> documents;
  for (const Source& source : kSources) {
    if (!ReadDocument(source.directory, source.name, "throughput_bench", &documents)) return 2;
  }
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (FAILED(EnsureComOnThisThread())) {
    std::fprintf(stderr, "throughput_bench: CoInitializeEx failed\n");
    return 2;
  }
  if (!CheckDocuments(documents)) return 1;
  Register(documents);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintComparison(reporter, documents);
  PrintParts(reporter, documents);
  PrintThreads(reporter);
  std::fflush(stdout);
  return 0;
}
