// Load and walk times of PrintCapabilities documents through the platform's
// XML DOM, next to pugixml's and libxml2's own parse of the same bytes, and
// the memory that a loaded document holds.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>

#include <iterator>

#include "bench_common.h"

namespace {

using namespace qobench;

// LoadDocuments reads these in this order and stops at the first that is missing or empty, which
// ends the program with status 2 before anything is timed.
constexpr const char* kDocumentNames[] = {"caps-10k.xml", "caps-100k.xml", "caps-1m.xml",
                                          "caps-10m.xml"};
// Must equal one of kDocumentNames: main compares it with the loaded names, and without a match
// the child process is not started and its status stays 0.
constexpr std::string_view kPeakMemoryDocument = "caps-10m.xml";

// What pugixml sees in the same bytes, comments included.
struct ReferenceCounts {
  long elements = 0;
  long attributes = 0;
  long text = 0;
  long comments = 0;
  long Total() const { return elements + attributes + text + comments; }
};

// Adds to `counts` without clearing it, so the caller passes a zeroed struct. For <a
// x="1">t<!--c--></a> it adds one element, one attribute, one text and one comment. The recursion
// goes as deep as the document nests.
void CountReference(const pugi::xml_node& node, ReferenceCounts* counts) {
  for (const pugi::xml_node& child : node.children()) {
    switch (child.type()) {
      case pugi::node_element:
        ++counts->elements;
        // Attributes are not children in pugixml's tree, so they are counted here at their
        // element.
        counts->attributes += std::distance(child.attributes_begin(), child.attributes_end());
        break;
      case pugi::node_pcdata:
      // Counted together with plain text because NodeCounts::Text, the other side of the
      // comparison, adds the two kinds as well.
      case pugi::node_cdata:
        ++counts->text;
        break;
      case pugi::node_comment:
        ++counts->comments;
        break;
      default:
        break;
    }
    CountReference(child, counts);
  }
}

bool CountWithPugixml(const Document& document, ReferenceCounts* counts) {
  pugi::xml_document tree;
  // parse_default drops comments, which the DOM walk counts, hence the extra flag. It also drops
  // text that is only white space, so the text counts agree only if the DOM load leaves that out
  // too.
  pugi::xml_parse_result result = tree.load_buffer(document.bytes.data(), document.bytes.size(),
                                                   pugi::parse_default | pugi::parse_comments);
  if (!result) return false;
  CountReference(tree, counts);
  return true;
}

// The walk must see what pugixml sees, or the timings compare different work.
// Returns false on a disagreement; a DOM that cannot load yet is only noted.
bool CheckNodeCounts(const Document& document) {
  ReferenceCounts expected;
  if (!CountWithPugixml(document, &expected)) {
    std::printf("node check %s: pugixml cannot parse the document\n", document.name.c_str());
    return false;
  }
  Ref<IStream> stream = MakeStream(document.bytes);
  // A missing stream is put into the same shape as a failed load, so that one branch below reports
  // both.
  WalkOutcome walk = stream.get() ? LoadAndWalk(stream.get()) : WalkOutcome{false, {}, "no stream"};
  if (!walk.ok) {
    std::printf("node check %s: DOM unavailable: %s\n", document.name.c_str(), walk.error.c_str());
    // A DOM that fails to load or to be walked does not count against the exit status; main fails
    // only on counts that were taken and differ.
    return true;
  }
  const NodeCounts& seen = walk.counts;
  // Processing instructions are printed but not compared, since pugixml's tree holds none under
  // these parse flags.
  bool same = seen.Of(NODE_ELEMENT) == expected.elements &&
              seen.Of(NODE_ATTRIBUTE) == expected.attributes && seen.Text() == expected.text &&
              seen.Of(NODE_COMMENT) == expected.comments;
  std::printf(
      "node check %s: %s: DOM elements %ld, attributes %ld, text %ld, comments %ld, "
      "processing instructions %ld, values selected %ld; pugixml elements %ld, attributes %ld, "
      "text %ld, comments %ld\n",
      document.name.c_str(), same ? "match" : "MISMATCH", seen.Of(NODE_ELEMENT),
      seen.Of(NODE_ATTRIBUTE), seen.Text(), seen.Of(NODE_COMMENT),
      seen.Of(NODE_PROCESSING_INSTRUCTION), seen.valuesSelected, expected.elements,
      expected.attributes, expected.text, expected.comments);
  return same;
}

// Builds and frees a whole tree in each iteration, so the time includes the freeing, as it does in
// BM_Pugixml, whose tree is destroyed inside the loop. The size is passed as an int, so a document
// must stay below 2 GiB.
void BM_Libxml2Tree(benchmark::State& state, const Document* document) {
  for ([[maybe_unused]] auto _ : state) {
    xmlDocPtr tree =
        xmlReadMemory(document->bytes.data(), static_cast<int>(document->bytes.size()), nullptr,
                      nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (tree == nullptr) {
      state.SkipWithError("xmlReadMemory failed");
      break;
    }
    benchmark::DoNotOptimize(tree);
    xmlFreeDoc(tree);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
}

void BM_DomLoadWalk(benchmark::State& state, const Document* document) {
  // One stream made outside the timed loop serves every iteration, because LoadStream seeks back
  // to the start before each load.
  Ref<IStream> stream = MakeStream(document->bytes);
  if (stream.get() == nullptr) {
    state.SkipWithError("SHCreateMemStream failed");
    return;
  }
  long nodes = 0;
  for ([[maybe_unused]] auto _ : state) {
    WalkOutcome walk = LoadAndWalk(stream.get());
    if (!walk.ok) {
      state.SkipWithError(walk.error.c_str());
      break;
    }
    // The document is the same in each iteration, so the last count stands for the run. Total
    // leaves processing instructions out.
    nodes = walk.counts.Total();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
  state.counters["nodes"] = static_cast<double>(nodes);
}

// The benchmarks keep a pointer to each document, so the vector must outlive the run and must not
// grow after this call.
void RegisterAll(const std::vector<Document>& documents) {
  using Function = void (*)(benchmark::State&, const Document*);
  static constexpr std::pair<const char*, Function> kFamilies[] = {
      {"BM_Pugixml", BM_Pugixml},         {"BM_Libxml2Tree", BM_Libxml2Tree},
      {"BM_Libxml2Sax2", BM_Libxml2Sax2}, {"BM_DomLoadWalk", BM_DomLoadWalk},
      {"BM_DomLoad", BM_DomLoad},
  };
  for (const Document& document : documents) {
    for (const auto& [family, function] : kFamilies) {
      benchmark::RegisterBenchmark(BenchmarkName(family, document).c_str(), function, &document)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
}

void PrintRatioTable(const CollectingReporter& reporter, const std::vector<Document>& documents) {
  std::printf("\n%-14s %12s %26s %26s %26s %26s\n", "document", "pugixml ms",
              "libxml2 SAX2 ms (ratio)", "libxml2 tree ms (ratio)", "DOM load+walk ms (ratio)",
              "DOM load ms (ratio)");
  for (const Document& document : documents) {
    // A document whose benchmarks were all filtered out gets no row. The slash makes the suffix
    // match a whole file name.
    if (!reporter.RanAny("/" + document.name)) continue;
    // Negative when the pugixml run is missing; Cell then prints times without a ratio. With a
    // reference of 2 ms, a time of 5 ms reads "5.000 (2.50x)".
    double reference = reporter.Time(BenchmarkName("BM_Pugixml", document));
    std::printf("%-14s %12s %26s %26s %26s %26s\n", document.name.c_str(),
                Cell(reporter, BenchmarkName("BM_Pugixml", document), -1).c_str(),
                Cell(reporter, BenchmarkName("BM_Libxml2Sax2", document), reference).c_str(),
                Cell(reporter, BenchmarkName("BM_Libxml2Tree", document), reference).c_str(),
                Cell(reporter, BenchmarkName("BM_DomLoadWalk", document), reference).c_str(),
                Cell(reporter, BenchmarkName("BM_DomLoad", document), reference).c_str());
  }
  std::fflush(stdout);
}

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// Large blocks are mapped on their own and are not in uordblks.
double HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void PrintPeakMemory(const std::string& path, std::size_t fileSize, long rssKbBefore,
                     long rssKbAfter, double heapBefore, double heapAfter) {
  // The marks are in KiB and the heap figures in bytes. A rise from 20480 to 51200 KiB is 30720
  // KiB, printed as 30.00 MB, or 3.00x for a 10 MB file. RunPeakMemory refuses empty files, so the
  // divisor is not zero.
  double peak = static_cast<double>(rssKbAfter - rssKbBefore) * 1024.0;
  double heap = heapAfter - heapBefore;
  double size = static_cast<double>(fileSize);
  std::printf(
      "peak memory %s (%.2f MB): loading raised peak RSS by %.2f MB (%.2fx the file); "
      "heap in use by the loaded document %.2f MB (%.2fx the file)\n",
      path.c_str(), Megabytes(size), Megabytes(peak), peak / size, Megabytes(heap), heap / size);
}

// Runs alone in its own process so that the high-water mark is the load's.
int RunPeakMemory(const std::string& path) {
  bool read = false;
  std::string bytes = ReadFile(path, &read);
  if (!read || bytes.empty()) {
    std::fprintf(stderr, "dom_bench: cannot read %s\n", path.c_str());
    return 2;
  }
  Ref<IStream> stream = MakeStream(bytes);
  DomFailure failure;
  Ref<IXMLDOMDocument2> document;
  // The document object is created before the first reading, so that starting COM and creating the
  // object are not charged to the load.
  if (stream.get() == nullptr || !CreateDocument(&document, &failure)) {
    std::printf("peak memory %s: DOM unavailable: %s\n", path.c_str(),
                stream.get() ? failure.Describe().c_str() : "SHCreateMemStream failed");
    return 1;
  }
  long rssBefore = PeakResidentKilobytes();
  double heapBefore = HeapInUse();
  if (!LoadStream(document.get(), stream.get(), &failure)) {
    std::printf("peak memory %s: %s\n", path.c_str(), failure.Describe().c_str());
    return 1;
  }
  // Read while `document` still holds the tree; released earlier, the tree would be gone from the
  // heap figure.
  long rssAfter = PeakResidentKilobytes();
  double heapAfter = HeapInUse();
  PrintPeakMemory(path, bytes.size(), rssBefore, rssAfter, heapBefore, heapAfter);
  return 0;
}

bool LoadDocuments(std::vector<Document>* documents) {
  for (const char* name : kDocumentNames) {
    if (!ReadDocument(QO_BENCH_DATA_DIR, name, "dom_bench", documents)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The child's mode comes before anything is loaded, since other documents in memory would raise
  // the mark it measures.
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return RunPeakMemory(argv[2]);
  // Taken out before the benchmark library sees the arguments, which would otherwise be reported
  // as unrecognized.
  bool skipPeakMemory = TakeFlag(&argc, argv, "--no-peak-memory");

  std::vector<Document> documents;
  if (!LoadDocuments(&documents)) return 2;
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  bool countsAgree = true;
  // The check stands on the left of && so that it still runs for later documents after one has
  // disagreed.
  for (const Document& document : documents) countsAgree = CheckNodeCounts(document) && countsAgree;
  std::fflush(stdout);

  RegisterAll(documents);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintRatioTable(reporter, documents);

  int peakStatus = 0;
  for (const Document& document : documents) {
    if (!skipPeakMemory && document.name == kPeakMemoryDocument) {
      std::string output;
      peakStatus = RunPeakMemoryChild(document.path, &output);
      // Printed whatever the status, so that the child's own failure message is seen.
      std::fputs(output.c_str(), stdout);
    }
  }
  return countsAgree && peakStatus == 0 ? 0 : 1;
}
