// The one table from Print Schema keywords to IPP Job Template attributes.
// Each row names the keyword (its local name in the keywords namespace),
// the IPP attribute it becomes, how the value is taken from the element,
// and the document the row follows; docs/ipp.md prints the same table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qo_ipp {

// The namespace whose local names the table knows; a name in any other
// namespace is vendor-defined.
inline constexpr std::string_view kKeywordsNamespace =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr std::string_view kFrameworkNamespace =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";

// Where a row is found in a document.
enum class Element { Feature, Parameter };

// How the attribute's value is made from the element.
enum class Rule {
  Keyword,        // the option's keyword through the row's table
  Enum,           // the option's keyword through the row's table, as a number
  Integer,        // the parameter's integer value
  MediaSize,      // the option's psk:MediaSizeWidth/Height: media and media-col
  Resolution,     // the option's psk:ResolutionX/Y, as "XxYdpi"
  PagesPerSheet,  // the option's psk:PagesPerSheet
  ColorMode,      // the option's keyword, bi-level chosen by psk:DeviceBitsPerPixel
  BinType,        // the option's psk:BinType (a keyword) through the row's table
};

// The IPP syntax of a value, as ipptool and ippeveprinter write it.
enum class Syntax { Integer, Keyword, Enum, Resolution, Collection };

struct OptionValue {
  std::string_view option;   // local name in the keywords namespace
  std::string_view keyword;  // the IPP keyword, for Keyword, ColorMode and BinType rows
  std::int32_t number;       // the IPP enum, for Enum rows
};

struct Row {
  std::string_view keyword;  // the feature's or parameter's local name
  Element element;
  std::string_view attribute;  // the IPP Job Template attribute
  Syntax syntax;
  Rule rule;
  std::span<const OptionValue> options;
  std::string_view source;  // the document that defines the IPP side
};

// RFC 8011 5.2.8.
inline constexpr OptionValue kSides[] = {
    {"OneSided", "one-sided", 0},
    {"TwoSidedLongEdge", "two-sided-long-edge", 0},
    {"TwoSidedShortEdge", "two-sided-short-edge", 0},
};
// PWG 5100.7 media-source; a cassette is the printer's main tray.
inline constexpr OptionValue kMediaSources[] = {
    {"AutoSelect", "auto", 0},
    {"Manual", "manual", 0},
    {"Cassette", "main", 0},
    {"AutoSheetFeeder", "by-pass-tray", 0},
};
// PWG 5100.7 media-type.
inline constexpr OptionValue kMediaTypes[] = {
    {"AutoSelect", "auto", 0},
    {"Plain", "stationery", 0},
    {"Stationery", "stationery", 0},
    {"CardStock", "cardstock", 0},
    {"Continuous", "continuous", 0},
    {"EnvelopePlain", "envelope-plain", 0},
    {"EnvelopeWindow", "envelope-window", 0},
    {"Label", "labels", 0},
    {"MultiPartForm", "multi-part-form", 0},
    {"Photographic", "photographic", 0},
    {"PhotographicFilm", "photographic-film", 0},
    {"PhotographicGlossy", "photographic-glossy", 0},
    {"PhotographicHighGloss", "photographic-high-gloss", 0},
    {"PhotographicMatte", "photographic-matte", 0},
    {"PhotographicSatin", "photographic-satin", 0},
    {"PhotographicSemiGloss", "photographic-semi-gloss", 0},
    {"Screen", "screen", 0},
    {"ScreenPaged", "screen-paged", 0},
    {"TabStockFull", "tab-stock", 0},
    {"TabStockPreCut", "pre-cut-tabs", 0},
    {"Transparency", "transparency", 0},
};
// RFC 8011 5.2.10.
inline constexpr OptionValue kOrientations[] = {
    {"Portrait", "", 3},
    {"Landscape", "", 4},
    {"ReverseLandscape", "", 5},
    {"ReversePortrait", "", 6},
};
// RFC 8011 5.2.13.
inline constexpr OptionValue kQualities[] = {
    {"Draft", "", 3},
    {"Normal", "", 4},
    {"High", "", 5},
};
// PWG 5100.13 print-color-mode: grey levels are "monochrome"; a monochrome
// option is "bi-level" only when it says it has one bit a pixel.
inline constexpr OptionValue kColorModes[] = {
    {"Color", "color", 0},
    {"Grayscale", "monochrome", 0},
    {"Monochrome", "monochrome", 0},
};
// PWG 5100.1 finishings.
inline constexpr OptionValue kStaples[] = {
    {"None", "", 3},
    {"SaddleStitch", "", 8},
    {"StapleTopLeft", "", 20},
    {"StapleBottomLeft", "", 21},
    {"StapleTopRight", "", 22},
    {"StapleBottomRight", "", 23},
    {"StapleDualLeft", "", 28},
    {"StapleDualTop", "", 29},
    {"StapleDualRight", "", 30},
    {"StapleDualBottom", "", 31},
};
// RFC 8011 5.2.4.
inline constexpr OptionValue kCollation[] = {
    {"Collated", "separate-documents-collated-copies", 0},
    {"Uncollated", "separate-documents-uncollated-copies", 0},
};
// PWG 5100.2 output-bin, by the bin's psk:BinType.
inline constexpr OptionValue kBinTypes[] = {
    {"Stacker", "stacker", 0},
    {"Mailbox", "my-mailbox", 0},
};

