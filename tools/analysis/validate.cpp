/*
 * Checks a ticket's record against a printer's capabilities and collects what does not fit as
 * findings. Validate makes a Validator for one run: its Offer indexes the capabilities by name,
 * then Run takes the parameter initialisers and after them the features. Parameter looks up the
 * definition and hands over to Value, which checks the type and passes numbers to Range and
 * strings to Lengths; Feature looks up the feature and passes its named options to Option. A
 * failed lookup or a wrong type ends the checks of that piece, while the limits are checked
 * independently of one another.
 */
#include "validate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "schema_view.h"

namespace ptpc {
namespace {

// The value types that a psf:DataType allows; an integer is a decimal too.
struct DataTypeRule {
  const WCHAR* name;
  bool integer;
  bool real;
  bool text;
  bool qname;
};

constexpr DataTypeRule kDataTypes[] = {
    {WSTR("xsd:integer"), true, false, false, false},
    {WSTR("xsd:decimal"), true, true, false, false},
    {WSTR("xsd:string"), false, false, true, false},
    {WSTR("xsd:QName"), false, false, false, true},
};

// The rule of a definition's data type; none for a type not listed (or no
// psf:DataType), whose values are not checked for their type.
const DataTypeRule* RuleOf(const SchemaValue* dataType) {
  // Without a rule Value skips the type check but still applies the limits that fit the value's
  // own type.
  if (dataType == nullptr) return nullptr;
  for (const auto& rule : kDataTypes) {
    if (dataType->text == rule.name) return &rule;
  }
  return nullptr;
}

bool Allows(const DataTypeRule& rule, SchemaValueType type) {
  switch (type) {
    case SchemaValueType::Integer:
      return rule.integer;
    case SchemaValueType::Real:
      return rule.real;
    case SchemaValueType::String:
      return rule.text;
    case SchemaValueType::QName:
      // QName is answered after the switch, so that the function returns for a type outside the
      // enumeration too.
      break;
  }
  return rule.qname;
}

// Exact for whole numbers; for others within a rounding error of a multiple.
bool IsMultiple(double value, double step) {
  constexpr double kWhole = 9007199254740992.0;  // 2^53: every whole number below is exact
  // The step must be above 0, which Range sees to: a whole step is then at least 1 and the
  // remainder never divides by zero. Below 2^53 both numbers convert to integers without loss.
  if (value == std::trunc(value) && step == std::trunc(step) && std::fabs(value) < kWhole &&
      step < kWhole) {
    return static_cast<std::int64_t>(value) % static_cast<std::int64_t>(step) == 0;
  }
  double rest = std::fmod(std::fabs(value), step);
  // The remainder can land just under the step instead of near 0, so both ends are tested. For 0.3
  // and a step of 0.1, fmod gives about 0.09999999999999998, and the step less that is far below
  // the tolerance of 1e-9. The tolerance grows with values above 1, as their rounding errors do.
  double tolerance = 1e-9 * std::max(1.0, std::fabs(value));
  return rest <= tolerance || step - rest <= tolerance;
}

// A limit as a line shows it: a number as it is, a text that stands for
// one quoted when it holds spaces or control characters.
std::string Limit(const SchemaValue& value) {
  bool text = value.type == SchemaValueType::String || value.type == SchemaValueType::QName;
  return text ? ShownName(value.text) : PlainValue(value);
}

std::string Path(const char* list, std::size_t index) {
  // Two of these join into a deeper path: features 2 and options 0 give "/features/2/options/0".
  // Indexes count from 0.
  return std::string("/") + list + "/" + std::to_string(index);
}

// The capabilities' features, options and definitions by name: the first
// of each name, options by the first feature of their feature's name and
// their own name, so that a long feature name is compared once a feature,
// not once an option.
struct Offer {
  std::map<CString, std::size_t> features;
  std::map<std::pair<std::size_t, CString>, std::pair<std::size_t, std::size_t>> options;
  std::map<CString, std::size_t> definitions;

