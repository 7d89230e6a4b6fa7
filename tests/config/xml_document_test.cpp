// The XML reader and writer: exact output bytes, escaping, and the reader's
// tolerance of what it does not understand or what was cut off.
#include "config/xml_document.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Reads the children of the element just opened as name/text pairs, skipping
// any child that holds children of its own.
std::vector<std::pair<std::string, std::string>> read_leaves(xml_reader& r) {
  // Ends when next_child() returns false, that is at the close of the element being read or at the
  // end of the input.
  std::vector<std::pair<std::string, std::string>> out;
  std::string tag;
  while (r.next_child(tag)) {
    // Only children named junk, matched in any case, are skipped. Every other child is read as
    // text.
    if (xml_name_is(tag, "junk")) {
      r.skip_element();
      continue;
    }
    out.emplace_back(tag, r.read_text());
  }
  return out;
}

}  // namespace

// Each element inside root is indented four spaces. close_element(true) ends its line, and
// write_newline() adds the final blank line. depth() returns to 0 once root is closed.
TEST(XmlWriter, RootWithTwoTextElementsGivesFourLines) {
  std::string out;
  xml_writer w(out);
  w.open_element("root", true);
  w.write_element("a", "one");
  w.write_int_element("b", -42);
  w.close_element(true);
  w.write_newline();
  EXPECT_EQ(out,
            "<root>\n"
            "    <a>one</a>\n"
            "    <b>-42</b>\n"
            "</root>\n"
            "\n");
  EXPECT_EQ(w.depth(), 0);
}

// The header is followed by a blank line. Indentation grows by four spaces per open level, so the
// leaf at depth 3 has twelve.
TEST(XmlWriter, HeaderAndNestedIndentation) {
  std::string out;
  xml_writer w(out);
  w.write_header();
  w.open_element("l0", true);
  w.open_element("l1", true);
  w.open_element("l2", true);
  w.write_element("leaf", "");
  w.close_element(true);
  w.close_element(true);
  w.close_element(true);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "\n"
            "<l0>\n"
            "    <l1>\n"
            "        <l2>\n"
            "            <leaf></leaf>\n"
            "        </l2>\n"
            "    </l1>\n"
            "</l0>\n");
}

// The name is escaped as well: "a<b" becomes "a&lt;b" in both the opening and the closing tag.
TEST(XmlWriter, EscapesOnlyMarkupBytesInTextAndNames) {
  std::string out;
  xml_writer w(out);
  // Quotes, apostrophes and Latin-1 bytes pass through unchanged.
  w.write_element("a<b", "x<y>z & \"q\" 'r' \xE9\xFF");
  EXPECT_EQ(out, "<a&lt;b>x&lt;y&gt;z &amp; \"q\" 'r' \xE9\xFF</a&lt;b>\n");
}

// Closing with nothing open writes a fixed placeholder and leaves the depth at zero, so root then
// starts in column 0.
TEST(XmlWriter, CloseWithNothingOpenWritesPlaceholderName) {
  std::string out;
  xml_writer w(out);
  w.close_element(true);
  EXPECT_EQ(out, "</_BOGUS_ENDING_TAG_>\n");
  // A stray close does not push later elements off their indentation.
  w.open_element("root", true);
  w.write_element("a", "1");
  EXPECT_EQ(out, "</_BOGUS_ENDING_TAG_>\n<root>\n    <a>1</a>\n");
}

// Each text is wrapped in a full document and read back. The first next_child() opens root and the
// second opens t.
TEST(XmlRoundTrip, TextsComeBackUnchanged) {
  const std::vector<std::string> texts = {
      "plain",
      "<tag> & </tag>",
      "&amp; &lt; &gt;",          // written as entities of entities
      "&quot; &#65; &copy; &",    // unknown entities are only text
      std::string("\xE9t\xE9 \xA0\xFF\x01", 7),  // Latin-1 and control bytes
      "",
  };
  for (const std::string& text : texts) {
    std::string doc;
    xml_writer w(doc);
    w.write_header();
    w.open_element("root", true);
    w.write_element("t", text);
    w.close_element(true);
    w.write_newline();

    xml_reader r(doc);
    r.skip_declaration();
    std::string tag;
    ASSERT_TRUE(r.next_child(tag));
    ASSERT_TRUE(r.next_child(tag));
    EXPECT_EQ(r.read_text(), text) << "text: " << text;
    // next_child() returns false on the root's closing tag, and open_count() of 0 shows the root
    // was popped.
    EXPECT_FALSE(r.next_child(tag));  // the root's close
    EXPECT_EQ(r.open_count(), 0u);
  }
}