// For the rows whose value is not chosen by the option's keyword.
inline constexpr std::span<const OptionValue> kNoTable{};

inline constexpr Row kRows[] = {
    {"JobCopiesAllDocuments", Element::Parameter, "copies", Syntax::Integer, Rule::Integer,
     kNoTable, "RFC 8011 5.2.5"},
    {"JobDuplexAllDocumentsContiguously", Element::Feature, "sides", Syntax::Keyword, Rule::Keyword,
     kSides, "RFC 8011 5.2.8"},
    {"DocumentDuplex", Element::Feature, "sides", Syntax::Keyword, Rule::Keyword, kSides,
     "RFC 8011 5.2.8"},
    {"PageMediaSize", Element::Feature, "media", Syntax::Keyword, Rule::MediaSize, kNoTable,
     "PWG 5101.1, PWG 5100.7"},
    {"JobInputBin", Element::Feature, "media-source", Syntax::Keyword, Rule::Keyword, kMediaSources,
     "PWG 5100.7"},
    {"DocumentInputBin", Element::Feature, "media-source", Syntax::Keyword, Rule::Keyword,
     kMediaSources, "PWG 5100.7"},
    {"PageInputBin", Element::Feature, "media-source", Syntax::Keyword, Rule::Keyword,
     kMediaSources, "PWG 5100.7"},
    {"PageMediaType", Element::Feature, "media-type", Syntax::Keyword, Rule::Keyword, kMediaTypes,
     "PWG 5100.7"},
    {"PageOrientation", Element::Feature, "orientation-requested", Syntax::Enum, Rule::Enum,
     kOrientations, "RFC 8011 5.2.10"},
    {"PageResolution", Element::Feature, "printer-resolution", Syntax::Resolution, Rule::Resolution,
     kNoTable, "RFC 8011 5.2.12"},
    {"PageOutputQuality", Element::Feature, "print-quality", Syntax::Enum, Rule::Enum, kQualities,
     "RFC 8011 5.2.13"},
    {"PageOutputColor", Element::Feature, "print-color-mode", Syntax::Keyword, Rule::ColorMode,
     kColorModes, "PWG 5100.13"},
    {"JobNUpAllDocumentsContiguously", Element::Feature, "number-up", Syntax::Integer,
     Rule::PagesPerSheet, kNoTable, "RFC 8011 5.2.9"},
    {"DocumentNUp", Element::Feature, "number-up", Syntax::Integer, Rule::PagesPerSheet, kNoTable,
     "RFC 8011 5.2.9"},
    {"JobStapleAllDocuments", Element::Feature, "finishings", Syntax::Enum, Rule::Enum, kStaples,
     "PWG 5100.1"},
    {"DocumentStaple", Element::Feature, "finishings", Syntax::Enum, Rule::Enum, kStaples,
     "PWG 5100.1"},
    {"DocumentCollate", Element::Feature, "multiple-document-handling", Syntax::Keyword,
     Rule::Keyword, kCollation, "RFC 8011 5.2.4"},
    {"JobCollateAllDocuments", Element::Feature, "multiple-document-handling", Syntax::Keyword,
     Rule::Keyword, kCollation, "RFC 8011 5.2.4"},
    {"JobOutputBin", Element::Feature, "output-bin", Syntax::Keyword, Rule::BinType, kBinTypes,
     "PWG 5100.2"},
    {"DocumentOutputBin", Element::Feature, "output-bin", Syntax::Keyword, Rule::BinType, kBinTypes,
     "PWG 5100.2"},
};

// The parameters that carry a custom media size: read with psk:PageMediaSize's
// psk:CustomMediaSize option, and as the printer's custom size range.
inline constexpr std::string_view kCustomWidth = "PageMediaSizeMediaSizeWidth";
inline constexpr std::string_view kCustomHeight = "PageMediaSizeMediaSizeHeight";

}  // namespace qo_ipp
