/*
 * Drives the help window through ShowHelp and then by mouse clicks, key presses and direct
 * setSource calls, checking topic, title, contents tree and history after each step.
 * CurrentHelpWindow gives the one window on show, or null, and the tests share it through the
 * HelpWindow fixture, which deletes it after each test. A closed window may live on until its
 * deferred deletion is delivered, so HelpWindowCount delivers that first and is called before
 * CurrentHelpWindow is expected to be null. The tests need a display on which a window can be
 * maximised and become active.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>
#include <QToolButton>
#include <QTreeWidget>

#include "HelpTestFiles.h"
#include "help/HelpWindow.h"

namespace {

using help::CurrentHelpWindow;
using help::ShowHelp;
using help::THelpWindow;
using namespace help_test;

const QString kHelp = QString::fromStdString(kHelpFile);
const QString kHostile = QString::fromStdString(kHostileFile);
const QString kStart = QStringLiteral("запускпрограммы.htm");

// Delivers pending deleteLater requests for all objects before counting; without that, a window
// already closed could still be among the top-level widgets. The cast leaves out other top-level
// widgets, such as the fixture's owner.
int HelpWindowCount() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<THelpWindow*>(w) != nullptr;
  return n;
}

// Clicks the first link to href in the topic shown, as a person would.
void ClickLink(THelpWindow& window, const QString& href) {
  help::THelpBrowser* browser = window.Browser();
  for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.charFormat().anchorHref() != href) continue;
      QTextCursor cursor(browser->document());
      // The middle keeps the point away from neighbouring text: a link at position 100 with 8
      // characters is clicked at 104.
      cursor.setPosition(f.position() + f.length() / 2);
      browser->setTextCursor(cursor);
      // Has to come before cursorRect, which answers in viewport coordinates that change with
      // scrolling.
      browser->ensureCursorVisible();
      // The cursor stands between two characters; one pixel to the right lands on the character
      // after it.
      const QPoint at = browser->cursorRect(cursor).center() + QPoint(1, 0);
      // Confirms that the point hits the link, so a miss is reported here and not as a wrong topic
      // later.
      ASSERT_EQ(browser->anchorAt(at), href);
      QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
      return;
    }
  }
  FAIL() << "no link to " << href.toStdString() << " in " << window.CurrentTopic();
}

void Press(THelpWindow& window, const char* button) {
  auto* b = window.findChild<QToolButton*>(QString::fromLatin1(button));
  ASSERT_NE(b, nullptr) << button;
  // A click on a disabled button does nothing, so without this check the failure would only show
  // up as an unchanged topic.
  ASSERT_TRUE(b->isEnabled()) << button;
  QTest::mouseClick(b, Qt::LeftButton);
}

// A button that is not found counts as not enabled, so this never dereferences null.
bool Enabled(THelpWindow& window, const char* button) {
  auto* b = window.findChild<QToolButton*>(QString::fromLatin1(button));
  return b != nullptr && b->isEnabled();
}

// MatchRecursive reaches nested entries; without it only the top level is searched. Gives null
// when nothing matches, and the first item when several share the text.
QTreeWidgetItem* ContentsItem(THelpWindow& window, const QString& text) {
  const auto found = window.Contents()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

// Leaves no window behind for the next test. TearDown also runs after a failed assertion, and it
// runs before FOwner is destroyed, so the window is deleted while its owner still exists. Deleting
// null, when a test has already closed the window, does nothing.
class HelpWindow : public ::testing::Test {
protected:
  void TearDown() override {
    delete CurrentHelpWindow();
    EXPECT_EQ(HelpWindowCount(), 0);
  }
  QWidget FOwner;
};

TEST_F(HelpWindow, OpensMaximisedAtTheStartTopicWithItsContents) {
  ASSERT_TRUE(ShowHelp(&FOwner, kHelp, kStart));
  THelpWindow* w = CurrentHelpWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isMaximized());
  EXPECT_EQ(w->CurrentTopic(), "/запускпрограммы.htm");
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Запуск программы"));
  EXPECT_TRUE(w->Browser()->toPlainText().contains(QStringLiteral("Сначала на три секунды появляется заставка")));
  EXPECT_TRUE(w->Contents()->isVisible());
  ASSERT_NE(w->Contents()->currentItem(), nullptr);
  EXPECT_EQ(w->Contents()->currentItem()->text(0), QStringLiteral("Запуск программы"));
  EXPECT_FALSE(Enabled(*w, "HelpBackButton"));
  EXPECT_FALSE(Enabled(*w, "HelpForwardButton"));
}

TEST_F(HelpWindow, FollowsLinksAndGoesBackForwardAndHome) {
  ASSERT_TRUE(ShowHelp(&FOwner, kHelp, kStart));
  THelpWindow& w = *CurrentHelpWindow();

  ClickLink(w, QStringLiteral("glavnoe-okno.htm"));
  EXPECT_EQ(w.CurrentTopic(), "/glavnoe-okno.htm");
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Главное окно"));
  EXPECT_EQ(w.Contents()->currentItem()->text(0), QStringLiteral("Главное окно"));
  // Its picture came out of the file.
  const QVariant picture =
      w.Browser()->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("glavnoe-okno.png")));
  // The document may hold the picture as an image, a pixmap or the raw bytes of the file. Each
  // form is tried in turn, because a conversion that does not fit gives a null image.
  QImage image = picture.value<QImage>();
  if (image.isNull()) image = picture.value<QPixmap>().toImage();
  if (image.isNull()) image = QImage::fromData(picture.toByteArray());
  EXPECT_EQ(image.size(), QSize(640, 396));

  ClickLink(w, QStringLiteral("klavishi.htm"));
  EXPECT_EQ(w.CurrentTopic(), "/klavishi.htm");

  // The history is now start, main window, keys. Two steps back reach the start, where Back is
  // disabled; one step forward reaches the main window, with keys still ahead, so Forward stays
  // enabled.
  Press(w, "HelpBackButton");
  EXPECT_EQ(w.CurrentTopic(), "/glavnoe-okno.htm");
  Press(w, "HelpBackButton");
  EXPECT_EQ(w.CurrentTopic(), "/запускпрограммы.htm");
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Запуск программы"));
  EXPECT_FALSE(Enabled(w, "HelpBackButton"));
  Press(w, "HelpForwardButton");
  EXPECT_EQ(w.CurrentTopic(), "/glavnoe-okno.htm");
  EXPECT_TRUE(Enabled(w, "HelpForwardButton"));

  // Home is a new visit and not a step back: it drops the topics ahead, which is why Forward
  // becomes disabled.
  Press(w, "HelpHomeButton");
  EXPECT_EQ(w.CurrentTopic(), "/запускпрограммы.htm");
  EXPECT_FALSE(Enabled(w, "HelpForwardButton"));
}

TEST_F(HelpWindow, TheContentsOpenTheirTopicsAndFollowTheTopicShown) {
  ASSERT_TRUE(ShowHelp(&FOwner, kHelp, kStart));
  THelpWindow& w = *CurrentHelpWindow();
  QTreeWidgetItem* check = ContentsItem(w, QStringLiteral("Проверка декларации"));
  ASSERT_NE(check, nullptr);
  // The rectangle is in viewport coordinates, so the click goes to the viewport. It is invalid for
  // an item that is not laid out, for instance inside a collapsed parent.
  const QRect place = w.Contents()->visualItemRect(check);
  ASSERT_TRUE(place.isValid());
  QTest::mouseClick(w.Contents()->viewport(), Qt::LeftButton, {}, place.center());
  EXPECT_EQ(w.CurrentTopic(), "/proverka.htm");
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Проверка декларации"));

  // A nested entry, reached by a link, is the one marked.
  ClickLink(w, QStringLiteral("stranica-adres.htm"));
  // Compares the items themselves and not just their text.
  EXPECT_EQ(w.Contents()->currentItem(), ContentsItem(w, QStringLiteral("Адрес")));
}

// Opens the desktop's browser instead; here it only notes what it was given.
class TUrlRecorder : public QObject {
  Q_OBJECT
public:
  std::vector<QUrl> Opened;
public slots:
  // Must stay a slot taking one QUrl: QDesktopServices finds it by the name "Open" given to
  // setUrlHandler. Q_OBJECT in a .cpp file is also why the .moc file is included at the end.
  void Open(const QUrl& url) { Opened.push_back(url); }
};

TEST_F(HelpWindow, WebLinksGoToTheDesktopAndBrokenLinksGoNowhere) {
  ASSERT_TRUE(ShowHelp(&FOwner, kHelp, kStart));
  THelpWindow& w = *CurrentHelpWindow();
  TUrlRecorder recorder;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "Open");
  // Goes straight to setSource, so no topic has to contain such a link. The handler is removed
  // right afterwards, so that it does not outlast the local recorder.
  w.Browser()->setSource(QUrl(QStringLiteral("https://example.org/nalog")));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(recorder.Opened.size(), 1u);
  EXPECT_EQ(recorder.Opened[0], QUrl(QStringLiteral("https://example.org/nalog")));
  EXPECT_EQ(w.CurrentTopic(), "/запускпрограммы.htm");
  // The web link must leave no entry in the history either.
  EXPECT_FALSE(Enabled(w, "HelpBackButton"));

  // Neither a local file nor a program is opened from a help file.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
  w.Browser()->setSource(QUrl(QStringLiteral("file:///usr/bin/env")));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  // The count is still the one from the web link: with the handler set for file URLs, an attempt
  // to open this one would have made it two.
  EXPECT_EQ(recorder.Opened.size(), 1u);
  EXPECT_EQ(w.CurrentTopic(), "/запускпрограммы.htm");

  w.Browser()->setSource(QUrl(QStringLiteral("nothing.htm")));
  EXPECT_EQ(w.CurrentTopic(), "/запускпрограммы.htm");
  // The name alone could stay right while the page went blank, so the text is checked too.
  EXPECT_TRUE(w.Browser()->toPlainText().contains(QStringLiteral("Как запустить")));
}

TEST_F(HelpWindow, ASecondHelpRaisesTheSameWindowAtTheNewTopic) {
  ASSERT_TRUE(ShowHelp(&FOwner, kHelp, kStart));
  THelpWindow* first = CurrentHelpWindow();
  ClickLink(*first, QStringLiteral("glavnoe-okno.htm"));
  ASSERT_TRUE(ShowHelp(&FOwner, kHelp, QStringLiteral("spravochniki.htm#kody")));
  // The same pointer means the window was reused, not replaced by an equal one.
  EXPECT_EQ(CurrentHelpWindow(), first);
  EXPECT_EQ(HelpWindowCount(), 1);
  EXPECT_EQ(first->CurrentTopic(), "/spravochniki.htm");
  // The anchor is kept in the browser's source, while CurrentTopic gives the path without it.
  EXPECT_EQ(first->Browser()->source().fragment(), QStringLiteral("kody"));

  // Closed, it is gone; the next Help makes a new one.
  first->close();
  // Counting comes first because it also delivers the deferred deletion that the next line relies
  // on.
  EXPECT_EQ(HelpWindowCount(), 0);
  EXPECT_EQ(CurrentHelpWindow(), nullptr);
  ASSERT_TRUE(ShowHelp(&FOwner, kHelp, kStart));
  EXPECT_EQ(HelpWindowCount(), 1);
}

TEST_F(HelpWindow, GoesWithItsOwner) {
  auto owner = std::make_unique<QWidget>();
  ASSERT_TRUE(ShowHelp(owner.get(), kHelp, kStart));
  owner.reset();
  // Asked straight after the owner is gone, with no events delivered in between: the pointer must
  // already be null and not point to a deleted window.
  EXPECT_EQ(CurrentHelpWindow(), nullptr);
  EXPECT_EQ(HelpWindowCount(), 0);
}

TEST_F(HelpWindow, AFileWithoutContentsShowsTopicsAlone) {
  // The topic is given with a leading slash here and without one in other tests; both forms are
  // accepted.
  ASSERT_TRUE(ShowHelp(&FOwner, QString::fromStdString(kSmallFile), QStringLiteral("/a.htm")));
  THelpWindow& w = *CurrentHelpWindow();
  EXPECT_FALSE(w.Contents()->isVisible());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("A"));
  ClickLink(w, QStringLiteral("b.htm"));
  EXPECT_EQ(w.CurrentTopic(), "/b.htm");
}

TEST_F(HelpWindow, AnUnreadableFileOrMissingTopicShowsNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString empty = dir.filePath(QStringLiteral("empty.chm"));
  WriteBytes(empty.toStdString(), "");
  const QString text = dir.filePath(QStringLiteral("text.chm"));
  WriteBytes(text.toStdString(), "<html>Это не справка</html>");
  std::string small = ReadBytes(kSmallFile);
  // Changes a copy in memory; the result goes to the temporary folder, and small.chm itself stays
  // as it is.
  small[8722] = '\0';  // chmlib divides by zero reading it
  const QString damaged = dir.filePath(QStringLiteral("damaged.chm"));
  WriteBytes(damaged.toStdString(), small);

  // The first four cases fail on the file: absent, empty, not a help file, damaged. The last two
  // have a good file but a topic that is absent or has an empty name.
  const std::pair<QString, QString> cases[] = {
      {dir.filePath(QStringLiteral("missing.chm")), kStart},
      {empty, kStart},
      {text, kStart},
      {damaged, QStringLiteral("a.htm")},
      {kHelp, QStringLiteral("nothing.htm")},
      {kHelp, QString()},
  };
  for (const auto& [file, topic] : cases) {
    SCOPED_TRACE((file + QStringLiteral(" :: ") + topic).toStdString());
    EXPECT_FALSE(ShowHelp(&FOwner, file, topic));
    // Clears up if a case did leave a window, so that one failure does not spread to the cases
    // after it.
    delete CurrentHelpWindow();
    EXPECT_EQ(HelpWindowCount(), 0);
  }

  // A window on show stays as it was.
  ASSERT_TRUE(ShowHelp(&FOwner, kHelp, QStringLiteral("proverka.htm")));
  THelpWindow* open = CurrentHelpWindow();
  // One failure for a topic and one for a file: either must be noticed before the open window is
  // changed.
  EXPECT_FALSE(ShowHelp(&FOwner, kHelp, QStringLiteral("nothing.htm")));
  EXPECT_FALSE(ShowHelp(&FOwner, damaged, QStringLiteral("a.htm")));
  EXPECT_EQ(CurrentHelpWindow(), open);
  EXPECT_EQ(open->CurrentTopic(), "/proverka.htm");
  EXPECT_TRUE(open->isVisible());
}

// A named resource the document holds or gets, as bytes, text or a picture.
bool HasContent(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QByteArray: return !value.toByteArray().isEmpty();
    case QMetaType::QString: return !value.toString().isEmpty();
    case QMetaType::QImage: return !value.value<QImage>().isNull();
    case QMetaType::QPixmap: return !value.value<QPixmap>().isNull();
    default: return value.isValid();
  }
}

// The topic of hostile.chm asks for /dev/zero, a FIFO, the network and paths
// out of the file, as pictures and style sheets, beside pictures of the file
// at and past the bound. Read from the disk, the first fills the memory and
// the second waits for ever.
TEST_F(HelpWindow, EveryResourceComesFromTheFileWithinTheBoundOrNowhere) {
  // The same path appears in the cases below and must stay equal to them.
  const char* const fifo = "/tmp/tavelia-help-test.fifo";
  const bool made = ::mkfifo(fifo, 0600) == 0;
  if (!made) {
    // A FIFO left by another run is accepted; any other error stops the test, as the case would
    // then check nothing.
    ASSERT_EQ(errno, EEXIST) << fifo;
  }
  // Removes the FIFO when the test ends, also when an ASSERT returns early, but only if this run
  // made it.
  struct Remove {
    const char* Path;
    bool Made;
    ~Remove() {
      if (Made) ::unlink(Path);
    }
  } remove{fifo, made};
  struct stat info {};
  // lstat does not follow symbolic links, so a link at this path is refused even if it leads to a
  // FIFO.
  ASSERT_EQ(::lstat(fifo, &info), 0);
  ASSERT_TRUE(S_ISFIFO(info.st_mode)) << fifo;

  ASSERT_TRUE(ShowHelp(&FOwner, kHostile, QStringLiteral("a.htm")));
  THelpWindow& w = *CurrentHelpWindow();
  // repaint works at once, where update would wait for the event loop. A picture read from the
  // endless device or the FIFO would therefore hang here.
  w.Browser()->viewport()->repaint();  // lays out and paints every picture
  EXPECT_TRUE(w.Browser()->toPlainText().contains(QStringLiteral("Pictures of the file")));

  using R = QTextDocument::ResourceType;
  const struct {
    const char* Url;
    R Type;
    qsizetype Bytes;  // what the help window hands over; 0 for nothing
  } cases[] = {
      {"file:///dev/zero", R::ImageResource, 0},
      {"file:///dev/zero", R::StyleSheetResource, 0},
      {"file:///tmp/tavelia-help-test.fifo", R::ImageResource, 0},
      {"file:///tmp/tavelia-help-test.fifo", R::StyleSheetResource, 0},
      {"http://127.0.0.1:9/picture.png", R::ImageResource, 0},
      {"/dev/zero", R::ImageResource, 0},
      {"../../../../dev/zero", R::ImageResource, 0},
      {"file:///etc/hostname", R::HtmlResource, 0},
      {"data:image/png;base64,iVBORw0KGgo=", R::ImageResource, 0},
      {"dot.png", R::ImageResource, 72},
      {"edge.png", R::ImageResource, static_cast<qsizetype>(help::kMaxHelpResource)},
      {"big.png", R::ImageResource, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Url);
    const QUrl url(QString::fromLatin1(c.Url));
    const QVariant direct = w.Browser()->loadResource(c.Type, url);
    // A refusal has to be a valid value of zero bytes. With an invalid one, QTextDocument would go
    // on to try the URL by its own means.
    ASSERT_TRUE(direct.isValid()) << "an empty answer, or Qt looks for it itself";
    // Text answers are measured as UTF-8, so that their size is in bytes like the others.
    const QByteArray bytes = direct.typeId() == QMetaType::QString ? direct.toString().toUtf8() : direct.toByteArray();
    EXPECT_EQ(bytes.size(), c.Bytes);
    // What the document itself ends up with, by the road it takes.
    EXPECT_EQ(HasContent(w.Browser()->document()->resource(c.Type, url)), c.Bytes > 0);
  }
  // This file is exactly kMaxHelpResource bytes long and is still handed over, so the bound itself
  // is allowed. Decoding it to 3 by 2 pixels shows that it arrived as a usable picture.
  const QVariant picture = w.Browser()->document()->resource(R::ImageResource, QUrl(QStringLiteral("edge.png")));
  QImage image = picture.value<QImage>();
  if (image.isNull()) image = picture.value<QPixmap>().toImage();
  if (image.isNull()) image = QImage::fromData(picture.toByteArray());
  EXPECT_EQ(image.size(), QSize(3, 2));
}

// Escape and Ctrl+W close it, from the text or the contents; to assistive
// technology it is a window named by its title.
TEST_F(HelpWindow, ClosesWithEscapeOrCtrlWAndIsAWindowToAssistiveTechnology) {
  const struct {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    bool FromContents;
  } cases[] = {
      {"Escape in the text", Qt::Key_Escape, Qt::NoModifier, false},
      {"Ctrl+W in the text", Qt::Key_W, Qt::ControlModifier, false},
      {"Escape in the contents", Qt::Key_Escape, Qt::NoModifier, true},
      {"Ctrl+W in the contents", Qt::Key_W, Qt::ControlModifier, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs a new window, since the one before was closed by its key.
    ASSERT_TRUE(ShowHelp(&FOwner, kHelp, kStart));
    THelpWindow* w = CurrentHelpWindow();
    // Only an active window gives its children keyboard focus, so the test waits for that before
    // setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Запуск программы"));

    // The two widgets have different types, and the cast gives the conditional expression the
    // common base QWidget.
    QWidget* target = c.FromContents ? static_cast<QWidget*>(w->Contents()) : w->Browser();
    target->setFocus();
    QTest::keyClick(target, c.Key, c.Modifiers);
    EXPECT_EQ(HelpWindowCount(), 0);
    EXPECT_EQ(CurrentHelpWindow(), nullptr);
    // Does nothing after a successful close; if the key did not work, it keeps the old window out
    // of the next case.
    delete CurrentHelpWindow();
  }
}

}  // namespace

#include "HelpWindowTest.moc"
