#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "TempDir.h"
#include "storage/FileLoader.h"
#include "storage/StorageErrors.h"

namespace {

using FileLoader = TempDirTest;

std::string ReadOnlyMessage(const std::string& path) {
  return "Невозможно открыть или создать фаил: " + path + "\rВозможно он с признаком 'read only'";
}

std::string BusyMessage(const std::string& path) {
  return "Файл занят другой программой: " + path + ". Повторите, когда она его освободит.";
}

TEST_F(FileLoader, ReadersShareTheFileAndAWriterHasItAlone) {
  std::string path = Path("a.nrd");
  WriteBytes(path, "abcdef");
  struct Case {
    bool firstReadOnly, secondReadOnly, shared;
  };
  const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.firstReadOnly ? "reader" : "writer") + " then " + (c.secondReadOnly ? "reader" : "writer"));
    mTFileLoader first(path, 0, c.firstReadOnly);
    EXPECT_TRUE(first.Mapped());
    EXPECT_EQ(first.ReadOnly(), c.firstReadOnly);
    EXPECT_EQ(first.MapSize(), 6u);
    EXPECT_EQ(std::memcmp(first.View(), "abcdef", 6), 0);
    if (c.shared) {
      mTFileLoader second(path, 0, c.secondReadOnly);
      EXPECT_EQ(std::memcmp(second.View(), "abcdef", 6), 0);
      mTFileLoader unread(path, mTFileLoader::TUnread{});
      EXPECT_EQ(unread.FileSize(), 6u);
    } else {
      // Refused at once instead of waiting, as busy.
      auto e = Catch<mEBadStorage>([&] { mTFileLoader second(path, 0, c.secondReadOnly); });
      EXPECT_EQ(e.ErrorCode, 23);
      EXPECT_EQ(e.what(), BusyMessage(path));
    }
  }
  mTFileLoader again(path, 0, false);  // released with the first
  EXPECT_TRUE(again.Mapped());
}

TEST_F(FileLoader, WritableMappingExtendsTheFileAndReachesIt) {
  std::string path = Path("w.nrd");
  WriteBytes(path, "xy");
  {
    mTFileLoader loader(path, 10, false);
    EXPECT_EQ(loader.View()[0], 'x');
    EXPECT_EQ(loader.View()[9], 0);
    std::memcpy(loader.View() + 2, "12345678", 8);
    loader.Flush();
  }
  EXPECT_EQ(ReadBytes(path), "xy12345678");
}

TEST_F(FileLoader, AReaderNeverCreatesAFile) {
  for (bool unread : {false, true}) {
    std::string path = Path("missing.nrd");
    auto e = Catch<mEBadStorage>([&] {
      if (unread) mTFileLoader loader(path, mTFileLoader::TUnread{});
      else mTFileLoader loader(path, 0, true);
    });
    EXPECT_EQ(e.ErrorCode, 22);
    EXPECT_EQ(e.what(), "Файл не найден: " + path);
    EXPECT_TRUE(Files().empty());
  }
}

TEST_F(FileLoader, MissingFileWithSizeZeroIsCreatedForWritingAndFails25) {
  std::string path = Path("rw.nrd");
  auto e = Catch<mEMemoryAllocate>([&] { mTFileLoader loader(path, 0, false); });
  EXPECT_EQ(e.ErrorCode, 25);
  EXPECT_STREQ(e.what(), "Создаваемый фаил отображения не может быть нулевой длины.");
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  mTFileLoader reopened(path, 4, false);  // and it was closed and unlocked
}

TEST_F(FileLoader, FileThatCannotBeCreatedFails20) {
  std::string path = Path("no-such-folder/x.nrd");
  auto e = Catch<mEBadStorage>([&] { mTFileLoader loader(path, 10, false); });
  EXPECT_EQ(e.ErrorCode, 20);
  EXPECT_EQ(e.what(), "Невозможно открыть или создать фаил: " + path);
}

TEST_F(FileLoader, ReadOnlyFileFails21ForWritingEvenForRoot) {
  std::string path = Path("ro.nrd");
  WriteBytes(path, "data");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  auto e = Catch<mEBadStorage>([&] { mTFileLoader loader(path, 0, false); });
  EXPECT_EQ(e.ErrorCode, 21);
  EXPECT_EQ(e.what(), ReadOnlyMessage(path));
  mTFileLoader reader(path, 0, true);  // reading it is fine
  EXPECT_EQ(reader.MapSize(), 4u);
}

TEST_F(FileLoader, AFolderSaysSoAndOtherThingsThanAFileFail21) {
  std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    auto folder = Catch<mEBadStorage>([&] { mTFileLoader loader(dir_.string(), 0, readOnly); });
    EXPECT_EQ(folder.ErrorCode, 24);
    EXPECT_EQ(folder.what(), "Указана папка, а не файл: " + dir_.string());
    EXPECT_EQ(Catch<mEBadStorage>([&] { mTFileLoader loader(fifo, 0, readOnly); }).ErrorCode, 21);
  }
}

TEST_F(FileLoader, ReadOnlyMappingCannotGrowTheFile) {
  std::string path = Path("short.nrd");
  WriteBytes(path, "abc");
  EXPECT_EQ(Catch<mEMemoryAllocate>([&] { mTFileLoader loader(path, 4, true); }).ErrorCode, 26);
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
  mTFileLoader part(path, 2, true);  // a smaller view is fine
  EXPECT_EQ(part.MapSize(), 2u);
}

TEST_F(FileLoader, AbsurdSizeFails26AndLeavesTheFile) {
  std::string path = Path("big.nrd");
  WriteBytes(path, "abc");
  EXPECT_EQ(Catch<mEMemoryAllocate>([&] { mTFileLoader loader(path, UINT64_MAX, false); }).ErrorCode, 26);
  EXPECT_EQ(ReadBytes(path), "abc");
}

}  // namespace
