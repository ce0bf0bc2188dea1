// Equal texts of one record share one buffer. A document names the same few
// dozen keywords over and over (a printer's capabilities spell out
// "psk:PageMediaSize" or "xsd:integer" thousands of times), and a record that
// kept a buffer per name would be mostly copies. The readers' operations take
// no context of their own, so the call's table is reached through its thread:
// each entry point opens a SharedTextScope, and outside one every text gets
// a buffer of its own.
#pragma once

#include <afxstr.h>
#include <windows.h>
#include <oleauto.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qoptpc {

class SharedTextScope {
 public:
  SharedTextScope();
  SharedTextScope(const SharedTextScope&) = delete;
  SharedTextScope& operator=(const SharedTextScope&) = delete;
  ~SharedTextScope();

  // A short text of `length` (> 0) units without a null among them.
  CString Share(const WCHAR* text, std::size_t length);

 private:
  struct Slot {
    // Written out, as a default member initializer would leave the slot
    // not yet default-constructible for first_ below, inside this class.
    Slot() noexcept : hash(0) {}
    std::size_t hash;
    CString text;
  };
  // Enough for the distinct names of a ticket, kept in the scope itself, so
  // that a call that shares fewer texts allocates no table at all.
  static constexpr std::size_t kFirstSlots = 128;

  bool Grow();
  // The slot that holds `text` (true), or the one it goes into (false).
  std::pair<Slot*, bool> SlotFor(std::size_t hash, std::basic_string_view<WCHAR> text);

  // Open addressing over a power-of-two number of slots, grown up to a bound
  // and then reused: a document of a million different names costs a fixed
  // table, not a second copy of its names. The slots are first_'s, made at
  // the first text shared (a call that shares none pays for no slot), until
  // the table grows into grown_.
  std::optional<std::array<Slot, kFirstSlots>> first_;
  std::vector<Slot> grown_;
  Slot* slots_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
  // The count of used slots at which the table grows; past the bound it is
  // never reached, so that a full table costs no call to Grow per text.
  std::size_t growAt_ = 0;
  SharedTextScope* outer_;
};

// The text up to its first null unit (a null text is empty), sharing the
// buffer of an equal text met before in the thread's open scope.
CString SharedText(const WCHAR* text);
// The same for `length` units known to hold no null, such as a DOM's answer
// for a name or an attribute value, which XML keeps free of U+0000.
CString SharedText(const WCHAR* text, std::size_t length);
// A BSTR's text by its length (a null BSTR is empty), for a DOM's answer
// that holds no null.
inline CString SharedBstrText(BSTR text) { return SharedText(text, SysStringLen(text)); }

}  // namespace qoptpc
