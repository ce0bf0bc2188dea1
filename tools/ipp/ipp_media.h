// Media sizes in IPP's terms, named by CUPS's PWG media table.
#pragma once

#include <cstdint>
#include <string>

namespace qo_ipp {

// Hundredths of a millimetre: the width and the height, as IPP's
// media-size gives them.
struct MediaSize {
  int x = 0;
  int y = 0;
};

// Microns to hundredths of a millimetre, rounded to the nearest.
int Hundredths(std::int64_t microns);
// Microns (as the Print Schema writes sizes) to hundredths of a millimetre,
// rounded to the nearest. The edges stay as the document gives them, so
// that a printer's width and height ranges judge the right ones.
MediaSize FromMicrons(std::int64_t width, std::int64_t height);
// The PWG self-describing name, short edge first as the names are: the
// standard size within CUPS's tolerance, else "custom_WxHmm_WxHmm" (or in
// inches where the size is).
std::string MediaName(const MediaSize& size);
// "custom_min_…" / "custom_max_…" for a printer's custom size range.
std::string CustomLimitName(const char* which, const MediaSize& size);

}  // namespace qo_ipp
