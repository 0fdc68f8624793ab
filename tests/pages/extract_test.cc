// Information types, the frame decisions of "extract" and the refresh delay of a page.
#include "pages/extract.h"

#include <gtest/gtest.h>

#include "pages/rewrite.h"
#include "request/request.h"

namespace {

// infoTypeOf rewrites its argument in place, so it is given a SharedString copy and the caller's
// literal stays as it was.
char typeOf(const char* path) {
  SharedString copy = path;
  return infoTypeOf(copy);
}

}  // namespace

// Markers are checked as plain substrings in a fixed order, so "myref" still counts as "ref". A
// path with no marker falls back on the first letter of its last word. For example, "Tasks\\X.HTM"
// becomes "tasks x.htm", which holds "tasks " and gives 't'.
TEST(InfoType, FirstMarkerThenFirstLetterOfTheLastWord) {
  struct Case {
    const char* path;
    char letter;
  } cases[] = {
      {"tasks/x.htm", 't'},
      {"concepts/ref/x.htm", 'c'},  // "concepts " is tested before "ref "
      {"x/reference/y.htm", 'r'},
      {"samples.htm", 's'},  // "samples" needs no blank after it
      {"xmp/a.htm", 't'},
      {"uitools.htm", 'u'},
      {"hgmain.htm", 'o'},
      {"", 'o'},
      {"   ", 'o'},
      {"Tasks\\X.HTM", 't'},  // lower-cased, backslashes separate too
      {"myref/a.htm", 'r'},   // plain substring tests
      {"subtasks/a.htm", 't'},
      {"docs/ui/a.htm", 'u'},
      {"gde/a.htm", 'b'},
      {"a/guide/b.htm", 'b'},
      {"tutorial/g1main.htm", 'g'},
      {"glossary/a.htm", 'o'},
      {"d/tasks.htm", 't'},  // no marker: first letter t
      {"d/xref.htm", 't'},
      {"d/concepts.htm", 'c'},
      {"d/ref.htm", 'r'},
      {"d/ui.htm", 'u'},
      {"d/guide.htm", 'o'},  // a last word named guide is no marker
      {"d/glossary.htm", 'o'},
  };
  // Streaming the path names the failing case among the shared expectations.
  for (const Case& c : cases) EXPECT_EQ(typeOf(c.path), c.letter) << c.path;
}

// The rewrite lower-cases the path and turns both slash kinds into blanks. Any caller that still
// needs the original path afterwards must pass a copy.
TEST(InfoType, RewritesItsArgumentInPlace) {
  SharedString path = "Ref/Sub\\Page.htm";
  EXPECT_EQ(infoTypeOf(path), 'r');
  EXPECT_EQ(path, "ref sub page.htm");
}

// Each row fixes the referring page's type and the page's words. It then checks the three flags
// that decideReframe leaves for reframing, the sync icon and the banner.
TEST(ExtractDecisions, ReframeTableForExtractFromAnotherBrowser) {
  struct Case {
    const char* name;
    char refererType;
    bool fromTree;  // the referring page is the navigation tree
    const char* pageWords;
    int reframe, sync, banner;
  } cases[] = {
      {"no referer, typed page below the top", 'o', false, "tasks t1.htm", 1, 1, 1},
      {"referer of type u, typed page", 'u', false, "concepts c1.htm", 1, 1, 1},
      {"referer of type u, typed page at the top", 'u', false, "ref.htm", 1, 1, 1},
      {"referer of type o, page at the top", 'o', false, "tasks.htm", 0, 0, 0},
      {"referer of type o, page of type u", 'o', false, "ui u1.htm", 0, 0, 0},
      {"referer of type u, page of type o", 'u', false, "misc other.htm", 0, 0, 0},
      {"from the tree", 'o', true, "tasks t1.htm", 0, 1, 0},
      {"from the tree, page at the top", 'o', true, "index.htm", 0, 1, 0},
      {"typed referer, same letter", 't', false, "tasks t2.htm", 0, 1, 0},
      {"typed referer, other letter", 'c', false, "tasks t2.htm", 0, 1, 1},
      {"typed referer, page of type o", 'r', false, "index.htm", 0, 1, 1},
  };
  for (const Case& c : cases) {
    ExtractState state;
    state.refererType = c.refererType;
    state.pageWords = c.pageWords;
    // pageType comes from a copy so that pageWords keeps its original text for decideReframe.
    SharedString copy = state.pageWords;
    state.pageType = infoTypeOf(copy);
    // A referral from the tree is modelled by clearing reframe and banner beforehand. The expected
    // rows show decideReframe keeps them cleared while still asking for sync.
    if (c.fromTree) state.reframeWanted = state.bannerWanted = 0;
    decideReframe(state);
    EXPECT_EQ(state.reframeWanted, c.reframe) << c.name;
    EXPECT_EQ(state.syncWanted, c.sync) << c.name;
    EXPECT_EQ(state.bannerWanted, c.banner) << c.name;
  }
}

