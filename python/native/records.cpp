/*
 * Turns the library's ticket and capabilities records into Python tuples and back, both ways
 * driven by one table of fields per record type, so the order of the fields there is the order of
 * the tuple's items. BindRecordTypes has to run first, as it fills the classes, enum members and
 * shared floats that the rest reads. ToPython sets up a cache for the call and then descends
 * through Object and Of, which call each other; a null result means that a Python error is set.
 * FromPython descends through Fill and Take, which throw py::error_already_set instead. Both
 * directions work on Python objects throughout and so need the GIL.
 */
#include "records.h"

#include <pybind11/pybind11.h>

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qo_python {
namespace {

namespace py = pybind11;

// The record types by the names the Python side gives their classes.
enum class Type { Value, Property, Scored, Option, Feature, ParameterDef, ParameterInit, MediaSize,
                  Ticket, Capabilities, Count };
constexpr const char* kTypeNames[] = {
    "SchemaValue",   "SchemaProperty",      "SchemaScoredProperty", "SchemaOption",
    "SchemaFeature", "SchemaParameterDef",  "SchemaParameterInit",  "MediaSizeEntry",
    "PrintTicketData", "PrintCapabilitiesData"};
// This checks the number of names, not their order: a name is found by its enum value, so
// Type::Option, which is 3, needs "SchemaOption" at index 3.
static_assert(std::size(kTypeNames) == static_cast<std::size_t>(Type::Count));

// The fields whose numbers Python shows as an IntEnum, by the enum's key.
enum class Coded { None = -1, Collate, Duplex, InputBin, Orientation, PageScaling,
                   TrueTypeFontMode, DeviceFontSubstitution, OutputColor, Constraint, ValueType,
                   Count };
constexpr const char* kCodedNames[] = {
    "collate",          "duplex",                 "inputBin",    "orientation", "pageScaling",
    "trueTypeFontMode", "deviceFontSubstitution", "outputColor", "constraint",  "type"};
// None is -1 and so has no name here; Collate is 0 and ValueType is 9, the place of "type". As
// above, only the count is checked, and the order must be kept by hand.
static_assert(std::size(kCodedNames) == static_cast<std::size_t>(Coded::Count));

// Held for the life of the process, as the module is never unloaded.
std::array<PyTypeObject*, static_cast<std::size_t>(Type::Count)> classes{};
// Each enum's members by their value; a value without a member stays an int.
std::array<std::vector<PyObject*>, static_cast<std::size_t>(Coded::Count)> members;
// One NaN for every NaN read, so that a record holding one equals itself
// and its twin read again (tuples compare items by identity first).
PyObject* nan = nullptr;

// One item of a record's tuple: where it lives in the C++ record, and which enum, if one, its
// number is shown with.
template <class Owner, class Member>
struct Field {
  Member Owner::*member;
  Coded coded = Coded::None;
};
// Lets Field{&T::copies} take its owner and member types from the pointer alone.
template <class Owner, class Member>
Field(Member Owner::*) -> Field<Owner, Member>;
template <class Owner, class Member>
Field(Member Owner::*, Coded) -> Field<Owner, Member>;

// Left undefined for other types, so converting a type without a layout fails to compile; the last
// Take overload also tests for Layout to tell records from plain values.
template <class Record>
struct Layout;

template <>
struct Layout<SchemaValue> {
  static constexpr Type type = Type::Value;
  // SharedPieces::Holds reads these four by fixed index (type 0, text 1, integer 2, real 3), so a
  // change of order here must be made there too.
  static constexpr auto fields =
      std::make_tuple(Field{&SchemaValue::type, Coded::ValueType}, Field{&SchemaValue::text},
                      Field{&SchemaValue::integer}, Field{&SchemaValue::real});
};
template <>
struct Layout<SchemaProperty> {
  static constexpr Type type = Type::Property;
  // A property can hold further properties, so the conversion recurses here until it meets an
  // empty list.
  static constexpr auto fields =
      std::make_tuple(Field{&SchemaProperty::name}, Field{&SchemaProperty::value},
                      Field{&SchemaProperty::properties});
};
template <>
struct Layout<SchemaScoredProperty> {
  static constexpr Type type = Type::Scored;
  static constexpr auto fields =
      std::make_tuple(Field{&SchemaScoredProperty::name}, Field{&SchemaScoredProperty::value});
};
template <>
struct Layout<SchemaOption> {
  static constexpr Type type = Type::Option;
  static constexpr auto fields = std::make_tuple(
      Field{&SchemaOption::name}, Field{&SchemaOption::constraint, Coded::Constraint},
      Field{&SchemaOption::scoredProperties}, Field{&SchemaOption::properties});
};
template <>
struct Layout<SchemaFeature> {
  static constexpr Type type = Type::Feature;
  static constexpr auto fields =
      std::make_tuple(Field{&SchemaFeature::name}, Field{&SchemaFeature::properties},
                      Field{&SchemaFeature::options});
};
template <>
struct Layout<SchemaParameterDef> {
  static constexpr Type type = Type::ParameterDef;
  static constexpr auto fields = std::make_tuple(
      Field{&SchemaParameterDef::name}, Field{&SchemaParameterDef::value},
      Field{&SchemaParameterDef::properties}, Field{&SchemaParameterDef::options});
};
template <>
struct Layout<SchemaParameterInit> {
  static constexpr Type type = Type::ParameterInit;
  static constexpr auto fields =
      std::make_tuple(Field{&SchemaParameterInit::name}, Field{&SchemaParameterInit::value});
};
template <>
struct Layout<MediaSizeEntry> {
  static constexpr Type type = Type::MediaSize;
  static constexpr auto fields =
      std::make_tuple(Field{&MediaSizeEntry::name}, Field{&MediaSizeEntry::displayName},
                      Field{&MediaSizeEntry::width}, Field{&MediaSizeEntry::height});
};
template <>
struct Layout<PrintTicketData> {
  using T = PrintTicketData;
  static constexpr Type type = Type::Ticket;
  // Twenty fields, so Fill accepts only a tuple of exactly twenty items: a field added here must
  // be added at the same place in the Python class.
  static constexpr auto fields = std::make_tuple(
      Field{&T::parameterInits}, Field{&T::features}, Field{&T::properties}, Field{&T::copies},
      Field{&T::devmodeSnapshot}, Field{&T::collate, Coded::Collate},
      Field{&T::duplex, Coded::Duplex}, Field{&T::inputBin, Coded::InputBin},
      Field{&T::orientation, Coded::Orientation}, Field{&T::pageScaling, Coded::PageScaling},
      Field{&T::trueTypeFontMode, Coded::TrueTypeFontMode},
      Field{&T::deviceFontSubstitution, Coded::DeviceFontSubstitution},
      Field{&T::outputColor, Coded::OutputColor}, Field{&T::deviceBitsPerPixel},
      Field{&T::driverBitsPerPixel}, Field{&T::mediaSizeName}, Field{&T::mediaWidth},
      Field{&T::mediaHeight}, Field{&T::resolutionX}, Field{&T::resolutionY});
};
template <>
struct Layout<PrintCapabilitiesData> {
  using T = PrintCapabilitiesData;
  static constexpr Type type = Type::Capabilities;
  static constexpr auto fields = std::make_tuple(
      Field{&T::parameterDefs}, Field{&T::features}, Field{&T::properties}, Field{&T::mediaSizes},
      Field{&T::customPrinterVersionOk}, Field{&T::customLibraryName});
};

// The reference is borrowed from `classes`, and it is null until BindRecordTypes has run.
PyTypeObject* ClassOf(Type type) { return classes[static_cast<std::size_t>(type)]; }

// --- to Python ---

PyObject* Number(std::int32_t value, Coded coded) {
  if (coded != Coded::None) {
    const auto& byValue = members[static_cast<std::size_t>(coded)];
    // With members for 0, 1 and 2 the vector has size 3: 2 gives its member, while 5, -1 or a gap
    // in the enum falls through to the plain int.
    if (value >= 0 && static_cast<std::size_t>(value) < byValue.size() && byValue[value]) {
      return Py_NewRef(byValue[value]);
    }
  }
  return PyLong_FromLong(value);
}

// The short ASCII texts of one record (names and keywords: a few thousand
// different ones among tens of thousands), and the values that hold such a
// text, made once each: a record of a large document is made, walked and
// freed in a fraction of the time, all of it under the GIL. Direct-mapped,
// by a hash of the units; a slot holds the last text or value that fell
// into it.
class SharedPieces {
 public:
  // Counted in UTF-16 units: a text of 48 is shared, one of 49 is made anew each time, as is a
  // value that holds it.
  static constexpr Py_ssize_t kLongest = 48;

  SharedPieces() = default;
  // The slots own references, so a copy would release each of them twice.
  SharedPieces(const SharedPieces&) = delete;
  SharedPieces& operator=(const SharedPieces&) = delete;
  // Drops only the cache's own references; what went into a record has others and lives on. The
  // GIL must be held here.
  ~SharedPieces() {
    for (PyObject* text : texts_) Py_XDECREF(text);
    for (PyObject* value : values_) Py_XDECREF(value);
    for (PyObject* piece : pieces_) Py_XDECREF(piece);
  }

  // FNV-1a, fed a 16-bit unit at a time and wrapping at 32 bits. An empty text keeps the starting
  // value, whose low 12 bits put it in slot 3525.
  static std::uint32_t Hash(const WCHAR* units, Py_ssize_t length) {
    std::uint32_t hash = 2166136261u;
    for (Py_ssize_t i = 0; i < length; ++i) hash = (hash ^ units[i]) * 16777619u;
    return hash;
  }
  // The slot for these units; it holds them when it is not null and equal.
  PyObject*& TextSlot(const WCHAR* units, Py_ssize_t length) {
    return texts_[Hash(units, length) & (kSlots - 1)];
  }
  PyObject*& ValueSlot(const SchemaValue& value) {
    // The bits of the real are hashed, not its value, so 0.0 and -0.0 hash apart. Folding the
    // upper half into the lower lets the sign and exponent count in a 32-bit hash.
    auto bits = std::bit_cast<std::uint64_t>(value.real);
    std::uint32_t hash = Hash(value.text.GetString(), value.text.GetLength());
    hash = (hash ^ static_cast<std::uint32_t>(value.type)) * 16777619u;
    hash = (hash ^ static_cast<std::uint32_t>(value.integer)) * 16777619u;
    hash = (hash ^ static_cast<std::uint32_t>(bits ^ (bits >> 32))) * 16777619u;
    return values_[hash & (kSlots - 1)];
  }

  static bool Holds(PyObject* text, const WCHAR* units, Py_ssize_t length) {
    // The ASCII test comes before the data is read as bytes: only then is there one byte for each
    // character to set against a unit.
    if (text == nullptr || !PyUnicode_IS_ASCII(text) || PyUnicode_GET_LENGTH(text) != length)
      return false;
    const Py_UCS1* bytes = PyUnicode_1BYTE_DATA(text);
    for (Py_ssize_t i = 0; i < length; ++i) {
      if (bytes[i] != units[i]) return false;
    }
    return true;
  }
  static bool Holds(PyObject* object, const SchemaValue& value) {
    if (object == nullptr) return false;
    // NaN differs from itself, and Real replaces each NaN with the shared one, so any two NaNs
    // match here. Other reals are compared by bits, which keeps -0.0 from being answered with 0.0.
    double real = PyFloat_AS_DOUBLE(PyTuple_GET_ITEM(object, 3));
    bool sameReal = std::isnan(real) ? std::isnan(value.real)
                                     : std::bit_cast<std::uint64_t>(real) ==
                                           std::bit_cast<std::uint64_t>(value.real);
    // Item 0 may be an enum member or a plain int; PyLong_AsLong reads both. Both numbers came
    // from 32-bit fields, so neither can overflow.
    return sameReal && PyLong_AsLong(PyTuple_GET_ITEM(object, 0)) == static_cast<long>(value.type) &&
           PyLong_AsLong(PyTuple_GET_ITEM(object, 2)) == value.integer &&
           Holds(PyTuple_GET_ITEM(object, 1), value.text.GetString(), value.text.GetLength());
  }

  // A piece of `type` made of these item objects.
  template <std::size_t N>
  PyObject*& PieceSlot(PyTypeObject* type, const std::array<PyObject*, N>& items) {
    // Hashes addresses, not contents. That is enough because equal short texts and values usually
    // come out of the caches above as the same object.
    auto hash = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type));
    for (PyObject* item : items) {
      hash = (hash ^ reinterpret_cast<std::uintptr_t>(item)) * 1099511628211u;
    }
    // The multiplier is odd, so if the addresses are multiples of 16 the low four bits of the
    // product stay zero, and the mask alone would reach 256 of the 4096 slots. The shift brings
    // higher bits down into them.
    return pieces_[(hash ^ (hash >> 29)) & (kSlots - 1)];
  }
  template <std::size_t N>
  static bool Holds(PyObject* piece, PyTypeObject* type, const std::array<PyObject*, N>& items) {
    // The same type means the same number of items, so the loop stays inside the tuple. Comparing
    // addresses is sound because the cached piece keeps its items alive, and their addresses
    // cannot be reused meanwhile.
    if (piece == nullptr || Py_TYPE(piece) != type) return false;
    for (std::size_t i = 0; i < N; ++i) {
      if (PyTuple_GET_ITEM(piece, static_cast<Py_ssize_t>(i)) != items[i]) return false;
    }
    return true;
  }

 private:
  // Must be a power of two, as `& (kSlots - 1)` picks the slot.
  static constexpr std::size_t kSlots = 4096;
  std::array<PyObject*, kSlots> texts_{};
  std::array<PyObject*, kSlots> values_{};
  std::array<PyObject*, kSlots> pieces_{};
};
// Of the record being made on this thread; a thread whose allocations run
// the collector, and so other threads, keeps its own.
thread_local SharedPieces* shared = nullptr;

