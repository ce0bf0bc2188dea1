// Load and walk times of PrintCapabilities documents through the platform's
// XML DOM, next to pugixml's and libxml2's own parse of the same bytes, and
// the memory that a loaded document holds.
#include <windows.h>
#include <msxml6.h>
#include <shlwapi.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kDocumentNames[] = {"caps-10k.xml", "caps-100k.xml", "caps-1m.xml",
                                          "caps-10m.xml"};
constexpr std::string_view kPeakMemoryDocument = "caps-10m.xml";
constexpr const WCHAR kPsfNamespace[] =
    WSTR("xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'");

struct Document {
  std::string name;
  std::string path;
  std::string bytes;
};

// Reads into a string of the file's size, so that reading leaves no
// high-water mark above the bytes themselves.
std::string ReadFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes;
  std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
  }
  *ok = size >= 0 && in.good();
  return bytes;
}

std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Owns one reference to a COM interface.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* object) : object_(object) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Reset(); }
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }
  T** Out() {
    Reset();
    return &object_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  T* operator->() const { return object_; }
  T* get() const { return object_; }

 private:
  T* object_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const WCHAR* text) : text_(SysAllocString(text)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(text_); }
  BSTR* Out() {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  BSTR get() const { return text_; }
  bool Equals(std::u16string_view other) const {
    return text_ != nullptr && std::u16string_view(text_, SysStringLen(text_)) == other;
  }

 private:
  BSTR text_ = nullptr;
};

// COM stays initialised for the life of the thread, as in a host program.
struct ComThread {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ~ComThread() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

HRESULT EnsureComOnThisThread() {
  thread_local ComThread com;
  return com.hr;
}

// The strings that every load passes; made once so that the timing holds
// only what the DOM does.
struct DomStrings {
  Bstr selectionNamespaces{WSTR("SelectionNamespaces")};
  Bstr psfNamespace{kPsfNamespace};
  Bstr valueQuery{WSTR("psf:Value")};
};

const DomStrings& Strings() {
  static const DomStrings strings;
  return strings;
}

// A failed DOM call: which one and what it answered.
struct DomFailure {
  std::string call;
  HRESULT hr = S_OK;
  std::string Describe() const {
    return call + (FAILED(hr) ? " failed with " : " answered ") + HexCode(hr);
  }
};

bool Succeeded(HRESULT hr, const char* call, DomFailure* failure) {
  if (SUCCEEDED(hr)) return true;
  failure->call = call;
  failure->hr = hr;
  return false;
}

std::string ParseErrorReason(IXMLDOMDocument2* document) {
  Ref<IXMLDOMParseError> error;
  Bstr reason;
  if (FAILED(document->get_parseError(error.Out())) || error.get() == nullptr ||
      FAILED(error->get_reason(reason.Out())) || reason.get() == nullptr) {
    return "no parse error reason";
  }
  std::string text;
  for (UINT i = 0; i < SysStringLen(reason.get()); ++i) {
    text += reason.get()[i] < 0x80 ? static_cast<char>(reason.get()[i]) : '?';
  }
  return text;
}

bool CreateDocument(Ref<IXMLDOMDocument2>* document, DomFailure* failure) {
  const DomStrings& strings = Strings();
  VARIANT namespaces;
  VariantInit(&namespaces);
  namespaces.vt = VT_BSTR;
  namespaces.bstrVal = strings.psfNamespace.get();  // lent, not handed over
  return Succeeded(EnsureComOnThisThread(), "CoInitializeEx", failure) &&
         Succeeded(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                    document->OutVoid()),
                   "CoCreateInstance", failure) &&
         Succeeded((*document)->put_async(VARIANT_FALSE), "put_async", failure) &&
         Succeeded((*document)->setProperty(strings.selectionNamespaces.get(), namespaces),
                   "setProperty", failure);
}

bool LoadStream(IXMLDOMDocument2* document, IStream* stream, DomFailure* failure) {
  LARGE_INTEGER start;
  start.QuadPart = 0;
  if (!Succeeded(stream->Seek(start, STREAM_SEEK_SET, nullptr), "IStream::Seek", failure)) {
    return false;
  }
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream;  // lent, not handed over
  VARIANT_BOOL loaded = VARIANT_FALSE;
  HRESULT hr = document->load(source, &loaded);
  if (!Succeeded(hr, "load", failure)) return false;
  if (hr != S_OK || loaded != VARIANT_TRUE) {
    failure->call = "load (" + ParseErrorReason(document) + ")";
    failure->hr = hr;
    return false;
  }
  return true;
}