// Only &lt;, &gt; and &amp; are decoded, in a single left-to-right pass.
TEST(XmlReader, UnescapesInOnePassLeftToRight) {
  EXPECT_EQ(xml_unescape("a&lt;b&gt;c&amp;d"), "a<b>c&d");
  // "&amp;lt;" is an ampersand followed by "lt;", not a second entity.
  EXPECT_EQ(xml_unescape("&amp;lt;"), "&lt;");
  // &quot; is not decoded, and &lt without a semicolon stays as it is.
  EXPECT_EQ(xml_unescape("&quot;&lt"), "&quot;&lt");
  EXPECT_EQ(xml_unescape("&"), "&");
}

// read_int() reports success and stores the number; on failure the target keeps its old value. A
// sign is allowed and trailing garbage is ignored, but a leading blank is refused. Values saturate
// at the int32 limits.
TEST(XmlReader, NumberElements) {
  struct number_case {
    std::string text;
    std::optional<int32_t> value;  // nothing: not a number, value kept
  };
  const number_case cases[] = {
      {"42", 42},
      {"+7", 7},
      {"-13", -13},
      {"12abc", 12},
      {"0", 0},
      {"007", 7},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {" 5", std::nullopt},
      {"-x", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"+x", std::nullopt},
      {std::string(150, '1'), INT32_MAX},  // cut to 99 bytes, still saturates
  };
  for (const number_case& c : cases) {
    // "decl" stands on the first line because skip_declaration() passes over that whole line. The
    // following "after" element proves the number element was fully consumed.
    const std::string doc = "decl\n<n>" + c.text + "</n><after>1</after>";
    xml_reader r(doc);
    r.skip_declaration();
    std::string tag;
    ASSERT_TRUE(r.next_child(tag));
    // 555 is the sentinel that a failed read must leave alone.
    int32_t v = 555;
    EXPECT_EQ(r.read_int(v), c.value.has_value()) << "text: " << c.text;
    EXPECT_EQ(v, c.value.value_or(555)) << "text: " << c.text;
    // The element is fully consumed either way.
    ASSERT_TRUE(r.next_child(tag));
    EXPECT_EQ(tag, "after");
  }
}

// Names compare case-insensitively and as whole names. Attributes after the name are ignored, and
// the closing tag may use a different case.
TEST(XmlReader, NamesMatchInAnyCaseAndIgnoreAttributes) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\n"
      "<SYSTEM_CONFIG_LIST version=\"2\">\n"
      "  <Curr_Config lang=\"en\">Aldric</CURR_CONFIG>\n"
      "  <curr_configx>no</curr_configx>\n"
      "</System_Config_List>\n";
  xml_reader r(doc);
  r.skip_declaration();
  std::string tag;
  ASSERT_TRUE(r.next_child(tag));
  EXPECT_TRUE(xml_name_is(tag, "system_config_list"));
  ASSERT_TRUE(r.next_child(tag));
  EXPECT_TRUE(xml_name_is(tag, "curr_config"));
  EXPECT_EQ(r.read_text(), "Aldric");
  ASSERT_TRUE(r.next_child(tag));
  EXPECT_FALSE(xml_name_is(tag, "curr_config"));
  // The text is read only to move past this element.
  r.read_text();
  // The first false is the root's close and the second is the end of input; both must keep
  // returning false.
  EXPECT_FALSE(r.next_child(tag));
  EXPECT_FALSE(r.next_child(tag));
}