// The caller has made sure that each unit is below 0x80; the cast would cut off the rest. For
// length 0 nothing is written.
PyObject* Ascii(const WCHAR* units, Py_ssize_t length) {
  PyObject* string = PyUnicode_New(length, 0x7F);
  if (string == nullptr) return nullptr;
  Py_UCS1* out = PyUnicode_1BYTE_DATA(string);
  for (Py_ssize_t i = 0; i < length; ++i) out[i] = static_cast<Py_UCS1>(units[i]);
  return string;
}

PyObject* CachedAscii(const WCHAR* units, Py_ssize_t length) {
  if (shared == nullptr || length > SharedPieces::kLongest) return Ascii(units, length);
  PyObject*& slot = shared->TextSlot(units, length);
  if (SharedPieces::Holds(slot, units, length)) return Py_NewRef(slot);
  PyObject* string = Ascii(units, length);
  if (string == nullptr) return nullptr;
  // The slot takes a reference of its own, and the caller gets the first one. What the slot held
  // before is released only after the slot has its new content.
  Py_XSETREF(slot, Py_NewRef(string));
  return string;
}

// Names and keywords are mostly ASCII: those are copied a unit a byte.
PyObject* Text(const CString& text) {
  const WCHAR* units = text.GetString();
  auto length = static_cast<Py_ssize_t>(text.GetLength());
  char16_t widest = 0;
  // The OR of all units is below 0x80 just when each unit is: 0x41 with 0xE9 gives 0xE9, and the
  // text goes to the decoder. An empty text gives 0 and counts as ASCII.
  for (Py_ssize_t i = 0; i < length; ++i) widest |= units[i];
  if (widest < 0x80) return CachedAscii(units, length);
  // A lone surrogate becomes U+FFFD, as in the JSON form.
  int littleEndian = -1;
  // The size is in bytes, hence twice the length. A byte order fixed at -1 makes the decoder keep
  // a leading U+FEFF as text instead of taking it for a byte order mark.
  return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units), length * 2, "replace",
                               &littleEndian);
}