bool CreateAndLoad(IStream* stream, Ref<IXMLDOMDocument2>* document, DomFailure* failure) {
  return CreateDocument(document, failure) && LoadStream(document->get(), stream, failure);
}

// Nodes seen by one walk, by node type.
struct NodeCounts {
  std::array<long, NODE_NOTATION + 1> byType{};
  long valuesSelected = 0;

  long Of(DOMNodeType type) const { return byType[type]; }
  long Text() const { return Of(NODE_TEXT) + Of(NODE_CDATA_SECTION); }
  long Total() const { return Of(NODE_ELEMENT) + Of(NODE_ATTRIBUTE) + Text() + Of(NODE_COMMENT); }
};

// Touches every node the way the library reads a document: names, values,
// attributes, and the value of each property by query.
class Walker {
 public:
  bool WalkDocument(IXMLDOMDocument2* document) { return VisitChildren(document); }
  const NodeCounts& Counts() const { return counts_; }
  const DomFailure& Failure() const { return failure_; }

 private:
  bool Check(HRESULT hr, const char* call) { return Succeeded(hr, call, &failure_); }

  // Takes the holder, not the pointer, so that the pointer is read after the
  // call that fills it.
  template <class T>
  bool CheckItem(HRESULT hr, const Ref<T>& item, const char* call) {
    if (!Check(hr, call)) return false;
    if (item.get() != nullptr) return true;
    failure_.call = std::string(call) + " gave no node below the length";
    failure_.hr = hr;
    return false;
  }

  bool ReadNameAndValue(IXMLDOMNode* node, Bstr* name, DOMNodeType* type) {
    VARIANT value;
    VariantInit(&value);
    bool ok = Check(node->get_nodeName(name->Out()), "get_nodeName") &&
              Check(node->get_nodeValue(&value), "get_nodeValue") &&
              Check(node->get_nodeType(type), "get_nodeType");
    VariantClear(&value);
    if (ok && (*type < NODE_INVALID || *type > NODE_NOTATION)) {
      failure_.call = "get_nodeType gave an unknown type";
      return false;
    }
    return ok;
  }

  bool Visit(IXMLDOMNode* node) {
    Bstr name;
    DOMNodeType type = NODE_INVALID;
    if (!ReadNameAndValue(node, &name, &type)) return false;
    ++counts_.byType[type];
    if (type != NODE_ELEMENT) return VisitChildren(node);
    bool isProperty = name.Equals(u"psf:Property") || name.Equals(u"psf:ScoredProperty");
    return VisitAttributes(node) && (!isProperty || SelectValue(node)) && VisitChildren(node);
  }

  bool VisitAttributes(IXMLDOMNode* element) {
    Ref<IXMLDOMNamedNodeMap> attributes;
    LONG length = 0;
    if (!Check(element->get_attributes(attributes.Out()), "get_attributes") ||
        !CheckItem(S_OK, attributes, "get_attributes") ||
        !Check(attributes->get_length(&length), "IXMLDOMNamedNodeMap::get_length")) {
      return false;
    }
    for (LONG i = 0; i < length; ++i) {
      Ref<IXMLDOMNode> attribute;
      Bstr name;
      DOMNodeType type = NODE_INVALID;
      if (!CheckItem(attributes->get_item(i, attribute.Out()), attribute,
                     "IXMLDOMNamedNodeMap::get_item") ||
          !ReadNameAndValue(attribute.get(), &name, &type)) {
        return false;
      }
      ++counts_.byType[type];
    }
    return true;
  }

  bool SelectValue(IXMLDOMNode* element) {
    Ref<IXMLDOMNode> value;
    if (!Check(element->selectSingleNode(Strings().valueQuery.get(), value.Out()),
               "selectSingleNode")) {
      return false;
    }
    if (value.get() != nullptr) ++counts_.valuesSelected;
    return true;
  }

  bool VisitChildren(IXMLDOMNode* node) {
    Ref<IXMLDOMNodeList> children;
    LONG length = 0;
    if (!Check(node->get_childNodes(children.Out()), "get_childNodes") ||
        !CheckItem(S_OK, children, "get_childNodes") ||
        !Check(children->get_length(&length), "IXMLDOMNodeList::get_length")) {
      return false;
    }
    for (LONG i = 0; i < length; ++i) {
      Ref<IXMLDOMNode> child;
      if (!CheckItem(children->get_item(i, child.Out()), child, "IXMLDOMNodeList::get_item") ||
          !Visit(child.get())) {
        return false;
      }
    }
    return true;
  }

