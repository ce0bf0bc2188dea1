// The compact tree behind the DOM objects: nodes, names and texts live in
// one arena per loaded document, and the tree is freed as a whole when the
// last object that points into it goes away.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include <msxml6.h>
#include <qo_memory.h>

namespace qo::dom {

// Bump allocation from large blocks; everything is freed with the arena.
// `p` moved up to the next multiple of `align` (a power of two), by
// arithmetic on the pointer itself so that its provenance stays.
inline char* AlignUp(char* p, std::size_t align) {
  std::size_t misalign = reinterpret_cast<std::uintptr_t>(p) & (align - 1);
  return misalign == 0 ? p : p + (align - misalign);
}

// The length of an array that the arena keeps in the four bytes in front of
// it, so that the node pointing to the array needs no field for it. Copied
// bytewise: no object of the array's type lives there.
inline std::uint32_t LengthBefore(const void* run) {
  std::uint32_t length;
  std::memcpy(&length, static_cast<const unsigned char*>(run) - sizeof length, sizeof length);
  return length;
}
inline void SetLengthBefore(void* run, std::uint32_t length) {
  std::memcpy(static_cast<unsigned char*>(run) - sizeof length, &length, sizeof length);
}

// A document can hold more of anything than the tree's fields keep: each
// count and length is checked against its field as it is stored, and one
// that does not fit is refused (Builder), never cut short.
class TooLarge : public std::exception {
 public:
  explicit TooLarge(std::string reason) : reason_(std::move(reason)) {}
  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  std::string reason_;
};

// The most that an array's length in front of it (LengthBefore) holds.
inline constexpr std::uint64_t kMostCounted = UINT32_MAX;

// Objects placed here must be trivially destructible.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // Throws std::bad_alloc when memory runs out. Inline, as the builder
  // allocates a few times for every node.
  void* Allocate(std::size_t bytes, std::size_t align) {
    char* start = AlignUp(cursor_, align);
    if (cursor_ != nullptr && start <= end_ && bytes <= static_cast<std::size_t>(end_ - start)) {
      cursor_ = start + bytes;
      return start;
    }
    return AllocateSlow(bytes, align);
  }
  // Gives back the end of the most recent allocation, which was made larger
  // than needed because the exact size was only known after filling it.
  void Shrink(void* last, std::size_t usedBytes);

  template <class T>
  T* Make() {
    return new (Allocate(sizeof(T), alignof(T))) T();
  }
  template <class T>
  T* MakeArray(std::size_t count) {
    // Arrays of node pointers are what the tree stores.
    return static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));  // NOLINT(bugprone-sizeof-expression)
  }
  // An array with its length in front (see LengthBefore), for `count`
  // items that fit in 32 bits; SetLengthBefore stores it.
  template <class T>
  T* MakeCounted(std::size_t count) {
    if (count > kMostCounted) throw TooLarge("a node holds more than " + std::to_string(kMostCounted) + " items");
    constexpr std::size_t header = CountedHeader<T>();
    // T is often Node*: arrays of node pointers are what the tree stores.
    std::size_t bytes = header + sizeof(T) * count;  // NOLINT(bugprone-sizeof-expression)
    auto* run = reinterpret_cast<T*>(static_cast<char*>(Allocate(bytes, header)) + header);
    SetLengthBefore(run, static_cast<std::uint32_t>(count));
    return run;
  }
  // Gives back the end of the most recent MakeCounted array, which keeps
  // its first `used` items.
  template <class T>
  void ShrinkCounted(T* run, std::size_t used) {
    constexpr std::size_t header = CountedHeader<T>();
    Shrink(reinterpret_cast<char*>(run) - header,
           header + sizeof(T) * used);  // NOLINT(bugprone-sizeof-expression)
    SetLengthBefore(run, static_cast<std::uint32_t>(used));
  }

 private:
  template <class T>
  static constexpr std::size_t CountedHeader() {
    return alignof(T) > sizeof(std::uint32_t) ? alignof(T) : sizeof(std::uint32_t);
  }
  struct Block {
    Block* next;
    std::size_t bytes;
  };
  void* AllocateSlow(std::size_t bytes, std::size_t align);
  Block* NewBlock(std::size_t bytes);

  Block* blocks_ = nullptr;
  char* blockStart_ = nullptr;  // of the block that small pieces come from
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  std::size_t nextBlockSize_ = 0;
};

// Equality by one memcmp: char_traits<char16_t> compares a unit at a time.
// An empty view may have no data, which memcmp must not be given.
inline bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// A qualified name, interned once per tree as UTF-16.
struct Name {
  const char16_t* qualified;  // as written: "prefix:local" or "local"
  const char16_t* uri;        // null when the name is in no namespace
  std::uint32_t qualifiedLength;
  std::uint32_t prefixLength;  // 0 without a prefix
  std::uint32_t uriLength;

  // The most that each length holds.
  static constexpr std::uint64_t kMostUnits = UINT32_MAX;

  // False, storing nothing, when one of them does not fit.
  [[nodiscard]] bool SetLengths(std::size_t qualifiedUnits, std::size_t prefixUnits, std::size_t uriUnits) {
    if (qualifiedUnits > kMostUnits || prefixUnits > kMostUnits || uriUnits > kMostUnits) return false;
    qualifiedLength = static_cast<std::uint32_t>(qualifiedUnits);
    prefixLength = static_cast<std::uint32_t>(prefixUnits);
    uriLength = static_cast<std::uint32_t>(uriUnits);
    return true;
  }

  std::u16string_view Qualified() const { return {qualified, qualifiedLength}; }
  std::u16string_view Prefix() const { return {qualified, prefixLength}; }
  std::u16string_view Local() const {
    std::uint32_t skip = prefixLength == 0 ? 0 : prefixLength + 1;
    return {qualified + skip, qualifiedLength - skip};
  }
  bool HasUri() const { return uri != nullptr; }
  std::u16string_view Uri() const { return {uri, uriLength}; }
};