// Most reals of a record are 0.0, the field of a value of another type.
PyObject* zero = nullptr;

PyObject* Real(double value) {
  if (std::isnan(value)) return Py_NewRef(nan);
  // -0.0 equals 0.0 too, so the sign is tested to keep it from turning into the shared positive
  // zero.
  if (value == 0.0 && !std::signbit(value)) return Py_NewRef(zero);
  return PyFloat_FromDouble(value);
}

// Declared ahead because Of and Object call each other.
template <class Record>
PyObject* Object(const Record& record);

// A piece of a record holds texts, numbers and other pieces only, so it can
// be no part of a cycle: the collector need not follow it, which spares it
// tens of thousands of objects in each pass while a large record is made.
// The top-level record keeps its place, as a __dict__ can hold anything.
PyObject* Untracked(PyObject* object) {
  // A shared piece comes by here each time it is used, and is already untracked after the first.
  // Null passes through, so callers can wrap a call that may fail and test the result afterwards.
  if (object != nullptr && PyObject_GC_IsTracked(object)) PyObject_GC_UnTrack(object);
  return object;
}

// The overloads of Of are chosen by the field's C++ type. Each returns a new reference, or null
// with a Python error set.
PyObject* Of(std::int32_t value, Coded coded) { return Number(value, coded); }
PyObject* Of(OptionConstraint value, Coded coded) {
  return Number(static_cast<std::int32_t>(value), coded);
}
PyObject* Of(SchemaValueType value, Coded coded) {
  return Number(static_cast<std::int32_t>(value), coded);
}
PyObject* Of(double value, Coded) { return Real(value); }
PyObject* Of(const CString& text, Coded) { return Text(text); }
template <class Item>
PyObject* Of(const std::vector<Item>& items, Coded) {
  PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(items.size()));
  if (tuple == nullptr) return nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyObject* item = Untracked(Object(items[i]));
    if (item == nullptr) {
      // Releasing the tuple also releases the items already placed in it; the places not yet
      // filled are null and are skipped.
      Py_DECREF(tuple);
      return nullptr;
    }
    // The tuple takes over the reference, so the item is not released here.
    PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), item);
  }
  return Untracked(tuple);
}
template <class Record>
PyObject* Of(const Record& record, Coded) {
  return Untracked(Object(record));
}

