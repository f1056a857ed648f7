// SPDX-License-Identifier: MIT
// OutputFileTest.cpp: files that get their name only when complete, on both ways of making
// them: unnamed, and under a random name where a file system has no unnamed files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "FolderNames.h"
#include "OutputFile.h"
#include "RecordError.h"
#include "TestSupport.h"

namespace velmira {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OutputFileTest : public ::testing::TestWithParam<TOutputFile::TKind> {
 protected:
  void SetUp() override { folder_ = ::open(temp_.Path().c_str(), O_RDONLY | O_DIRECTORY); }
  void TearDown() override { ::close(folder_); }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator{temp_.Path()}, {}));
  }
  std::unique_ptr<TOutputFile> Make(const std::string& name, const std::string& text) const {
    TRecordResult<std::unique_ptr<TOutputFile>> made =
        TOutputFile::Make(folder_, name, "'" + name + "'", GetParam());
    if (!made.IsOk()) {
      ADD_FAILURE() << made.Failure().Message();
      return nullptr;
    }
    std::unique_ptr<TOutputFile> file = std::move(made.Value());
    EXPECT_EQ(::write(file->Descriptor(), text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    return file;
  }

  test::TempDir temp_{"output-file"};
  int folder_ = -1;
};

TEST_P(OutputFileTest, AppearsOnlyWhenPublishedAndNeverOverAnotherFile) {
  {
    auto file = Make("out", "first");
    // Under a random name it is there, but nowhere near the name it is to have.
    EXPECT_EQ(Entries(), GetParam() == TOutputFile::TKind::Unnamed ? 0U : 1U);
    ASSERT_TRUE(file->Publish(false).IsOk());
  }
  EXPECT_EQ(Slurp(temp_.Path() + "/out"), "first");
  EXPECT_EQ(Entries(), 1U);

  {
    auto file = Make("out", "second");
    const TRecordOutcome published = file->Publish(false);
    ASSERT_FALSE(published.IsOk()) << "published over another file";
    EXPECT_EQ(published.Failure().Kind(), TRecordError::TKind::Appeared);
    EXPECT_EQ(published.Failure().Message(), "'out' appeared while recording; it is kept");
  }
  EXPECT_EQ(Slurp(temp_.Path() + "/out"), "first");
  EXPECT_EQ(Entries(), 1U);  // the refused file is gone

  EXPECT_TRUE(Make("out", "third")->Publish(true).IsOk());
  EXPECT_EQ(Slurp(temp_.Path() + "/out"), "third");
  EXPECT_EQ(Entries(), 1U);
  // Made with the usual mode: 0666 less the umask.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(fs::status(temp_.Path() + "/out").permissions(), static_cast<fs::perms>(0666 & ~umask));
}

TEST_P(OutputFileTest, LeavesNothingWhenNotPublished) {
  { auto file = Make("out", "unfinished"); }
  EXPECT_EQ(Entries(), 0U);
}

// Where there are no unnamed files, a run killed while it writes leaves its file under a random
// name. A later run passes over such a file: it neither uses, follows, replaces nor removes it.
TEST_P(OutputFileTest, PassesOverWhatAKilledRunLeft) {
  const std::string prefix = kRandomPrefix;
  const std::string left = temp_.Path() + "/" + prefix + "a1b2c3d4e5f6";
  std::ofstream{left} << "partial";
  std::ofstream{temp_.Path() + "/victim"} << "precious";
  fs::create_symlink("victim", temp_.Path() + "/" + prefix + "linkedlinked");
  for (const char* name : {"one", "two", "three"}) {
    EXPECT_TRUE(Make(name, name)->Publish(false).IsOk()) << name;
  }
  EXPECT_EQ(Slurp(left), "partial");
  EXPECT_EQ(Slurp(temp_.Path() + "/victim"), "precious");
  EXPECT_TRUE(fs::is_symlink(temp_.Path() + "/" + prefix + "linkedlinked"));
  EXPECT_EQ(Slurp(temp_.Path() + "/three"), "three");
  EXPECT_EQ(Entries(), 3U + 3U);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputFileTest,
                         ::testing::Values(TOutputFile::TKind::Unnamed,
                                           TOutputFile::TKind::RandomName),
                         [](const auto& tp) {
                           return tp.param == TOutputFile::TKind::Unnamed ? "Unnamed"
                                                                          : "RandomName";
                         });

}  // namespace
}  // namespace velmira
