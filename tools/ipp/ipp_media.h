// Media sizes in IPP's terms, named by CUPS's PWG media table.
#pragma once

#include <cstdint>
#include <string>

namespace qo_ipp {

// Hundredths of a millimetre, the short edge first.
struct MediaSize {
  int x = 0;
  int y = 0;
};

// Microns to hundredths of a millimetre, rounded to the nearest.
int Hundredths(std::int64_t microns);
// Microns (as the Print Schema writes sizes) to hundredths of a millimetre,
// rounded to the nearest; the edges swapped so that the short one is first.
MediaSize FromMicrons(std::int64_t width, std::int64_t height);
// The PWG self-describing name: the standard size within CUPS's tolerance,
// else "custom_WxHmm_WxHmm" (or in inches where the size is).
std::string MediaName(const MediaSize& size);
// "custom_min_…" / "custom_max_…" for a printer's custom size range.
std::string CustomLimitName(const char* which, const MediaSize& size);

}  // namespace qo_ipp
