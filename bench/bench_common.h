// What the benchmark programs share: documents read from disk, COM holders,
// the DOM load and the walk that touches every node the way the library
// reads a document, pugixml's parse as the reference, libxml2's bare SAX2
// parse as the floor under the DOM, the peak-memory child process, and a
// reporter that keeps the medians and the fitted complexities for the
// summary tables.
#pragma once

#include <windows.h>
#include <msxml6.h>
#include <shlwapi.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace qobench {

inline constexpr const WCHAR kPsfNamespace[] =
    WSTR("xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'");

struct Document {
  std::string name;
  std::string path;
  std::string bytes;
};

// The name a benchmark of `family` over `document` is registered, and looked
// up, under.
inline std::string BenchmarkName(const char* family, const Document& document) {
  return std::string(family) + "/" + document.name;
}

// Reads into a string of the file's size, so that reading leaves no
// high-water mark above the bytes themselves.
inline std::string ReadFile(const std::string& path, bool* ok) {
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

// Reads `directory`/`name`; says on stderr which file is missing.
inline bool ReadDocument(const std::string& directory, const char* name, const char* program,
                         std::vector<Document>* documents) {
  Document document{name, directory + "/" + name, {}};
  bool read = false;
  document.bytes = ReadFile(document.path, &read);
  if (!read || document.bytes.empty()) {
    std::fprintf(stderr, "%s: cannot read %s\n", program, document.path.c_str());
    return false;
  }
  documents->push_back(std::move(document));
  return true;
}

inline std::string HexCode(HRESULT hr) {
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

inline HRESULT EnsureComOnThisThread() {
  thread_local ComThread com;
  return com.hr;
}

inline Ref<IStream> MakeStream(const std::string& bytes) {
  return Ref<IStream>(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<UINT>(bytes.size())));
}

// The strings that every load passes; made once so that the timing holds
// only what the DOM does.
struct DomStrings {
  Bstr selectionNamespaces{WSTR("SelectionNamespaces")};
  Bstr psfNamespace{kPsfNamespace};
  Bstr valueQuery{WSTR("psf:Value")};
};

inline const DomStrings& Strings() {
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

inline bool Succeeded(HRESULT hr, const char* call, DomFailure* failure) {
  if (SUCCEEDED(hr)) return true;
  failure->call = call;
  failure->hr = hr;
  return false;
}

inline std::string ParseErrorReason(IXMLDOMDocument2* document) {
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

inline bool CreateDocument(Ref<IXMLDOMDocument2>* document, DomFailure* failure) {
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

inline bool LoadStream(IXMLDOMDocument2* document, IStream* stream, DomFailure* failure) {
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

inline bool CreateAndLoad(IStream* stream, Ref<IXMLDOMDocument2>* document, DomFailure* failure) {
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

struct WalkOutcome {
  bool ok = false;
  NodeCounts counts;
  std::string error;
};

inline WalkOutcome LoadAndWalk(IStream* stream) {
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

// The reference that every other time is divided by.
inline void BM_Pugixml(benchmark::State& state, const Document* document) {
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

// The load alone, to tell how a load+walk or a library call divides.
inline void BM_DomLoad(benchmark::State& state, const Document* document) {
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

// ---- libxml2's bare SAX2 parse: what any DOM built on libxml2 pays at least ----

// A callback of any signature that does nothing, so that the handler below
// follows libxml2's own declarations from one release to the next.
template <class Callback>
struct NoOp;
template <class Result, class... Args>
struct NoOp<Result (*)(Args...)> {
  static Result Call(Args...) { return Result(); }
};
template <class Result, class... Args>
struct NoOp<Result (*)(Args..., ...)> {
  static Result Call(Args..., ...) { return Result(); }
};

template <class... Callbacks>
void SilenceAll(Callbacks*... slots) {
  ((*slots = &NoOp<Callbacks>::Call), ...);
}

// libxml2's SAX2 handler with every callback replaced: the parse alone,
// nothing built, no entity looked up, no message printed.
inline xmlSAXHandler NoOpSax2Handler() {
  xmlSAXHandler handler{};
  xmlSAXVersion(&handler, 2);
  SilenceAll(&handler.internalSubset, &handler.isStandalone, &handler.hasInternalSubset,
             &handler.hasExternalSubset, &handler.resolveEntity, &handler.getEntity,
             &handler.entityDecl, &handler.notationDecl, &handler.attributeDecl,
             &handler.elementDecl, &handler.unparsedEntityDecl, &handler.setDocumentLocator,
             &handler.startDocument, &handler.endDocument, &handler.startElement,
             &handler.endElement, &handler.reference, &handler.characters,
             &handler.ignorableWhitespace, &handler.processingInstruction, &handler.comment,
             &handler.warning, &handler.error, &handler.fatalError, &handler.getParameterEntity,
             &handler.cdataBlock, &handler.externalSubset, &handler.startElementNs,
             &handler.endElementNs, &handler.serror);
  return handler;
}

struct ParserContextFree {
  void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};

// The bytes parsed from memory in one piece, the cheapest way through
// libxml2's public interface (the push parser, fed 64 KiB at a time, takes
// some 10% more), with a context of `context`'s own or, given none, a fresh
// one. True when the document is well-formed.
inline bool ParseWithBareSax2(std::string_view bytes, xmlParserCtxtPtr context = nullptr) {
  static const xmlSAXHandler handler = NoOpSax2Handler();
  std::unique_ptr<xmlParserCtxt, ParserContextFree> fresh;
  if (context == nullptr) {
    fresh.reset(xmlNewParserCtxt());
    context = fresh.get();
  }
  if (context == nullptr || context->sax == nullptr) return false;
  *context->sax = handler;
  // xmlCtxtReadMemory resets a used context before it parses.
  xmlDocPtr tree = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()),
                                     nullptr, nullptr, XML_PARSE_NONET);
  xmlFreeDoc(tree);  // null: the handler builds nothing
  return context->wellFormed != 0;
}

inline void RunBareSax2(benchmark::State& state, const Document* document,
                        xmlParserCtxtPtr context) {
  for ([[maybe_unused]] auto _ : state) {
    if (!ParseWithBareSax2(document->bytes, context)) {
      state.SkipWithError("libxml2's SAX2 parse failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
}

inline void BM_Libxml2Sax2(benchmark::State& state, const Document* document) {
  RunBareSax2(state, document, nullptr);
}

// One context for every iteration, as the DOM keeps one per thread: on a
// small document what is left is the parse itself.
inline void BM_Libxml2Sax2Kept(benchmark::State& state, const Document* document) {
  std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
  RunBareSax2(state, document, context.get());
}

// ---- peak memory, measured in a child process ----

// The high-water mark of this process image's resident set. Not
// getrusage's ru_maxrss: Linux carries that over exec from the process that
// spawned us, so in the child it would start at the benchmark run's peak.
inline long PeakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Runs this program again as `self --peak-memory path`, so that the
// high-water mark is that of the one call measured, and gives back what
// the child printed. Returns the child's exit status, 1 when it did not run.
inline int RunPeakMemoryChild(const std::string& path, std::string* output) {
  std::string self = "/proc/self/exe";
  std::string flag = "--peak-memory";
  std::vector<char*> argv = {self.data(), flag.data(), const_cast<char*>(path.c_str()), nullptr};
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return 1;
  FileActions files;
  posix_spawn_file_actions_adddup2(&files.actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&files.actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&files.actions, pipeEnds[1]);
  pid_t child = 0;
  int spawned = posix_spawn(&child, self.c_str(), &files.actions, nullptr, argv.data(), environ);
  close(pipeEnds[1]);
  char buffer[4096];
  while (spawned == 0) {
    ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output->append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  if (spawned != 0) return 1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Takes out an option of the program; the rest go to the benchmark library.
inline bool TakeFlag(int* argc, char** argv, const char* flag) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp(argv[i], flag) != 0) continue;
    std::copy(argv + i + 1, argv + *argc + 1, argv + i);
    --*argc;
    return true;
  }
  return false;
}

// A fitted complexity: the coefficient in seconds (per child for O(N)) and
// the normalised root mean square of the fit's residuals (0.05 for 5%).
struct Fit {
  double seconds = -1.0;
  double rms = -1.0;
};

// Keeps each run's time, besides showing it, for the summary tables. A run
// is known by its family and its argument ("BM_Pugixml/caps-1m.xml",
// "BM_LibraryRootProperties/1000"); a fit by its family alone.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) Keep(run);
    ConsoleReporter::ReportRuns(reports);
  }

  // The median over repetitions in the run's time unit; negative when not
  // run. With --benchmark_report_aggregates_only only the median itself
  // comes.
  double Time(const std::string& name) const {
    if (auto median = medians_.find(name); median != medians_.end()) return median->second;
    auto found = times_.find(name);
    if (found == times_.end() || found->second.empty()) return -1.0;
    std::vector<double> times = found->second;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
  }

  // Whether any run's name ends in `suffix`, filters being what they are.
  bool RanAny(const std::string& suffix) const {
    auto named = [&](const auto& entry) { return entry.first.ends_with(suffix); };
    return std::any_of(times_.begin(), times_.end(), named) ||
           std::any_of(medians_.begin(), medians_.end(), named) ||
           std::any_of(errors_.begin(), errors_.end(), named);
  }

  std::string Error(const std::string& name) const {
    auto found = errors_.find(name);
    return found == errors_.end() ? std::string() : found->second;
  }

  Fit FitOf(const std::string& family) const {
    auto found = fits_.find(family);
    return found == fits_.end() ? Fit{} : found->second;
  }

 private:
  static std::string NameOf(const Run& run) {
    const std::string& args = run.run_name.args;
    return run.run_name.function_name + (args.empty() ? "" : "/" + args);
  }

  void Keep(const Run& run) {
    std::string name = NameOf(run);
    if (run.error_occurred) {
      errors_[name] = run.error_message;
    } else if (run.report_big_o) {
      fits_[run.run_name.function_name].seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    } else if (run.report_rms) {
      fits_[run.run_name.function_name].rms = run.GetAdjustedRealTime();
    } else if (run.run_type == Run::RT_Iteration) {
      times_[name].push_back(run.GetAdjustedRealTime());
    } else if (run.aggregate_name == "median") {
      medians_[name] = run.GetAdjustedRealTime();
    }
  }

  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
  std::map<std::string, std::string> errors_;
  std::map<std::string, Fit> fits_;
};

// The median as text, with its ratio to `reference` when that is positive.
inline std::string Cell(const CollectingReporter& reporter, const std::string& name,
                        double reference) {
  double time = reporter.Time(name);
  if (time < 0) {
    std::string error = reporter.Error(name);
    return error.empty() ? "not run" : "failed: " + error;
  }
  char text[64];
  if (reference > 0) {
    std::snprintf(text, sizeof text, "%.3f (%.2fx)", time, time / reference);
  } else {
    std::snprintf(text, sizeof text, "%.3f", time);
  }
  return text;
}

}  // namespace qobench
