#include "platform/gtk/scheme.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glib/handles.h"
#include "scheme/transport.h"

namespace vexa::gtk {
namespace {

constexpr gsize kBodyChunk = 64 * 1024;

void collect_header(const char* name, const char* value, gpointer data) {
  static_cast<std::vector<HeaderView>*>(data)->push_back({name, value});
}

std::optional<HttpRequest> convert(WebKitURISchemeRequest* request, std::string_view scheme,
                                   std::vector<std::byte> body) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::vector<HeaderView> headers;
  if (SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(soup, collect_header, &headers);
  }
  return make_request(scheme, method ? method : "", uri ? uri : "", headers, std::move(body));
}

void finish(WebKitURISchemeRequest* request, const ResponseHead& head, std::span<const std::byte> body) {
  // No destroy function: the bytes are the bundle's and live as long as the process.
  auto stream = glib::GObjectPtr<GInputStream>::adopt(
      g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr));
  auto response = glib::GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  std::string reason(head.reason);
  webkit_uri_scheme_response_set_status(response.get(), head.status, reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& header : head.headers) {
    std::string name(header.name), value(header.value);
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The page only sees Content-Type among the headers when it is sent there too;
  // WebKit takes the type of the response from here alone, else from the name.
  if (!head.content_type.empty()) {
    std::string type(head.content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void answer(WebKitURISchemeRequest* request, const SchemeRegistration& registration, std::vector<std::byte> body) {
  auto converted = convert(request, registration.scheme, std::move(body));
  if (!converted) {
    finish(request, refusal_head(kBadRequest), {});
    return;
  }
  HttpResponse response = registration.handler(*converted);
  finish(request, response_head(response), response.body);
}

// One request whose body is being read: chunk by chunk on the main loop, so
// the window keeps painting and closing, and never past kMaxBodyBytes.
struct BodyRead {
  glib::GObjectPtr<WebKitURISchemeRequest> request;
  const SchemeRegistration* registration;
  glib::GObjectPtr<GInputStream> stream;
  std::vector<std::byte> body;

  // Reads the next chunk; the pending read owns the state until on_chunk takes it back.
  static void next(std::unique_ptr<BodyRead> read) {
    GInputStream* stream = read->stream.get();
    g_input_stream_read_bytes_async(stream, kBodyChunk, G_PRIORITY_DEFAULT, nullptr, on_chunk, read.release());
  }

  static void on_chunk(GObject* stream, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    const glib::GBytesPtr chunk{g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, nullptr)};
    if (!chunk) return finish(read->request.get(), refusal_head(kBadRequest), {});
    gsize size = 0;
    const auto* bytes = static_cast<const std::byte*>(g_bytes_get_data(chunk.get(), &size));
    const bool over = read->body.size() + size > kMaxBodyBytes;
    if (!over) read->body.insert(read->body.end(), bytes, bytes + size);
    if (over) return finish(read->request.get(), refusal_head(kPayloadTooLarge), {});
    if (size == 0) return answer(read->request.get(), *read->registration, std::move(read->body));
    next(std::move(read));
  }
};

// The declared body length when the request carries one.
std::optional<goffset> declared_length(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers || soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) return std::nullopt;
  return soup_message_headers_get_content_length(headers);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* registration = static_cast<const SchemeRegistration*>(data);
  auto stream = glib::GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return answer(request, *registration, {});
  // A declared length over the cap is refused before a byte is read.
  if (auto length = declared_length(request); length && (*length < 0 || static_cast<std::uint64_t>(*length) > kMaxBodyBytes)) {
    return finish(request, refusal_head(kPayloadTooLarge), {});
  }
  BodyRead::next(std::make_unique<BodyRead>(
      BodyRead{glib::GObjectPtr<WebKitURISchemeRequest>::borrow(request), registration, std::move(stream), {}}));
}

}  // namespace

void register_scheme(WebKitWebContext* context, const SchemeRegistration& registration) {
  std::string scheme(registration.scheme);
  // The context owns its copy of the registration and deletes it with the scheme.
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_request, std::make_unique<SchemeRegistration>(registration).release(),
      [](gpointer data) { delete static_cast<SchemeRegistration*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vexa::gtk
