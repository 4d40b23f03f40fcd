/*
 * Shows the topics of a loaded help file in one window, with the contents tree beside the page.
 * ShowHelp is the way in: it reuses the open window when the file is the same, and otherwise loads
 * the file and builds a new one. Topics and tree entries become chm: addresses, whose path
 * THelpBrowser looks up in the TChmFile it shares with the window. A change of page, whether by
 * link, tree or history, comes back through sourceChanged to TopicChanged, which sets the title
 * and marks the entry in the tree.
 */
#include "help/HelpWindow.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QKeySequence>
#include <QPointer>
#include <QSplitter>
#include <QStringDecoder>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include "qtsupport/Text1251.h"
#include "help/Sitemap.h"

namespace help {
namespace {

const QString kScheme = QStringLiteral("chm");
constexpr int kPathRole = Qt::UserRole;
constexpr int kFragmentRole = Qt::UserRole + 1;

// The one help window, or null. The window deletes itself when closed, and QPointer then turns
// null by itself, so ShowHelp never meets a dangling pointer.
QPointer<THelpWindow>& Current() {
  static QPointer<THelpWindow> window;
  return window;
}

// Texts of the file itself: ours are UTF-8, older files are in the
// Windows Cyrillic code page.
QString FileText(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // One wrong byte sequence makes the whole text be decoded again as 1251, rather than leaving
  // replacement marks in it. Plain ASCII reads the same either way.
  if (utf8.hasError()) text = text1251::From1251(bytes);
  return text;
}

// "name.htm#part" → path and fragment; a "file.chm::" in front is dropped.
std::pair<std::string, QString> SplitTopic(const QString& topic, const std::string& folder = "/") {
  QString local = topic;
  // The file part goes before the fragment is cut off: "help.chm::/a.htm#p" becomes "/a.htm#p",
  // then path "/a.htm" and fragment "p".
  if (const qsizetype colons = local.indexOf(QStringLiteral("::")); colons >= 0) local = local.mid(colons + 2);
  QString fragment;
  if (const qsizetype hash = local.indexOf(QLatin1Char('#')); hash >= 0) {
    fragment = local.mid(hash + 1);
    local.truncate(hash);
  }
  std::string path = local.toUtf8().toStdString();
  // Only a path without a leading slash is taken from `folder`: "a.htm" with "/sub/" gives
  // "/sub/a.htm". An empty topic ends up as "/".
  if (path.empty() || path[0] != '/') path = folder + path;
  return {NormalChmPath(path), fragment};
}

bool IsWebLink(const QUrl& url) {
  static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
  return url.isValid() && schemes.contains(url.scheme(), Qt::CaseInsensitive);
}

// Keeps the closing slash, which SplitTopic relies on when it joins: "/sub/toc.hhc" gives "/sub/".
// Without a slash, npos + 1 wraps to 0 and the result is empty.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// A small house, for desktops whose icon theme has no "go-home".
QIcon PaintedHomeIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a 16 by 16 grid and scaled to each size, by 2 for 32
    // pixels, so their coordinates hold for every pixmap.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(QColor(0x2f, 0x55, 0x7f), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xc0, 0x39, 0x2b));
    p.drawPolygon(QPolygonF({QPointF(1.5, 8), QPointF(8, 1.5), QPointF(14.5, 8)}));
    p.setBrush(QColor(0xf2, 0xe3, 0xc6));
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
    p.setBrush(QColor(0x2f, 0x55, 0x7f));
    p.drawRect(QRectF(7, 10.5, 2.5, 4));
    // Painting has to be over before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Adds the entries depth first, at the top level of the tree when `parent` is null. An entry
// without a target gets no path, which OpenContentsItem takes as a heading. `folder` stays the
// same at every depth, because links are relative to the contents file and not to the entry above.
void AddEntries(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TContentsEntry>& entries,
                const std::string& folder) {
  for (const TContentsEntry& entry : entries) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, FileText(entry.Name));
    if (!entry.Local.empty()) {
      const auto [path, fragment] = SplitTopic(FileText(entry.Local), folder);
      item->setData(0, kPathRole, QString::fromStdString(path));
      item->setData(0, kFragmentRole, fragment);
    }
    AddEntries(item, tree, entry.Children, folder);
  }
}

}  // namespace