  NodeCounts counts_;
  DomFailure failure_;
};

// What pugixml sees in the same bytes, comments included.
struct ReferenceCounts {
  long elements = 0;
  long attributes = 0;
  long text = 0;
  long comments = 0;
  long Total() const { return elements + attributes + text + comments; }
};

void CountReference(const pugi::xml_node& node, ReferenceCounts* counts) {
  for (const pugi::xml_node& child : node.children()) {
    switch (child.type()) {
      case pugi::node_element:
        ++counts->elements;
        counts->attributes += std::distance(child.attributes_begin(), child.attributes_end());
        break;
      case pugi::node_pcdata:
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
  pugi::xml_parse_result result = tree.load_buffer(document.bytes.data(), document.bytes.size(),
                                                   pugi::parse_default | pugi::parse_comments);
  if (!result) return false;
  CountReference(tree, counts);
  return true;
}

struct WalkOutcome {
  bool ok = false;
  NodeCounts counts;
  std::string error;
};

WalkOutcome LoadAndWalk(IStream* stream) {
  WalkOutcome outcome;
  DomFailure failure;
  Ref<IXMLDOMDocument2> document;
  if (!CreateAndLoad(stream, &document, &failure)) {
    outcome.error = failure.Describe();
    return outcome;
  }
  Walker walker;
  outcome.ok = walker.WalkDocument(document.get());
  outcome.counts = walker.Counts();
  if (!outcome.ok) outcome.error = walker.Failure().Describe();
  return outcome;
}

Ref<IStream> MakeStream(const std::string& bytes) {
  return Ref<IStream>(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<UINT>(bytes.size())));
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
  WalkOutcome walk = stream.get() ? LoadAndWalk(stream.get()) : WalkOutcome{false, {}, "no stream"};
  if (!walk.ok) {
    std::printf("node check %s: DOM unavailable: %s\n", document.name.c_str(), walk.error.c_str());
    return true;
  }
  const NodeCounts& seen = walk.counts;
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

void BM_Pugixml(benchmark::State& state, const Document* document) {
  for ([[maybe_unused]] auto _ : state) {
    pugi::xml_document tree;
    pugi::xml_parse_result result =
        tree.load_buffer(document->bytes.data(), document->bytes.size(), pugi::parse_default);
    if (!result) {
      state.SkipWithError(result.description());
      break;
    }
    benchmark::DoNotOptimize(tree.first_child());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
}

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
    nodes = walk.counts.Total();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
  state.counters["nodes"] = static_cast<double>(nodes);
}

// The load alone, to tell how the load+walk time divides.
void BM_DomLoad(benchmark::State& state, const Document* document) {
  Ref<IStream> stream = MakeStream(document->bytes);
  if (stream.get() == nullptr) {
    state.SkipWithError("SHCreateMemStream failed");
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    DomFailure failure;
    Ref<IXMLDOMDocument2> loaded;
    if (!CreateAndLoad(stream.get(), &loaded, &failure)) {
      state.SkipWithError(failure.Describe().c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
}

// Keeps each run's time, besides showing it, for the ratio table.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      const std::string& name = run.run_name.function_name;
      if (run.error_occurred) {
        errors_[name] = run.error_message;
      } else if (run.run_type == Run::RT_Iteration) {
        times_[name].push_back(run.GetAdjustedRealTime());
      } else if (run.aggregate_name == "median") {
        medians_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(reports);
  }

  // The median over repetitions in milliseconds; negative when not run.
  // With --benchmark_report_aggregates_only only the median itself comes.
  double Milliseconds(const std::string& name) const {
    if (auto median = medians_.find(name); median != medians_.end()) return median->second;
    auto found = times_.find(name);
    if (found == times_.end() || found->second.empty()) return -1.0;
    std::vector<double> times = found->second;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
  }

  // Whether any benchmark of the document ran, filters being what they are.
  bool Ran(const std::string& documentName) const {
    auto ofDocument = [&](const auto& entry) { return entry.first.ends_with("/" + documentName); };
    return std::any_of(times_.begin(), times_.end(), ofDocument) ||
           std::any_of(medians_.begin(), medians_.end(), ofDocument) ||
           std::any_of(errors_.begin(), errors_.end(), ofDocument);
  }

  std::string Error(const std::string& name) const {
    auto found = errors_.find(name);
    return found == errors_.end() ? std::string() : found->second;
  }

 private:
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
  std::map<std::string, std::string> errors_;
};

std::string BenchmarkName(const char* family, const Document& document) {
  return std::string(family) + "/" + document.name;
}

void RegisterAll(const std::vector<Document>& documents) {
  using Function = void (*)(benchmark::State&, const Document*);
  static constexpr std::pair<const char*, Function> kFamilies[] = {
      {"BM_Pugixml", BM_Pugixml},
      {"BM_Libxml2Tree", BM_Libxml2Tree},
      {"BM_DomLoadWalk", BM_DomLoadWalk},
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

std::string Cell(const CollectingReporter& reporter, const char* family, const Document& document,
                 double reference) {
  std::string name = BenchmarkName(family, document);
  double ms = reporter.Milliseconds(name);
  if (ms < 0) {
    std::string error = reporter.Error(name);
    return error.empty() ? "not run" : "failed: " + error;
  }
  char text[64];
  if (reference > 0) {
    std::snprintf(text, sizeof text, "%.3f (%.2fx)", ms, ms / reference);
  } else {
    std::snprintf(text, sizeof text, "%.3f", ms);
  }
  return text;
}

void PrintRatioTable(const CollectingReporter& reporter, const std::vector<Document>& documents) {
  std::printf("\n%-14s %12s %26s %26s %26s\n", "document", "pugixml ms", "libxml2 tree ms (ratio)",
              "DOM load+walk ms (ratio)", "DOM load ms (ratio)");
  for (const Document& document : documents) {
    if (!reporter.Ran(document.name)) continue;
    double reference = reporter.Milliseconds(BenchmarkName("BM_Pugixml", document));
    std::printf("%-14s %12s %26s %26s %26s\n", document.name.c_str(),
                Cell(reporter, "BM_Pugixml", document, -1).c_str(),
                Cell(reporter, "BM_Libxml2Tree", document, reference).c_str(),
                Cell(reporter, "BM_DomLoadWalk", document, reference).c_str(),
                Cell(reporter, "BM_DomLoad", document, reference).c_str());
  }
  std::fflush(stdout);
}

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// Large blocks are mapped on their own and are not in uordblks.
double HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// The high-water mark of this process image's resident set. Not
// getrusage's ru_maxrss: Linux carries that over exec from the process that
// spawned us, so in the child it would start at the benchmark run's peak.
long PeakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void PrintPeakMemory(const std::string& path, std::size_t fileSize, long rssKbBefore,
                     long rssKbAfter, double heapBefore, double heapAfter) {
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
  long rssAfter = PeakResidentKilobytes();
  double heapAfter = HeapInUse();
  PrintPeakMemory(path, bytes.size(), rssBefore, rssAfter, heapBefore, heapAfter);
  return 0;
}

int RunPeakMemoryChild(const std::string& path) {
  std::string self = "/proc/self/exe";
  std::string flag = "--peak-memory";
  std::vector<char*> argv = {self.data(), flag.data(), const_cast<char*>(path.c_str()), nullptr};
  std::fflush(stdout);
  pid_t child = 0;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::printf("peak memory: cannot start %s\n", self.c_str());
    return 1;
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

bool LoadDocuments(std::vector<Document>* documents) {
  for (const char* name : kDocumentNames) {
    Document document{name, std::string(QO_BENCH_DATA_DIR) + "/" + name, {}};
    bool read = false;
    document.bytes = ReadFile(document.path, &read);
    if (!read || document.bytes.empty()) {
      std::fprintf(stderr, "dom_bench: cannot read %s\n", document.path.c_str());
      return false;
    }
    documents->push_back(std::move(document));
  }
  return true;
}

// Takes out the options of this program; the rest go to the benchmark library.
bool TakeFlag(int* argc, char** argv, const char* flag) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp(argv[i], flag) != 0) continue;
    std::copy(argv + i + 1, argv + *argc + 1, argv + i);
    --*argc;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return RunPeakMemory(argv[2]);
  bool skipPeakMemory = TakeFlag(&argc, argv, "--no-peak-memory");

  std::vector<Document> documents;
  if (!LoadDocuments(&documents)) return 2;
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  bool countsAgree = true;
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
      peakStatus = RunPeakMemoryChild(document.path);
    }
  }
  return countsAgree && peakStatus == 0 ? 0 : 1;
}
