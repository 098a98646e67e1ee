/*
 * Holds the settings the web view runtime reads when its environment is created. The object keeps
 * its own copy of the strings: getters give out fresh allocations and setters overwrite the stored
 * text, so no caller shares memory with it.
 */
#include "platform/win32/environment_options.h"

#include <cstring>

namespace vexa::win32 {
namespace {

// A copy the caller frees with CoTaskMemFree, as WebView2's getters hand out.
HRESULT copy_out(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  // Counts the terminating null: "de" takes three characters, 6 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  // The out pointer is already null here, so a caller that frees it regardless does no harm.
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

HRESULT copy_in(LPCWSTR text, std::wstring& into) {
  // A wstring cannot be assigned from a null pointer, so null is stored as empty text.
  into = text ? text : L"";
  return S_OK;
}

class EnvironmentOptions final : public Unknown<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(EnvironmentSettings settings) : settings_(std::move(settings)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return copy_out(settings_.browser_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return copy_in(value, settings_.browser_arguments);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(settings_.language, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return copy_in(value, settings_.language); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_out(settings_.target_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return copy_in(value, settings_.target_version);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  EnvironmentSettings settings_;
  // Off unless the setter is called, as EnvironmentSettings does not supply it.
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(EnvironmentSettings settings) {
  // The new object starts with one reference, which the returned pointer takes over without adding
  // another.
  return make_object<ICoreWebView2EnvironmentOptions, EnvironmentOptions>(std::move(settings));
}

}  // namespace vexa::win32
