#include "dom_libxml.h"

#include <libxml/parser.h>
#include <libxml/dict.h>
#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/threads.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <mutex>
#include <new>

#include <qo_memory.h>
#include <qo_thread_key.h>

namespace qo::dom::libxml {

// The numbers of Code and the bounds are libxml2's.
#define QO_SAME(ours, theirs) static_assert(static_cast<int>(Code::ours) == (theirs))
QO_SAME(InternalError, XML_ERR_INTERNAL_ERROR);
QO_SAME(NoMemory, XML_ERR_NO_MEMORY);
QO_SAME(DocumentEmpty, XML_ERR_DOCUMENT_EMPTY);
QO_SAME(DocumentEnd, XML_ERR_DOCUMENT_END);
QO_SAME(InvalidHexCharRef, XML_ERR_INVALID_HEX_CHARREF);
QO_SAME(InvalidDecCharRef, XML_ERR_INVALID_DEC_CHARREF);
QO_SAME(InvalidCharRef, XML_ERR_INVALID_CHARREF);
QO_SAME(InvalidChar, XML_ERR_INVALID_CHAR);
QO_SAME(EntityRefSemicolonMissing, XML_ERR_ENTITYREF_SEMICOL_MISSING);
QO_SAME(UndeclaredEntity, XML_ERR_UNDECLARED_ENTITY);
QO_SAME(UnknownEncoding, XML_ERR_UNKNOWN_ENCODING);
QO_SAME(UnsupportedEncoding, XML_ERR_UNSUPPORTED_ENCODING);
QO_SAME(LtInAttribute, XML_ERR_LT_IN_ATTRIBUTE);
QO_SAME(AttributeNotStarted, XML_ERR_ATTRIBUTE_NOT_STARTED);
QO_SAME(AttributeNotFinished, XML_ERR_ATTRIBUTE_NOT_FINISHED);
QO_SAME(AttributeWithoutValue, XML_ERR_ATTRIBUTE_WITHOUT_VALUE);
QO_SAME(AttributeRedefined, XML_ERR_ATTRIBUTE_REDEFINED);
QO_SAME(CommentNotFinished, XML_ERR_COMMENT_NOT_FINISHED);
QO_SAME(PiNotStarted, XML_ERR_PI_NOT_STARTED);
QO_SAME(PiNotFinished, XML_ERR_PI_NOT_FINISHED);
QO_SAME(XmlDeclNotFinished, XML_ERR_XMLDECL_NOT_FINISHED);
QO_SAME(MisplacedCdataEnd, XML_ERR_MISPLACED_CDATA_END);
QO_SAME(CdataNotFinished, XML_ERR_CDATA_NOT_FINISHED);
QO_SAME(ReservedXmlName, XML_ERR_RESERVED_XML_NAME);
QO_SAME(SpaceRequired, XML_ERR_SPACE_REQUIRED);
QO_SAME(NameRequired, XML_ERR_NAME_REQUIRED);
QO_SAME(GtRequired, XML_ERR_GT_REQUIRED);
QO_SAME(TagNameMismatch, XML_ERR_TAG_NAME_MISMATCH);
QO_SAME(TagNotFinished, XML_ERR_TAG_NOT_FINISHED);
QO_SAME(StandaloneValue, XML_ERR_STANDALONE_VALUE);
QO_SAME(EncodingName, XML_ERR_ENCODING_NAME);
QO_SAME(HyphenInComment, XML_ERR_HYPHEN_IN_COMMENT);
QO_SAME(InvalidEncoding, XML_ERR_INVALID_ENCODING);
QO_SAME(VersionMissing, XML_ERR_VERSION_MISSING);
QO_SAME(UnknownVersion, XML_ERR_UNKNOWN_VERSION);
QO_SAME(NameTooLong, XML_ERR_NAME_TOO_LONG);
QO_SAME(UserStop, XML_ERR_USER_STOP);
QO_SAME(NsXmlNamespace, XML_NS_ERR_XML_NAMESPACE);
QO_SAME(NsUndefinedNamespace, XML_NS_ERR_UNDEFINED_NAMESPACE);
QO_SAME(NsQname, XML_NS_ERR_QNAME);
QO_SAME(NsAttributeRedefined, XML_NS_ERR_ATTRIBUTE_REDEFINED);
#undef QO_SAME

namespace {

// The structured-error callback took a non-const error before 2.12.
#if LIBXML_VERSION >= 21200
using ErrorArg = const xmlError*;
#else
using ErrorArg = xmlErrorPtr;
#endif

// A context goes back to its thread only while its dictionary, which a
// reset keeps, holds fewer names and name bytes than these. They bound the
// memory that a thread keeps; what a document reads never depends on them,
// since a dictionary has no limit of its own (see Create).
constexpr int kMostKeptNames = 4096;
constexpr std::size_t kMostKeptNameBytes = 256 * 1024;

constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOENT;

// libxml2 reports a failed allocation as whatever it was doing, or not at
// all, so its allocator is wrapped to count the failures of each thread.
// Trivially destructible, so that counting registers nothing at a thread's
// start, and in the initial-exec model, so that it costs no lookup.
__attribute__((tls_model("initial-exec"))) thread_local unsigned long failedAllocations = 0;

// The allocator that was libxml2's when the DOM first parsed: libxml2's
// own, or a host's, to which every call goes on.
struct Allocator {
  xmlFreeFunc free = nullptr;
  xmlMallocFunc malloc = nullptr;
  xmlMallocFunc mallocAtomic = nullptr;
  xmlReallocFunc realloc = nullptr;
  xmlStrdupFunc strdup = nullptr;
};
Allocator next;

// A null answer to a request for nothing is no failure.
template <class Block>
Block* Noted(Block* block, bool asked) {
  if (block == nullptr && asked) {
    ++failedAllocations;
    qo::NoteFailedAllocation();
  }
  return block;
}
void Free(void* block) { next.free(block); }
void* Malloc(std::size_t size) { return Noted(next.malloc(size), size != 0); }
void* MallocAtomic(std::size_t size) { return Noted(next.mallocAtomic(size), size != 0); }
void* Realloc(void* block, std::size_t size) { return Noted(next.realloc(block, size), size != 0); }
char* Strdup(const char* text) { return Noted(next.strdup(text), text != nullptr); }

void WrapAllocator() {
  if (xmlGcMemGet(&next.free, &next.malloc, &next.mallocAtomic, &next.realloc, &next.strdup) != 0) return;
  xmlGcMemSetup(Free, Malloc, MallocAtomic, Realloc, Strdup);
}

void Init() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    WrapAllocator();
  });
}

