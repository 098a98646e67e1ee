/*
 * Answers the web view's requests for addresses of the registered schemes. add_scheme_handlers
 * sets the filters and installs one handler, which calls on_request for each event. There the
 * address picks a scheme, read_request turns the COM request into an HttpRequest or a refusing
 * status, the scheme's handler produces the answer, and make_response turns it back into a COM
 * response. A refusal takes the same way out with an empty body, so the page gets an HTTP status
 * for it.
 */
#include "platform/win32/resource_requests.h"

#include <shlwapi.h>

#include <climits>
#include <optional>
#include <variant>
#include <string>
#include <vector>

#include "platform/win32/address.h"
#include "platform/win32/resource_conversion.h"
#include "platform/win32/utf.h"
#include "scheme/transport.h"

namespace vexa::win32 {
namespace {

constexpr ULONG kReadChunk = 64 * 1024;

// The strings go into storage as name, value, name, value. The views are made after the loop,
// because a growing vector would move the strings they are made from; the caller has to keep
// storage alive for as long as it uses them.
std::optional<std::vector<HeaderView>> read_headers(ICoreWebView2WebResourceRequest* request,
                                                    std::vector<std::string>& storage) {
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (FAILED(request->get_Headers(&headers)) || FAILED(headers->GetIterator(&iterator))) return std::nullopt;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  BOOL has = FALSE;
  while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
    CoTaskString name, value;
    if (FAILED(iterator->GetCurrentHeader(name.put(), value.put()))) return std::nullopt;
    storage.push_back(narrow(name.get()));
    storage.push_back(narrow(value.get()));
    BOOL more = FALSE;
    if (FAILED(iterator->MoveNext(&more)) || !more) break;
  }
  std::vector<HeaderView> views;
  for (std::size_t i = 0; i + 1 < storage.size(); i += 2) views.push_back({storage[i], storage[i + 1]});
  return views;
}

// The request body read whole, never past kMaxBodyBytes: the body, or the
// status that refuses the request (too large, or the stream failed).
std::variant<std::vector<std::byte>, std::uint16_t> read_body(ICoreWebView2WebResourceRequest* request) {
  ComPtr<IStream> stream;
  if (FAILED(request->get_Content(&stream))) return kBadRequest;
  std::vector<std::byte> body;
  // A request without content has no stream, which counts as an empty body.
  if (!stream) return body;
  for (;;) {
    const std::size_t used = body.size();
    // Grows by a full chunk, then trims to what arrived. If reads come back full, a body of
    // 100,000 bytes takes 65,536, then 34,464, then 0, which marks the end. Checking the cap after
    // each read keeps the buffer within one chunk above it.
    body.resize(used + kReadChunk);
    ULONG got = 0;
    if (FAILED(stream->Read(body.data() + used, kReadChunk, &got))) return kBadRequest;
    body.resize(used + got);
    if (got == 0) return body;
    if (body.size() > kMaxBodyBytes) return kPayloadTooLarge;
  }
}

// The handler's request for `uri` (the scheme's own address), or the status that refuses it.
std::variant<HttpRequest, std::uint16_t> read_request(ICoreWebView2WebResourceRequest* request,
                                                      std::string_view scheme, std::string_view uri) {
  CoTaskString method;
  if (FAILED(request->get_Method(method.put()))) return kBadRequest;
  std::vector<std::string> storage;
  auto headers = read_headers(request, storage);
  if (!headers) return kBadRequest;
  // Checked before the body is touched, so a declared oversize costs no reading; the count in
  // read_body covers what the headers do not declare.
  if (declares_body_over_cap(*headers)) return kPayloadTooLarge;
  auto body = read_body(request);
  if (auto* refused = std::get_if<std::uint16_t>(&body)) return *refused;
  auto converted = make_request(scheme, narrow(method.get()), uri, *headers,
                                std::move(std::get<std::vector<std::byte>>(body)));
  if (!converted) return kBadRequest;
  return std::move(*converted);
}

HRESULT make_response(ICoreWebView2Environment* environment, const ResponseHead& head,
                      std::span<const std::byte> body, ICoreWebView2WebResourceResponse** response) {
  ComPtr<IStream> stream;
  // An empty body passes a null stream. SHCreateMemStream copies the bytes and takes a 32-bit
  // size, hence the check before the cast.
  if (!body.empty()) {
    if (body.size() > UINT_MAX) return E_INVALIDARG;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
    if (!stream) return E_OUTOFMEMORY;
  }
  const std::wstring reason = widen(head.reason);
  const std::wstring headers = widen(header_block(head.headers));
  return environment->CreateWebResourceResponse(stream.Get(), head.status, reason.c_str(), headers.c_str(),
                                                response);
}

HRESULT on_request(ICoreWebView2Environment* environment, std::span<const SchemeRegistration> schemes,
                   ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (HRESULT result = args->get_Request(&request); FAILED(result)) return result;
  CoTaskString address;
  if (HRESULT result = request->get_Uri(address.put()); FAILED(result)) return result;
  const std::string web_uri = narrow(address.get());
  const SchemeRegistration* scheme = nullptr;
  std::optional<std::string> uri;
  for (const auto& registration : schemes) {
    uri = scheme_address(web_uri, registration.scheme);
    if (uri) {
      scheme = &registration;
      break;
    }
  }
  if (!scheme) return S_OK;  // not an asset address: the runtime goes on as usual

  auto converted = read_request(request.Get(), scheme->scheme, *uri);
  ComPtr<ICoreWebView2Deferral> deferral;
  if (HRESULT result = args->GetDeferral(&deferral); FAILED(result)) return result;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  // Starts as a failure so that a refused request falls through to the refusal below. An answer
  // that cannot be made into a response goes the same way, as kBadRequest.
  HRESULT result = E_INVALIDARG;
  std::uint16_t refusal = kBadRequest;
  if (auto* handled = std::get_if<HttpRequest>(&converted)) {
    const HttpResponse answer = scheme->handler(*handled);
    result = make_response(environment, response_head(answer), answer.body, &response);
  } else {
    refusal = std::get<std::uint16_t>(converted);
  }
  if (FAILED(result)) result = make_response(environment, refusal_head(refusal), {}, &response);
  if (SUCCEEDED(result)) result = args->put_Response(response.Get());
  // Reached after success and failure alike: a deferral left open would keep the request waiting.
  deferral->Complete();
  return result;
}

}  // namespace

