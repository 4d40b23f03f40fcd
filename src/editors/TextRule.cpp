/*
 * Carries an editing question from the box's UTF-8 into Windows-1251 and the answer back, so that
 * a derived rule can count one byte per character. Type, TypeOver and Judge only work out an
 * answer; Commit alone changes the remembered text. PutBack restores that text, so Commit has to
 * follow each change that stands.
 */
#include "editors/TextRule.h"

#include "model/Codepage.h"

#include <algorithm>

namespace textrule {

std::optional<std::string> To1251(std::string_view utf8) { return codepage::Utf8ToCp1251(utf8); }

std::string FromCp1251(std::string_view cp1251) { return codepage::Cp1251ToUtf8(cp1251); }

}  // namespace textrule

TTypedChar TTextRule::Type(std::string_view shown, std::size_t caret, std::string_view ch) const {
  const auto text = textrule::To1251(shown);
  const auto byte = textrule::To1251(ch);
  // A character the declaration could not store is never typed.
  if (!text || !byte || byte->size() != 1) return {};
  // TypedCharacter is promised a caret within the text: 12 in a ten-character text arrives as 10.
  const TTyped1251 typed = TypedCharacter(*text, std::min(caret, text->size()), (*byte)[0]);
  TTypedChar out;
  out.BlankAt = typed.BlankAt;
  if (typed.Put) out.Put = textrule::FromCp1251(std::string(1, *typed.Put));
  return out;
}

TTypedOver TTextRule::TypeOver(std::string_view shown, std::size_t from, std::size_t to,
                               std::string_view ch) const {
  const auto text = textrule::To1251(shown);
  const auto byte = textrule::To1251(ch);
  if (!text || !byte || byte->size() != 1) return {true, std::nullopt, from};
  to = std::min(to, text->size());
  // Cutting can leave nothing selected, as [10, 12) of ten characters becomes [10, 10); answering
  // "not handled" here keeps `from` < `to` for TypedOverSelection.
  if (from >= to) return {};
  TTypedOver over = TypedOverSelection(*text, from, to, (*byte)[0]);
  if (over.Text) over.Text = textrule::FromCp1251(*over.Text);
  return over;
}

TJudgedText TTextRule::Judge(std::string_view shown, std::size_t caret, std::size_t caretBefore) const {
  TJudgedText judged = JudgeChange(textrule::To1251(shown), caret, caretBefore);
  // Putting in the text the box already holds would be no change at all.
  if (judged.Put && judged.Text == shown) judged = Keep();
  return judged;
}

int TTextRule::Commit(std::string_view shown, bool) {
  const bool changed = shown != FLastText;
  FLastText = shown;
  return changed ? 1 : 0;
}

TJudgedText TTextRule::Show(std::string_view text1251, std::optional<std::size_t> caret) {
  return {true, textrule::FromCp1251(text1251), caret};
}