// backslashCount starts at 3 so the rows can show which variant resets it. Only ExtractS with
// neither Internet Explorer mode nor a frameset brings it to 0.
TEST(ExtractDecisions, OpWordVariants) {
  struct Case {
    const char* opWord;
    int notMsie, isFrameset;
    int reframe, sync, banner, notMsieAfter, noFrame, backslashes;
  } cases[] = {
      {"Extract", 1, 0, 1, 1, 1, 1, 0, 3},   {"ExtractBan", 1, 0, 1, 1, 1, 1, 0, 3},
      {"ExtractN", 1, 0, 0, 0, 0, 1, 1, 3},  {"ExtractNF", 1, 0, 0, 0, 0, 1, 1, 3},
      {"ExtractNF", 0, 0, 0, 1, 0, 0, 1, 3},  // Internet Explorer keeps its sync icon
      {"ExtractN", 1, 1, 0, 0, 0, 1, 0, 3},   // a frameset keeps its frames
      {"ExtractS", 1, 0, 0, 1, 1, 0, 1, 0},  {"ExtractS", 1, 1, 0, 1, 1, 0, 0, 3},
      {"ExtractS", 0, 0, 1, 1, 1, 0, 0, 3},  // no effect for Internet Explorer
      {"extractn", 1, 0, 1, 1, 1, 1, 0, 3},  // variants are case-sensitive
  };
  for (const Case& c : cases) {
    Request request;
    request.opWord = c.opWord;
    request.backslashCount = 3;
    ExtractState state;
    state.notMsieMode = c.notMsie;
    state.isFrameset = c.isFrameset;
    applyOpWordVariants(request, state);
    // The same op word recurs with different flags, so the label joins all three to tell the rows
    // apart.
    std::string name = std::string(c.opWord) + " notMsie " + std::to_string(c.notMsie) +
                       " frameset " + std::to_string(c.isFrameset);
    EXPECT_EQ(state.reframeWanted, c.reframe) << name;
    EXPECT_EQ(state.syncWanted, c.sync) << name;
    EXPECT_EQ(state.bannerWanted, c.banner) << name;
    EXPECT_EQ(state.notMsieMode, c.notMsieAfter) << name;
    EXPECT_EQ(state.noFrameMode, c.noFrame) << name;
    EXPECT_EQ(request.backslashCount, c.backslashes) << name;
  }
}

// The delay starts at 1 second and adds one per full 100000 of summed image area. For example, 300
// by 1000 gives 300000 and 4 seconds, while exactly 100000 already gives 2. The image count
// matters as well: 11 small images give 2 where 10 give 1.
TEST(RefreshDelay, FromTheImageArea) {
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "<img src=a.gif width=100 height=100>";
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "<img width=1 height=1>";
  struct Case {
    const char* name;
    std::string page;
    int seconds;
  } cases[] = {
      {"no image", "<html><body>text</body></html>", 1},
      {"12 images of 100 x 100", twelve, 3},
      {"10 small images", ten, 1},
      {"11 small images", ten + "<img>", 2},
      {"quoted width", "<img width=\"300\" height=1000>", 4},
      {"blanks around the equals sign", "<img width = 300 height=1000>", 1},
      {"upper-case attributes", "<img WIDTH=1000 Height=200>", 3},
      {"first width counts", "<img width=1000 width=1 height=100>", 2},
      {"value read up to its first non-digit", "<img width=400px height=1000>", 5},
      {"attributes across lines", "<img\nwidth=500\theight=1000>", 6},
      {"upper-case tag not counted", "<IMG width=1000 height=1000>", 1},
      {"image without closing bracket ends the search", "<img width=1000 height=1000", 1},
      {"area just below a second", "<img width=99999 height=1>", 1},
      {"area of exactly one second", "<img width=100000 height=1>", 2},
      {"the 32-bit sum wraps", "<img width=65536 height=32768>", 1 + (-2147483647 - 1) / 100000},
  };
  for (const Case& c : cases) EXPECT_EQ(refreshSeconds(c.page), c.seconds) << c.name;
}

// Leading blanks are skipped and a sign is accepted. Reading stops at the first non-digit, and
// text without digits gives 0. A value too large for 32 bits stops at 2147483647, as the last case
// pins.
TEST(RefreshDelay, NodeWordAsANumber) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"42", 42},  {"  7abc", 7}, {"-1", -1}, {"+3", 3},
               {"root", 0}, {"", 0},       {"0", 0},   {"99999999999", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(leadingDecimal32(c.text), c.value) << c.text;
}
