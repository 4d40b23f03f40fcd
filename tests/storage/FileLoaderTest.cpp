/*
 * Loads small and large files, caller memory and bad paths through mTFileLoader and checks the
 * bytes, the size, or the error code and text that come back. Files live in the fixture's folder,
 * and refusals are caught as exceptions. SaveLock serves as the probe for sharing: it can be taken
 * only once no loader holds the file, so the scopes of loaders and locks decide the results.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "TempDir.h"
#include "storage/FileLoader.h"
#include "storage/StorageErrors.h"
#include "support/Sanitizers.h"

namespace {

using FileLoader = TempDirTest;

std::string BusyMessage(const std::string& path) {
  return "Файл занят другой программой: " + path + ". Повторите, когда она его освободит.";
}

TEST_F(FileLoader, ReadersShareTheFileAndASaveHasItAlone) {
  std::string path = Path("a.nrd");
  WriteBytes(path, "abcdef");
  {
    mTFileLoader first(path);
    EXPECT_TRUE(first.Mapped());
    EXPECT_TRUE(first.ReadOnly());
    EXPECT_EQ(first.MapSize(), 6u);
    EXPECT_EQ(std::memcmp(first.View(), "abcdef", 6), 0);
    mTFileLoader second(path);
    EXPECT_EQ(std::memcmp(second.View(), "abcdef", 6), 0);
    EXPECT_FALSE(SaveLock(path).Taken());
  }
  // This temporary lock ends with the statement, so the next line can take the lock again and keep
  // it while a reader is tried.
  EXPECT_TRUE(SaveLock(path).Taken());  // released with the readers
  SaveLock save(path);
  // Refused at once instead of waiting, as busy.
  auto e = Catch<mEBadStorage>([&] { mTFileLoader reader(path); });
  EXPECT_EQ(e.ErrorCode, 23);
  EXPECT_EQ(e.what(), BusyMessage(path));
}

TEST_F(FileLoader, AReaderNeverCreatesAFile) {
  std::string path = Path("missing.nrd");
  auto e = Catch<mEBadStorage>([&] { mTFileLoader loader(path); });
  EXPECT_EQ(e.ErrorCode, 22);
  EXPECT_EQ(e.what(), "Файл не найден: " + path);
  EXPECT_TRUE(Files().empty());
}

TEST_F(FileLoader, EmptyFileFails25AndIsReleased) {
  std::string path = Path("empty.nrd");
  WriteBytes(path, "");
  auto e = Catch<mEMemoryAllocate>([&] { mTFileLoader loader(path); });
  EXPECT_EQ(e.ErrorCode, 25);
  EXPECT_STREQ(e.what(), "Создаваемый фаил отображения не может быть нулевой длины.");
  // A constructor that throws gets no destructor call, so the loader has to let go of the file on
  // its own failure path.
  EXPECT_TRUE(SaveLock(path).Taken());
}

TEST_F(FileLoader, ReadOnlyFileLoads) {
  std::string path = Path("ro.nrd");
  WriteBytes(path, "data");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  mTFileLoader reader(path);
  EXPECT_EQ(reader.MapSize(), 4u);
}

TEST_F(FileLoader, AFolderSaysSoAndOtherThingsThanAFileFail21) {
  // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so a
  // loader that waited would hang the test.
  std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  auto folder = Catch<mEBadStorage>([&] { mTFileLoader loader(dir_.string()); });
  EXPECT_EQ(folder.ErrorCode, 24);
  EXPECT_EQ(folder.what(), "Указана папка, а не файл: " + dir_.string());
  EXPECT_EQ(Catch<mEBadStorage>([&] { mTFileLoader loader(fifo); }).ErrorCode, 21);
}

TEST_F(FileLoader, ReadingCannotGrowTheFile) {
  std::string path = Path("short.nrd");
  WriteBytes(path, "abc");
  EXPECT_EQ(Catch<mEMemoryAllocate>([&] { mTFileLoader loader(path, 4); }).ErrorCode, 26);
  // The largest value catches size arithmetic that wraps: UINT64_MAX + 1 is 0, which would pass as
  // a small size.
  EXPECT_EQ(Catch<mEMemoryAllocate>([&] { mTFileLoader loader(path, UINT64_MAX); }).ErrorCode, 26);
  EXPECT_EQ(ReadBytes(path), "abc");
  mTFileLoader part(path, 2);  // a smaller view is fine
  EXPECT_EQ(part.MapSize(), 2u);
  EXPECT_EQ(std::memcmp(part.View(), "ab", 2), 0);
}

TEST_F(FileLoader, MemoryOfTheCallersIsWritableAndNeverEmpty) {
  std::uint8_t bytes[8] = {};
  mTFileLoader memory(bytes, sizeof bytes);
  EXPECT_FALSE(memory.ReadOnly());
  EXPECT_EQ(memory.View(), bytes);
  EXPECT_EQ(Catch<mEMemoryAllocate>([&] { mTFileLoader none(bytes, 0); }).ErrorCode, 25);
}


// A large file is read into pages of its own: every byte as in the file, a
// file of an odd size too, and nothing readable past its end in the
// sanitizer build.
TEST_F(FileLoader, ALargeFileReadsWholeIntoPagesOfItsOwn) {
  // The first size is exactly 1024 pages of 4096 bytes; the second leaves 57 bytes in its last
  // such page, since 12345 = 3 * 4096 + 57.
  for (std::size_t size : {std::size_t{4} << 20, (std::size_t{5} << 20) + 12345}) {
    std::string bytes(size, '\0');
    // i * 131 alone repeats every 256 bytes, so swapped pages would look alike. Adding i >> 12
    // shifts each 4096-byte block: byte 0 is 0, byte 4096 is 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 12));
    const std::string path = Path("large.nrd");
    WriteBytes(path, bytes);
    mTFileLoader loader(path);
    ASSERT_EQ(loader.MapSize(), size);
    EXPECT_EQ(std::memcmp(loader.View(), bytes.data(), size), 0);
#ifdef TAVELIA_TEST_ASAN
    const std::uint8_t* end = loader.View() + size;
    EXPECT_DEATH(
        {
          volatile std::uint8_t c = end[0];
          (void)c;
        },
        "AddressSanitizer");  // poisoned, or past the pages altogether
#endif
  }
}

}  // namespace
