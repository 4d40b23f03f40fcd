#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QMimeData;
class QSettings;
class QWidget;

// What the program remembers between runs, in the user's configuration
// folder ($XDG_CONFIG_HOME/tavelia/tavelia.conf): the declarations last
// opened or saved and the main window's place. The language is not kept:
// every start is in Russian.
namespace app_settings {

// The program's settings file, opened afresh (other copies of the program
// may have written it meanwhile).
std::unique_ptr<QSettings> Open();

// The window's size and place of the last run, wholly on one of the screens
// there are now and never below the window's minimum size; nothing when none
// was kept.
void RestoreWindowPlace(QWidget& window);
void SaveWindowPlace(const QWidget& window);

}  // namespace app_settings

// The one path a file goes by: symbolic links and "." resolved while the file
// is there, the absolute path otherwise. File names are bytes (see Text1251.h).
QString CanonicalFileName(const QString& path);

// True when nothing is at the path (as opposed to a file that cannot be read).
bool FileMissing(const QString& path);

// The declaration a drop brings: one local file whose name ends in ".nrd" in
// any case. Nothing for any other drop, several files among them: the window
// holds one declaration, and which of several was meant would be a guess.
std::optional<QString> DroppedDeclaration(const QMimeData* data);

// A declaration dropped anywhere on the window, over the boxes of a page too,
// goes to `open` once the drop is over; other files dropped there are
// refused. Text without files dropped on a box stays the box's.
void OpenDroppedDeclarations(QWidget& window, std::function<void(const QString&)> open);

// The last declarations opened or saved, most recent first, as items of the
// File menu ("&1 name.nrd" … with Alt+1 … Alt+5) before the item `before`.
// An item whose file is gone says so over `window` and leaves the list.
class TRecentFiles : public QObject {
public:
  static constexpr int kMost = 5;

  // open: what choosing an item whose file is there does with it.
  TRecentFiles(QMenu* menu, QAction* before, std::function<void(const QString&)> open, QWidget* window);

  // A declaration opened or saved goes to the top; the same file is listed once.
  void Add(const QString& file);
  void Remove(const QString& file);
  QStringList Files() const { return FFiles; }
  QList<QAction*> Items() const { return FItems; }
  void SetLanguage(bool english);

private:
  void Choose(const QString& file);
  void Load();
  void Store();
  void Rebuild();

  QMenu* FMenu;
  QAction* FBefore;
  QWidget* FWindow;
  std::function<void(const QString&)> FOpen;
  QStringList FFiles;
  QList<QAction*> FItems;
  QAction* FSeparator = nullptr;
  bool FEnglish = false;
};
