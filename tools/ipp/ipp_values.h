// The IPP value of one option under one row of the table.
#pragma once

#include <QoPTPCParser.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipp_attributes.h"
#include "ipp_mapping.h"

namespace qo_ipp {

struct OptionSource {
  const SchemaOption& option;
  const Namespaces& namespaces;  // of the option's document
  // The printer's option of the same name, whose properties stand in for
  // those a ticket leaves out (a resolution option named only).
  const SchemaOption* offered = nullptr;
  const Namespaces* offeredNamespaces = nullptr;
  // The ticket's parameter values, for a custom media size.
  const std::vector<SchemaParameterInit>* parameters = nullptr;
};

struct Outcome {
  nlohmann::json value;     // null when the option has no IPP value
  nlohmann::json mediaCol;  // for media: its media-col
  std::string reason;       // why there is no value
};

Outcome ValueOf(const Row& row, const OptionSource& source);

// The integer of a value, when it is one.
std::optional<std::int64_t> IntegerOf(const SchemaValue& value);

// {"media-size":{"x-dimension":X,"y-dimension":Y}}.
nlohmann::json MediaCol(int x, int y);

}  // namespace qo_ipp