// ---- THelpBrowser ----

THelpBrowser::THelpBrowser(std::shared_ptr<const TChmFile> file, QWidget* parent)
    : QTextBrowser(parent), FFile(std::move(file)) {
  setObjectName(QStringLiteral("HelpText"));
  setAccessibleName(QStringLiteral("Текст справки"));
  setOpenLinks(true);
  setOpenExternalLinks(false);  // doSetSource sends them out, and keeps them out of the history
}

// DecodedMode takes the path literally, so a "%" or "#" in an object's name remains part of the
// name. PathOf undoes this with FullyDecoded; the two must stay a pair.
QUrl THelpBrowser::TopicUrl(const std::string& path, const QString& fragment) {
  QUrl url;
  url.setScheme(kScheme);
  url.setPath(QString::fromStdString(path), QUrl::DecodedMode);
  if (!fragment.isEmpty()) url.setFragment(fragment, QUrl::DecodedMode);
  return url;
}

// NormalChmPath never returns an empty text, so an empty answer can only mean an address of
// another scheme.
std::string THelpBrowser::PathOf(const QUrl& url) {
  if (url.scheme() != kScheme) return std::string();
  return NormalChmPath(url.path(QUrl::FullyDecoded).toUtf8().toStdString());
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  // A picture "b.gif" named in chm:/dir/a.htm is looked up as "/dir/b.gif".
  const QUrl url = name.isRelative() ? source().resolved(name) : name;
  const std::string* bytes = FFile->Find(PathOf(url));
  // An empty answer, never a null one: on a null one Qt reads file: names
  // from the disk itself (/dev/zero without end, a FIFO for ever).
  if (bytes == nullptr || bytes->size() > kMaxHelpResource) {
    if (type == QTextDocument::StyleSheetResource || type == QTextDocument::HtmlResource)
      return QVariant::fromValue(QString());
    return QVariant::fromValue(QByteArray());
  }
  // A style sheet goes out as decoded text, whereas a page goes out as bytes and leaves Qt to work
  // out its encoding.
  if (type == QTextDocument::StyleSheetResource) return FileText(*bytes);
  return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

void THelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  const QUrl url = name.isRelative() ? source().resolved(name) : name;
  if (url.scheme() != kScheme) {
    // The web and mail belong to the desktop's programs, never to this
    // window; a link to a local file or program is not followed at all.
    if (IsWebLink(url)) QDesktopServices::openUrl(url);
    else QApplication::beep();
    return;
  }
  // Checked before the base class is called, so a dead link leaves the page shown and the history
  // as they were.
  if (!FFile->Contains(PathOf(url))) {
    QApplication::beep();
    return;
  }
  // The resolved address is passed on, not `name`, so that source() stays absolute and the next
  // relative link can be resolved against it.
  QTextBrowser::doSetSource(url, type);
}

// ---- THelpWindow ----