  explicit Offer(const PrintCapabilitiesData& capabilities) {
    for (std::size_t k = 0; k < capabilities.features.size(); ++k) {
      const SchemaFeature& feature = capabilities.features[k];
      // emplace leaves an existing entry alone and returns it, so `first` is the index of the
      // first feature of this name, be it this one or an earlier one.
      std::size_t first = features.emplace(feature.name, k).first->second;
      for (std::size_t o = 0; o < feature.options.size(); ++o) {
        // The key holds the first feature's index, the value the option's real place. With
        // features A, B, A, an option X that only the last A has is stored under (0, X) and leads
        // to (2, 0). A repeated option keeps its first place.
        options.emplace(std::make_pair(first, feature.options[o].name), std::make_pair(k, o));
      }
    }
    for (std::size_t k = 0; k < capabilities.parameterDefs.size(); ++k) {
      // Of definitions with the same name the first counts, since emplace does not replace it.
      definitions.emplace(capabilities.parameterDefs[k].name, k);
    }
  }
};

class Validator {
 public:
  // Both records are kept by reference and must outlive the validator.
  Validator(const PrintTicketData& ticket, const PrintCapabilitiesData& capabilities)
      : ticket_(ticket), capabilities_(capabilities), offer_(capabilities) {}

  std::vector<Finding> Run() {
    for (std::size_t i = 0; i < ticket_.parameterInits.size(); ++i) Parameter(i);
    for (std::size_t i = 0; i < ticket_.features.size(); ++i) Feature(i);
    // Moves the findings out, so a validator serves for one run.
    return std::move(findings_);
  }

 private:
  void Add(const char* kind, std::string path, std::string capabilitiesPath, std::string message) {
    // The finding keeps the pointer to `kind` and not a copy of its text; the callers pass string
    // literals, which last as long as the program.
    findings_.push_back({kind, std::move(path), std::move(capabilitiesPath), std::move(message)});
  }

  void Feature(std::size_t i) {
    const SchemaFeature& feature = ticket_.features[i];
    std::string where = "feature " + ShownName(feature.name);
    auto offered = offer_.features.find(feature.name);
    if (offered == offer_.features.end()) {
      // The capabilities have no piece to point at, so their path stays empty and FindingJson
      // leaves it out. The feature's options are not looked up, which keeps this to one finding.
      return Add("featureNotOffered", Path("features", i), "", where + " is not offered");
    }
    for (std::size_t o = 0; o < feature.options.size(); ++o) {
      if (feature.options[o].name.IsEmpty()) continue;  // chosen by its scored properties
      Option(Path("features", i) + Path("options", o), where, feature.options[o].name,
             offered->second);
    }
  }

  // An option is looked for in every feature of its feature's name.
  void Option(const std::string& path, const std::string& where, const CString& name,
              std::size_t firstOffered) {
    std::string option = where + ": option " + ShownName(name);
    auto found = offer_.options.find(std::make_pair(firstOffered, name));
    if (found == offer_.options.end()) {
      // No single place lacks the option, so the path names the first feature of that name.
      return Add("optionNotOffered", path, Path("features", firstOffered),
                 option + " is not offered");
    }
    // k can be a later feature than firstOffered, so the constraint and the path must both use k.
    auto [k, o] = found->second;
    OptionConstraint constraint = capabilities_.features[k].options[o].constraint;
    if (constraint == OptionConstraint::None) return;
    Add("optionConstrained", path, Path("features", k) + Path("options", o),
        option + " is constrained (" + ConstraintKeyword(constraint) + ")");
  }

  void Parameter(std::size_t i) {
    const SchemaParameterInit& parameter = ticket_.parameterInits[i];
    std::string where = "parameter " + ShownName(parameter.name);
    auto found = offer_.definitions.find(parameter.name);
    if (found == offer_.definitions.end()) {
      return Add("parameterNotDefined", Path("parameterInits", i), "", where + " is not defined");
    }
    // The facts point into capabilities_, not into a temporary, so they stay valid throughout the
    // checks.
    Value(Path("parameterInits", i) + "/value", Path("parameterDefs", found->second), where,
          parameter.value, FactsOf(capabilities_.parameterDefs[found->second]));
  }

