#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

// A fresh folder per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X's in this very buffer, so afterwards the string holds the real folder
    // name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelia-storage-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Gives the owner back any rights a test took from the folder, or its contents could not be
    // deleted. The error_code overloads keep a failed cleanup from throwing.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void WriteBytes(const std::string& path, const std::string& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
  }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  // A path of exactly this length in a new chain of folders under top, ending in name.
  static std::string DeepPath(const std::string& top, std::size_t length, const std::string& name) {
    std::string folder = top;
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::size_t folderLength = length - 1 - name.size();
    while (folder.size() < folderLength) {
      const std::size_t rest = folderLength - folder.size();
      folder += "/" + std::string(rest > 203 ? 200 : rest - 1, 'd');
      EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    return folder + "/" + name;
  }

  std::filesystem::path dir_;
};

// Runs the statement and returns the exception of type E it throws (fails the test otherwise).
template <class E, class F>
E Catch(F&& f) {
  try {
    f();
  } catch (const E& e) {
    // Also catches types derived from E, but the copy returned is a plain E.
    return e;
  } catch (const std::exception& other) {
    ADD_FAILURE() << "unexpected exception: " << other.what();
    throw;
  }
  ADD_FAILURE() << "nothing was thrown";
  throw std::logic_error("nothing was thrown");
}

// The lock a save holds on the file it replaces: readers are refused meanwhile,
// and it cannot be taken while one reads.
class SaveLock {
public:
  explicit SaveLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~SaveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  bool Taken() const { return fd_ >= 0; }

private:
  int fd_;
};
