// The identifiers of the classes and interfaces that the stand-in offers.
#include <msxml6.h>
#include <objbase.h>
#include <objidl.h>

namespace {
constexpr GUID MakeGuid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, std::uint16_t d4,
                        std::uint64_t d5) {
  return GUID{d1,
              d2,
              d3,
              {static_cast<std::uint8_t>(d4 >> 8), static_cast<std::uint8_t>(d4),
               static_cast<std::uint8_t>(d5 >> 40), static_cast<std::uint8_t>(d5 >> 32),
               static_cast<std::uint8_t>(d5 >> 24), static_cast<std::uint8_t>(d5 >> 16),
               static_cast<std::uint8_t>(d5 >> 8), static_cast<std::uint8_t>(d5)}};
}
constexpr GUID XmlDomIid(std::uint32_t d1) {
  return MakeGuid(d1, 0x7B36, 0x11D2, 0xB20E, 0x00C04F983E60);
}
}  // namespace

extern "C" {
const GUID GUID_NULL = MakeGuid(0, 0, 0, 0, 0);
const IID IID_IUnknown = MakeGuid(0x00000000, 0x0000, 0x0000, 0xC000, 0x000000000046);
const IID IID_IClassFactory = MakeGuid(0x00000001, 0x0000, 0x0000, 0xC000, 0x000000000046);
const IID IID_IDispatch = MakeGuid(0x00020400, 0x0000, 0x0000, 0xC000, 0x000000000046);
const IID IID_IErrorInfo = MakeGuid(0x1CF2B120, 0x547D, 0x101B, 0x8E65, 0x08002B2BD119);
const IID IID_ICreateErrorInfo = MakeGuid(0x22F03340, 0x547D, 0x101B, 0x8E65, 0x08002B2BD119);
const IID IID_ISupportErrorInfo = MakeGuid(0xDF0B3D60, 0x548F, 0x101B, 0x8E65, 0x08002B2BD119);
const IID IID_ISequentialStream = MakeGuid(0x0C733A30, 0x2A1C, 0x11CE, 0xADE5, 0x00AA0044773D);
const IID IID_IStream = MakeGuid(0x0000000C, 0x0000, 0x0000, 0xC000, 0x000000000046);
const CLSID CLSID_DOMDocument60 = MakeGuid(0x88D96A05, 0xF192, 0x11D4, 0xA65F, 0x0040963251E5);
const IID IID_IXMLDOMNode = XmlDomIid(0x2933BF80);
const IID IID_IXMLDOMDocument = XmlDomIid(0x2933BF81);
const IID IID_IXMLDOMNodeList = XmlDomIid(0x2933BF82);
const IID IID_IXMLDOMNamedNodeMap = XmlDomIid(0x2933BF83);
const IID IID_IXMLDOMAttribute = XmlDomIid(0x2933BF85);
const IID IID_IXMLDOMElement = XmlDomIid(0x2933BF86);
const IID IID_IXMLDOMDocument2 = XmlDomIid(0x2933BF95);
const IID IID_IXMLDOMParseError = MakeGuid(0x3EFAA426, 0x272F, 0x11D2, 0x836F, 0x0000F87A7782);
}
