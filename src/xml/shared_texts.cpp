#include "xml/shared_texts.h"

#include <cstring>
#include <functional>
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
    for (CString& text : old) {
      if (!text.IsEmpty()) Share(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // the texts keep buffers of their own
  }
}

CString SharedTextScope::Share(const WCHAR* text, std::size_t length) {
  TextView view(text, length);
  if ((used_ + 1) * 2 > slots_.size() && !Grow() && slots_.empty()) {
    return CString(text, static_cast<int>(length));
  }
  std::size_t mask = slots_.size() - 1;
  std::size_t first = std::hash<TextView>()(view) & mask;
  for (std::size_t probe = 0; probe < kProbes; ++probe) {
    CString& slot = slots_[(first + probe) & mask];
    if (slot.IsEmpty()) {
      slot = CString(text, static_cast<int>(length));
      ++used_;
      return slot;
    }
    if (Holds(slot, view)) return slot;
  }
  // A full neighbourhood: the newest text takes the first slot's place.
  slots_[first] = CString(text, static_cast<int>(length));
  return slots_[first];
}

CString SharedText(const WCHAR* text) {
  if (t_scope == nullptr || text == nullptr) return CString(text);
  std::size_t length = std::char_traits<WCHAR>::length(text);
  if (length == 0 || length > kLongestShared) return CString(text);
  return t_scope->Share(text, length);
}

}  // namespace qoptpc