// A value is shared when its text is (most are: keywords, numbers, empty).
PyObject* Of(const SchemaValue& value, Coded) {
  if (shared == nullptr || value.text.GetLength() > SharedPieces::kLongest) {
    return Untracked(Object(value));
  }
  PyObject*& slot = shared->ValueSlot(value);
  // On a hit neither the tuple nor its items are made. On a miss the new value replaces whatever
  // the slot held.
  if (SharedPieces::Holds(slot, value)) return Py_NewRef(slot);
  PyObject* object = Untracked(Object(value));
  if (object == nullptr) return nullptr;
  Py_XSETREF(slot, Py_NewRef(object));
  return object;
}

// Pieces without children of their own (a property that holds a value, a
// scored property) repeat as often as their texts do: one made of the very
// same item objects is shared too (4472 such properties of the 1 MB
// document are 1104 different ones).
template <class Record>
constexpr bool kLeaf =
    std::is_same_v<Record, SchemaProperty> || std::is_same_v<Record, SchemaScoredProperty>;

template <class Record>
bool IsLeaf(const Record& record) {
  // An empty list becomes CPython's one empty tuple, so two such properties can match item for
  // item by address. Non-empty lists get a new tuple each time and would not match.
  if constexpr (std::is_same_v<Record, SchemaProperty>) return record.properties.empty();
  return kLeaf<Record>;
}