  void Value(const std::string& path, const std::string& definition, const std::string& where,
             const SchemaValue& value, const ParameterFacts& facts) {
    const DataTypeRule* rule = RuleOf(facts.dataType);
    if (rule != nullptr && !Allows(*rule, value.type)) {
      // A wrong type ends the checks here: the limits of one type say nothing about a value of
      // another.
      return Add("wrongType", path, definition,
                 where + ": value " + ShownValue(value) + " is not of type " + Utf8(rule->name));
    }
    if (value.type == SchemaValueType::Integer || value.type == SchemaValueType::Real) {
      return Range(path, definition, where, value, facts);
    }
    // A QName has neither a range nor a length to check.
    if (value.type == SchemaValueType::String) Lengths(path, definition, where, value.text, facts);
  }

  void Range(const std::string& path, const std::string& definition, const std::string& where,
             const SchemaValue& value, const ParameterFacts& facts) {
    double number = value.type == SchemaValueType::Integer ? value.integer : value.real;
    std::string shown = where + ": value " + PlainValue(value);
    auto bound = [](const SchemaValue* limit) {
      // A missing limit, or one that NumberOf cannot read as a number, is not checked.
      return limit == nullptr ? std::nullopt : NumberOf(*limit);
    };
    // The bounds are inclusive, and one value can give more than one finding: 5 with a minimum of
    // 10 and a multiple of 10 is both below the minimum and not a multiple.
    if (auto low = bound(facts.minValue); low && number < *low) {
      Add("belowMinimum", path, definition,
          shown + " is below the minimum " + Limit(*facts.minValue));
    }
    if (auto high = bound(facts.maxValue); high && number > *high) {
      Add("aboveMaximum", path, definition,
          shown + " is above the maximum " + Limit(*facts.maxValue));
    }
    // A step of 0 or less is passed over, as IsMultiple would divide by it.
    if (auto step = bound(facts.multiple); step && *step > 0 && !IsMultiple(number, *step)) {
      Add("notMultiple", path, definition,
          shown + " is not a multiple of " + Limit(*facts.multiple));
    }
  }

  void Lengths(const std::string& path, const std::string& definition, const std::string& where,
               const CString& text, const ParameterFacts& facts) {
    // Counted in characters, so a surrogate pair adds 1 and not 2. It is a double because NumberOf
    // gives the limits as doubles.
    auto length = static_cast<double>(CharacterCount(text));
    // The length is shown even for a text that is not cut, so that the reader can compare it with
    // the limit: "\"ab\" (2 characters) is shorter than the minimum length 3".
    std::string shown = where + ": value " + ShownText(text, nullptr, true) + " is ";
    auto bound = [](const SchemaValue* limit) {
      return limit == nullptr ? std::nullopt : NumberOf(*limit);
    };
    if (auto low = bound(facts.minLength); low && length < *low) {
      Add("tooShort", path, definition,
          shown + "shorter than the minimum length " + Limit(*facts.minLength));
    }
    if (auto high = bound(facts.maxLength); high && length > *high) {
      Add("tooLong", path, definition,
          shown + "longer than the maximum length " + Limit(*facts.maxLength));
    }
  }

  const PrintTicketData& ticket_;
  const PrintCapabilitiesData& capabilities_;
  Offer offer_;
  std::vector<Finding> findings_;
};

}  // namespace

std::string FindingJson(const Finding& finding, const std::string& ticketName,
                        const std::string& capabilitiesName) {
  JsonObject json;
  // Both names go in as they are because they are JSON strings already; quoting them again would
  // escape their quotes.
  json.Add("file", ticketName);
  json.Add("capabilitiesFile", capabilitiesName);
  json.Add("finding", Quote(std::string(finding.kind)));
  json.Add("path", Quote(finding.path));
  if (!finding.capabilitiesPath.empty()) {
    json.Add("capabilitiesPath", Quote(finding.capabilitiesPath));
  }
  json.Add("message", Quote(finding.message));
  return json.Text();
}

std::vector<Finding> Validate(const PrintTicketData& ticket,
                              const PrintCapabilitiesData& capabilities) {
  return Validator(ticket, capabilities).Run();
}

}  // namespace ptpc
