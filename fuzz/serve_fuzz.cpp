// Arbitrary paths through find_entry, find_file, content_type_for_path and serve_asset.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "asset/bundle.h"
#include "asset/content_type.h"
#include "scheme/vexa_scheme.h"

namespace {

// A found entry must be inside the bundle and its views must be readable.
void check_entry(const vexa::AssetEntry* e, std::string_view path) {
  if (!e) return;
  if (!vexa::same_path(e->path, path)) std::abort();
  volatile std::byte sink{};
  for (std::byte b : e->contents()) sink = sink ^ b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  check_entry(vexa::find_entry(path), path);
  const vexa::AssetEntry* file = vexa::find_file(path);
  if (file && file->kind != vexa::AssetKind::File) std::abort();
  if (vexa::content_type_for_path(path).empty()) std::abort();

  vexa::HttpRequest request;
  request.uri = "vexa://localhost/" + std::string(path);
  const vexa::HttpResponse response = vexa::serve_asset(request);
  if (response.status != 200 && response.status != 404) std::abort();
  if (response.content_type.empty() || response.body.empty()) std::abort();
  return 0;
}
