// The identifiers of the DOM's class and interfaces.
#include <msxml6.h>
#include <qo_guid.h>

namespace {
// The interfaces of the DOM share all of their GUID but the first field.
constexpr GUID XmlDomIid(std::uint32_t d1) {
  return qo::MakeGuid(d1, 0x7B36, 0x11D2, 0xB20E, 0x00C04F983E60);
}
}  // namespace

extern "C" {
const CLSID CLSID_DOMDocument60 = qo::MakeGuid(0x88D96A05, 0xF192, 0x11D4, 0xA65F, 0x0040963251E5);
const IID IID_IXMLDOMNode = XmlDomIid(0x2933BF80);
const IID IID_IXMLDOMDocument = XmlDomIid(0x2933BF81);
const IID IID_IXMLDOMNodeList = XmlDomIid(0x2933BF82);
const IID IID_IXMLDOMNamedNodeMap = XmlDomIid(0x2933BF83);
const IID IID_IXMLDOMAttribute = XmlDomIid(0x2933BF85);
const IID IID_IXMLDOMElement = XmlDomIid(0x2933BF86);
const IID IID_IXMLDOMDocument2 = XmlDomIid(0x2933BF95);
const IID IID_IXMLDOMParseError = qo::MakeGuid(0x3EFAA426, 0x272F, 0x11D2, 0x836F, 0x0000F87A7782);
}
