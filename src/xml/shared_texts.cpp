#include "xml/shared_texts.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace qoptpc {
namespace {

using TextView = std::basic_string_view<WCHAR>;

// Long texts seldom repeat, and hashing them would cost more than it saves.
constexpr std::size_t kLongestShared = 64;
constexpr std::size_t kMostSlots = 4096;
constexpr std::size_t kProbes = 8;

thread_local SharedTextScope* t_scope = nullptr;

// A multiply-and-fold over eight bytes at a time: the texts are short
// names, and std::hash's general-purpose mixing cost more than the look-up
// it serves.
std::size_t HashOf(TextView text) {
  constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdULL;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t size = text.size() * sizeof(WCHAR);
  std::uint64_t hash = size * 0x9e3779b97f4a7c15ULL;
  auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  };
  for (; size >= 8; size -= 8, bytes += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    mix(word);
  }
  // The last two or three units, read in at most two loads: a copy of a
  // length not known to the compiler would go a byte at a time.
  if (size > 0) {
    std::uint64_t word = 0;
    unsigned shift = 0;
    if (size >= 4) {
      std::uint32_t low;
      std::memcpy(&low, bytes, sizeof low);
      word = low;
      bytes += 4;
      size -= 4;
      shift = 32;
    }
    if (size > 0) {
      std::uint16_t unit;
      std::memcpy(&unit, bytes, sizeof unit);
      word |= static_cast<std::uint64_t>(unit) << shift;
    }
    mix(word);
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

}  // namespace

// The hash is compared first, so a look-up reads another text's buffer only
// when it is almost surely the same text.
bool Holds(const std::size_t slotHash, const CString& slotText, std::size_t textHash,
           TextView view) {
  return slotHash == textHash && static_cast<std::size_t>(slotText.GetLength()) == view.size() &&
         std::memcmp(slotText.GetString(), view.data(), view.size() * sizeof(WCHAR)) == 0;
}

SharedTextScope::SharedTextScope() : outer_(t_scope) { t_scope = this; }

SharedTextScope::~SharedTextScope() { t_scope = outer_; }

bool SharedTextScope::Grow() {
  if (slots_ == nullptr) {
    slots_ = first_.emplace().data();
    size_ = kFirstSlots;
    growAt_ = kFirstSlots / 2;
    return true;
  }
  std::size_t size = size_ * 2;
  if (size > kMostSlots) {
    growAt_ = static_cast<std::size_t>(-1);
    return false;
  }
  try {
    std::vector<Slot> grown(size);
    Slot* old = slots_;
    std::size_t oldSize = size_;
    slots_ = grown.data();
    size_ = size;
    used_ = 0;
    // The texts move over with their buffers, so what the record already
    // holds stays shared with what comes after.
    for (Slot& moved : std::span(old, oldSize)) {
      if (moved.text.IsEmpty()) continue;
      // The texts are all different, so no look-up can match: the empty
      // view finds the slot each one goes into.
      Slot* slot = SlotFor(moved.hash, TextView()).first;
      if (slot->text.IsEmpty()) ++used_;
      *slot = std::move(moved);
    }
    grown_.swap(grown);
    growAt_ = size / 2;
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // the table stays as it is, and new texts replace old ones
  }
}

std::pair<SharedTextScope::Slot*, bool> SharedTextScope::SlotFor(std::size_t hash,
                                                                std::basic_string_view<WCHAR> text) {
  std::size_t mask = size_ - 1;
  std::size_t first = hash & mask;
  for (std::size_t probe = 0; probe < kProbes; ++probe) {
    Slot& slot = slots_[(first + probe) & mask];
    if (slot.text.IsEmpty()) return {&slot, false};
    if (Holds(slot.hash, slot.text, hash, text)) return {&slot, true};
  }
  // A full neighbourhood: the newest text takes the first slot's place.
  return {&slots_[first], false};
}

CString SharedTextScope::Share(const WCHAR* text, std::size_t length) {
  TextView view(text, length);
  if (used_ >= growAt_) Grow();
  std::size_t hash = HashOf(view);
  auto [slot, found] = SlotFor(hash, view);
  if (found) return slot->text;
  if (slot->text.IsEmpty()) ++used_;
  slot->text = CString(text, static_cast<int>(length));
  slot->hash = hash;
  return slot->text;
}

CString SharedText(const WCHAR* text) {
  if (text == nullptr) return CString();
  return SharedText(text, std::char_traits<WCHAR>::length(text));
}

CString SharedText(const WCHAR* text, std::size_t length) {
  if (length == 0) return CString();
  SharedTextScope* scope = t_scope;
  if (scope == nullptr || length > kLongestShared) return CString(text, static_cast<int>(length));
  return scope->Share(text, length);
}

}  // namespace qoptpc