const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

// A parser context with what a parse on it needs: the events it reports to
// and libxml2's per-thread error handlers, put back after the parse.
struct Context {
  xmlParserCtxtPtr parser = nullptr;
  Events* events = nullptr;
  int freshCharset = 0;  // as libxml2 creates it, which a reset changes
  xmlGenericErrorFunc generic = nullptr;
  void* genericContext = nullptr;
  xmlStructuredErrorFunc structured = nullptr;
  void* structuredContext = nullptr;

  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() {
    if (parser != nullptr) xmlFreeParserCtxt(parser);
  }
};

// The contexts that a thread keeps between documents, one per input.
struct Kept {
  Context contexts[2];
  bool busy[2] = {false, false};
};

namespace {

// Takes what libxml2 reports while no parse uses the context: an error in
// its reset.
class Unheard final : public Events {
 public:
  void StartElement(const char*, const char*, const char*, const Declarations&, const Attributes&) noexcept override {}
  void EndElement() noexcept override {}
  void Characters(const char*, std::size_t) noexcept override {}
  void Cdata(const char*, std::size_t) noexcept override {}
  void Comment(const char*) noexcept override {}
  void Instruction(const char*, const char*) noexcept override {}
  void Doctype() noexcept override {}
  void EndDocument() noexcept override {}
  void Error(const Fault&) noexcept override {}
};

Events& Of(void* context) {
  static Unheard unheard;
  Events* events = static_cast<Context*>(context)->events;
  return events != nullptr ? *events : unheard;
}

void OnStartElement(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount,
                    int /*defaulted*/, const xmlChar** attributes) {
  Of(context).StartElement(Chars(local), Chars(prefix), Chars(uri), Declarations(namespaces, namespaceCount),
                           Attributes(attributes, attributeCount));
}

void OnEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { Of(context).EndElement(); }

void OnCharacters(void* context, const xmlChar* text, int size) {
  Of(context).Characters(Chars(text), static_cast<std::size_t>(size));
}

void OnCdata(void* context, const xmlChar* text, int size) {
  Of(context).Cdata(Chars(text), static_cast<std::size_t>(size));
}

void OnComment(void* context, const xmlChar* text) { Of(context).Comment(Chars(text)); }

void OnInstruction(void* context, const xmlChar* target, const xmlChar* data) {
  Of(context).Instruction(Chars(target), Chars(data));
}

void OnInternalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { Of(context).Doctype(); }

void OnEndDocument(void* context) { Of(context).EndDocument(); }

// Nothing outside the document is ever read.
void RefuseSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
xmlParserInputPtr RefuseResolve(void*, const xmlChar*, const xmlChar*) { return nullptr; }
xmlEntityPtr RefuseEntity(void*, const xmlChar*) { return nullptr; }

// libxml2 reports some of its warnings at the level of an error, such as a
// namespace name that is not a valid URI; they do not stop a load.
constexpr xmlParserErrors kWarnings[] = {
    XML_WAR_UNDECLARED_ENTITY, XML_WAR_CATALOG_PI,       XML_WAR_UNKNOWN_VERSION,
    XML_WAR_LANG_VALUE,        XML_WAR_NS_URI,           XML_WAR_NS_URI_RELATIVE,
    XML_WAR_SPACE_VALUE,       XML_WAR_NS_COLUMN,        XML_WAR_ENTITY_REDEFINED,
};

bool IsWarning(const xmlError& error) {
  if (error.level == XML_ERR_WARNING) return true;
  for (xmlParserErrors code : kWarnings) {
    if (error.code == code) return true;
  }
  return false;
}

void OnError(void* context, ErrorArg error) {
  if (error == nullptr || IsWarning(*error)) return;
  Fault fault;
  fault.code = error->code;
  fault.message = error->message == nullptr ? "" : error->message;
  fault.str1 = error->str1;
  fault.str2 = error->str2;
  fault.str3 = error->str3;
  fault.int1 = error->int1;
  fault.line = error->line;
  fault.column = error->int2;
  Of(context).Error(fault);
}

void IgnoreGeneric(void*, const char*, ...) {}
void IgnoreStructured(void*, ErrorArg) {}

xmlSAXHandler MakeHandler() {
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.internalSubset = OnInternalSubset;
  handler.externalSubset = RefuseSubset;
  handler.resolveEntity = RefuseResolve;
  handler.getEntity = RefuseEntity;
  handler.getParameterEntity = RefuseEntity;
  handler.startElementNs = OnStartElement;
  handler.endElementNs = OnEndElement;
  handler.characters = OnCharacters;
  handler.ignorableWhitespace = OnCharacters;
  handler.cdataBlock = OnCdata;
  handler.comment = OnComment;
  handler.processingInstruction = OnInstruction;
  handler.endDocument = OnEndDocument;
  handler.serror = OnError;
  return handler;
}

// Makes the libxml2 context of `context`; false when out of memory.
bool Create(Context& context) {
  xmlSAXHandler handler = MakeHandler();
  context.parser = xmlCreatePushParserCtxt(&handler, &context, nullptr, 0, nullptr);
  if (context.parser == nullptr) return false;
  context.freshCharset = context.parser->charset;
  // libxml2 bounds a dictionary's bytes, which a reset keeps: with its
  // bound, whether a name can be added would depend on the names of the
  // documents that the context read before. A document's names are made of
  // its own bytes, so without the bound they stay within its size.
  xmlDictSetLimit(context.parser->dict, 0);
  return true;
}

// Readies a new or reset context for a document, the one place where a
// context is configured, whichever input it serves. The options set the
// fields that a host's defaults for libxml2 set on a new context (no DTD
// is read or validated against, entities are replaced, blanks kept, no
// recovery); the DOM decodes any other encoding to UTF-8 itself, so
// libxml2 reads UTF-8 alone and never switches on a declaration. A reset
// changes the charset, which goes back to what a new context has.
void Prepare(Context& context) {
  xmlCtxtUseOptions(context.parser, kOptions | XML_PARSE_IGNORE_ENC);
  context.parser->charset = context.freshCharset;
}

// Freed when the thread ends. A load after that, from a destructor that
// runs later, keeps a new one, which the key frees in its next round.
void FreeKept(void* kept) { delete static_cast<Kept*>(kept); }
const ThreadKey keptKey(FreeKept);

// libxml2 makes a thread's share of its globals at the thread's first use
// of one and does not survive failing to: it reports the failure through
// one of those globals, whose accessor makes the share anew, and the
// accessor that failed hands on a null share. Asked for the share itself,
// libxml2 answers null and has it made by then, or knows no threads.
void MakeLibxmlThreadShare() {
  if (xmlGetGlobalState() == nullptr) xmlGetGlobalState();
}

// Null when the thread can keep no contexts: each parse then has its own.
Kept* ThreadKept() {
  auto* kept = static_cast<Kept*>(keptKey.Get());
  if (kept != nullptr) return kept;
  MakeLibxmlThreadShare();
  kept = new (std::nothrow) Kept();
  if (kept != nullptr && !keptKey.Set(kept)) {
    delete kept;
    return nullptr;
  }
  return kept;
}

std::size_t IndexOf(Parser::Input input) { return input == Parser::Input::Bytes ? 0 : 1; }

// libxml2 sends errors that it raises without a parser context to
// per-thread handlers that print by default; they stay silent for the
// parse.
void Silence(Context& context) {
  context.generic = xmlGenericError;
  context.genericContext = xmlGenericErrorContext;
  context.structured = xmlStructuredError;
  context.structuredContext = xmlStructuredErrorContext;
  xmlSetGenericErrorFunc(nullptr, IgnoreGeneric);
  xmlSetStructuredErrorFunc(nullptr, IgnoreStructured);
}

void Restore(const Context& context) {
  xmlSetGenericErrorFunc(context.genericContext, context.generic);
  xmlSetStructuredErrorFunc(context.structuredContext, context.structured);
}

bool Keepable(const Context& context) {
  return xmlDictSize(context.parser->dict) < kMostKeptNames &&
         xmlDictGetUsage(context.parser->dict) < kMostKeptNameBytes &&
         xmlCtxtResetPush(context.parser, nullptr, 0, nullptr, nullptr) == 0;
}

}  // namespace

