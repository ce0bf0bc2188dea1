// Shared machinery of the stand-in's COM objects: a thread-safe reference
// count, the live-object count, an interface table for QueryInterface and
// the reuse of freed memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include <oaidl.h>
#include <qo_failpoint.h>

#if defined(__SANITIZE_ADDRESS__)
#define QO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QO_ADDRESS_SANITIZER 1
#endif
#endif

namespace qo {

#ifdef QO_ADDRESS_SANITIZER
// A kept block would hide a use after free from the sanitizer.
inline constexpr bool kKeepFreedBlocks = false;
#else
inline constexpr bool kKeepFreedBlocks = true;
#endif

// Freed blocks of up to kClasses * kGranule bytes, kept per thread for the
// next allocation of their size class, as the platform's own allocator does
// for strings: reading a document makes and frees an object or a string for
// nearly every call. Pool::Release(block) frees a block for good; each Pool
// has blocks of its own.
template <class Pool, std::size_t kGranule, std::size_t kClasses, unsigned kMostKept>
class BlockCache {
 public:
  // What to allocate for `bytes`, so that the block can serve any later
  // request of its class.
  static std::size_t BlockSize(std::size_t bytes) {
    std::size_t sizeClass = ClassOf(bytes);
    return sizeClass < kClasses ? (sizeClass + 1) * kGranule : bytes;
  }

  // A kept block for `bytes`, or null.
  static void* Take(std::size_t bytes) {
    if constexpr (!kKeepFreedBlocks) return nullptr;
    std::size_t sizeClass = ClassOf(bytes);
    if (sizeClass >= kClasses) return nullptr;
    Kept* block = state_.first[sizeClass];
    if (block == nullptr) return nullptr;
    state_.first[sizeClass] = block->next;
    --state_.count[sizeClass];
    return block;
  }

  // Keeps a block that was allocated for `bytes`; false when the caller is
  // to free it.
  static bool Keep(void* block, std::size_t bytes) {
    if constexpr (!kKeepFreedBlocks) return false;
    std::size_t sizeClass = ClassOf(bytes);
    if (sizeClass >= kClasses || state_.count[sizeClass] >= kMostKept) return false;
    if (__builtin_expect(state_.phase != Phase::kKeeping, 0) && !Start()) return false;
    auto* kept = static_cast<Kept*>(block);
    kept->next = state_.first[sizeClass];
    state_.first[sizeClass] = kept;
    ++state_.count[sizeClass];
    return true;
  }

 private:
  struct Kept {
    Kept* next;
  };
  enum class Phase : unsigned char { kIdle, kKeeping, kEnded };
  struct State {
    Kept* first[kClasses];
    unsigned count[kClasses];
    Phase phase;
  };
  // Frees the thread's blocks when the thread ends.
  struct Owner {
    Owner() { state_.phase = Phase::kKeeping; }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() {
      state_.phase = Phase::kEnded;
      for (std::size_t sizeClass = 0; sizeClass < kClasses; ++sizeClass) {
        while (Kept* block = state_.first[sizeClass]) {
          state_.first[sizeClass] = block->next;
          Pool::Release(block);
        }
        state_.count[sizeClass] = 0;
      }
    }
  };

  static std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGranule; }

  // The thread's first kept block; false once the thread is ending.
  __attribute__((noinline)) static bool Start() {
    if (state_.phase == Phase::kEnded) return false;
    static thread_local Owner owner;
    return true;
  }

  // Constant-initialised and in the initial-exec model, so that reaching it
  // costs no call into the dynamic loader's thread-local lookup.
  __attribute__((tls_model("initial-exec"))) static inline thread_local State state_{};
};

// The memory of COM objects.
struct ObjectPool {
  static void Release(void* block) { ::operator delete(block); }
};
using ObjectBlocks = BlockCache<ObjectPool, 32, 8, 32>;

// One entry of an object's interface table: the IID and how to reach the
// interface from the object.
template <class Object>
struct InterfaceEntry {
  const IID* iid;
  IUnknown* (*cast)(Object*);
};

template <class Object, class Interface>
IUnknown* CastTo(Object* object) {
  return static_cast<Interface*>(object);
}

// Reference counting and QueryInterface over a table that the derived class
// supplies as `static const InterfaceEntry<Derived> kInterfaces[]` (IUnknown
// is answered by the first entry). Objects are created with `new` and start
// with one reference.
template <class Derived>
class ComObject {
 public:
  ComObject() { QoCountObject(1); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() { QoCountObject(-1); }

  static void* operator new(std::size_t bytes) {
    if (void* block = ObjectBlocks::Take(bytes)) return block;
    return ::operator new(ObjectBlocks::BlockSize(bytes));
  }
  static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    if (void* block = ObjectBlocks::Take(bytes)) return block;
    return ::operator new(ObjectBlocks::BlockSize(bytes), std::nothrow);
  }
  // The size is the object's own, as the destructor is virtual.
  static void operator delete(void* block, std::size_t bytes) noexcept {
    if (!ObjectBlocks::Keep(block, bytes)) ObjectPool::Release(block);
  }
  static void operator delete(void* block, const std::nothrow_t&) noexcept {
    ObjectPool::Release(block);
  }

  HRESULT QueryInterfaceImpl(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    auto* self = static_cast<Derived*>(this);
    IUnknown* found = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) {
      found = Derived::kInterfaces[0].cast(self);
    } else {
      for (const auto& entry : Derived::kInterfaces) {
        if (IsEqualIID(riid, *entry.iid)) {
          found = entry.cast(self);
          break;
        }
      }
    }
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    *object = found;
    return S_OK;
  }
  ULONG AddRefImpl() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG ReleaseImpl() {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace qo

// Implements IUnknown's three methods in a class derived from ComObject.
#define QO_IMPLEMENT_IUNKNOWN                                                      \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override { \
    return QueryInterfaceImpl(riid, object);                                       \
  }                                                                                \
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }               \
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