THelpWindow::THelpWindow(std::shared_ptr<const TChmFile> file, const QString& fileName)
    : QMainWindow(nullptr), FFile(std::move(file)), FFileName(fileName) {
  setObjectName(QStringLiteral("HelpWindow"));
  // The tool bar stays where it is: no menu to hide it.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_DeleteOnClose);
  // The help window alone must not keep the program running.
  setAttribute(Qt::WA_QuitOnClose, false);

  FBrowser = new THelpBrowser(FFile, this);
  FContents = new QTreeWidget(this);
  FContents->setObjectName(QStringLiteral("HelpContents"));
  FContents->setAccessibleName(QStringLiteral("Содержание"));
  FContents->setHeaderHidden(true);
  FContents->setUniformRowHeights(true);
  FContents->setRootIsDecorated(true);

  auto* tools = new QToolBar(QStringLiteral("Справка"), this);
  tools->setObjectName(QStringLiteral("HelpTools"));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->setMovable(false);
  auto addAction = [&](const char* objectName, const QIcon& icon, const QString& text, const QKeySequence& keys) {
    QAction* action = tools->addAction(icon, text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(keys);
    action->setToolTip(text + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    if (QWidget* button = tools->widgetForAction(action)) {
      button->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Button"));
      button->setAccessibleName(text);
    }
    return action;
  };
  // The desktop's own icons where its theme has them.
  FBack = addAction("HelpBack", QIcon::fromTheme(QStringLiteral("go-previous"), style()->standardIcon(QStyle::SP_ArrowBack)),
                    QStringLiteral("Назад"), QKeySequence(QKeySequence::Back));
  FForward = addAction("HelpForward",
                       QIcon::fromTheme(QStringLiteral("go-next"), style()->standardIcon(QStyle::SP_ArrowForward)),
                       QStringLiteral("Вперёд"), QKeySequence(QKeySequence::Forward));
  FHomeAction = addAction("HelpHome", QIcon::fromTheme(QStringLiteral("go-home"), PaintedHomeIcon()),
                          QStringLiteral("В начало"), QKeySequence(Qt::ALT | Qt::Key_Home));
  auto* closeAction = new QAction(QStringLiteral("Закрыть"), this);
  closeAction->setObjectName(QStringLiteral("HelpClose"));
  closeAction->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
  closeAction->setShortcutContext(Qt::WindowShortcut);
  connect(closeAction, &QAction::triggered, this, &QWidget::close);
  // The qualifier is needed because the lambda addAction above hides the member of that name. The
  // action has no button, and its shortcuts work only once it belongs to a widget.
  QWidget::addAction(closeAction);
  FBack->setEnabled(false);
  FForward->setEnabled(false);
  connect(FBack, &QAction::triggered, FBrowser, &QTextBrowser::backward);
  connect(FForward, &QAction::triggered, FBrowser, &QTextBrowser::forward);
  connect(FHomeAction, &QAction::triggered, this, &THelpWindow::GoHome);
  connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QAction::setEnabled);
  connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QAction::setEnabled);
  connect(FBrowser, &QTextBrowser::sourceChanged, this, &THelpWindow::TopicChanged);
  connect(FContents, &QTreeWidget::itemClicked, this, &THelpWindow::OpenContentsItem);
  connect(FContents, &QTreeWidget::itemActivated, this, &THelpWindow::OpenContentsItem);

  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->addWidget(FContents);
  FSplitter->addWidget(FBrowser);
  // When the window grows, the added width goes to the page and the contents keep theirs.
  FSplitter->setStretchFactor(0, 0);
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setChildrenCollapsible(false);

  addToolBar(tools);
  setCentralWidget(FSplitter);

  // Runs only now because it sets the splitter's sizes, which needs both panes in place.
  BuildContents();
  // Stays empty when the file names no default topic or one it does not hold; ShowTopic then makes
  // the first topic shown the home page.
  FHome = FFile->Contains(FFile->DefaultTopic()) ? FFile->DefaultTopic() : std::string();
  const QString title = FileText(FFile->Title());
  setWindowTitle(title.isEmpty() ? QFileInfo(fileName).fileName() : title);
  resize(900, 640);
}

void THelpWindow::BuildContents() {
  const std::string* hhc = FFile->Find(FFile->ContentsFile());
  if (hhc == nullptr) {
    // Without a contents file, the first one the file holds will do.
    for (const std::string& path : FFile->Paths()) {
      // Paths() is sorted, so the first match is the same at each run. The ending is compared in
      // lower case, and ".HHC" counts too.
      if (path.size() > 4 && QString::fromStdString(path.substr(path.size() - 4)).toLower() == QStringLiteral(".hhc")) {
        hhc = FFile->Find(path);
        AddEntries(nullptr, FContents, ParseSitemap(*hhc), FolderOf(path));
        break;
      }
    }
  } else {
    AddEntries(nullptr, FContents, ParseSitemap(*hhc), FolderOf(FFile->ContentsFile()));
  }
  // Opened before the width is measured, since the tree view sizes a column by the rows laid out,
  // and folded entries are not among them. The measuring goes through QAbstractItemView because
  // QTreeView makes sizeHintForColumn protected.
  FContents->expandAll();
  FContents->setVisible(FContents->topLevelItemCount() > 0);
  // Wide enough for the longest entry, within reason.
  const int wanted = static_cast<const QAbstractItemView*>(FContents)->sizeHintForColumn(0) + 2 * FContents->frameWidth() +
                     FContents->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + fontMetrics().averageCharWidth() * 2;
  const int limit = fontMetrics().averageCharWidth() * 48;
  FSplitter->setSizes({std::min(wanted, limit), 1000});
}

