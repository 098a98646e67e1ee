#pragma once

// Ownership of COM objects and strings, and completion and event handlers
// made from lambdas.

#include <windows.h>

#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <utility>

namespace vexa::win32 {

using Microsoft::WRL::ComPtr;

// A string the callee allocated with CoTaskMemAlloc (WebView2's LPWSTR outs).
class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(text_); }

  // The out-parameter to hand to the callee; frees what was held.
  LPWSTR* put() noexcept {
    CoTaskMemFree(std::exchange(text_, nullptr));
    return &text_;
  }
  const wchar_t* get() const noexcept { return text_ ? text_ : L""; }

 private:
  LPWSTR text_ = nullptr;
};

// Reference counting and QueryInterface for a class implementing the one
// interface I; the object deletes itself with its last reference.
template <class I>
class Unknown : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(I) || iid == IID_IUnknown) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Unknown() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// A new object of class T (an Unknown), owned by the returned pointer.
template <class I, class T, class... Args>
ComPtr<I> make_object(Args&&... args) {
  ComPtr<I> object;
  object.Attach(new T(std::forward<Args>(args)...));
  return object;
}

namespace detail {

template <class Method>
struct Invoke;

template <class I, class... Args>
struct Invoke<HRESULT (STDMETHODCALLTYPE I::*)(Args...)> {
  // Implements the one-method handler interface I by calling `fn`.
  template <class Fn>
  class Handler final : public Unknown<I> {
   public:
    explicit Handler(Fn fn) : fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

   private:
    Fn fn_;
  };
};

}  // namespace detail

// A new handler object implementing interface I (one Invoke method) with `fn`.
template <class I, class Fn>
ComPtr<I> make_handler(Fn fn) {
  using Handler = typename detail::Invoke<decltype(&I::Invoke)>::template Handler<Fn>;
  return make_object<I, Handler>(std::move(fn));
}

}  // namespace vexa::win32
