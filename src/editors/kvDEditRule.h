#pragma once
#include "editors/TextRule.h"

// The colour a date box shows its text in.
enum class TDateColour { Black, Blue, Red };

// The rules of TkvDEdit: one date dd.mm.yyyy over the fixed mask
// "  .  .    ". Digits are typed over the mask positions and the caret steps
// over the points; backspace and Delete blank a digit. Whatever is typed,
// pasted or set, the box keeps ten characters with its two points in place:
// a change that would move or remove a point is undone. A finished text is
// never refused, only marked: black for a valid date within
// [MinDate, MaxDate], blue for a valid date outside it, red for anything else.
// Only digits and blanks stand between the points: a change that brings in
// anything else is undone too.
class TkvDEditRule : public TTextRule {
public:
  static constexpr std::string_view kEmptyMask = "  .  .    ";

  TkvDEditRule() : TTextRule(std::string(kEmptyMask)) {}

  // Bounds written dd.mm.yyyy (UTF-8); read at every change.
  std::string MinDate = "01.01.1900";
  std::string MaxDate = "01.01.2002";

  // The text when it is a valid date within the bounds, otherwise the empty mask.
  const std::string& SDate() const { return FSDate; }
  // The text is a valid date within the bounds and has no blank.
  bool IsCorr() const { return FIsCorr; }
  TDateColour Colour() const { return FColour; }

  // Ten characters with a point at the third and the sixth place and nowhere else.
  static bool HasMaskShape(std::string_view text1251);
  // The mask's shape with digits or blanks in every other place.
  static bool IsDateText(std::string_view text1251);

  // Validates the text and counts one change event more when the editor put
  // a text in (the box reports the put-in text and the change that caused it).
  int Commit(std::string_view shown, bool put) override;
  // Judges the last text again against the bounds, as a change would.
  void Recheck();

protected:
  TTyped1251 TypedCharacter(const std::string& text, std::size_t caret, char ch) const override;
  // A digit over a selection blanks the selected digits, keeps the points and
  // goes into the first digit place of the selection (or the next one after a
  // selected point alone).
  TTypedOver TypedOverSelection(const std::string& text, std::size_t from, std::size_t to, char ch) const override;
  TJudgedText JudgeChange(const std::optional<std::string>& text, std::size_t caret,
                          std::size_t caretBefore) const override;

private:
  void Validate();

  std::string FSDate = std::string(kEmptyMask);
  bool FIsCorr = false;
  TDateColour FColour = TDateColour::Black;
};