template <class Record>
PyObject* Object(const Record& record) {
  constexpr auto& fields = Layout<Record>::fields;
  constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(fields)>>;
  std::array<PyObject*, count> items{};
  std::size_t made = 0;
  // The && fold runs in field order and stops at the first failure. `made` counts the failed item
  // as well: if the third fails, made is 3, two items are released and the null one is skipped by
  // Py_XDECREF.
  bool ok = std::apply(
      [&](const auto&... field) {
        auto put = [&](const auto& f) {
          items[made] = Of(record.*(f.member), f.coded);
          return items[made++] != nullptr;
        };
        return (put(field) && ...);
      },
      fields);
  auto drop = [&] {
    for (std::size_t i = 0; i < made; ++i) Py_XDECREF(items[i]);
  };
  if (!ok) {
    drop();
    return nullptr;
  }
  PyTypeObject* type = ClassOf(Layout<Record>::type);
  // The slot can be looked up only now, because it depends on the addresses of the finished items.
  PyObject** slot = shared != nullptr && IsLeaf(record) ? &shared->PieceSlot(type, items) : nullptr;
  if (slot != nullptr && SharedPieces::Holds(*slot, type, items)) {
    // The cached piece has its own references to these same items, so the ones just made are given
    // back.
    drop();
    return Py_NewRef(*slot);
  }
  // Allocating through the type directly runs no Python __new__, and sets the tuple's size to
  // `count`. BindRecordTypes has checked that the class derives from tuple, which the item macros
  // rely on.
  PyObject* object = type->tp_alloc(type, static_cast<Py_ssize_t>(count));
  if (object == nullptr) {
    drop();
    return nullptr;
  }
  // The references move into the tuple, so there is no drop() from here on.
  for (std::size_t i = 0; i < count; ++i) PyTuple_SET_ITEM(object, static_cast<Py_ssize_t>(i), items[i]);
  if (slot != nullptr) Py_XSETREF(*slot, Py_NewRef(object));
  return object;
}

