// The library's two entry points end to end, next to pugixml's parse of the
// same bytes and libxml2's bare SAX2 parse under the DOM, the peak memory of
// a call, how the library's and the DOM's cost grows with the number of
// children of one element, and the aims that these figures are held to.
#include <QoPTPCParser.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <functional>
#include <memory>
#include <new>
#include <span>

#include "bench_common.h"

namespace {

using namespace qobench;

// Aims looks up caps-1m.xml and caps-10m.xml by name and dereferences the result, so these two
// must stay in the list. CostPerByteSpread needs a time for every entry.
constexpr const char* kCapabilitiesDocuments[] = {"caps-10k.xml", "caps-100k.xml", "caps-1m.xml",
                                                  "caps-10m.xml", "caps-100m.xml"};
// Must name an entry of kCapabilitiesDocuments, because main dereferences what Named finds for it.
constexpr std::string_view kPeakMemoryDocument = "caps-10m.xml";

// A driver's ticket, and one with nothing but its root: the fixed cost of a
// call.
struct TicketSource {
  const char* directory;
  const char* name;
  // What CheckTicket expects: true for a ticket whose record must come back with no features,
  // parameters or properties.
  bool empty;
};
// The order matters twice: the two constants below take their names by index, and CheckDocuments
// pairs entry i with the i-th loaded ticket.
constexpr TicketSource kTickets[] = {
    {QO_EXAMPLES_DIR, "print-ticket.xml", false},
    {QO_BENCH_SOURCE_DIR, "empty-ticket.xml", true},
};
constexpr const char* kTicketDocument = kTickets[0].name;
constexpr const char* kEmptyTicketDocument = kTickets[1].name;

// A 1-2-5 series rather than Range's powers of a multiplier, which would put
// 1024 next to 1000.
constexpr long kChildCounts[] = {1000, 2000, 5000, 10000, 20000, 50000, 100000};
// The largest count only as long as kChildCounts stays in ascending order. The linearity table and
// the comment limit look up their runs by it.
constexpr long kMostChildren = kChildCounts[std::size(kChildCounts) - 1];
// A property read again for each of its comments would take tens of seconds.
constexpr double kCommentedPropertyLimitMs = 1000.0;

// The library reports its faults as exceptions; here they become the text
// that a skipped benchmark shows.
template <class Record>
std::unique_ptr<Record> CallLibrary(const std::function<Record*()>& call, std::string* error) {
  // The raw pointer that the library returns is owned by the unique_ptr from here on. On either
  // exception the caller gets null and the text in `error`; an exception of another type passes
  // through. `error` is not cleared on success, so callers start with an empty string.
  try {
    return std::unique_ptr<Record>(call());
  } catch (const _com_error& failure) {
    *error = "_com_error " + HexCode(failure.Error());
  } catch (const std::bad_alloc&) {
    *error = "out of memory";
  }
  return nullptr;
}

// Has the exact signature that BM_EntryPoint takes as a template argument. The record type is
// spelled out because it cannot be deduced from a lambda passed as a std::function.
std::unique_ptr<PrintCapabilitiesData> ReadCapabilities(IStream* stream, std::string* error) {
  return CallLibrary<PrintCapabilitiesData>(
      [stream] { return getPrintCapabilities(stream, false); }, error);
}

std::unique_ptr<PrintTicketData> ReadTicket(IStream* stream, std::string* error) {
  return CallLibrary<PrintTicketData>([stream] { return getPrintTicket(stream); }, error);
}

// ---- the record check ----

// What a record holds, counted on the record or on pugixml's tree.
struct RecordCounts {
  long parameterDefs = 0;
  long features = 0;
  long properties = 0;
  long mediaSizes = 0;
  // Compares the four counts together, so a field added here takes part in the record check
  // without further code.
  bool operator==(const RecordCounts&) const = default;
};

// The braces fill RecordCounts by position, so this order must follow the order of its fields.
RecordCounts CountRecord(const PrintCapabilitiesData& record) {
  return {static_cast<long>(record.parameterDefs.size()), static_cast<long>(record.features.size()),
          static_cast<long>(record.properties.size()), static_cast<long>(record.mediaSizes.size())};
}

// Media sizes are the options of the psk:PageMediaSize features that carry
// a display property.
long CountMediaSizes(const pugi::xml_node& feature) {
  long sizes = 0;
  for (const pugi::xml_node& option : feature.children("psf:Option")) {
    // child() gives the first match or an empty node that tests false, so an option counts once
    // however many properties it has. Three options of which two carry a property give 2.
    if (option.child("psf:Property")) ++sizes;
  }
  return sizes;
}

// Looks at the direct children of the root alone; features or properties nested deeper are not
// counted. The names are compared with their prefix as written, so a document that bound another
// prefix to the same namespace would count as zero. The counts are added to, so the caller passes
// a zeroed struct.
bool CountWithPugixml(const Document& document, RecordCounts* counts) {
  pugi::xml_document tree;
  if (!tree.load_buffer(document.bytes.data(), document.bytes.size())) return false;
  for (const pugi::xml_node& child : tree.document_element().children()) {
    std::string_view name = child.name();
    // Each comparison adds 0 or 1, and a child with another name adds nothing to any count.
    counts->parameterDefs += name == "psf:ParameterDef";
    counts->features += name == "psf:Feature";
    counts->properties += name == "psf:Property";
    if (name == "psf:Feature" &&
        std::string_view(child.attribute("name").value()) == "psk:PageMediaSize") {
      counts->mediaSizes += CountMediaSizes(child);
    }
  }
  return true;
}

// The record must hold what the document holds, or the timing measures a
// reader that gave up early. Returns false on a disagreement.
bool CheckRecord(const Document& document) {
  RecordCounts expected;
  if (!CountWithPugixml(document, &expected)) {
    std::printf("record check %s: pugixml cannot parse the document\n", document.name.c_str());
    return false;
  }
  Ref<IStream> stream = MakeStream(document.bytes);
  std::string error = stream.get() ? "" : "no stream";
  // Without a stream the library is not called, and the "no stream" text set above is what the
  // failure line prints.
  auto record = stream.get() ? ReadCapabilities(stream.get(), &error) : nullptr;
  if (!record) {
    std::printf("record check %s: FAILED: %s\n", document.name.c_str(), error.c_str());
    // A library that cannot read the document is a disagreement, and it makes the program's exit
    // status 1 although the benchmarks still run.
    return false;
  }
  RecordCounts seen = CountRecord(*record);
  std::printf(
      "record check %s: %s: parameter definitions %ld, features %ld, properties %ld, media sizes "
      "%ld; the document has %ld, %ld, %ld, %ld\n",
      document.name.c_str(), seen == expected ? "match" : "MISMATCH", seen.parameterDefs,
      seen.features, seen.properties, seen.mediaSizes, expected.parameterDefs, expected.features,
      expected.properties, expected.mediaSizes);
  return seen == expected;
}

// ---- end to end on files ----

// One entry point on one document. The library rewinds the stream itself,
// so each call reads it whole.
template <class Record, std::unique_ptr<Record> (*Read)(IStream*, std::string*)>
void BM_EntryPoint(benchmark::State& state, const Document* document) {
  // `Read` is a template argument and not a parameter, so that each instantiation is a plain
  // function of the type that FileFamily stores. The stream is made before the loop and is not
  // timed.
  Ref<IStream> stream = MakeStream(document->bytes);
  if (stream.get() == nullptr) {
    state.SkipWithError("SHCreateMemStream failed");
    return;
  }
  // Starts COM on this thread ahead of the loop, so that its first start does not fall into a
  // timed call.
  EnsureComOnThisThread();
  std::string error;
  for ([[maybe_unused]] auto _ : state) {
    // The record lives for one iteration, so its destruction is part of the measured time.
    std::unique_ptr<Record> record = Read(stream.get(), &error);
    if (!record) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(record.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document->bytes.size()));
}

// ---- linearity: documents made in memory ----

constexpr const char* kRootStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<psf:PrintCapabilities "
    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:ns0000=\"http://schemas.example.com/oemdriverpt/Vendor_Model_1_0\" version=\"1\">\n";
constexpr const char* kRootEnd = "</psf:PrintCapabilities>\n";

// Two elements per child under one root. With 2 children the properties are Property0 with value 0
// and Property1 with value 1, which makes 5 elements. HoldsRootProperties relies on the value
// being the index.
std::string RootPropertiesXml(long children) {
  std::string xml = kRootStart;
  for (long i = 0; i < children; ++i) {
    std::string n = std::to_string(i);
    xml.append("  <psf:Property name=\"ns0000:Property").append(n);
    xml.append("\"><psf:Value xsi:type=\"xsd:integer\">").append(n);
    xml.append("</psf:Value></psf:Property>\n");
  }
  return xml + kRootEnd;
}

// Each feature has a single option, again two elements per child; HoldsRootFeatures checks that
// one option on the last feature.
std::string RootFeaturesXml(long children) {
  std::string xml = kRootStart;
  for (long i = 0; i < children; ++i) {
    std::string n = std::to_string(i);
    xml.append("  <psf:Feature name=\"ns0000:Feature").append(n);
    xml.append("\"><psf:Option name=\"ns0000:Option").append(n);
    xml.append("\" constrained=\"psk:None\"/></psf:Feature>\n");
  }
  return xml + kRootEnd;
}

// The value comes after the comments, so that each look-up of it passes
// them all: a reader that looked once per comment would be quadratic.
std::string CommentedPropertyXml(long children) {
  // The root, the property and its value are the three elements, whatever `children` is; only the
  // number of comments grows.
  std::string xml = kRootStart;
  xml += "  <psf:Property name=\"ns0000:Commented\">\n";
  for (long i = 0; i < children; ++i) {
    xml.append("    <!-- note ").append(std::to_string(i)).append(" -->\n");
  }
  xml += "    <psf:Value xsi:type=\"xsd:string\">last</psf:Value>\n  </psf:Property>\n";
  return xml + kRootEnd;
}

// The last value shows that the reader reached the end and kept the order: for 1000 children it
// must be 999. The size is tested first, so back() is reached only on a list of `children`
// entries, and `children` must be at least 1.
bool HoldsRootProperties(const PrintCapabilitiesData& record, long children) {
  return static_cast<long>(record.properties.size()) == children &&
         record.properties.back().value.type == SchemaValueType::Integer &&
         record.properties.back().value.integer == children - 1;
}

// As with the properties, the size test comes before back() and needs a positive count.
bool HoldsRootFeatures(const PrintCapabilitiesData& record, long children) {
  return static_cast<long>(record.features.size()) == children &&
         record.features.back().options.size() == 1;
}

// The count is unused because comments must leave no trace in the record: one property with the
// text "last" is expected for any number of them.
bool HoldsCommentedProperty(const PrintCapabilitiesData& record, long) {
  return record.properties.size() == 1 && record.properties[0].value.text == WSTR("last");
}

// A document of `children` children of one element, what the library must
// make of it, and what the DOM walk must see in it.
struct Shape {
  const char* name;
  std::string (*build)(long children);
  // Must match what `build` writes; BM_LibraryShape calls it on the result of its first, untimed
  // call.
  bool (*holds)(const PrintCapabilitiesData& record, long children);
  // With the two fields below it gives the totals that WalkHolds expects: otherElements +
  // elementsPerChild * children elements and commentsPerChild * children comments.
  long elementsPerChild;
  long commentsPerChild;
  long otherElements;
};

// For RootProperties at N=1000 the numbers say 1 + 2 * 1000 = 2001 elements and no comments; for
// CommentedProperty, 3 elements and 1000 comments. The registered benchmarks keep pointers to
// these entries. The name "CommentedProperty" is also looked up by CheckCommentedPropertyLimit.
constexpr Shape kShapes[] = {
    {"RootProperties", &RootPropertiesXml, &HoldsRootProperties, 2, 0, 1},
    {"RootFeatures", &RootFeaturesXml, &HoldsRootFeatures, 2, 0, 1},
    {"CommentedProperty", &CommentedPropertyXml, &HoldsCommentedProperty, 0, 1, 3},
};

// Registration and table look-ups both go through this function and the next, so the names cannot
// drift apart. A run is then found as "BM_LibraryRootProperties/1000".
std::string LibraryFamily(const Shape& shape) { return std::string("BM_Library") + shape.name; }
std::string DomFamily(const Shape& shape) { return std::string("BM_DomLoadWalk") + shape.name; }

// Times getPrintCapabilities on a generated document. The benchmark library may enter this
// function several times while it settles the number of iterations, and each entry builds and
// checks the document again outside the timed loop.
void BM_LibraryShape(benchmark::State& state, const Shape* shape) {
  long children = state.range(0);
  std::string xml = shape->build(children);
  Ref<IStream> stream = MakeStream(xml);
  std::string error = stream.get() ? "" : "SHCreateMemStream failed";
  EnsureComOnThisThread();
  // An untimed call whose record is checked in full. The timed calls below are tested only for a
  // null result, which keeps the check out of the measurement.
  auto first = stream.get() ? ReadCapabilities(stream.get(), &error) : nullptr;
  if (first && !shape->holds(*first, children)) error = "the record does not hold the document";
  if (!first || !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    auto record = ReadCapabilities(stream.get(), &error);
    if (!record) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(record.get());
  }
  // Gives the benchmark library the N for its O(N) fit, which CollectingReporter keeps under the
  // family's name.
  state.SetComplexityN(children);
}

// Compares element and comment counts; attributes and text are not looked at.
bool WalkHolds(const WalkOutcome& walk, const Shape& shape, long children) {
  return walk.counts.Of(NODE_ELEMENT) == shape.otherElements + shape.elementsPerChild * children &&
         walk.counts.Of(NODE_COMMENT) == shape.commentsPerChild * children;
}

void BM_DomShape(benchmark::State& state, const Shape* shape) {
  long children = state.range(0);
  std::string xml = shape->build(children);
  Ref<IStream> stream = MakeStream(xml);
  if (stream.get() == nullptr) {
    state.SkipWithError("SHCreateMemStream failed");
    return;
  }
  // Checks the document and, through CreateDocument, also starts COM on this thread before the
  // timing begins.
  WalkOutcome first = LoadAndWalk(stream.get());
  if (!first.ok || !WalkHolds(first, *shape, children)) {
    // A walk that worked but saw other counts has no error text of its own, hence the fixed
    // message.
    state.SkipWithError(first.ok ? "the walk does not see the document" : first.error.c_str());
    return;
  }
  for ([[maybe_unused]] auto _ : state) {
    WalkOutcome walk = LoadAndWalk(stream.get());
    if (!walk.ok) {
      state.SkipWithError(walk.error.c_str());
      break;
    }
  }
  state.SetComplexityN(children);
}

// ---- registration and the summary ----

using FileBenchmark = void (*)(benchmark::State&, const Document*);

struct FileFamily {
  // The tables look runs up by this name, so a name changed here alone would show as "not run" in
  // them.
  const char* name;
  FileBenchmark function;
};

// These are registered in milliseconds by RegisterFiles; NsPerByte and the table headings rely on
// that unit.
constexpr FileFamily kCapabilitiesFamilies[] = {
    {"BM_Pugixml", BM_Pugixml},
    {"BM_Libxml2Sax2", BM_Libxml2Sax2},
    {"BM_GetPrintCapabilities", BM_EntryPoint<PrintCapabilitiesData, ReadCapabilities>},
    {"BM_DomLoad", BM_DomLoad},
};

// Registered in microseconds. The kept-context family is present here alone, because the cost of a
// fresh context weighs most on a small document.
constexpr FileFamily kTicketFamilies[] = {
    {"BM_Pugixml", BM_Pugixml},
    {"BM_Libxml2Sax2", BM_Libxml2Sax2},
    {"BM_Libxml2Sax2Kept", BM_Libxml2Sax2Kept},
    {"BM_GetPrintTicket", BM_EntryPoint<PrintTicketData, ReadTicket>},
};

// The benchmark stores the address of `document`, so the caller's vector must stay alive and
// unchanged until the run is over. `unit` also fixes the unit in which CollectingReporter::Time
// answers for these names.
void RegisterFamilies(std::span<const FileFamily> families, const Document& document,
                      benchmark::TimeUnit unit) {
  for (const FileFamily& family : families) {
    benchmark::RegisterBenchmark(BenchmarkName(family.name, document).c_str(), family.function,
                                 &document)
        ->Unit(unit)
        ->UseRealTime();
  }
}

void RegisterFiles(const std::vector<Document>& capabilities,
                   const std::vector<Document>& tickets) {
  for (const Document& document : capabilities) {
    RegisterFamilies(kCapabilitiesFamilies, document, benchmark::kMillisecond);
  }
  for (const Document& ticket : tickets) {
    RegisterFamilies(kTicketFamilies, ticket, benchmark::kMicrosecond);
  }
}

// Registers one family with an argument per child count, so that its runs are named family/N.
// Asking for a complexity adds the coefficient and RMS reports that FitOf returns later. `shape`
// is kept by address and must outlive the run.
void RegisterShape(const std::string& family, void (*function)(benchmark::State&, const Shape*),
                   const Shape& shape) {
  benchmark::internal::Benchmark* benchmark =
      benchmark::RegisterBenchmark(family.c_str(), function, &shape);
  for (long children : kChildCounts) benchmark->Arg(children);
  // Milliseconds are assumed by PrintShapeRow and by CheckCommentedPropertyLimit.
  benchmark->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void RegisterShapes() {
  for (const Shape& shape : kShapes) {
    RegisterShape(LibraryFamily(shape), BM_LibraryShape, shape);
    RegisterShape(DomFamily(shape), BM_DomShape, shape);
  }
}

double Kibibytes(std::size_t bytes) { return static_cast<double>(bytes) / 1024.0; }

// The quotient of two medians; negative when either did not run.
double Ratio(const CollectingReporter& reporter, const std::string& name,
             const std::string& reference) {
  // Both names must have been registered in the same unit, since the times are divided as they
  // come: 24 ms over 3 ms gives 8. The test for a reference of zero keeps the division defined.
  double time = reporter.Time(name);
  double referenceTime = reporter.Time(reference);
  return time < 0 || referenceTime <= 0 ? -1.0 : time / referenceTime;
}

// Nanoseconds per byte of the document, from a median in milliseconds.
double NsPerByte(const CollectingReporter& reporter, const Document& document) {
  double ms = reporter.Time(BenchmarkName("BM_GetPrintCapabilities", document));
  // For example, 20 ms for 1,000,000 bytes is 20 * 1e6 / 1e6 = 20 ns per byte. The unit must be
  // the milliseconds of RegisterFiles.
  return ms < 0 ? -1.0 : ms * 1e6 / static_cast<double>(document.bytes.size());
}

// Turns the negative "not measured" value into a dash. `format` must take exactly one double; text
// beyond 31 characters is cut off.
std::string Figure(double value, const char* format) {
  if (value < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void PrintCapabilitiesRow(const CollectingReporter& reporter, const Document& document) {
  std::string pugixml = BenchmarkName("BM_Pugixml", document);
  std::string sax2 = BenchmarkName("BM_Libxml2Sax2", document);
  std::string library = BenchmarkName("BM_GetPrintCapabilities", document);
  // The three Cell ratios in the row are against pugixml, while the "/ SAX2" column divides the
  // library's time by libxml2's. If pugixml was filtered out, the times stand without ratios.
  double reference = reporter.Time(pugixml);
  std::printf("%-14s %10.1f %12s %24s %32s %9s %24s %8s\n", document.name.c_str(),
              Kibibytes(document.bytes.size()), Cell(reporter, pugixml, -1).c_str(),
              Cell(reporter, sax2, reference).c_str(), Cell(reporter, library, reference).c_str(),
              Figure(Ratio(reporter, library, sax2), "%.2fx").c_str(),
              Cell(reporter, BenchmarkName("BM_DomLoad", document), reference).c_str(),
              Figure(NsPerByte(reporter, document), "%.1f").c_str());
}

void PrintCapabilitiesTable(const CollectingReporter& reporter,
                            const std::vector<Document>& documents) {
  auto ran = [&](const Document& document) { return reporter.RanAny("/" + document.name); };
  // With no document run, not even the heading is printed.
  if (std::none_of(documents.begin(), documents.end(), ran)) return;
  std::printf("\n%-14s %10s %12s %24s %32s %9s %24s %8s\n", "document", "KiB", "pugixml ms",
              "libxml2 SAX2 ms (ratio)", "getPrintCapabilities ms (ratio)", "/ SAX2",
              "DOM load ms (ratio)", "ns/byte");
  for (const Document& document : documents) {
    if (ran(document)) PrintCapabilitiesRow(reporter, document);
  }
}

// Prints one line per ticket that ran. The times are in microseconds because RegisterFiles chose
// that unit for tickets.
void PrintTicketLines(const CollectingReporter& reporter, const std::vector<Document>& tickets) {
  const char* separator = "\n";
  for (const Document& ticket : tickets) {
    if (!reporter.RanAny("/" + ticket.name)) continue;
    double reference = reporter.Time(BenchmarkName("BM_Pugixml", ticket));
    std::printf(
        "%s%s (%zu bytes): getPrintTicket us per call %s; pugixml us %s; libxml2 SAX2 us %s, "
        "with a kept context %s\n",
        separator, ticket.name.c_str(), ticket.bytes.size(),
        Cell(reporter, BenchmarkName("BM_GetPrintTicket", ticket), reference).c_str(),
        Cell(reporter, BenchmarkName("BM_Pugixml", ticket), -1).c_str(),
        Cell(reporter, BenchmarkName("BM_Libxml2Sax2", ticket), reference).c_str(),
        Cell(reporter, BenchmarkName("BM_Libxml2Sax2Kept", ticket), reference).c_str());
    // The blank line goes before the first ticket printed, which need not be the first in the
    // list.
    separator = "";
  }
}

// The least-squares fit of time = c * N to the medians, with the same
// normalised RMS as Google Benchmark's fit over every run. Over the medians
// one disturbed repetition does not weigh in.
Fit FitMedians(const std::vector<double>& secondsAtCounts) {
  // Minimising the sum of (t - c * N)^2 gives c = sum(t * N) / sum(N * N). For 1 ms at 1000 and 2
  // ms at 2000 that is 5 / 5e6 = 1e-6 s, or 1000 ns per child, with no residual. Entry i must
  // belong to kChildCounts[i], and the list must not be empty; PrintShapeRow calls this only with
  // a full set.
  double products = 0;
  double squares = 0;
  double total = 0;
  for (std::size_t i = 0; i < secondsAtCounts.size(); ++i) {
    double n = static_cast<double>(kChildCounts[i]);
    products += secondsAtCounts[i] * n;
    squares += n * n;
    total += secondsAtCounts[i];
  }
  Fit fit{products / squares, 0.0};
  double residuals = 0;
  for (std::size_t i = 0; i < secondsAtCounts.size(); ++i) {
    double residual = secondsAtCounts[i] - fit.seconds * static_cast<double>(kChildCounts[i]);
    residuals += residual * residual;
  }
  double count = static_cast<double>(secondsAtCounts.size());
  // Dividing by the mean time makes the figure independent of the scale: a root mean square of 0.5
  // ms on a mean of 10 ms gives 0.05, shown as 5%.
  fit.rms = std::sqrt(residuals / count) / (total / count);
  return fit;
}

std::string FitText(const Fit& fit) {
  // The coefficient and the RMS arrive as separate reports, so either may be missing; a fit is
  // shown only with both. A coefficient of 1e-6 s and an RMS of 0.03 read "1000 N ns, RMS 3%".
  if (fit.seconds < 0 || fit.rms < 0) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%.0f N ns, RMS %.0f%%", fit.seconds * 1e9, fit.rms * 100.0);
  return text;
}

// One row: the median at each child count, the cost per child at the
// smallest and the largest count (equal when the cost is linear), and the
// fits over every run and over the medians.
void PrintShapeRow(const CollectingReporter& reporter, const std::string& family) {
  std::printf("%-34s", family.c_str());
  std::vector<double> medians;
  for (long n : kChildCounts) {
    std::string name = family + "/" + std::to_string(n);
    std::printf(" %10s", Cell(reporter, name, -1).c_str());
    // Milliseconds to seconds, the unit that FitMedians and Fit work in.
    if (reporter.Time(name) >= 0) medians.push_back(reporter.Time(name) / 1e3);
  }
  // With a count missing, the medians would no longer line up with kChildCounts by index, so the
  // row ends after the cells already printed.
  if (medians.size() != std::size(kChildCounts)) {
    std::printf("\n");
    return;
  }
  // For example, 2 ms at 1000 children is 2000 ns per child and 300 ms at 100000 is 3000, so the
  // growth column shows 1.50x.
  double perChildFewest = medians.front() * 1e9 / static_cast<double>(kChildCounts[0]);
  double perChildMost = medians.back() * 1e9 / static_cast<double>(kMostChildren);
  std::printf(" %9.0f %9.0f %7.2fx %24s %24s\n", perChildFewest, perChildMost,
              perChildMost / perChildFewest, FitText(reporter.FitOf(family)).c_str(),
              FitText(FitMedians(medians)).c_str());
}

void PrintLinearityTable(const CollectingReporter& reporter) {
  auto ran = [&](const Shape& shape) {
    // A run at the largest count decides whether a shape is shown, and a failed run counts as
    // well, so that its error appears in the row. A filter that leaves out that count hides the
    // table.
    return reporter.RanAny(LibraryFamily(shape) + "/" + std::to_string(kMostChildren)) ||
           reporter.RanAny(DomFamily(shape) + "/" + std::to_string(kMostChildren));
  };
  if (std::none_of(std::begin(kShapes), std::end(kShapes), ran)) return;
  std::printf("\nlinearity: median ms per call at N children; ns per child at the ends\n%-34s",
              "benchmark");
  for (long n : kChildCounts) std::printf(" %10s", ("N=" + std::to_string(n)).c_str());
  std::printf(" %9s %9s %8s %24s %24s\n", "ns/child", "ns/child", "growth", "O(N) fit, every run",
              "O(N) fit, medians");
  for (const Shape& shape : kShapes) {
    for (const std::string& family : {LibraryFamily(shape), DomFamily(shape)}) {
      // Asked again per family, since a filter may have kept the library's runs and dropped the
      // DOM's, or the reverse.
      if (reporter.RanAny(family + "/" + std::to_string(kMostChildren))) {
        PrintShapeRow(reporter, family);
      }
    }
  }
}

// The library's call on a property of kMostChildren comments must take
// well under a second.
bool CheckCommentedPropertyLimit(const CollectingReporter& reporter) {
  // The result is dereferenced without a test, so kShapes must keep an entry of this name.
  auto commented = std::find_if(std::begin(kShapes), std::end(kShapes), [](const Shape& shape) {
    return std::string_view(shape.name) == "CommentedProperty";
  });
  std::string name = LibraryFamily(*commented) + "/" + std::to_string(kMostChildren);
  double ms = reporter.Time(name);
  // No time has two causes: a benchmark that was filtered out has no error and passes, while one
  // that failed has an error text and fails the check.
  if (ms < 0) return reporter.Error(name).empty();
  bool within = ms < kCommentedPropertyLimitMs;
  std::printf("\n%s: %.2f ms, %s the limit of %.0f ms\n", name.c_str(), ms,
              within ? "within" : "OVER", kCommentedPropertyLimitMs);
  return within;
}

// The spread of the cost per byte over every document, largest over
// smallest: 1 for a cost that grows exactly with the bytes. Negative unless
// every document ran.
double CostPerByteSpread(const CollectingReporter& reporter,
                         const std::vector<Document>& documents) {
  // Costs of 20, 25 and 22 ns per byte give 25 / 20 = 1.25. The -1 in `least` stands for "none
  // yet", so that the first cost replaces it; `most` needs no such test because any positive cost
  // is larger.
  double least = -1.0;
  double most = -1.0;
  for (const Document& document : documents) {
    double cost = NsPerByte(reporter, document);
    // One missing document makes the whole spread unmeasured, since the remaining ones could hide
    // the outlier.
    if (cost <= 0) return -1.0;
    least = least < 0 ? cost : std::min(least, cost);
    most = std::max(most, cost);
  }
  return most / least;
}

void PrintCostPerByte(const CollectingReporter& reporter, const std::vector<Document>& documents) {
  double spread = CostPerByteSpread(reporter, documents);
  // Under a filter that leaves out any of the documents the line is not printed at all, although
  // the table may still show the others.
  if (spread < 0) return;
  std::printf("\ngetPrintCapabilities ns per byte:");
  for (const Document& document : documents) {
    std::printf(" %s %.2f;", document.name.c_str(), NsPerByte(reporter, document));
  }
  std::printf(" spread (most / least) %.2fx\n", spread);
}

// ---- peak memory of getPrintCapabilities, in a child process ----

constexpr const char* kPeakRiseText = "raised peak RSS by ";

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// Runs alone in its own process so that the high-water mark is the call's.
// The bytes and the stream stay alive throughout: pages freed before the
// call could be taken again without raising the mark.
int RunPeakMemory(const std::string& path) {
  bool read = false;
  std::string bytes = ReadFile(path, &read);
  if (!read || bytes.empty()) {
    std::fprintf(stderr, "library_bench: cannot read %s\n", path.c_str());
    return 2;
  }
  Ref<IStream> stream = MakeStream(bytes);
  // COM is started before the first reading, so that its memory is not counted as the call's.
  if (stream.get() == nullptr || FAILED(EnsureComOnThisThread())) {
    std::printf("peak memory %s: no stream or no COM\n", path.c_str());
    return 1;
  }
  long before = PeakResidentKilobytes();
  std::string error;
  std::unique_ptr<PrintCapabilitiesData> record = ReadCapabilities(stream.get(), &error);
  // The mark never falls, so the difference is what the call needed above the earlier peak, even
  // for memory it has already released.
  long after = PeakResidentKilobytes();
  // PeakResidentKilobytes gives -1 when it finds no VmHWM line, and a rise computed from that
  // would be meaningless.
  if (!record || before < 0 || after < 0) {
    std::printf("peak memory %s: FAILED: %s\n", path.c_str(),
                record ? "no VmHWM in /proc/self/status" : error.c_str());
    return 1;
  }
  double size = static_cast<double>(bytes.size());
  double rise = static_cast<double>(after - before) * 1024.0;
  // MeasurePeakMemory in the parent process reads this line back: kPeakRiseText must be followed
  // directly by the rise in KiB as a whole number.
  std::printf(
      "peak memory %s (%.2f MB): getPrintCapabilities %s%ld KiB (%.2f MB, %.2fx the file)\n",
      path.c_str(), Megabytes(size), kPeakRiseText, after - before, Megabytes(rise), rise / size);
  return 0;
}

struct PeakMemory {
  // The default of 0 also stands when the measurement is skipped, so that --no-peak-memory does
  // not make the program fail.
  int status = 0;
  double multiple = -1.0;  // of the file's size; negative when not measured
};

PeakMemory MeasurePeakMemory(const Document& document) {
  PeakMemory peak;
  std::string output;
  // Puts the tables out before the wait for the child begins.
  std::fflush(stdout);
  peak.status = RunPeakMemoryChild(document.path, &output);
  // The child's text is shown on failure too, as it then carries the reason.
  std::printf("\n%s", output.c_str());
  const char* rise = std::strstr(output.c_str(), kPeakRiseText);
  long kilobytes = 0;
  // A child that failed or printed something else leaves the multiple at -1, which the aims show
  // as "not measured". With "raised peak RSS by 20480 KiB" and a file of 10485760 bytes the
  // multiple is 2.0.
  if (peak.status == 0 && rise != nullptr &&
      std::sscanf(rise + std::strlen(kPeakRiseText), "%ld", &kilobytes) == 1) {
    peak.multiple =
        static_cast<double>(kilobytes) * 1024.0 / static_cast<double>(document.bytes.size());
  }
  return peak;
}

// ---- the aims ----

struct Aim {
  std::string what;
  double reached;  // negative when not measured
  double most;     // met when reached is at most this
  // Appended straight after the number, so a unit that needs a space brings its own, as " us"
  // does.
  const char* unit;
};

// The pointer is into the vector and holds as long as the vector is not changed; null when no
// document has the name.
const Document* Named(const std::vector<Document>& documents, std::string_view name) {
  auto found = std::find_if(documents.begin(), documents.end(),
                            [&](const Document& document) { return document.name == name; });
  return found == documents.end() ? nullptr : &*found;
}

// Adds two aims for one document: at most 8 times pugixml's parse and at most 2 times libxml2's
// bare SAX2 parse.
void AddCapabilitiesAims(const CollectingReporter& reporter, const Document& document,
                         std::vector<Aim>* aims) {
  std::string library = BenchmarkName("BM_GetPrintCapabilities", document);
  std::string call = "getPrintCapabilities " + document.name;
  aims->push_back({call + " / pugixml parse",
                   Ratio(reporter, library, BenchmarkName("BM_Pugixml", document)), 8.0, "x"});
  aims->push_back({call + " / libxml2 SAX2 parse",
                   Ratio(reporter, library, BenchmarkName("BM_Libxml2Sax2", document)), 2.0, "x"});
}

std::vector<Aim> Aims(const CollectingReporter& reporter, const std::vector<Document>& capabilities,
                      const std::vector<Document>& tickets, const PeakMemory& peak) {
  std::vector<Aim> aims;
  // The results of Named are dereferenced without a test here. That holds because main gives up
  // unless LoadDocuments has read every listed file, and each name asked for is in one of the
  // lists.
  AddCapabilitiesAims(reporter, *Named(capabilities, "caps-1m.xml"), &aims);
  AddCapabilitiesAims(reporter, *Named(capabilities, "caps-10m.xml"), &aims);
  const Document& ticket = *Named(tickets, kTicketDocument);
  const Document& empty = *Named(tickets, kEmptyTicketDocument);
  aims.push_back({"getPrintTicket " + ticket.name + " / pugixml parse",
                  Ratio(reporter, BenchmarkName("BM_GetPrintTicket", ticket),
                        BenchmarkName("BM_Pugixml", ticket)),
                  8.0, "x"});
  // An absolute time and not a ratio: Time answers in the microseconds the tickets were registered
  // with.
  aims.push_back({"getPrintTicket " + empty.name + ", us per call",
                  reporter.Time(BenchmarkName("BM_GetPrintTicket", empty)), 1.2, " us"});
  aims.push_back(
      {"peak RSS rise, getPrintCapabilities " + std::string(kPeakMemoryDocument) + " / file size",
       peak.multiple, 3.0, "x"});
  // The first and last names only label the range; the spread is taken over all the documents
  // between them as well.
  aims.push_back({"ns per byte, most / least, " + capabilities.front().name + " to " +
                      capabilities.back().name,
                  CostPerByteSpread(reporter, capabilities), 1.2, "x"});
  return aims;
}

const char* Verdict(const Aim& aim) {
  if (aim.reached < 0) return "not measured";
  // Reaching the limit exactly still counts as met.
  return aim.reached <= aim.most ? "met" : "not met";
}

// Shows the aims without judging the run: a verdict of "not met" does not change the exit status.
void PrintAims(const CollectingReporter& reporter, const std::vector<Document>& capabilities,
               const std::vector<Document>& tickets, const PeakMemory& peak) {
  std::printf("\naims (medians of this run)\n%-62s %10s %10s\n", "aim", "reached", "at most");
  for (const Aim& aim : Aims(reporter, capabilities, tickets, peak)) {
    std::string reached = aim.reached < 0 ? "-" : Figure(aim.reached, "%.2f") + aim.unit;
    std::printf("%-62s %10s %10s  %s\n", aim.what.c_str(), reached.c_str(),
                (Figure(aim.most, "%.1f") + aim.unit).c_str(), Verdict(aim));
  }
}

// Stops at the first file that cannot be read. Tickets are appended in the order of kTickets, on
// which CheckDocuments relies.
bool LoadDocuments(std::vector<Document>* capabilities, std::vector<Document>* tickets) {
  for (const char* name : kCapabilitiesDocuments) {
    if (!ReadDocument(QO_BENCH_DATA_DIR, name, "library_bench", capabilities)) return false;
  }
  for (const TicketSource& ticket : kTickets) {
    if (!ReadDocument(ticket.directory, ticket.name, "library_bench", tickets)) return false;
  }
  return true;
}

// A ticket that the library cannot read would only show as a skipped
// benchmark; said here before the tables. The empty ticket must come back
// empty, the other one with its features.
bool CheckTicket(const Document& ticket, bool empty) {
  Ref<IStream> stream = MakeStream(ticket.bytes);
  std::string error = stream.get() ? "" : "no stream";
  auto record = stream.get() ? ReadTicket(stream.get(), &error) : nullptr;
  if (!record) {
    std::printf("ticket check %s: FAILED: %s\n", ticket.name.c_str(), error.c_str());
    return false;
  }
  // Used for the ticket marked as empty; the other ticket needs at least one feature, while its
  // parameters and properties are printed but not tested.
  bool holdsNothing =
      record->features.empty() && record->parameterInits.empty() && record->properties.empty();
  bool expected = empty ? holdsNothing : !record->features.empty();
  std::printf("ticket check %s: %s: %zu features, %zu parameters, %zu properties\n",
              ticket.name.c_str(), expected ? "as expected" : "MISMATCH", record->features.size(),
              record->parameterInits.size(), record->properties.size());
  return expected;
}

bool CheckDocuments(const std::vector<Document>& capabilities,
                    const std::vector<Document>& tickets) {
  bool ok = true;
  for (std::size_t i = 0; i < tickets.size(); ++i) {
    // The check stands to the left of && so that a failed ticket does not keep the later ones from
    // being checked and reported; the same holds for the documents below.
    ok = CheckTicket(tickets[i], kTickets[i].empty) && ok;
  }
  for (const Document& document : capabilities) ok = CheckRecord(document) && ok;
  std::fflush(stdout);
  return ok;
}

}  // namespace

// Exit status 2 means the program could not start: files, arguments or COM. Otherwise the contents
// are checked first, then everything is registered and run, and the tables, the comment limit, the
// child's peak memory and the aims follow from what the reporter collected. The document vectors
// are filled before registration and not touched afterwards, because the benchmarks point into
// them.
int main(int argc, char** argv) {
  // Handled before any document is loaded, so that the child's high-water mark holds nothing but
  // its own file and the call.
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return RunPeakMemory(argv[2]);
  // Must come before Initialize and the check for unrecognized arguments, which would refuse this
  // flag.
  bool skipPeakMemory = TakeFlag(&argc, argv, "--no-peak-memory");

  std::vector<Document> capabilities;
  std::vector<Document> tickets;
  if (!LoadDocuments(&capabilities, &tickets)) return 2;
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  // Tested here once because BM_EntryPoint and BM_LibraryShape ignore the result of the same call.
  if (FAILED(EnsureComOnThisThread())) {
    std::fprintf(stderr, "library_bench: CoInitializeEx failed\n");
    return 2;
  }
  bool recordsAgree = CheckDocuments(capabilities, tickets);

  RegisterFiles(capabilities, tickets);
  RegisterShapes();
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintCapabilitiesTable(reporter, capabilities);
  PrintCostPerByte(reporter, capabilities);
  PrintTicketLines(reporter, tickets);
  PrintLinearityTable(reporter);
  bool withinLimit = CheckCommentedPropertyLimit(reporter);
  PeakMemory peak;
  // Comes after the benchmarks and before PrintAims, which takes the measured multiple as one of
  // its figures.
  if (!skipPeakMemory) peak = MeasurePeakMemory(*Named(capabilities, kPeakMemoryDocument));
  PrintAims(reporter, capabilities, tickets, peak);
  std::fflush(stdout);
  // Wrong contents, a broken comment limit or a failed child gives 1. A disagreement found before
  // the benchmarks does not stop them; it shows here.
  return recordsAgree && withinLimit && peak.status == 0 ? 0 : 1;
}
