/*
 * Builds the contents tree from an HTML page with a small tolerant scanner. ParseSitemap jumps
 * from one '<' to the next, and ReadTag splits each tag into a name and attributes, whose values
 * pass through DecodeEntities. An entry collects its parameters in pending while its object is
 * open, then joins the list on top of a stack that follows the nesting of ul tags. There is no
 * error result: damaged markup simply yields fewer or differently nested entries.
 */
#include "help/Sitemap.h"

#include <cstdint>
#include <optional>

namespace help {
namespace {

// Changes ASCII letters only, independent of the locale, so bytes of Cyrillic text pass through
// unaltered.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void AppendUtf8(std::string& out, std::uint32_t code) {
  // Zero, surrogates and values past the Unicode range become U+FFFD, so the output is well-formed
  // UTF-8. As an example of the packing, 0x416 (Ж) gives D0 96.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The entity at the start of text ("&amp;"), or nothing; *length gets its size.
std::optional<std::string> Entity(std::string_view text, std::size_t* length) {
  const std::size_t semicolon = text.find(';');
  // The limit keeps a bare '&' from pairing with a semicolon far along in the text. The caller
  // guarantees text[0] == '&', so semicolon is at least 1 and the subtraction below cannot wrap.
  if (semicolon == std::string_view::npos || semicolon > 12) return std::nullopt;
  const std::string_view name = text.substr(1, semicolon - 1);
  *length = semicolon + 1;
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  for (const auto& [n, value] : kNamed)
    if (name == n) return std::string(value);
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  // For "&#x416;" the name is "#x416" and the digits are "416", read in base 16; "&#1046;" gives
  // the same letter in base 10.
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t code = 0;
  for (const char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f') d = Lower(c) - 'a' + 10;
    else return std::nullopt;
    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    if (code > 0x10FFFF) code = 0x110000;  // stays out of range, cannot wrap
  }
  std::string out;
  AppendUtf8(out, code);
  return out;
}

// Decodes in one pass and does not rescan its output, so "&amp;lt;" becomes "&lt;". An '&' that
// starts no known entity is copied as it stands, as in "R&D".
std::string DecodeEntities(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    if (text[i] == '&') {
      if (auto value = Entity(text.substr(i), &length)) {
        out += *value;
        i += length;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// The names are views into the parsed text, which must outlive the tag; the values are decoded
// copies. When an attribute is repeated, the first one is found.
struct TTag {
  std::string_view Name;  // "ul", "/ul", "param"...
  std::vector<std::pair<std::string_view, std::string>> Attributes;

  const std::string* Attribute(std::string_view name) const {
    for (const auto& [n, value] : Attributes)
      if (SameWord(n, name)) return &value;
    return nullptr;
  }
};

// Reads the tag that starts at text[*at] == '<' and moves *at past its '>'.
TTag ReadTag(std::string_view text, std::size_t* at) {
  TTag tag;
  std::size_t i = *at + 1;
  const std::size_t nameStart = i;
  while (i < text.size() && !IsSpace(text[i]) && text[i] != '>' && !(text[i] == '/' && i > nameStart)) ++i;
  // A slash ends the name only after the first character, so "/ul" keeps its slash while "br/"
  // gives "br".
  tag.Name = text.substr(nameStart, i - nameStart);
  for (;;) {
    while (i < text.size() && (IsSpace(text[i]) || text[i] == '/')) ++i;
    if (i >= text.size() || text[i] == '>') break;
    const std::size_t attrStart = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>') ++i;
    const std::string_view name = text.substr(attrStart, i - attrStart);
    while (i < text.size() && IsSpace(text[i])) ++i;
    // Stays empty for an attribute written without '='.
    std::string value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && IsSpace(text[i])) ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        const std::size_t end = text.find(quote, i);
        // A quoted value may contain '>'; one that is never closed takes the rest of the text.
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        value = DecodeEntities(text.substr(i, stop - i));
        i = end == std::string_view::npos ? text.size() : end + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '>') ++i;
        value = DecodeEntities(text.substr(valueStart, i - valueStart));
      }
    }
    if (!name.empty()) tag.Attributes.emplace_back(name, std::move(value));
    if (i == attrStart) ++i;  // a stray character: never stand still
  }
  *at = i < text.size() ? i + 1 : text.size();
  return tag;
}

}  // namespace

std::vector<TContentsEntry> ParseSitemap(std::string_view html) {
  std::vector<TContentsEntry> root;
  // Lists being filled, each with its depth in the tree; only the last one
  // ever grows, so the pointers below it stay valid.
  std::vector<std::pair<std::vector<TContentsEntry>*, int>> lists{{&root, 0}};
  // Set only between a sitemap object and its closing tag, so parameters elsewhere are ignored.
  std::optional<TContentsEntry> pending;

  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
    // Comments are skipped whole, so tags inside them do not count; an unclosed one ends the
    // parsing.
    if (html.substr(at, 4) == "<!--") {
      const std::size_t end = html.find("-->", at + 4);
      if (end == std::string_view::npos) break;
      at = end + 3;
      continue;
    }
    const TTag tag = ReadTag(html, &at);
    if (SameWord(tag.Name, "ul")) {
      // A list after an item holds that item's children.
      auto [list, depth] = lists.back();
      // The first ul finds the root list empty and goes on filling it at depth 0. After an entry
      // A, a ul moves to A's children at depth 1. From depth 31 it goes no deeper and stays with
      // the same list.
      if (!list->empty() && depth + 1 < kMaxContentsDepth) {
        list = &list->back().Children;
        ++depth;
      }
      // Pushed even when the list is unchanged, so that each closing tag has its own element to
      // pop.
      lists.emplace_back(list, depth);
    } else if (SameWord(tag.Name, "/ul")) {
      // The root element is never popped, so a surplus closing tag does no harm and lists.back()
      // stays valid.
      if (lists.size() > 1) lists.pop_back();
    } else if (SameWord(tag.Name, "object")) {
      const std::string* type = tag.Attribute("type");
      if (type != nullptr && SameWord(*type, "text/sitemap")) pending.emplace();
    } else if (SameWord(tag.Name, "param")) {
      if (!pending) continue;
      const std::string* name = tag.Attribute("name");
      const std::string* value = tag.Attribute("value");
      if (name == nullptr || value == nullptr) continue;
      // The first non-empty value of each kind is kept; later ones in the same object are ignored.
      if (SameWord(*name, "Name") && pending->Name.empty()) pending->Name = *value;
      else if (SameWord(*name, "Local") && pending->Local.empty()) pending->Local = *value;
    } else if (SameWord(tag.Name, "/object")) {
      if (pending) lists.back().first->push_back(std::move(*pending));
      pending.reset();
    }
  }
  return root;
}

}  // namespace help