Parser::Parser(Events& events, Input input) {
  Init();
  failedBefore_ = failedAllocations;
  std::size_t index = IndexOf(input);
  kept_ = ThreadKept();
  // A parse that a host's Read starts inside another gets a context of its
  // own.
  if (kept_ == nullptr || kept_->busy[index]) {
    context_ = new (std::nothrow) Context();
    owned_ = true;
  } else {
    context_ = &kept_->contexts[index];
    kept_->busy[index] = true;
  }
  if (context_ == nullptr) return;
  // libxml2 reports a context that it cannot make to the thread's handlers.
  Silence(*context_);
  if (context_->parser == nullptr && !Create(*context_)) {
    Restore(*context_);
    if (owned_) {
      delete context_;
    } else {
      kept_->busy[index] = false;
    }
    context_ = nullptr;
    return;
  }
  inputIndex_ = index;
  Prepare(*context_);
  context_->events = &events;
}

// The error handlers are put back once the context is reset or freed.
Parser::~Parser() {
  if (context_ == nullptr) return;
  context_->events = nullptr;
  if (owned_) {
    Restore(*context_);
    delete context_;
    return;
  }
  if (!succeeded_ || !Keepable(*context_)) {
    xmlFreeParserCtxt(context_->parser);
    context_->parser = nullptr;
  }
  Restore(*context_);
  kept_->busy[inputIndex_] = false;
}

