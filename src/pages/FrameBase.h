#pragma once
#include <QWidget>

class TDeclClass;

// A data-entry page of the main window. It is made over the main window's
// declaration field, not the declaration: the window may replace the object,
// and the page must always reach the one the window owns now.
class TFrBase : public QWidget {
  Q_OBJECT
public:
  // owner: the page host of the main window, which the page fills.
  TFrBase(QWidget* owner, TDeclClass** declRef, bool langEnglish);

  // Writes the page's boxes into the declaration.
  virtual void StoreToDecl() = 0;
  // True when StoreToDecl would change the declaration. Cheap: it compares
  // the page's own values only, so it may run on every keystroke.
  virtual bool HasEdits() const = 0;
  // Flips LangEnglish and sets every text of the page for the new language.
  virtual void SwitchLanguage() = 0;

  bool LangEnglish = false;

signals:
  // The page changed the declaration itself (the incomes page's dialogs do).
  void DeclChanged();

protected:
  TDeclClass& Decl() const { return **FDeclRef; }

  TDeclClass** FDeclRef;
};
