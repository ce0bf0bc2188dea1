// A value per thread, kept through a POSIX key that is made when the module
// loads. A thread_local with a destructor has glibc register the destructor
// at the thread's first use, with an allocation whose failure ends the
// process; a key's value costs no allocation, so a thread's first call can
// run out of memory like any other.
#pragma once

#include <pthread.h>

namespace qo {

class ThreadKey {
 public:
  // `destroy` gets the value of each thread that ends with one.
  explicit ThreadKey(void (*destroy)(void*)) : destroy_(destroy) {
    made_ = pthread_key_create(&key_, destroy) == 0;
  }
  ThreadKey(const ThreadKey&) = delete;
  ThreadKey& operator=(const ThreadKey&) = delete;
  // When the module is unloaded or the process exits: the value of the
  // thread doing it goes, and no thread's end calls into the module after.
  ~ThreadKey() {
    if (!made_) return;
    void* value = pthread_getspecific(key_);
    made_ = false;
    pthread_key_delete(key_);
    if (value != nullptr) destroy_(value);
  }

  void* Get() const { return made_ ? pthread_getspecific(key_) : nullptr; }
  // False when the value cannot be kept: the caller then keeps it no longer
  // than the call.
  bool Set(void* value) const { return made_ && pthread_setspecific(key_, value) == 0; }

 private:
  void (*destroy_)(void*);
  pthread_key_t key_{};
  bool made_ = false;
};

}  // namespace qo