// skip_element() consumes nested children and the mixed text between them. The reader then stands
// at b, and after root is closed the tail is read at top level.
TEST(XmlReader, SkippedElementWithNestedChildrenLeavesTheRestIntact) {
  const std::string doc =
      "decl\n"
      "<root>\n"
      "  <a>1</a>\n"
      "  <junk>text<x><y>deep</y><z>2</z></x>more<w>3</w></junk>\n"
      "  <b>2</b>\n"
      "</root>\n"
      "<tail>9</tail>\n";
  xml_reader r(doc);
  r.skip_declaration();
  std::string tag;
  ASSERT_TRUE(r.next_child(tag));
  const auto leaves = read_leaves(r);
  ASSERT_EQ(leaves.size(), 2u);
  EXPECT_EQ(leaves[0], std::make_pair(std::string("a"), std::string("1")));
  EXPECT_EQ(leaves[1], std::make_pair(std::string("b"), std::string("2")));
  EXPECT_EQ(r.open_count(), 0u);
  ASSERT_TRUE(r.next_child(tag));
  EXPECT_EQ(tag, "tail");
}

// The whole first line is skipped whatever it holds, so an element written on it is lost.
TEST(XmlReader, DeclarationLineIsPassedOverWhateverItHolds) {
  const std::string doc = "<root><a>1</a></root> junk\n<second>2</second>";
  xml_reader r(doc);
  r.skip_declaration();
  std::string tag;
  ASSERT_TRUE(r.next_child(tag));
  EXPECT_EQ(tag, "second");
}

// A stray close returns false without popping anything. The following call continues with root.
TEST(XmlReader, StrayClosingTagPopsNothing) {
  xml_reader r("decl\n</stray><root><a>1</a></root>");
  r.skip_declaration();
  std::string tag;
  EXPECT_FALSE(r.next_child(tag));
  EXPECT_EQ(r.open_count(), 0u);
  ASSERT_TRUE(r.next_child(tag));
  EXPECT_EQ(tag, "root");
}

// The limits cut the tag to 10 bytes and the text to 20. The remainder of the element is still
// consumed, so the next element reads normally.
TEST(XmlReader, OverlongTagsAndTextsAreCut) {
  const std::string long_name(200, 'n');
  const std::string long_text(300, 't');
  const std::string doc = "decl\n<" + long_name + ">" + long_text + "</" + long_name + "><next>ok</next>";
  xml_reader r(doc);
  r.skip_declaration();
  std::string tag;
  ASSERT_TRUE(r.next_child(tag, 10));
  EXPECT_EQ(tag, std::string(10, 'n'));
  EXPECT_EQ(r.read_text(20), std::string(20, 't'));
  ASSERT_TRUE(r.next_child(tag));
  EXPECT_EQ(tag, "next");
  EXPECT_EQ(r.read_text(), "ok");
}

// Cutting a document at every byte must end every loop and yield the leaves
// before the cut, in order.
TEST(XmlReader, DocumentCutAtAnyByteLoadsWhatCameBefore) {
  // Cuts run from the empty string to the full document, so every partial state of every element
  // is covered.
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\n"
      "<root>\n"
      "    <a>1</a>\n"
      "    <junk><x>5</x></junk>\n"
      "    <b>2</b>\n"
      "    <c>3</c>\n"
      "</root>\n";
  const std::vector<std::pair<std::string, std::string>> full = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
  for (size_t cut = 0; cut <= doc.size(); ++cut) {
    xml_reader r(std::string_view(doc).substr(0, cut));
    r.skip_declaration();
    std::string tag;
    std::vector<std::pair<std::string, std::string>> got;
    int top_level = 0;
    while (r.next_child(tag)) {
      // Bounds the outer loop, so a reader that never reports the end fails instead of hanging.
      ASSERT_LT(++top_level, 3) << "cut at " << cut;
      // Replaced on each pass, so only the leaves of the last top-level element are kept.
      got = read_leaves(r);
    }
    // A cut inside "<junk" leaves a leaf named by the start of that name.
    std::erase_if(got, [](const auto& leaf) { return std::string_view("junk").starts_with(leaf.first); });
    // What was read must be an in-order prefix of the full list of leaves.
    ASSERT_LE(got.size(), full.size()) << "cut at " << cut;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, full[i].first) << "cut at " << cut;
      // A cut inside a text keeps the digit or nothing.
      EXPECT_TRUE(got[i].second == full[i].second || got[i].second.empty()) << "cut at " << cut;
    }
    if (cut == doc.size()) {
      // Only the uncut document is required to give all three leaves.
      EXPECT_EQ(got, full);
    }
  }
}
