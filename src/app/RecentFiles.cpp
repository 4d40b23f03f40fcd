#include "app/RecentFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QUrl>
#include <QWidget>

#include "qtsupport/Text1251.h"
#include "ui/Dialogs.h"

namespace {

const QString kFilesKey = QStringLiteral("RecentFiles/Files");
const QString kPlaceKey = QStringLiteral("MainWindow/Geometry");

// A name stands in the settings file as it reads; one that is not UTF-8 by
// its bytes in base64, which a path (always from "/") never begins with.
const QString kBytesPrefix = QStringLiteral("base64:");

QString Encoded(const QString& file) {
  const std::string bytes = text1251::FileName(file);
  const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
  const QString text = QString::fromUtf8(raw);
  if (text.toUtf8() == raw && text.startsWith(QLatin1Char('/'))) return text;
  return kBytesPrefix + QString::fromLatin1(raw.toBase64());
}

QString Decoded(const QString& text) {
  if (text.startsWith(QLatin1Char('/'))) return text1251::FromFileName(text.toStdString());
  if (!text.startsWith(kBytesPrefix)) return QString();
  const auto result = QByteArray::fromBase64Encoding(text.mid(kBytesPrefix.size()).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!result || !result.decoded.startsWith('/')) return QString();
  return text1251::FromFileName(std::string_view(result.decoded.constData(), std::size_t(result.decoded.size())));
}

}  // namespace

namespace app_settings {

std::unique_ptr<QSettings> Open() {
  return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("tavelia"), QStringLiteral("tavelia"));
}

void RestoreWindowPlace(QWidget& window) {
  const QByteArray place = Open()->value(kPlaceKey).toByteArray();
  if (place.isEmpty() || !window.restoreGeometry(place)) return;
  // A file written by hand, or by a build with another minimum.
  window.resize(window.size().expandedTo(window.minimumSize()));
  // Screens come and go between runs, and a window left half past an edge
  // would come back with its title out of reach: the window stands wholly on
  // the screen it mostly stood on (the primary one when none is left there).
  const QRect frame = window.frameGeometry();
  const QScreen* best = nullptr;
  qint64 bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(frame);
    const qint64 area = qint64(common.width()) * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  if (!best) best = QGuiApplication::primaryScreen();
  if (!best) return;
  const QRect area = best->availableGeometry();
  if (area.contains(frame)) return;
  // The frame's margins are the window manager's, not known before the
  // window shows: a title bar's height is room enough to keep.
  QSize margins = frame.size() - window.size();
  if (margins.isNull()) margins = QSize(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
  window.resize(window.size().boundedTo(area.size() - margins).expandedTo(window.minimumSize()));
  const QSize size = window.size() + margins;
  window.move(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - size.width())),
              std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
}

void SaveWindowPlace(const QWidget& window) { Open()->setValue(kPlaceKey, window.saveGeometry()); }

}  // namespace app_settings

