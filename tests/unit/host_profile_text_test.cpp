/*
 * Checks the host's own reading of the stored profile text, which must agree with what the page
 * makes of it. from_utf16le turns stored bytes into UTF-16 units, and parses_as_profile judges
 * whether such text is JSON with an object at the top.
 */
#include "host/profile_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::saves {
namespace {

struct Text {
  // Code units rather than characters, so that a row can hold a lone surrogate.
  std::u16string text;
  bool profile;
  const char* why;
};

void PrintTo(const Text& t, std::ostream* os) { *os << t.why; }

class ProfileText : public ::testing::TestWithParam<Text> {};

// Two conditions are tested together: the text must parse as JSON, and its outermost value must be
// an object. Empty text is the exception and passes, yet white space alone does not.
TEST_P(ProfileText, ReadsAsThePageReadsIt) {
  EXPECT_EQ(parses_as_profile(GetParam().text), GetParam().profile) << GetParam().why;
}

// What JSON.parse takes and the page then reads as a profile (an object), and what it does not.
const Text kTexts[] = {
    {u"{\"coins\":4242,\"level\":9,\"best\":3100}", true, "the page's compact profile"},
    {u"", true, "nothing stored: the page starts from its defaults"},
    {u" \t\r\n{ \"a\" : [ 1 , -0.5e+3 , true , false , null , { } , [ ] ] }\n", true, "JSON's four spaces anywhere"},
    {u"{\"clan\":\"\\u00e9\\n\\\"\\/\\\\\"}", true, "every escape"},
    {std::u16string(u"{\"clan\":\"") + char16_t(0xd800) + u"\"}", true,
     "a lone surrogate in a string, which a script string may hold"},
    {u"{\"coins\":1e400}", true, "a number too large for a double is still JSON"},
    {u"{\"a\":{\"b\":{\"c\":[[[{}]]]}}}", true, "nesting"},
    {u"z\"coins\":4242}", false, "the opening brace flipped to z (0x7b ^ 0x01)"},
    {u"{\"coins\":4242", false, "cut before its end"},
    {u"{\"coins\":4242}}", false, "a second close"},
    {u"{\"coins\":4242}x", false, "text after the object"},
    {u"{\"coins\" 4242}", false, "no colon"},
    {u"{coins:4242}", false, "a bare name"},
    {u"{\"coins\":4242,}", false, "a trailing comma"},
    {u"{\"owned\":[\"Nova\",]}", false, "a trailing comma in a list"},
    {u"{\"coins\":04242}", false, "a leading zero"},
    {u"{\"coins\":+1}", false, "a plus sign"},
    {u"{\"coins\":1.}", false, "a point without digits"},
    {u"{\"coins\":1e}", false, "an exponent without digits"},
    {u"{\"coins\":NaN}", false, "NaN is no JSON"},
    {u"{\"clan\":'x'}", false, "single quotes"},
    {u"{\"clan\":\"a\tb\"}", false, "a raw tab inside a string"},
    {u"{\"clan\":\"\\x41\"}", false, "an escape JSON lacks"},
    {u"{\"clan\":\"\\u12g4\"}", false, "a bad hex escape"},
    {u"{\"clan\":\"open}", false, "an unclosed string"},
    {u"{\"a\":tru}", false, "a cut literal"},
    {u"{\"a\":[1 2]}", false, "no comma between items"},
    {u"{\"a\":[1}", false, "a list closed as an object"},
    {std::u16string(u"{\"coins\"") + char16_t(0x013a) + u"4242}", false,
     "the high byte of the colon flipped (U+003A to U+013A)"},
    {std::u16string(1, char16_t(0xfeff)) + u"{}", false, "a byte-order mark, which JSON.parse refuses"},
    {u"   ", false, "white space alone does not parse"},
    {u"42", false, "a number is JSON but no profile"},
    {u"null", false, "null is JSON but no profile"},
    {u"[{\"coins\":1}]", false, "a list is JSON but no profile"},
    {u"\"{}\"", false, "a string is JSON but no profile"},
};

INSTANTIATE_TEST_SUITE_P(Table, ProfileText, ::testing::ValuesIn(kTexts));

TEST(ProfileText, DepthDoesNotOverflowTheStack) {
  // A parser that called itself for each bracket would run out of stack at this depth.
  const std::size_t depth = 1'000'000;
  const std::u16string deep = u"{\"a\":" + std::u16string(depth, u'[') + std::u16string(depth, u']') + u"}";
  EXPECT_TRUE(parses_as_profile(deep));
  // Cutting two units takes off the brace and one bracket, which leaves 1,000,000 opening brackets
  // against 999,999 closing ones.
  EXPECT_FALSE(parses_as_profile(deep.substr(0, deep.size() - 2))) << "one close short";
}

TEST(Utf16le, ReadsLittleEndianCodeUnits) {
  // The low byte comes first: 0x3d, 0xd8 gives the unit 0xd83d. That is half of a surrogate pair
  // and must come through unchanged, without an error.
  const std::vector<unsigned char> bytes = {'{', 0, '}', 0, 0x3d, 0xd8};
  EXPECT_EQ(from_utf16le(bytes), std::u16string(u"{}") + char16_t(0xd83d));
  // Three bytes are one and a half units. The failure is nullopt, which stays distinct from the
  // empty string of an empty value: parses_as_profile accepts the latter as nothing stored.
  EXPECT_EQ(from_utf16le(std::span(bytes).first(3)), std::nullopt) << "an odd count of bytes";
  EXPECT_EQ(from_utf16le({}), std::u16string()) << "an empty value";
}

}  // namespace
}  // namespace vexa::saves