// --- from Python ---

[[noreturn]] void Refuse(const std::string& what) {
  PyErr_SetString(PyExc_TypeError, what.c_str());
  throw py::error_already_set();
}

void Check(PyObject* result) {
  if (result == nullptr && PyErr_Occurred()) throw py::error_already_set();
}

void Take(PyObject* object, std::int32_t& value) {
  int overflow = 0;
  long number = PyLong_AsLongAndOverflow(object, &overflow);
  // -1 is both a valid number and the sign of failure; only a pending error tells them apart. The
  // same holds for -1.0 below.
  if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
  // Which test catches a number depends on the width of long: 2147483648 sets `overflow` where
  // long has 32 bits, and fails the comparison with INT32_MAX where it has 64.
  if (overflow != 0 || number < INT32_MIN || number > INT32_MAX) {
    PyErr_SetString(PyExc_OverflowError, "a record's integer is a 32-bit number");
    throw py::error_already_set();
  }
  value = static_cast<std::int32_t>(number);
}
template <class Enum>
  requires std::is_enum_v<Enum>
void Take(PyObject* object, Enum& value) {
  // The number is not checked against the enum's names, so a code without a name survives the way
  // to Python and back.
  std::int32_t number = 0;
  Take(object, number);
  value = static_cast<Enum>(number);
}
void Take(PyObject* object, double& value) {
  value = PyFloat_AsDouble(object);
  if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
}
void Take(PyObject* object, CString& text) {
  if (!PyUnicode_Check(object)) Refuse("a record's text is a str");
  // "utf-16-le" writes no byte order mark, and "surrogatepass" lets a lone surrogate through as
  // its own unit instead of raising.
  py::object units = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(object, "utf-16-le", "surrogatepass"));
  Check(units.ptr());
  const char* data = PyBytes_AS_STRING(units.ptr());
  Py_ssize_t size = PyBytes_GET_SIZE(units.ptr());
  // CString counts its length in an int. Two bytes make a unit, so a character outside the basic
  // plane, four bytes long, counts as two.
  if (size / 2 > INT_MAX) Refuse("a record's text is too long");
  text = CString(reinterpret_cast<const WCHAR*>(data), static_cast<int>(size / 2));
}
template <class Record>
void Fill(PyObject* object, Record& record);
template <class Item>
void Take(PyObject* object, std::vector<Item>& items) {
  // A list or tuple is used as it is, and another iterable is first copied into a list. `sequence`
  // must outlive the loop, as the item pointers are borrowed from it.
  py::object sequence =
      py::reinterpret_steal<py::object>(PySequence_Fast(object, "a record's list is a sequence"));
  Check(sequence.ptr());
  Py_ssize_t size = PySequence_Fast_GET_SIZE(sequence.ptr());
  PyObject** item = PySequence_Fast_ITEMS(sequence.ptr());
  items.resize(static_cast<std::size_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) Fill(item[i], items[static_cast<std::size_t>(i)]);
}
// The constraint keeps this overload to types with a Layout, so that it does not compete for
// numbers, enums, texts or lists.
template <class Record>
  requires requires { Layout<Record>::type; }
