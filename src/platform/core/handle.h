#pragma once
// Generational handles: a reference to anything that can be destroyed. Zero is unset; a handle
// to a destroyed thing reads as unset even after its slot is reused.
#include <cstdint>
#include <functional>
#include <vector>

namespace prairie {

class Object;

struct HandleId {
  uint32_t index = 0;  // 1-based slot; 0 means unset
  uint32_t gen = 0;
  bool operator==(const HandleId&) const = default;
  explicit operator bool() const { return index != 0; }
};

// The one table of live objects. Main thread only, like everything else in the runtime.
class HandleTable {
 public:
  static HandleId add(Object* o);
  static void remove(HandleId id);
  static Object* lookup(HandleId id) {
    auto& t = slots();
    if (id.index == 0 || id.index > t.size()) return nullptr;
    const Slot& s = t[id.index - 1];
    return s.gen == id.gen ? s.ptr : nullptr;
  }
  static size_t live_count();

 private:
  struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 1;
  };
  static std::vector<Slot>& slots();
  static std::vector<uint32_t>& free_list();
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  explicit Handle(HandleId id);  // unset unless id names a live T (defined in object.h)
  Handle(const T* p);            // defined in object.h
  template <class U>
  requires std::is_base_of_v<T, U> Handle(const Handle<U>& o) : id_(o.id()) {}

  // nullptr when unset or destroyed. The type is checked once, when the handle is made, so a
  // read is a table look-up and no cast.
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool is_set() const { return get() != nullptr; }
  HandleId id() const { return id_; }
  void reset() { id_ = {}; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }
  template <class U>
  Handle<U> as() const;  // checked cast; unset when the object is not a U

 private:
  HandleId id_{};
};

}  // namespace prairie