bool Parser::Starved() const { return failedAllocations != failedBefore_; }

void Parser::AssumeUtf8() { context_->parser->charset = XML_CHAR_ENCODING_UTF8; }

bool Parser::Parse(const char* data, std::size_t size, bool last) {
  return xmlParseChunk(context_->parser, data, static_cast<int>(size), last ? 1 : 0) == 0;
}

void Parser::Stop() { xmlStopParser(context_->parser); }

long Parser::Line() const {
  const xmlParserInput* input = context_->parser->input;
  return input == nullptr ? 0 : input->line;
}

long Parser::Column() const {
  const xmlParserInput* input = context_->parser->input;
  return input == nullptr ? 0 : input->col;
}

Window Parser::Here() const {
  const xmlParserInput* input = context_->parser->input;
  if (input == nullptr || input->base == nullptr) return {};
  return {Chars(input->base), Chars(input->cur), Chars(input->end), static_cast<std::uint64_t>(input->consumed),
          input->line};
}

State Parser::Reading() const {
  switch (context_->parser->instate) {
    case XML_PARSER_COMMENT: return State::Comment;
    case XML_PARSER_PI: return State::Instruction;
    case XML_PARSER_CDATA_SECTION: return State::CdataSection;
    default: return State::Other;
  }
}

// --- Decoding ---