Failure add_scheme_handlers(ICoreWebView2* view, ComPtr<ICoreWebView2Environment> environment,
                            std::span<const SchemeRegistration> schemes) {
  ComPtr<ICoreWebView2_22> view22;
  // A failed query leaves view22 null, which selects the older filter call below.
  view->QueryInterface(IID_PPV_ARGS(&view22));
  for (const auto& registration : schemes) {
    const std::wstring filter = widen(resource_filter(registration.scheme));
    if (view22) {
      HRESULT result = view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
          filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
      if (FAILED(result)) return {"AddWebResourceRequestedFilterWithRequestSourceKinds", result};
    } else if (HRESULT result = view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
               FAILED(result)) {
      return {"AddWebResourceRequestedFilter", result};
    }
  }
  EventRegistrationToken token{};
  // The handler outlives this call, so it holds its own copy of the registrations instead of the
  // caller's span, and a reference to the environment.
  auto handler = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
      [environment, registered = std::vector<SchemeRegistration>(schemes.begin(), schemes.end())](
          ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return on_request(environment.Get(), registered, args);
      });
  if (HRESULT result = view->add_WebResourceRequested(handler.Get(), &token); FAILED(result)) {
    return {"add_WebResourceRequested", result};
  }
  return {};
}

}  // namespace vexa::win32