std::string THelpWindow::CurrentTopic() const { return THelpBrowser::PathOf(FBrowser->source()); }

void THelpWindow::ShowTopic(const std::string& path, const QString& fragment) {
  if (FHome.empty()) FHome = path;
  FBrowser->setSource(THelpBrowser::TopicUrl(path, fragment));
}

void THelpWindow::GoHome() {
  if (!FHome.empty()) ShowTopic(FHome);
}

void THelpWindow::OpenContentsItem(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const QString path = item->data(0, kPathRole).toString();
  // A heading has no page of its own, so choosing it folds or unfolds its entries.
  if (path.isEmpty()) {
    item->setExpanded(!item->isExpanded());
    return;
  }
  ShowTopic(path.toStdString(), item->data(0, kFragmentRole).toString());
}

void THelpWindow::TopicChanged(const QUrl& url) {
  // The page's own title comes first, then the file's; with neither, the window keeps the title it
  // has.
  const QString topicTitle = FBrowser->documentTitle().trimmed();
  const QString fileTitle = FileText(FFile->Title());
  if (!topicTitle.isEmpty()) setWindowTitle(topicTitle);
  else if (!fileTitle.isEmpty()) setWindowTitle(fileTitle);

  // The contents follow the topic, whichever way it was reached.
  const QString path = QString::fromStdString(THelpBrowser::PathOf(url));
  // Fragments are not compared, so of several entries for one page the first in the tree is
  // marked. Setting the current item raises neither itemClicked nor itemActivated, and so does not
  // open the topic again.
  for (QTreeWidgetItemIterator it(FContents); *it != nullptr; ++it) {
    if ((*it)->data(0, kPathRole).toString() == path) {
      FContents->setCurrentItem(*it);
      FContents->scrollToItem(*it);
      return;
    }
  }
  FContents->clearSelection();
}

// ---- ShowHelp ----

THelpWindow* CurrentHelpWindow() { return Current().data(); }

bool ShowHelp(QWidget* owner, const QString& chmFile, const QString& topic) {
  const QString fileName = QFileInfo(chmFile).absoluteFilePath();
  THelpWindow* window = Current().data();

  std::shared_ptr<const TChmFile> file;
  // While its window is open, a file is not read again; changes on disk show only after the window
  // has been closed.
  if (window != nullptr && window->FileName() == fileName) {
    file = window->File();
  } else {
    std::unique_ptr<TChmFile> opened = TChmFile::Open(text1251::FileName(fileName));
    if (!opened) return false;
    file = std::move(opened);
  }
  const auto [path, fragment] = SplitTopic(topic);
  // The topic is checked before the old window is touched, so a failed call leaves the help on
  // screen as it was.
  if (!file->Contains(path)) return false;

  // A window is tied to the file it was built with, so another file needs a new window; deleting
  // null is harmless.
  if (window == nullptr || window->File() != file) {
    delete window;
    window = new THelpWindow(file, fileName);
    Current() = window;
    if (owner != nullptr) {
      window->setWindowIcon(owner->windowIcon());
      // Passing `window` as the context drops the connection when the window goes first, so the
      // lambda never deletes it twice. The window has no parent, which is why its end is tied to
      // the owner here and to the program's end below.
      QObject::connect(owner, &QObject::destroyed, window, [window] { delete window; });
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
  }
  window->ShowTopic(path, fragment);
  // A window already in view keeps the size the user gave it.
  if (window->isMinimized() || !window->isVisible()) window->showMaximized();
  window->raise();
  window->activateWindow();
  return true;
}

}  // namespace help
