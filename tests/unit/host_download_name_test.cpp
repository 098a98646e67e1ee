/*
 * Checks the steps that turn a suggested download name into one that can be stored: spotting
 * control characters, plain or percent-encoded, falling back to a plain name, cutting to a length
 * limit and numbering around names already taken. The larger tables run as parameterised suites,
 * one test for each row. unique_file_name learns what is taken from a callback, which answers here
 * from a set or a counter, so the disk is not touched.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "host/download_name.h"

namespace vexa {
namespace {

// Takes a string because "é" and "😀" are several bytes long, and the fill constructor of
// std::string repeats a single char.
std::string repeat(const std::string& part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

struct FitCase {
  std::string name;
  NameUnit unit;
  std::string fitted;
  const char* why;
};

// Found by argument lookup, so it must stay in the namespace of FitCase. Without it gtest would
// print the case as raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.why; }

class FitFileName : public testing::TestWithParam<FitCase> {};

// With a limit of 255, ".deb" leaves 251 for the stem. In bytes, 125 "é" make 250 and one more
// would end at 252, so the result is 254 bytes long. In UTF-16 units, 125 "😀" make 250 in the same
// way. The limit is therefore an upper bound, not a length that is always reached.
TEST_P(FitFileName, ShortensToTheLimitKeepingTheExtension) {
  const FitCase& c = GetParam();
  const std::string fitted = fit_file_name(c.name, kNameLimit, c.unit);
  EXPECT_EQ(fitted, c.fitted) << c.why;
}

// "é" is 2 UTF-8 bytes and 1 UTF-16 unit; "😀" 4 bytes and 2 units.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitFileName,
    testing::Values(
        FitCase{"installer.deb", NameUnit::Utf8Byte, "installer.deb", "a short name stays"},
        FitCase{repeat("a", 251) + ".deb", NameUnit::Utf8Byte, repeat("a", 251) + ".deb", "255 bytes fit"},
        FitCase{repeat("a", 296) + ".deb", NameUnit::Utf8Byte, repeat("a", 251) + ".deb",
                "300 bytes: the stem is cut, the extension kept"},
        FitCase{repeat("é", 150) + ".deb", NameUnit::Utf8Byte, repeat("é", 125) + ".deb",
                "the cut falls between characters"},
        FitCase{repeat("a", 250) + "é" + ".deb", NameUnit::Utf8Byte, repeat("a", 250) + ".deb",
                "a character that would end half way is left out"},
        FitCase{repeat("é", 200) + ".deb", NameUnit::Utf16Unit, repeat("é", 200) + ".deb",
                "NTFS counts UTF-16 units: 204 fit"},
        FitCase{repeat("😀", 130) + ".exe", NameUnit::Utf16Unit, repeat("😀", 125) + ".exe",
                "a character beyond the BMP takes two units"},
        FitCase{repeat("a", 300), NameUnit::Utf8Byte, repeat("a", 255), "no extension: cut at the end"},
        FitCase{"." + repeat("a", 300), NameUnit::Utf8Byte, "." + repeat("a", 254),
                "a leading dot starts no extension"},
        FitCase{"a." + repeat("b", 300), NameUnit::Utf8Byte, "a." + repeat("b", 253),
                "an extension that leaves no room for a stem is cut like the rest"}));

TEST(FitFileName, EveryResultFitsItsUnit) {
  // At 2 bytes for each "é" the names run from 507 to 545 bytes, so each one is cut. Only ".gz" is
  // sure to survive, since ".tar" belongs to the stem.
  for (std::size_t length = 250; length < 270; ++length) {
    const std::string name = repeat("é", length) + ".tar.gz";
    EXPECT_LE(fit_file_name(name, kNameLimit, NameUnit::Utf8Byte).size(), kNameLimit) << length;
    EXPECT_TRUE(fit_file_name(name, kNameLimit, NameUnit::Utf8Byte).ends_with(".gz")) << length;
  }
}

struct ControlCase {
  std::string name;
  std::optional<std::string> found;
  const char* why;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.why; }

class ControlCharacter : public testing::TestWithParam<ControlCase> {};

// The place is a byte offset counted from 0, not a character index: in the last row "é" fills
// bytes 0 and 1, so U+0085 is found at byte 2.
TEST_P(ControlCharacter, FoundWithItsPlace) {
  const ControlCase& c = GetParam();
  EXPECT_EQ(control_character(c.name), c.found) << c.why;
}

// The NUL row passes its length, as the literal would otherwise end at the NUL. The C0 row is
// split in two literals because "\x01b" would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlCharacter,
    testing::Values(ControlCase{"vexa-zuzorev_9.0.0_amd64.deb", std::nullopt, "a plain name"},
                    ControlCase{"Vexa Zuzorev – ünïcode.exe", std::nullopt, "spaces and letters beyond ASCII"},
                    ControlCase{std::string("a\0b.bin", 7), "U+0000 at byte 1", "a NUL"},
                    ControlCase{"a\x01" "b.bin", "U+0001 at byte 1", "a C0 control"},
                    ControlCase{"tab\there", "U+0009 at byte 3", "a tab"},
                    ControlCase{"new\nline.sh", "U+000A at byte 3", "a line feed, which could forge a log line"},
                    ControlCase{"del\x7f.bin", "U+007F at byte 3", "DEL"},
                    ControlCase{"é\xc2\x85.bin", "U+0085 at byte 2", "a C1 control (next line) in UTF-8"}));

struct EncodedCase {
  const char* header;
  bool found;
  const char* why;
};

void PrintTo(const EncodedCase& c, std::ostream* os) { *os << c.why; }

class EncodesControlCharacter : public testing::TestWithParam<EncodedCase> {};

// An escape needs two hex digits, so "%0" before the quote decodes to nothing. "%25" gives a
// percent sign, and the bytes of "%C3%A9" are no control characters.
TEST_P(EncodesControlCharacter, InAContentDisposition) {
  const EncodedCase& c = GetParam();
  EXPECT_EQ(encodes_control_character(c.header), c.found) << c.header << ": " << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodesControlCharacter,
    testing::Values(EncodedCase{"attachment; filename*=UTF-8''nul%00x.bin", true, "an encoded NUL"},
                    EncodedCase{"attachment; filename*=UTF-8''a%1Fb", true, "the last C0 control, upper case"},
                    EncodedCase{"attachment; filename*=UTF-8''a%7fb", true, "DEL, lower case"},
                    EncodedCase{"attachment; filename*=UTF-8''caf%C3%A9.bin", false, "an encoded letter"},
                    EncodedCase{"attachment; filename*=UTF-8''100%25.bin", false, "an encoded percent sign"},
                    EncodedCase{"attachment; filename=\"a%0\"", false, "an escape cut short"},
                    EncodedCase{"attachment; filename=\"plain.bin\"", false, "no escape at all"}));

// The stem is replaced whatever it holds; the extension stays if it has no control character and
// fits. One that is too long is dropped here, whereas fit_file_name cuts it.
TEST(FallbackFileName, KeepsACleanExtensionOnly) {
  EXPECT_EQ(fallback_file_name("set\x01up.exe"), "download.exe");
  EXPECT_EQ(fallback_file_name("setup.e\x01xe"), "download");
  EXPECT_EQ(fallback_file_name("noextension\n"), "download");
  EXPECT_EQ(fallback_file_name("a." + repeat("b", 300)), "download");
}

// The name is tried as it is, then with 1, 2 and so on until one is free. The number goes before
// the last dot, so "archive.tar.gz" becomes "archive.tar (1).gz".
TEST(UniqueFileName, NumbersBeforeTheExtension) {
  struct Case {
    std::string_view name;
    std::set<std::string> taken;
    std::string_view result;
  } cases[] = {
      {"a.zip", {}, "a.zip"},
      {"a.zip", {"a.zip"}, "a (1).zip"},
      {"a.zip", {"a.zip", "a (1).zip"}, "a (2).zip"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {"README", {"README"}, "README (1)"},
      {".profile", {".profile"}, ".profile (1)"},  // a leading dot is no extension
  };
  for (const auto& c : cases) {
    auto taken = [&](const std::string& n) { return c.taken.count(n) > 0; };
    EXPECT_EQ(unique_file_name(c.name, taken, kNameLimit, NameUnit::Utf8Byte), c.result) << c.name;
  }
}

// " (1)" and ".deb" take 4 bytes each, which leaves 255 - 8 = 247 for the stem. The set holds the
// cut name, so the check for a taken name must come after the cut.
TEST(UniqueFileName, ALongNameIsCutToTheLimitWithRoomForItsNumber) {
  const std::string name = std::string(296, 'a') + ".deb";
  const std::string cut = std::string(251, 'a') + ".deb";
  std::set<std::string> taken;
  auto is_taken = [&](const std::string& n) { return taken.count(n) > 0; };
  EXPECT_EQ(unique_file_name(name, is_taken, kNameLimit, NameUnit::Utf8Byte), cut);
  taken.insert(cut);
  EXPECT_EQ(unique_file_name(name, is_taken, kNameLimit, NameUnit::Utf8Byte), std::string(247, 'a') + " (1).deb");
}

TEST(UniqueFileName, GivesUpWithATakenNameWhenEverythingIsTaken) {
  int asked = 0;
  // True at each call, and counts the calls on the way.
  auto all_taken = [&](const std::string&) { return ++asked > 0; };
  EXPECT_EQ(unique_file_name("x.bin", all_taken, kNameLimit, NameUnit::Utf8Byte), "x (9999).bin");
  // The plain name and the numbers 1 to 9999 make 10000 questions. The name returned is still a
  // taken one, so callers cannot rely on the result being free.
  EXPECT_EQ(asked, 10000);
}

}  // namespace
}  // namespace vexa
