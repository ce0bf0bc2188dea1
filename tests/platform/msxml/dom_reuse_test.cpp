// The parser that a thread keeps between documents carries nothing of one
// document into the next: after any document, loaded or refused in any of
// the ways a load can fail, the next one loads, or fails, exactly as it
// does on a thread of its own.
#include "dom_fixture.h"

#include <qo_test_com.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dom_test {
namespace {

enum class How { Memory, Trickle, FailingRead, ThrowingRead, Text };

struct Source {
  const char* name;
  std::string bytes;  // for Text: ASCII, loaded as UTF-16 through loadXML
  How how = How::Memory;
};

std::string Utf16Le(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

std::string Attributes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "='v'";
  return text;
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Documents that load, in each encoding and through each way in, and one
// for each way of failing that the reasons tell apart.
const Source kSources[] = {
    {"Plain", "<r a='1'><e>text</e><![CDATA[c\r\nd]]><!--c--><?p d?></r>"},
    {"Namespaces", "<p:r xmlns:p='urn:p' xmlns='urn:d'><p:e p:a='1'><f/></p:e></p:r>"},
    {"Latin1", "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9t\xE9</r>"},
    {"Utf16", Utf16Le("<?xml version='1.0' encoding='UTF-16'?><r>x</r>")},
    {"AsText", "<r><e>t</e></r>", How::Text},
    {"InSmallReads", "<r>" + std::string(70000, 'x') + "</r>", How::Trickle},
    {"Mismatch", "<r>\n<a></b></r>"},
    {"UndeclaredPrefix", "<p:r/>"},
    {"UndefinedEntity", "<r>&nbsp;</r>"},
    {"Empty", ""},
    {"OnlyWhiteSpace", "  \n "},
    {"NoRoot", "<!--c-->"},
    {"EndsInAStartTag", "<r>\n<a b='1"},
    {"EndsInACdataSection", "<r><![CDATA[x"},
    {"EndsInAComment", "<r><!-- x"},
    {"TextAfterTheRoot", "<r/>x"},
    {"SecondRoot", "<r/><s/>"},
    {"Doctype", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>"},
    {"TooManyAttributes", "<r" + Attributes(257) + "/>"},
    {"TooDeep", Nested(300)},
    {"NotUtf8", "<r>\xC3\x28</r>"},
    {"LoneSurrogate", Utf16Le("<r>") + std::string("\x00\xD8", 2) + Utf16Le("</r>").substr(2)},
    {"UnknownEncoding", "<?xml version='1.0' encoding='no-such-encoding'?><r/>"},
    {"NotValidInTheEncoding", "<?xml version='1.0' encoding='ISO-2022-JP'?><r>\x1B$B\xFF\xFF</r>"},
    {"BomAgainstDeclaration", "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-16'?><r/>"},
    {"Ucs4", std::string("<\0\0\0r\0\0\0/\0\0\0>\0\0\0", 16)},
    {"ReadFails", "<r><e>text</e></r>", How::FailingRead},
    {"ReadThrows", "<r><e>text</e></r>", How::ThrowingRead},
    {"BadTextAsText", "<r><a></r>", How::Text},
};

void PrintTo(const Source& source, std::ostream* out) { *out << source.name; }

void Throw() { throw std::runtime_error("broken"); }

HRESULT LoadInto(IXMLDOMDocument2* document, const Source& source) {
  switch (source.how) {
    case How::Memory: {
      Ptr<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(source.bytes.data()),
                                            static_cast<UINT>(source.bytes.size())));
      return LoadStream(document, stream.get());
    }
    case How::Trickle: {
      TrickleStream stream(source.bytes, 7);
      return LoadStream(document, &stream);
    }
    case How::FailingRead: {
      TrickleStream stream(source.bytes, 5, 10);
      return LoadStream(document, &stream);
    }
    case How::ThrowingRead: {
      TrickleStream stream(source.bytes, 5, 10, E_FAIL, Throw);
      return LoadStream(document, &stream);
    }
    case How::Text: {
      Bstr text(Utf16(source.bytes));
      VARIANT_BOOL loaded = VARIANT_FALSE;
      return document->loadXML(text.get(), &loaded);
    }
  }
  return E_FAIL;
}

LoadResult LoadOnce(const Source& source) {
  Ptr<IXMLDOMDocument2> document = NewDocument();
  HRESULT hr = LoadInto(document.get(), source);
  qo_test::ClearErrorInfo();
  return LoadResultOf(document.get(), hr);
}

// Each document on a thread that has parsed nothing before.
std::vector<LoadResult> Alone() {
  std::vector<LoadResult> outcomes;
  for (const Source& source : kSources) {
    std::thread thread([&] {
      qo_test::ComScope com;
      outcomes.push_back(LoadOnce(source));
    });
    thread.join();
  }
  return outcomes;
}

class Reuse : public DomTestWithParam<Source> {};

// The document of the test's parameter first, then every other one.
TEST_P(Reuse, LeavesTheNextDocumentAsIfAlone) {
  static const std::vector<LoadResult> alone = Alone();
  for (std::size_t i = 0; i < std::size(kSources); ++i) {
    SCOPED_TRACE(kSources[i].name);
    LoadOnce(GetParam());
    EXPECT_EQ(LoadOnce(kSources[i]), alone[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(After, Reuse, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

// A host's Read that loads another document on the same thread, while the
// thread's parser is in use, gets a parser of its own; both loads answer as
// they would alone.
class LoadingRead final : public ISequentialStream {
 public:
  LoadingRead(std::string data, std::string inner) : data_(std::move(data)), inner_(std::move(inner)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ISequentialStream)) return E_NOINTERFACE;
    *object = static_cast<ISequentialStream*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (position_ == 5) innerResult_ = LoadOnce({"inner", inner_});
    std::size_t n = std::min<std::size_t>({size, 5, data_.size() - position_});
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

  const LoadResult& inner() const { return innerResult_; }

 private:
  std::string data_;
  std::string inner_;
  std::size_t position_ = 0;
  LoadResult innerResult_;
};

TEST_F(DomTest, ReadThatLoadsAnotherDocumentGetsAParserOfItsOwn) {
  const std::string outer = "<r><e>outer</e></r>";
  for (const char* inner : {"<i>inner</i>", "<i>unclosed"}) {
    SCOPED_TRACE(inner);
    LoadingRead stream(outer, inner);
    Ptr<IXMLDOMDocument2> document = NewDocument();
    ASSERT_EQ(LoadStream(document.get(), &stream), S_OK);
    EXPECT_EQ(Walk(document.get()), LoadOnce({"outer", outer}).tree);
    EXPECT_EQ(stream.inner(), LoadOnce({"inner", inner}));
  }
}

}  // namespace
}  // namespace dom_test
