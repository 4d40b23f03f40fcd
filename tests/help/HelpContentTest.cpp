/*
 * Checks the committed help file against its source folder and against itself: the same files byte
 * for byte, links and resources that resolve, contents that reach the topics, and named project
 * paths that exist. Tests that need the opened file get it from HelpFile and stop if it is null,
 * because they dereference it. Paths are compared in one form, with a leading slash and decoded
 * names, which SourceFiles builds for the sources and PathOf for URLs. Failures inside the loops
 * are recorded without stopping, so one run reports them together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include "HelpTestFiles.h"
#include "help/ChmFile.h"
#include "help/Sitemap.h"

namespace {

using help::TChmFile;
using namespace help_test;

// The files of data/help that go into the help file: all but the project.
std::map<std::string, std::string> SourceFiles() {
  std::map<std::string, std::string> files;
  const QDir dir(QString::fromStdString(kHelpSources));
  for (const QString& name : dir.entryList(QDir::Files)) {
    if (name.endsWith(QStringLiteral(".hhp"))) continue;
    // The slash makes the key match a path inside the help file: a.htm on disk is looked up as
    // /a.htm.
    files["/" + name.toStdString()] = ReadBytes(dir.filePath(name).toStdString());
  }
  return files;
}

std::unique_ptr<TChmFile> HelpFile() {
  auto file = TChmFile::Open(kHelpFile);
  EXPECT_TRUE(file) << kHelpFile;
  return file;
}

// The length test comes first because size() - 4 would wrap round for a shorter string. The match
// is exact: /a.htm is a topic, while /a.html and /a.HTM are not.
bool IsTopic(const std::string& path) { return path.size() > 4 && path.substr(path.size() - 4) == ".htm"; }

// Parses a topic as the help window does and notes every resource it asks for.
class TTopicDocument : public QTextDocument {
public:
  // The base URL must be set before setHtml, so that relative names are resolved against the
  // topic's own path. DecodedMode takes the path literally, so a percent sign in a file name stays
  // one.
  explicit TTopicDocument(const std::string& path) {
    QUrl base;
    base.setScheme(QStringLiteral("chm"));
    base.setPath(QString::fromStdString(path), QUrl::DecodedMode);
    setBaseUrl(base);
  }
  std::vector<QUrl> Requested;

protected:
  // The invalid answer is enough here: only the request matters, and the test looks the name up in
  // the help file afterwards.
  QVariant loadResource(int, const QUrl& name) override {
    Requested.push_back(name);
    return QVariant();
  }
};

// Drops the scheme and fragment and undoes percent escapes, so a link written as %D0%B0.htm is
// looked up under its real letters.
std::string PathOf(const QUrl& url) { return help::NormalChmPath(url.path(QUrl::FullyDecoded).toStdString()); }

// Every anchor name of a topic.
std::set<QString> AnchorNames(const std::string& html) {
  // Anchor names sit in the character formats of text fragments. One name may cover several
  // fragments, and the set keeps it once.
  QTextDocument doc;
  doc.setHtml(QString::fromUtf8(html));
  std::set<QString> names;
  for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      for (const QString& n : it.fragment().charFormat().anchorNames()) names.insert(n);
  return names;
}

TEST(HelpContent, TheCommittedFileHoldsExactlyTheSources) {
  const auto file = HelpFile();
  ASSERT_TRUE(file);
  const auto sources = SourceFiles();
  // Shows that the folder was read and that a Cyrillic file name came through as UTF-8, before the
  // files are compared one by one.
  ASSERT_TRUE(sources.count("/запускпрограммы.htm"));
  std::set<std::string> inFile;
  for (const std::string& path : file->Paths())
    if (path != "/_#_README_#_") inFile.insert(path);  // the compiler's own note
  for (const auto& [path, bytes] : sources) {
    const std::string* compiled = file->Find(path);
    if (compiled == nullptr) {
      ADD_FAILURE() << path << " is not in data/TAVELIHP.chm: run scripts/make-help";
      continue;
    }
    EXPECT_TRUE(*compiled == bytes) << path << " differs from data/help: run scripts/make-help";
    // A file that differs is erased too, so it is reported once, as different. What remains in
    // inFile has no source.
    inFile.erase(path);
  }
  for (const std::string& path : inFile) ADD_FAILURE() << path << " is in the help file but not in data/help";
}

TEST(HelpContent, TheProgramFindsItsCopyBesideIt) {
  EXPECT_TRUE(ReadBytes(TAVELIA_HELP_BESIDE_PROGRAM) == ReadBytes(kHelpFile));
}

TEST(HelpContent, EveryLinkPictureAndStyleSheetResolvesInsideTheFile) {
  const auto file = HelpFile();
  ASSERT_TRUE(file);
  int links = 0;
  for (const std::string& path : file->Paths()) {
    if (!IsTopic(path)) continue;
    const std::string& html = *file->Find(path);
    TTopicDocument doc(path);
    doc.setHtml(QString::fromUtf8(html));
    EXPECT_FALSE(doc.metaInformation(QTextDocument::DocumentTitle).isEmpty()) << path << " has no title";
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << path;

    // Pictures and the style sheet: whatever the document asked for.
    for (const QUrl& url : doc.Requested)
      EXPECT_TRUE(file->Contains(PathOf(url))) << path << " uses " << url.toString().toStdString();
    EXPECT_TRUE(std::any_of(doc.Requested.begin(), doc.Requested.end(),
                            [](const QUrl& u) { return u.path().endsWith(QStringLiteral("tavelia.css")); }))
        << path << " has no style sheet";

    // Links: to a topic of the file, and to an anchor that topic has.
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QString href = it.fragment().charFormat().anchorHref();
        if (href.isEmpty()) continue;
        // Counted before the scheme is checked, so web links add to the total as well.
        ++links;
        // In /a.htm, b.htm becomes chm:/b.htm and #x becomes chm:/a.htm#x, so links within a topic
        // take the same road as the others.
        const QUrl url = doc.baseUrl().resolved(QUrl(href));
        if (url.scheme() != QStringLiteral("chm")) continue;  // the web: opened outside
        const std::string target = PathOf(url);
        const std::string* linked = file->Find(target);
        if (linked == nullptr) {
          ADD_FAILURE() << path << " links to a missing " << href.toStdString();
          continue;
        }
        if (url.hasFragment()) {
          EXPECT_TRUE(AnchorNames(*linked).count(url.fragment()))
              << path << " links to a missing anchor " << href.toStdString();
        }
      }
    }
  }
  // Keeps the test from passing with nothing checked, should the walk over the fragments stop
  // finding links.
  EXPECT_GT(links, 50);
}

TEST(HelpContent, TheContentsReachEveryTopicAndNothingElse) {
  const auto file = HelpFile();
  ASSERT_TRUE(file);
  const std::string* hhc = file->Find(file->ContentsFile());
  ASSERT_NE(hhc, nullptr);
  std::set<std::string> listed;
  // A std::function, because the lambda has to call itself for the children of an entry.
  std::function<void(const std::vector<help::TContentsEntry>&)> walk = [&](const auto& entries) {
    for (const help::TContentsEntry& e : entries) {
      EXPECT_FALSE(e.Name.empty());
      const std::string path = help::NormalChmPath(e.Local);
      EXPECT_TRUE(file->Contains(path)) << "the contents name a missing " << e.Local;
      listed.insert(path);
      walk(e.Children);
    }
  };
  walk(help::ParseSitemap(*hhc));
  // The other direction: the walk proved that listed entries exist, and this proves that existing
  // topics are listed.
  for (const std::string& path : file->Paths()) {
    if (IsTopic(path)) {
      EXPECT_TRUE(listed.count(path)) << path << " is missing from the contents";
    }
  }
}

// A folder or file of the sources that the help names (data/examples, where the
// example lies in a build tree) is there.
TEST(HelpContent, WhatItNamesInTheSourcesExists) {
  const QDir top(QString::fromStdString(kHelpSources) + QStringLiteral("/../.."));
  // Captures data/examples from <code>data/examples</code>. A path with a space in it does not
  // match, since the closing tag must follow the captured text directly.
  const QRegularExpression named(QStringLiteral("<code>((?:data|scripts)/[^<\\s]*)</code>"));
  int seen = 0;
  for (const auto& [name, bytes] : SourceFiles()) {
    if (!IsTopic(name)) continue;
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (auto it = named.globalMatch(text); it.hasNext(); ++seen) {
      const QString path = it.next().captured(1);
      EXPECT_TRUE(QFileInfo::exists(top.filePath(path))) << name << " names " << path.toStdString();
    }
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
