/*
 * Checks how the markup of a help contents file becomes a tree of entries. The first two tests
 * build markup with Item, parse it with ParseSitemap and let Shape flatten the tree to one line,
 * so that names, targets and nesting are compared in a single string. A table holds loosely
 * written and broken input. The last test walks the tree itself, because it needs the depth and
 * the number of entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "help/Sitemap.h"

namespace {

using help::ParseSitemap;
using help::TContentsEntry;

// The tree as one line: name=local, children in brackets.
std::string Shape(const std::vector<TContentsEntry>& entries) {
  // The recursion starts a fresh string for each level, so the space goes only between siblings
  // and not after an opening bracket.
  std::string out;
  for (const TContentsEntry& e : entries) {
    if (!out.empty()) out += ' ';
    out += e.Name + "=" + e.Local;
    if (!e.Children.empty()) out += "[" + Shape(e.Children) + "]";
  }
  return out;
}

// Both texts go into the markup as they are. A caller can therefore pass entities, but a plain
// double quote would end the attribute early.
std::string Item(const std::string& name, const std::string& local) {
  return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name +
         "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
}

TEST(Sitemap, NestedListsBecomeChildrenOfTheItemBeforeThem) {
  // The first object has another type than text/sitemap and must not become an entry.
  const std::string hhc = "<HTML><BODY>\n"
                          "<OBJECT type=\"text/site properties\"><param name=\"Window Styles\" value=\"1\"></OBJECT>\n"
                          "<UL>" + Item("Запуск", "запуск.htm") + Item("Окно", "okno.htm") +
                          "<UL>" + Item("Клавиши", "keys.htm") + "<UL>" + Item("Глубже", "deep.htm") + "</UL>" +
                          "</UL>" + Item("Конец", "end.htm") + "</UL></BODY></HTML>";
  EXPECT_EQ(Shape(ParseSitemap(hhc)), "Запуск=запуск.htm Окно=okno.htm[Клавиши=keys.htm[Глубже=deep.htm]] Конец=end.htm");
}

TEST(Sitemap, ReadsWhatEditorsAndOtherCompilersWrite) {
  const struct {
    const char* Name;
    std::string Html;
    std::string Shape;
  } cases[] = {
      {"lower case, single quotes, unquoted value",
       "<ul><li><object type='text/sitemap'><param name=name value=A><param name='local' value='a.htm'></object></ul>",
       "A=a.htm"},
      {"entities in names", "<UL>" + Item("Ввод &amp; вывод &#8212; &#x41;&lt;&gt;&quot;", "a.htm") + "</UL>",
       "Ввод & вывод — A<>\"=a.htm"},
      {"a heading without a topic", "<UL>" + Item("Раздел", "") + "<UL>" + Item("A", "a.htm") + "</UL></UL>",
       "Раздел=[A=a.htm]"},
      {"comments hide items", "<UL><!-- " + Item("Скрыто", "x.htm") + " -->" + Item("A", "a.htm") + "</UL>", "A=a.htm"},
      {"an unclosed list and object", "<UL>" + Item("A", "a.htm") + "<UL><LI><OBJECT type=\"text/sitemap\">", "A=a.htm"},
      {"more closing than opening", "</UL></UL><UL>" + Item("A", "a.htm") + "</UL></UL>", "A=a.htm"},
      {"only the first Name and Local count",
       "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A\"><param name=\"Name\" value=\"B\">"
       "<param name=\"Local\" value=\"a.htm\"><param name=\"Local\" value=\"b.htm\"></OBJECT></UL>",
       "A=a.htm"},
      {"a broken entity stays as it is", "<UL>" + Item("A &amp B &#xZZ; &#99999999;", "a.htm") + "</UL>",
       "A &amp B &#xZZ; \xEF\xBF\xBD=a.htm"},
      {"an unterminated tag ends the text", "<UL>" + Item("A", "a.htm") + "<param name=\"x", "A=a.htm"},
      {"nothing at all", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Shape(ParseSitemap(c.Html)), c.Shape) << c.Name;
}

TEST(Sitemap, VeryDeepNestingStopsAtTheLimit) {
  std::string hhc;
  // No list is closed, so each item asks for one level more than the item before it.
  for (int i = 0; i < 1000; ++i) hhc += "<UL>" + Item("x", "x.htm");
  int depth = 0;
  const std::vector<TContentsEntry> tree = ParseSitemap(hhc);
  ASSERT_EQ(tree.size(), 1u);
  std::size_t total = 0;
  // Only the last entry of each level is followed. The total can reach 1000 only if the entries
  // before it have no children.
  for (const std::vector<TContentsEntry>* level = &tree; !level->empty(); level = &level->back().Children) {
    ++depth;
    total += level->size();
  }
  EXPECT_EQ(depth, help::kMaxContentsDepth);
  EXPECT_EQ(total, 1000u);  // nothing is lost: the deepest level takes the rest
}

}  // namespace
