#include "xml/shared_texts.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace qoptpc {
namespace {

using TextView = std::basic_string_view<WCHAR>;

// Long texts seldom repeat, and hashing them would cost more than it saves.
constexpr std::size_t kLongestShared = 64;
constexpr std::size_t kFirstSlots = 64;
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
  if (size > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, size);
    mix(word);
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

bool Holds(const CString& slot, TextView text) {
  return static_cast<std::size_t>(slot.GetLength()) == text.size() &&
         std::memcmp(slot.GetString(), text.data(), text.size() * sizeof(WCHAR)) == 0;
}

}  // namespace

SharedTextScope::SharedTextScope() : outer_(t_scope) { t_scope = this; }

SharedTextScope::~SharedTextScope() { t_scope = outer_; }

bool SharedTextScope::Grow() {
  std::size_t size = slots_.empty() ? kFirstSlots : slots_.size() * 2;
  if (size > kMostSlots) return false;
  try {
    std::vector<CString> old(size);
    old.swap(slots_);
    used_ = 0;
    // The texts move over with their buffers, so what the record already
    // holds stays shared with what comes after.
    for (CString& text : old) {
      if (text.IsEmpty()) continue;
      CString& slot = SlotFor(TextView(text.GetString(), static_cast<std::size_t>(text.GetLength())));
      if (slot.IsEmpty()) ++used_;
      slot = std::move(text);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // the texts keep buffers of their own
  }
}

CString& SharedTextScope::SlotFor(std::basic_string_view<WCHAR> text) {
  std::size_t mask = slots_.size() - 1;
  std::size_t first = HashOf(text) & mask;
  for (std::size_t probe = 0; probe < kProbes; ++probe) {
    CString& slot = slots_[(first + probe) & mask];
    if (slot.IsEmpty() || Holds(slot, text)) return slot;
  }
  // A full neighbourhood: the newest text takes the first slot's place.
  return slots_[first];
}

CString SharedTextScope::Share(const WCHAR* text, std::size_t length) {
  TextView view(text, length);
  if ((used_ + 1) * 2 > slots_.size() && !Grow() && slots_.empty()) {
    return CString(text, static_cast<int>(length));
  }
  CString& slot = SlotFor(view);
  if (Holds(slot, view)) return slot;
  if (slot.IsEmpty()) ++used_;
  slot = CString(text, static_cast<int>(length));
  return slot;
}

CString SharedText(const WCHAR* text) {
  if (t_scope == nullptr || text == nullptr) return CString(text);
  std::size_t length = std::char_traits<WCHAR>::length(text);
  if (length == 0 || length > kLongestShared) return CString(text);
  return t_scope->Share(text, length);
}

}  // namespace qoptpc
