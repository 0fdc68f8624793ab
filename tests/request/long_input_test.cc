// Decoding and parameter look-up on long and random texts: the one-pass forms give what the
// step-by-step rules give, in linear time.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "request/front.h"
#include "request/request.h"
#include "tests/support/testing.h"

namespace {

// The decoding rules applied literally: mark "%25", decode each escape in place and look for
// the next "%" right after it, unmark.
SharedString decodeStepByStep(SharedString text) {
  text.replace("%25", "#@25;");
  for (int p = text.find('%'); p != 0; p = text.find('%', p + 1)) {
    int byte = SharedString::hexPair(text.at(p + 1), text.at(p + 2));
    if (byte >= 0) text.replaceAt(p, 3, std::string(1, static_cast<char>(byte)));
  }
  text.replace("#@25;", "%");
  return text;
}

// The first word that begins with the lower-cased name and "=", looked up by word number.
SharedString paramByNumber(const SharedString& words, const SharedString& name) {
  SharedString pattern = lowerCopy(name) + "=";
  SharedString lower = lowerCopy(words);
  for (int n = 1; n <= lower.wordCount(); ++n)
    if (lower.word(n).startsWith(pattern.view())) return words.word(n).tail(pattern.length() + 1);
  return SharedString();
}

TEST(LongInput, DecodingMatchesTheStepByStepRules) {
  std::mt19937 random(7);
  const char letters[] = "%%%2550aF#@;g \0=Op";
  const std::string alphabet(letters, sizeof letters - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    int length = int(random() % 12);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    SharedString decoded(text);
    urlDecode(decoded);
    ASSERT_EQ(decoded, decodeStepByStep(SharedString(text))) << "input: " << text;
  }
}

TEST(LongInput, ParametersMatchTheWordByWordRule) {
  std::mt19937 random(11);
  const char* pieces[] = {"op=", "OP=x", "file=", "a", " ", "\t", "=", "Op=Y", "opx=1", "\r\n"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    int count = int(random() % 8);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    Request request = Request::parse("", SharedString(text));
    for (const char* name : {"op", "file", "OP", ""})
      ASSERT_EQ(request.param(name), paramByNumber(SharedString(text), name))
          << "input: " << text << " name: " << name;
  }
}

TEST(LongInput, TenMegabytesOfEscapesAndWordsTakeLinearTime) {
  // Decoding and two look-ups over 1 MB and over 10 MB of escapes and words: linear work costs
  // near 10 times as much for the larger one, quadratic work near 100 times.
  auto cost = [](size_t size) {
    std::string body;
    while (body.size() < size) body += "x=%41 ";
    return testing_support::leastCpuSeconds(3, [&] {
      SharedString text(body);
      urlDecode(text);
      Request request = Request::parse("", text);
      EXPECT_EQ(request.param("missing"), "");
      EXPECT_EQ(request.param("x"), "A");
      EXPECT_EQ(size_t(text.length()), (size + 5) / 6 * 4);
    });
  };
  double small = cost(1'000'000), large = cost(10'000'000);
  EXPECT_LT(large, 30 * small) << small << " s for 1 MB, " << large << " s for 10 MB";
}

}  // namespace
