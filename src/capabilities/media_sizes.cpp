#include "capabilities/capabilities_steps.h"

#include <utility>

namespace qoptpc {
namespace {

// The integer of the scored property at `index`, 0 when the option has none
// there.
std::int32_t IntegerAt(const std::vector<SchemaScoredProperty>& scored, std::size_t index) {
  return index < scored.size() ? scored[index].value.integer : 0;
}

}  // namespace

// An option with a display property but fewer than two scored properties is
// recorded with 0 for each dimension it lacks.
void CollectMediaSizes(PrintCapabilitiesData& capabilities, const SchemaFeature& feature) {
  if (feature.name != OLESTR("psk:PageMediaSize")) return;
  for (const SchemaOption& option : feature.options) {
    if (option.properties.empty()) continue;
    MediaSizeEntry entry;
    entry.name = option.name;
    entry.displayName = option.properties[0].value.text;
    const auto& scored = option.scoredProperties;
    bool widthFirst = !scored.empty() && scored[0].name == OLESTR("psk:MediaSizeWidth");
    entry.width = IntegerAt(scored, widthFirst ? 0 : 1);
    entry.height = IntegerAt(scored, widthFirst ? 1 : 0);
    capabilities.mediaSizes.push_back(std::move(entry));
  }
}

}  // namespace qoptpc