// One node of any kind. Containers (the document and elements) use
// `children`; the others keep their value in `text`. A loaded document has
// hundreds of thousands of nodes, whose size is most of the tree's memory,
// so a node holds no pointer to its attributes (they are the nodes that
// follow it in the same arena array) and only the lengths that fit in 16
// bits: a longer array has its length in front of it (LengthBefore).
struct Node {
  static constexpr std::uint16_t kLongLength = 0xFFFF;
  static constexpr std::uint16_t kAttributeCountField = 0xFFF;
  // A child's index is below its parent's count of children, which is kept
  // in 32 bits (LengthBefore).
  static constexpr std::uint64_t kMostIndex = kMostCounted - 1;

  Node* parent;      // null for the document node and for attributes
  const Name* name;  // elements, attributes, processing instructions (target)
  union {
    Node** children;
    const char16_t* text;
  };
  std::uint32_t index;   // position among the parent's children
  std::uint16_t length;  // of `children` or `text`, or kLongLength
  std::uint16_t attributeCount : 12;  // elements: namespace declarations, then attributes
  std::uint16_t type : 4;             // DOMNodeType

  // Each false, storing nothing, for a value past what its field holds.
  [[nodiscard]] bool SetAttributeCount(std::size_t count) {
    if (count > kAttributeCountField) return false;
    attributeCount = static_cast<std::uint16_t>(count) & kAttributeCountField;
    return true;
  }
  [[nodiscard]] bool SetIndex(std::size_t position) {
    if (position > kMostIndex) return false;
    index = static_cast<std::uint32_t>(position);
    return true;
  }
  // A length below kLongLength, kept in the node itself.
  [[nodiscard]] bool SetShortLength(std::size_t units) {
    if (units >= kLongLength) return false;
    length = static_cast<std::uint16_t>(units);
    return true;
  }

  DOMNodeType Type() const { return static_cast<DOMNodeType>(type); }
  bool IsContainer() const { return type == NODE_ELEMENT || type == NODE_DOCUMENT; }
  std::uint32_t ChildCount() const { return IsContainer() ? Length() : 0; }
  Node* Child(std::uint32_t i) const { return children[i]; }
  std::u16string_view Text() const { return {text, Length()}; }
  Node* Attributes() { return this + 1; }
  const Node* Attributes() const { return this + 1; }
  Node* PreviousSibling() const;
  Node* NextSibling() const;

 private:
  std::uint32_t Length() const {
    if (length != kLongLength) return length;
    return LengthBefore(IsContainer() ? static_cast<const void*>(children) : text);
  }
};

static_assert(NODE_NOTATION < 16, "a node's type takes four bits");
static_assert(sizeof(Node) <= 32, "nodes are kept small: there are many of them");

class DomDocument;

// The arena and the document node of one loaded document, shared by every
// object that points into it.
class Tree {
 public:
  // Null when memory runs out.
  static Tree* Create();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // The document's and the loader's holds; any thread may give the last
  // one back.
  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // The objects that the tree hands out count here, once each: while the
  // tree has any, it holds one reference on itself and one on the document
  // that adopted it. One thread at a time uses the objects of a document, so
  // this count is a plain one; the holds that it takes are atomic.
  void AddUser() {
    if (users_++ == 0) HoldOwner();
  }
  void ReleaseUser() {
    if (--users_ == 0) ReleaseOwner();
  }

  // Memory for one object that the tree hands out, of at most kObjectBytes,
  // and its return once the object is gone; the tree keeps it for the next
  // object while memory is reused (qo_memory.h). Throws std::bad_alloc.
  static constexpr std::size_t kObjectBytes = 64;
  void* TakeObject() {
    if constexpr (!qo::kReuseFreedMemory) return ::operator new(kObjectBytes);
    if (void* object = TakeKeptObject()) return object;
    return arena_.Allocate(kObjectBytes, alignof(std::max_align_t));
  }
  // The memory of an object given back, or null; TakeObject finds other.
  void* TakeKeptObject() {
    if constexpr (!qo::kReuseFreedMemory) return nullptr;
    FreeObject* object = freeObjects_;
    if (object != nullptr) freeObjects_ = object->next;
    return object;
  }
  void GiveBackObject(void* memory) {
    if constexpr (!qo::kReuseFreedMemory) return ::operator delete(memory);
    auto* object = static_cast<FreeObject*>(memory);
    object->next = freeObjects_;
    freeObjects_ = object;
  }

  DomDocument* owner() const { return owner_; }
  // Set when the document adopts the tree, before anything points into it.
  void SetOwner(DomDocument* owner) { owner_ = owner; }

  Arena& arena() { return arena_; }
  Node& document() { return document_; }
  // The first element child of the document node, if any.
  Node* Root() const;

 private:
  struct FreeObject {
    FreeObject* next;
  };

  Tree();
  ~Tree() = default;
  void HoldOwner();
  void ReleaseOwner();

  std::atomic<unsigned long> refs_{1};
  unsigned long users_ = 0;
  DomDocument* owner_ = nullptr;
  FreeObject* freeObjects_ = nullptr;
  Arena arena_;
  Node document_;
};

// An owning pointer for objects with AddRef and Release.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* object) : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  Ref& operator=(Ref other) noexcept {
    T* old = object_;
    object_ = other.object_;
    other.object_ = old;
    return *this;
  }
  ~Ref() {
    if (object_ != nullptr) object_->Release();
  }
  // Takes over a reference that the caller already owns.
  static Ref Adopt(T* object) {
    Ref result;
    result.object_ = object;
    return result;
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace qo::dom
