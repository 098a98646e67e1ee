#include "serve/overlay.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace vexa {
namespace {

// Adds each file of `entries` found below `folder` to `files`; the first failure's message, or "".
std::string read_files(std::span<const AssetEntry> entries, const std::filesystem::path& folder,
                       std::unordered_map<const AssetEntry*, std::string>& files) {
  for (const AssetEntry& entry : entries) {
    if (entry.kind == AssetKind::Directory) {
      if (std::string error = read_files(entry.children(), folder, files); !error.empty()) return error;
      continue;
    }
    const std::filesystem::path path = folder / std::filesystem::path(std::string(entry.path));
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) continue;
    std::ifstream in(path, std::ios::binary);
    if (error || !std::filesystem::is_regular_file(status) || !in) return "cannot read " + path.string();
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return "cannot read " + path.string();
    files.emplace(&entry, std::move(bytes));
  }
  return {};
}

}  // namespace

std::variant<Overlay, std::string> Overlay::load(std::span<const AssetEntry> root,
                                                 const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return "not a folder: " + folder.string();
  Overlay overlay;
  if (std::string message = read_files(root, folder, overlay.files_); !message.empty()) return message;
  return overlay;
}

const std::string* Overlay::find(const AssetEntry* file) const noexcept {
  const auto found = files_.find(file);
  return found == files_.end() ? nullptr : &found->second;
}

}  // namespace vexa