void Take(PyObject* object, Record& record) {
  Fill(object, record);
}

// Fields are written as they are read, so after a throw the record is partly filled and should be
// dropped.
template <class Record>
void Fill(PyObject* object, Record& record) {
  constexpr auto& fields = Layout<Record>::fields;
  constexpr Py_ssize_t count = std::tuple_size_v<std::decay_t<decltype(fields)>>;
  Type type = Layout<Record>::type;
  // Both tests come before PyTuple_GET_ITEM, which checks neither type nor bounds. Subclasses
  // pass; a tuple class can be built with the wrong number of items, hence the size test.
  if (!PyObject_TypeCheck(object, ClassOf(type)) || PyTuple_GET_SIZE(object) != count) {
    Refuse(std::string("expected a ") + kTypeNames[static_cast<std::size_t>(type)] + ", not " +
           Py_TYPE(object)->tp_name);
  }
  Py_ssize_t i = 0;
  // The comma fold runs from left to right, which is what pairs item i with field i.
  std::apply([&](const auto&... field) { (Take(PyTuple_GET_ITEM(object, i++), record.*(field.member)), ...); },
             fields);
}

std::vector<PyObject*> MembersByValue(PyObject* enumeration) {
  std::vector<PyObject*> byValue;
  py::iterable items = py::reinterpret_borrow<py::iterable>(enumeration);
  for (py::handle member : items) {
    long value = PyLong_AsLong(member.ptr());
    if (value < 0 || value > 64) continue;  // codes are small
    // Grown only as far as needed, with null in the gaps: members 1 and 3 give a vector of 4 with
    // null at 0 and 2, for which Number answers with a plain int.
    if (byValue.size() <= static_cast<std::size_t>(value)) byValue.resize(value + 1, nullptr);
    byValue[value] = Py_NewRef(member.ptr());
  }
  return byValue;
}

// Records are equal when of one type and equal field for field, compared
// in C all the way down: a Python __eq__ at each level would run out of
// recursion on a document 256 elements deep.
PyObject* Compare(PyObject* a, PyObject* b, int op) {
  // Without this test a record would equal a plain tuple, or a record of another class, with the
  // same items. Ordering, and records of one type, go to tuple's comparison, which comes back here
  // for each nested record.
  if ((op == Py_EQ || op == Py_NE) && Py_TYPE(a) != Py_TYPE(b)) {
    return Py_NewRef(op == Py_NE ? Py_True : Py_False);
  }
  return PyTuple_Type.tp_richcompare(a, b, op);
}

}  // namespace

