#include "platform/gtk/scheme.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/gobject_ptr.h"
#include "scheme/transport.h"

namespace vexa::gtk {
namespace {

void collect_header(const char* name, const char* value, gpointer data) {
  static_cast<std::vector<HeaderView>*>(data)->push_back({name, value});
}

// The request body read whole; nullopt when the stream fails.
std::optional<std::vector<std::byte>> read_body(GInputStream* stream) {
  std::vector<std::byte> body;
  if (!stream) return body;
  constexpr gsize kChunk = 64 * 1024;
  for (;;) {
    std::size_t used = body.size();
    body.resize(used + kChunk);
    gsize got = 0;
    GError* error = nullptr;
    if (!g_input_stream_read_all(stream, body.data() + used, kChunk, &got, nullptr, &error)) {
      g_error_free(error);
      return std::nullopt;
    }
    body.resize(used + got);
    if (got < kChunk) return body;
  }
}

std::optional<HttpRequest> convert(WebKitURISchemeRequest* request, std::string_view scheme) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::vector<HeaderView> headers;
  if (SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(soup, collect_header, &headers);
  }
  auto stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  auto body = read_body(stream.get());
  if (!body) return std::nullopt;
  return make_request(scheme, method ? method : "", uri ? uri : "", headers, std::move(*body));
}

void finish(WebKitURISchemeRequest* request, const ResponseHead& head, std::span<const std::byte> body) {
  // No destroy function: the bytes are the bundle's and live as long as the process.
  auto stream = GObjectPtr<GInputStream>::adopt(
      g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  std::string reason(head.reason);
  webkit_uri_scheme_response_set_status(response.get(), head.status, reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& header : head.headers) {
    std::string name(header.name), value(header.value);
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The page only sees Content-Type among the headers when it is sent there too.
  if (!head.content_type.empty()) {
    std::string type(head.content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* registration = static_cast<const SchemeRegistration*>(data);
  auto converted = convert(request, registration->scheme);
  if (!converted) {
    finish(request, bad_request_head(), {});
    return;
  }
  HttpResponse response = registration->handler(*converted);
  finish(request, response_head(response), response.body);
}

}  // namespace

void register_scheme(WebKitWebContext* context, const SchemeRegistration& registration) {
  std::string scheme(registration.scheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_request, new SchemeRegistration(registration),
      [](gpointer data) { delete static_cast<SchemeRegistration*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vexa::gtk
