#include "ipp_media.h"

#include <cups/cups.h>

#include <string_view>
#include <utility>

namespace qo_ipp {
int Hundredths(std::int64_t microns) {
  std::int64_t rounded = microns >= 0 ? (microns + 5) / 10 : (microns - 5) / 10;
  return static_cast<int>(rounded);
}

MediaSize FromMicrons(std::int64_t width, std::int64_t height) {
  return {Hundredths(width), Hundredths(height)};
}

std::string MediaName(const MediaSize& given) {
  MediaSize size = given;
  if (size.x > size.y) std::swap(size.x, size.y);
  // CUPS makes up a "custom_" name itself for a size it does not know;
  // only a standard one is taken from its table.
  const pwg_media_t* media = pwgMediaForSize(size.x, size.y);
  if (media != nullptr && media->pwg != nullptr &&
      !std::string_view(media->pwg).starts_with("custom_")) {
    return media->pwg;
  }
  char name[128];
  if (pwgFormatSizeName(name, sizeof name, "custom", nullptr, size.x, size.y, nullptr) == 0) {
    return {};
  }
  return name;
}

std::string CustomLimitName(const char* which, const MediaSize& size) {
  char name[128];
  if (pwgFormatSizeName(name, sizeof name, "custom", which, size.x, size.y, nullptr) == 0) {
    return {};
  }
  return name;
}

}  // namespace qo_ipp