// Called with the GIL held, before any conversion. Both dictionaries are searched by the names in
// the tables above, and a missing entry raises TypeError.
void BindRecordTypes(PyObject* classMap, PyObject* enumMap) {
  for (std::size_t i = 0; i < classes.size(); ++i) {
    PyObject* type = PyDict_GetItemString(classMap, kTypeNames[i]);
    if (type == nullptr || !PyType_Check(type) ||
        !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(type), &PyTuple_Type)) {
      throw py::type_error(std::string("no tuple class for ") + kTypeNames[i]);
    }
    // The dictionary lends its reference; this one keeps the class alive for as long as `classes`
    // points to it.
    classes[i] = reinterpret_cast<PyTypeObject*>(Py_NewRef(type));
    // Written straight into the type's slot, so == between records reaches Compare without a
    // Python frame. PyType_Modified then tells the interpreter to drop what it has cached about
    // the class.
    classes[i]->tp_richcompare = Compare;
    PyType_Modified(classes[i]);
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    PyObject* enumeration = PyDict_GetItemString(enumMap, kCodedNames[i]);
    if (enumeration == nullptr) throw py::type_error(std::string("no enum for ") + kCodedNames[i]);
    members[i] = MembersByValue(enumeration);
  }
  nan = PyFloat_FromDouble(std::nan(""));
  zero = PyFloat_FromDouble(0.0);
  if (nan == nullptr || zero == nullptr) throw py::error_already_set();
}

template <class Record>
PyObject* WithTextCache(const Record& record) {
  SharedPieces pieces;
  // If making the record sets off Python code that converts another one on this thread, that call
  // uses its own cache and then puts this one back. `shared` must be restored before `pieces` goes
  // out of scope, or it would point at a dead object.
  SharedPieces* outer = std::exchange(shared, &pieces);
  PyObject* object = Object(record);
  shared = outer;
  return object;
}

// The caller owns the returned reference, and must check it for null.
PyObject* ToPython(const PrintTicketData& ticket) { return WithTextCache(ticket); }
PyObject* ToPython(const PrintCapabilitiesData& capabilities) {
  return WithTextCache(capabilities);
}

// Looks at the class alone; the number of items is left for Fill to check.
template <class Record>
bool IsRecord(PyObject* object) {
  return PyObject_TypeCheck(object, ClassOf(Layout<Record>::type));
}

template <class Record>
void FromPython(PyObject* object, Record& record) {
  Fill(object, record);
}

// The template bodies are in this file, so callers elsewhere link to these instantiations. A new
// record type needs a Layout, an entry in Type and kTypeNames, and a line in each of the two
// groups here.
template bool IsRecord<SchemaValue>(PyObject* object);
template bool IsRecord<SchemaProperty>(PyObject* object);
template bool IsRecord<SchemaScoredProperty>(PyObject* object);
template bool IsRecord<SchemaOption>(PyObject* object);
template bool IsRecord<SchemaFeature>(PyObject* object);
template bool IsRecord<SchemaParameterDef>(PyObject* object);
template bool IsRecord<SchemaParameterInit>(PyObject* object);
template bool IsRecord<MediaSizeEntry>(PyObject* object);
template bool IsRecord<PrintTicketData>(PyObject* object);
template bool IsRecord<PrintCapabilitiesData>(PyObject* object);
template void FromPython<SchemaValue>(PyObject* object, SchemaValue& record);
template void FromPython<SchemaProperty>(PyObject* object, SchemaProperty& record);
template void FromPython<SchemaScoredProperty>(PyObject* object, SchemaScoredProperty& record);
template void FromPython<SchemaOption>(PyObject* object, SchemaOption& record);
template void FromPython<SchemaFeature>(PyObject* object, SchemaFeature& record);
template void FromPython<SchemaParameterDef>(PyObject* object, SchemaParameterDef& record);
template void FromPython<SchemaParameterInit>(PyObject* object, SchemaParameterInit& record);
template void FromPython<MediaSizeEntry>(PyObject* object, MediaSizeEntry& record);
template void FromPython<PrintTicketData>(PyObject* object, PrintTicketData& record);
template void FromPython<PrintCapabilitiesData>(PyObject* object, PrintCapabilitiesData& record);

}  // namespace qo_python