namespace {

// Some handlers only encode, such as HTML's: a document cannot be in them.
bool Decodes(const xmlCharEncodingHandler& handler) {
  if (handler.input != nullptr) return true;
#ifdef LIBXML_ICONV_ENABLED
  if (handler.iconv_in != nullptr) return true;
#endif
#ifdef LIBXML_ICU_ENABLED
  if (handler.uconv_in != nullptr) return true;
#endif
  return false;
}

class LibxmlDecoder final : public Decoder {
 public:
  explicit LibxmlDecoder(xmlCharEncodingHandlerPtr handler)
      : handler_(handler), in_(xmlBufferCreate()), out_(xmlBufferCreate()) {}
  ~LibxmlDecoder() override {
    if (in_ != nullptr) xmlBufferFree(in_);
    if (out_ != nullptr) xmlBufferFree(out_);
    xmlCharEncCloseFunc(handler_);
  }
  LibxmlDecoder(const LibxmlDecoder&) = delete;
  LibxmlDecoder& operator=(const LibxmlDecoder&) = delete;

  bool Made() const { return in_ != nullptr && out_ != nullptr; }

  void Add(const unsigned char* data, std::size_t size) override {
    if (xmlBufferAdd(in_, data, static_cast<int>(size)) != 0) throw std::bad_alloc();
  }
  bool Decode() override { return xmlCharEncInFunc(handler_, out_, in_) >= 0; }
  std::size_t Pending() const override { return static_cast<std::size_t>(xmlBufferLength(in_)); }
  std::string_view Output() const override {
    return {Chars(xmlBufferContent(out_)), static_cast<std::size_t>(xmlBufferLength(out_))};
  }
  void ClearOutput() override { xmlBufferEmpty(out_); }
  std::string_view Name() const override { return handler_->name == nullptr ? "" : handler_->name; }

 private:
  xmlCharEncodingHandlerPtr handler_;
  xmlBufferPtr in_;
  xmlBufferPtr out_;
};

}  // namespace

std::unique_ptr<Decoder> Decoder::Open(const char* encoding) {
  Init();
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
  if (handler == nullptr) return nullptr;
  if (!Decodes(*handler)) {
    xmlCharEncCloseFunc(handler);
    return nullptr;
  }
  std::unique_ptr<LibxmlDecoder> decoder;
  try {
    decoder = std::make_unique<LibxmlDecoder>(handler);
  } catch (const std::bad_alloc&) {
    xmlCharEncCloseFunc(handler);
    throw;
  }
  if (!decoder->Made()) throw std::bad_alloc();
  return decoder;
}

}  // namespace qo::dom::libxml
