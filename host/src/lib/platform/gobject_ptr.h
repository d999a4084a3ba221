// Owner of one reference to a GObject (or any type with a ref/unref pair),
// with the ownership made explicit where the pointer comes from:
//
//   auto view = adopt(WEBKIT_WEB_VIEW(webkit_web_view_new()));  // we own the new ref
//   auto context = retain(jsc_value_get_context(value));         // we add a ref
#pragma once

#include <glib-object.h>

#include <utility>

namespace quenfold {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  ~GObjectPtr() { reset(); }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      m_ptr = std::exchange(other.m_ptr, nullptr);
    }
    return *this;
  }

  T* get() const { return m_ptr; }
  explicit operator bool() const { return m_ptr != nullptr; }
  void reset() {
    if (m_ptr) g_object_unref(m_ptr);
    m_ptr = nullptr;
  }

  template <class U>
  friend GObjectPtr<U> adopt(U* ptr);
  template <class U>
  friend GObjectPtr<U> retain(U* ptr);

 private:
  T* m_ptr = nullptr;
};

// Takes over a reference the caller already owns (a "transfer full" result).
template <class T>
GObjectPtr<T> adopt(T* ptr) {
  GObjectPtr<T> owner;
  owner.m_ptr = ptr;
  return owner;
}

// Adds a reference to a borrowed pointer.
template <class T>
GObjectPtr<T> retain(T* ptr) {
  GObjectPtr<T> owner;
  owner.m_ptr = ptr ? static_cast<T*>(g_object_ref(ptr)) : nullptr;
  return owner;
}

}  // namespace quenfold