QString CanonicalFileName(const QString& path) {
  const std::string bytes = text1251::FileName(path);
  if (char* resolved = ::realpath(bytes.c_str(), nullptr)) {
    const QString canonical = text1251::FromFileName(resolved);
    std::free(resolved);
    return canonical;
  }
  // Plain text work: the name's characters, lone surrogates too, stay as they are.
  return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

bool FileMissing(const QString& path) {
  struct stat st{};
  if (::stat(text1251::FileName(path).c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

std::optional<QString> DroppedDeclaration(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  // The URL's percent escapes are the name's own bytes; toLocalFile would
  // turn bytes that are not UTF-8 into U+FFFD.
  const QByteArray bytes = QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1());
  const QString file = text1251::FromFileName(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  if (!file.endsWith(QStringLiteral(".nrd"), Qt::CaseInsensitive)) return std::nullopt;
  return file;
}

namespace {

// Sees drops before the widget under them: a box of the page would take the
// file's name as text.
class TDropFilter : public QObject {
public:
  TDropFilter(QWidget& window, std::function<void(const QString&)> open)
      : QObject(&window), FWindow(window), FOpen(std::move(open)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &FWindow) return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const std::optional<QString> file = DroppedDeclaration(drag->mimeData());
    if (!file) {
      if (!drag->mimeData() || !drag->mimeData()->hasUrls()) return false;
      drag->ignore();
      return true;
    }
    // Not while a dialog of the window waits for an answer: its work may
    // stand on the declaration shown.
    if (QApplication::activeModalWidget()) {
      drag->ignore();
      return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    // Opened once the drop is over: the question and the load must not keep
    // the program the file came from waiting.
    if (type == QEvent::Drop)
      QMetaObject::invokeMethod(this, [this, name = *file] { FOpen(name); }, Qt::QueuedConnection);
    return true;
  }

private:
  QWidget& FWindow;
  std::function<void(const QString&)> FOpen;
};

}  // namespace

void OpenDroppedDeclarations(QWidget& window, std::function<void(const QString&)> open) {
  window.setAcceptDrops(true);
  qApp->installEventFilter(new TDropFilter(window, std::move(open)));
}

TRecentFiles::TRecentFiles(QMenu* menu, QAction* before, std::function<void(const QString&)> open, QWidget* window)
    : QObject(window), FMenu(menu), FBefore(before), FWindow(window), FOpen(std::move(open)) {
  // The full path shows as the item's hint.
  FMenu->setToolTipsVisible(true);
  Load();
  Rebuild();
  // Another copy of the program may have opened or saved a declaration since.
  connect(FMenu, &QMenu::aboutToShow, this, [this] {
    const QStringList before = FFiles;
    Load();
    if (FFiles != before) Rebuild();
  });
}

void TRecentFiles::Load() {
  FFiles.clear();
  const QStringList stored = app_settings::Open()->value(kFilesKey).toStringList();
  for (const QString& text : stored) {
    const QString file = Decoded(text);
    if (file.isEmpty() || FFiles.contains(file)) continue;
    FFiles << file;
    if (FFiles.size() == kMost) break;
  }
}

void TRecentFiles::Store() {
  QStringList stored;
  for (const QString& file : FFiles) stored << Encoded(file);
  app_settings::Open()->setValue(kFilesKey, stored);
}

void TRecentFiles::Add(const QString& file) {
  const QString canonical = CanonicalFileName(file);
  Load();
  FFiles.removeAll(canonical);
  FFiles.prepend(canonical);
  while (FFiles.size() > kMost) FFiles.removeLast();
  Store();
  Rebuild();
}

void TRecentFiles::Remove(const QString& file) {
  const QString canonical = CanonicalFileName(file);
  Load();
  FFiles.removeAll(canonical);
  FFiles.removeAll(file);
  Store();
  Rebuild();
}

void TRecentFiles::Choose(const QString& file) {
  if (FileMissing(file)) {
    const QString shown = text1251::Readable(QDir::toNativeSeparators(file));
    dialogs::Message(FWindow, QMessageBox::Warning, QStringLiteral("Тавелия"),
                     (FEnglish ? QStringLiteral("The file “%1” was not found; it was removed from the list.")
                               : QStringLiteral("Файл «%1» не найден; он убран из списка."))
                         .arg(shown));
    Remove(file);
    return;
  }
  if (FOpen) FOpen(file);
}

void TRecentFiles::SetLanguage(bool english) {
  FEnglish = english;
  Rebuild();
}

void TRecentFiles::Rebuild() {
  // Items come and go with the list: an empty list leaves no trace in the menu.
  // Later, not now: the item chosen may be the one whose signal runs this.
  for (QAction* item : FItems) {
    FMenu->removeAction(item);
    item->deleteLater();
  }
  FItems.clear();
  if (FSeparator) {
    FMenu->removeAction(FSeparator);
    FSeparator->deleteLater();
    FSeparator = nullptr;
  }
  for (int i = 0; i < FFiles.size(); ++i) {
    const QString file = FFiles[i];
    QString name = text1251::Readable(file.mid(file.lastIndexOf(QLatin1Char('/')) + 1));
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* item = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), FMenu);
    item->setObjectName(QStringLiteral("MRecent%1").arg(i + 1));
    item->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)));
    const QString shown = text1251::Readable(QDir::toNativeSeparators(file));
    item->setToolTip(shown);
    item->setStatusTip((FEnglish ? QStringLiteral("Open %1") : QStringLiteral("Открыть %1")).arg(shown));
    connect(item, &QAction::triggered, this, [this, file] { Choose(file); });
    FMenu->insertAction(FBefore, item);
    FItems << item;
  }
  if (!FItems.isEmpty()) {
    FSeparator = new QAction(FMenu);
    FSeparator->setSeparator(true);
    FSeparator->setObjectName(QStringLiteral("NRecent"));
    FMenu->insertAction(FBefore, FSeparator);
  }
}
