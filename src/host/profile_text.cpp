#include "host/profile_text.h"

#include <vector>

namespace vexa::saves {
namespace {

// A cursor over JSON text; every read leaves it after what it read.
class Reader {
 public:
  explicit Reader(std::u16string_view text) : text_(text) {}

  bool at_end() const { return at_ == text_.size(); }
  char16_t peek() const { return at_end() ? u'\0' : text_[at_]; }

  void skip_space() {
    while (!at_end() && (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r')) ++at_;
  }

  bool eat(char16_t c) {
    if (at_end() || peek() != c) return false;
    ++at_;
    return true;
  }

  bool word(std::u16string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  bool string() {
    if (!eat(u'"')) return false;
    while (!at_end()) {
      const char16_t c = text_[at_++];
      if (c == u'"') return true;
      if (c < 0x20) return false;
      if (c == u'\\' && !escape()) return false;
    }
    return false;
  }

  bool number() {
    eat(u'-');
    if (!eat(u'0') && !digits()) return false;
    if (eat(u'.') && !digits()) return false;
    if (eat(u'e') || eat(u'E')) {
      if (!eat(u'+')) eat(u'-');
      if (!digits()) return false;
    }
    return true;
  }

 private:
  static bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
  static bool is_hex(char16_t c) { return is_digit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

  bool digits() {
    const std::size_t start = at_;
    while (!at_end() && is_digit(peek())) ++at_;
    return at_ > start;
  }

  bool escape() {
    if (at_end()) return false;
    const char16_t c = text_[at_++];
    if (std::u16string_view(u"\"\\/bfnrt").find(c) != std::u16string_view::npos) return true;
    if (c != u'u') return false;
    for (int i = 0; i < 4; ++i) {
      if (at_end() || !is_hex(text_[at_++])) return false;
    }
    return true;
  }

  std::u16string_view text_;
  std::size_t at_ = 0;
};

// A member's name and colon, leaving the reader at its value.
bool member_name(Reader& r) {
  r.skip_space();
  if (!r.string()) return false;
  r.skip_space();
  return r.eat(u':');
}

// One JSON value with everything nested in it. Containers are kept on a
// list rather than the call stack, so a hostile depth cannot overflow it.
bool value(Reader& r) {
  std::vector<char16_t> open;  // the closing mark of each container entered
  for (;;) {
    r.skip_space();
    const char16_t c = r.peek();
    bool entered = false;
    if (r.eat(u'{')) {
      r.skip_space();
      if (!r.eat(u'}')) {
        if (!member_name(r)) return false;
        open.push_back(u'}');
        entered = true;
      }
    } else if (r.eat(u'[')) {
      r.skip_space();
      if (!r.eat(u']')) {
        open.push_back(u']');
        entered = true;
      }
    } else if (c == u'"') {
      if (!r.string()) return false;
    } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
      if (!r.number()) return false;
    } else if (!r.word(u"true") && !r.word(u"false") && !r.word(u"null")) {
      return false;
    }
    if (entered) continue;
    // A value ended: close what it ends, until a comma asks for the next one.
    for (;;) {
      r.skip_space();
      if (open.empty()) return true;
      if (r.eat(u',')) {
        if (open.back() == u'}' && !member_name(r)) return false;
        break;
      }
      if (!r.eat(open.back())) return false;
      open.pop_back();
    }
  }
}

}  // namespace

std::optional<std::u16string> from_utf16le(std::span<const unsigned char> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return text;
}

bool parses_as_profile(std::u16string_view text) {
  Reader r(text);
  r.skip_space();
  if (r.at_end()) return text.empty();
  if (r.peek() != u'{' || !value(r)) return false;
  r.skip_space();
  return r.at_end();
}

}  // namespace vexa::saves
