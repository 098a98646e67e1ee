#pragma once

// The base of every fake WebView2 object: IUnknown over the interfaces the
// generated stub implements, less those a test withholds, and the call log.

#include <atomic>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/win32/webview2.h"

namespace vexa::fake {

// Appends `method` to the fake runtime's call log.
void record(std::string_view method);

class Object {
 public:
  virtual ~Object() = default;

  // QueryInterface refuses `iid` from now on, as an older runtime would.
  void withhold(const IID& iid) { withheld_.insert(key(iid)); }

 protected:
  template <class I>
  HRESULT query(I* self, REFIID iid, void** out, std::span<const IID* const> offered) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (withheld_.count(key(iid))) return E_NOINTERFACE;
    bool known = iid == IID_IUnknown;
    for (const IID* candidate : offered) known = known || iid == *candidate;
    if (!known) return E_NOINTERFACE;
    *out = self;
    add_ref();
    return S_OK;
  }
  ULONG add_ref() { return ++refs_; }
  ULONG release() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  using Key = std::tuple<unsigned long, unsigned short, unsigned short, unsigned long long>;
  static Key key(const IID& iid) {
    unsigned long long tail = 0;
    for (unsigned char byte : iid.Data4) tail = (tail << 8) | byte;
    return {iid.Data1, iid.Data2, iid.Data3, tail};
  }

  std::atomic<ULONG> refs_{1};
  std::set<Key> withheld_;
};

}  // namespace vexa::fake
