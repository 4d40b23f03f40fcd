#pragma once
#include <cstddef>
#include <memory>

#include <QString>
#include <QTextBrowser>
#include <QMainWindow>
#include <QUrl>
#include <QWidget>

#include "help/ChmFile.h"

class QAction;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace help {

// Opens the program's help window, maximised, at the topic of the .chm file; returns false,
// showing nothing, when the file cannot be read or has no such topic.
bool ShowHelp(QWidget* owner, const QString& chmFile, const QString& topic);

class THelpWindow;
// The help window on show, or null. There is at most one.
THelpWindow* CurrentHelpWindow();

// The largest object the window takes from a help file (a picture, a style
// sheet, a topic); ours are all under 64 KiB. A larger one is not shown.
constexpr std::size_t kMaxHelpResource = std::size_t{4} << 20;

// Topics and their pictures and style sheets come from the help file and from
// nowhere else, neither the disk nor the network; links to the web and mail
// (http, https, mailto) go to the desktop's own programs.
class THelpBrowser : public QTextBrowser {
  Q_OBJECT
public:
  THelpBrowser(std::shared_ptr<const TChmFile> file, QWidget* parent = nullptr);

  // chm:/path#fragment for a topic of the file.
  static QUrl TopicUrl(const std::string& path, const QString& fragment = QString());
  // The path in the file that a chm: link names, or empty for other links.
  static std::string PathOf(const QUrl& url);

  QVariant loadResource(int type, const QUrl& name) override;

protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
  std::shared_ptr<const TChmFile> FFile;
};

// A main window of its own, so that assistive technology sees a window named
// by its title; Escape and Ctrl+W close it.
class THelpWindow : public QMainWindow {
  Q_OBJECT
public:
  THelpWindow(std::shared_ptr<const TChmFile> file, const QString& fileName);

  const QString& FileName() const { return FFileName; }
  const std::shared_ptr<const TChmFile>& File() const { return FFile; }
  THelpBrowser* Browser() const { return FBrowser; }
  QTreeWidget* Contents() const { return FContents; }
  // The topic shown, as a path of the file.
  std::string CurrentTopic() const;

  // Shows a topic that the file holds ("/name.htm", with an optional "#anchor").
  void ShowTopic(const std::string& path, const QString& fragment = QString());

private:
  void BuildContents();
  void TopicChanged(const QUrl& url);
  void GoHome();
  void OpenContentsItem(QTreeWidgetItem* item);

  std::shared_ptr<const TChmFile> FFile;
  QString FFileName;
  std::string FHome;
  THelpBrowser* FBrowser;
  QTreeWidget* FContents;
  QSplitter* FSplitter;
  QAction* FBack;
  QAction* FForward;
  QAction* FHomeAction;
};

}  // namespace help
