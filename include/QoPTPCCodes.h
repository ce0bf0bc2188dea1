// QoPTPCCodes: the codes of PrintTicketData's fixed fields that stand for an
// option keyword, each beside the keyword that sets it. The library's
// feature settings read these tables, ptpc's text view names the keyword
// beside each code from them, and docs/records.md prints them.
//
//   if (ticket->duplex == QoPTPCCodes::duplex::TwoSidedLongEdge) ...
//
// A field is set by the first option of its feature: the first row whose
// keyword equals the option's name (exactly, case and prefix included) gives
// the code; any other name gives the field's `otherCode`, or leaves the field
// as it was when the field has none.
#pragma once

#include <QoPTPCParser.h>

#include <cstdint>
#include <span>

namespace QoPTPCCodes {

// PrintTicketData::collate, set by psk:DocumentCollate.
namespace collate {
inline constexpr std::int32_t Collated = 0;
inline constexpr std::int32_t Other = 1;  // any other option, psk:Uncollated in practice
}  // namespace collate

// PrintTicketData::duplex, set by psk:JobDuplexAllDocumentsContiguously; an
// unlisted option leaves it as it was.
namespace duplex {
inline constexpr std::int32_t OneSided = 0;
inline constexpr std::int32_t TwoSidedShortEdge = 1;
inline constexpr std::int32_t TwoSidedLongEdge = 2;
}  // namespace duplex

// PrintTicketData::inputBin, set by psk:JobInputBin.
namespace inputBin {
inline constexpr std::int32_t AutoSelect = 0;
inline constexpr std::int32_t Manual = 1;
inline constexpr std::int32_t Cassette = 2;
inline constexpr std::int32_t Tractor = 3;
inline constexpr std::int32_t Other = 4;
}  // namespace inputBin

// PrintTicketData::orientation, set by psk:PageOrientation; an unlisted
// option leaves it as it was.
namespace orientation {
inline constexpr std::int32_t Landscape = 0;
inline constexpr std::int32_t Portrait = 1;
inline constexpr std::int32_t ReverseLandscape = 2;
inline constexpr std::int32_t ReversePortrait = 3;
}  // namespace orientation

// PrintTicketData::pageScaling: psk:PageScaling sets it, whatever its option,
// to this one value; no keyword stands for it.
namespace pageScaling {
inline constexpr std::int32_t Always = 0;
}  // namespace pageScaling

// PrintTicketData::trueTypeFontMode, set by psk:PageTrueTypeFontMode.
namespace trueTypeFontMode {
inline constexpr std::int32_t Automatic = 0;
inline constexpr std::int32_t DownloadAsOutlineFont = 1;
inline constexpr std::int32_t DownloadAsRasterFont = 2;
inline constexpr std::int32_t DownloadAsNativeTrueTypeFont = 3;
inline constexpr std::int32_t Other = 4;
}  // namespace trueTypeFontMode

// PrintTicketData::deviceFontSubstitution, set by psk:PageDeviceFontSubstitution.
namespace deviceFontSubstitution {
inline constexpr std::int32_t Off = 0;
inline constexpr std::int32_t Other = 1;  // any other option, psk:On in practice
}  // namespace deviceFontSubstitution

// PrintTicketData::outputColor, set by psk:PageOutputColor.
namespace outputColor {
inline constexpr std::int32_t Color = 0;
inline constexpr std::int32_t Other = 1;  // any other option, psk:Grayscale in practice
inline constexpr std::int32_t Monochrome = 2;
}  // namespace outputColor

// One option keyword and the code it gives.
struct KeywordCode {
  const WCHAR* keyword;
  std::int32_t code;
};

// One fixed field whose numbers stand for option keywords.
struct CodeField {
  const char* name;  // the field's name in the record and in ptpc's output
  std::int32_t PrintTicketData::*field;
  const WCHAR* feature;                   // the feature whose first option sets it
  std::span<const KeywordCode> keywords;  // in the order they are compared
  bool hasOther;                          // whether an unlisted option gives otherCode
  std::int32_t otherCode;
  const char* otherExample;  // an option that gives otherCode in practice; may be null
};

inline constexpr KeywordCode kCollateKeywords[] = {
    {OLESTR("psk:Collated"), collate::Collated},
};
inline constexpr KeywordCode kDuplexKeywords[] = {
    {OLESTR("psk:OneSided"), duplex::OneSided},
    {OLESTR("psk:TwoSidedShortEdge"), duplex::TwoSidedShortEdge},
    {OLESTR("psk:TwoSidedLongEdge"), duplex::TwoSidedLongEdge},
};
inline constexpr KeywordCode kInputBinKeywords[] = {
    {OLESTR("psk:AutoSelect"), inputBin::AutoSelect},
    {OLESTR("psk:Manual"), inputBin::Manual},
    {OLESTR("psk:Cassette"), inputBin::Cassette},
    {OLESTR("psk:Tractor"), inputBin::Tractor},
};
inline constexpr KeywordCode kOrientationKeywords[] = {
    {OLESTR("psk:Portrait"), orientation::Portrait},
    {OLESTR("psk:Landscape"), orientation::Landscape},
    {OLESTR("psk:ReversePortrait"), orientation::ReversePortrait},
    {OLESTR("psk:ReverseLandscape"), orientation::ReverseLandscape},
};
inline constexpr KeywordCode kTrueTypeFontModeKeywords[] = {
    {OLESTR("psk:Automatic"), trueTypeFontMode::Automatic},
    {OLESTR("psk:DownloadAsOutlineFont"), trueTypeFontMode::DownloadAsOutlineFont},
    {OLESTR("psk:DownloadAsRasterFont"), trueTypeFontMode::DownloadAsRasterFont},
    {OLESTR("psk:DownloadAsNativeTrueTypeFont"), trueTypeFontMode::DownloadAsNativeTrueTypeFont},
};
inline constexpr KeywordCode kDeviceFontSubstitutionKeywords[] = {
    {OLESTR("psk:Off"), deviceFontSubstitution::Off},
};
inline constexpr KeywordCode kOutputColorKeywords[] = {
    {OLESTR("psk:Monochrome"), outputColor::Monochrome},
    {OLESTR("psk:Color"), outputColor::Color},
};

inline constexpr CodeField kCollate{"collate",
                                    &PrintTicketData::collate,
                                    OLESTR("psk:DocumentCollate"),
                                    kCollateKeywords,
                                    true,
                                    collate::Other,
                                    "psk:Uncollated"};
inline constexpr CodeField kDuplex{"duplex",
                                   &PrintTicketData::duplex,
                                   OLESTR("psk:JobDuplexAllDocumentsContiguously"),
                                   kDuplexKeywords,
                                   false,
                                   0,
                                   nullptr};
inline constexpr CodeField kInputBin{"inputBin",
                                     &PrintTicketData::inputBin,
                                     OLESTR("psk:JobInputBin"),
                                     kInputBinKeywords,
                                     true,
                                     inputBin::Other,
                                     nullptr};
inline constexpr CodeField kOrientation{"orientation",
                                        &PrintTicketData::orientation,
                                        OLESTR("psk:PageOrientation"),
                                        kOrientationKeywords,
                                        false,
                                        0,
                                        nullptr};
inline constexpr CodeField kTrueTypeFontMode{"trueTypeFontMode",
                                             &PrintTicketData::trueTypeFontMode,
                                             OLESTR("psk:PageTrueTypeFontMode"),
                                             kTrueTypeFontModeKeywords,
                                             true,
                                             trueTypeFontMode::Other,
                                             nullptr};
inline constexpr CodeField kDeviceFontSubstitution{"deviceFontSubstitution",
                                                   &PrintTicketData::deviceFontSubstitution,
                                                   OLESTR("psk:PageDeviceFontSubstitution"),
                                                   kDeviceFontSubstitutionKeywords,
                                                   true,
                                                   deviceFontSubstitution::Other,
                                                   "psk:On"};
inline constexpr CodeField kOutputColor{"outputColor",
                                        &PrintTicketData::outputColor,
                                        OLESTR("psk:PageOutputColor"),
                                        kOutputColorKeywords,
                                        true,
                                        outputColor::Other,
                                        "psk:Grayscale"};

// Every code field, in the record's order.
inline constexpr const CodeField* kCodeFields[] = {
    &kCollate,     &kDuplex,           &kInputBin,
    &kOrientation, &kTrueTypeFontMode, &kDeviceFontSubstitution,
    &kOutputColor,
};

}  // namespace QoPTPCCodes
