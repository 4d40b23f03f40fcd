#pragma once
#include "editors/FilteredEdit.h"

#include <cstdint>
#include <string>

// What a TMaskedEdit field holds.
enum TEditTypeControlEnum {
  edtCurrency,  // an amount with "." as the decimal separator
  edtDigital,   // digits only
  edtChar,      // anything but digits
  edtNone,      // anything
};

// Edit box for amounts, codes, numbers, names and free texts. Typed
// characters are filtered by kind and length; after every change the whole
// text is judged again and a refused text is replaced by the last accepted one.
class TMaskedEdit : public TFilteredEdit {
  Q_OBJECT
public:
  explicit TMaskedEdit(QWidget* parent = nullptr);

  // Changing the kind or the limits does not re-examine the current text;
  // the next change does.
  TEditTypeControlEnum EditType() const { return FEditType; }
  void SetEditType(TEditTypeControlEnum type) { FEditType = type; }
  // edtCurrency: most digits before the decimal point; other kinds: most
  // characters. 0 means no limit.
  std::uint16_t WholeLength() const { return FWholeLength; }
  void SetWholeLength(std::uint16_t length) { FWholeLength = length; }
  // edtCurrency: most digits after the decimal point; 0 means no limit.
  std::uint16_t FractionalLength() const { return FFractionalLength; }
  void SetFractionalLength(std::uint16_t length) { FFractionalLength = length; }

protected:
  std::optional<char> TypedCharacter(char ch) override;
  void TextChanged() override;

private:
  bool FitsLength(std::size_t length) const { return FWholeLength == 0 || length <= FWholeLength; }
  // A text that converts as an amount and meets both limits.
  bool IsAmountWithinLimits(const std::string& text) const;
  bool IsRefused(const std::string& text) const;
  void PutBack(const QString& text);

  TEditTypeControlEnum FEditType = edtCurrency;
  std::uint16_t FWholeLength = 0;
  std::uint16_t FFractionalLength = 0;
  QString FLastText;
  bool FReverting = false;
};
