#include "launcher/highway/picture_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#ifdef __linux__
#include <unistd.h>
#endif

#include "platform/threads.h"
#include "tests/support/files.h"
#include "tests/support/thread_sleeps.h"
#include "tests/support/wait.h"

namespace launcher::highway {
namespace {

class RecordedTextures : public TextureMaker {
 public:
  TextureHandle Make(const platform::Image&) override {
    alive.insert(++made);
    return made;
  }
  void Release(TextureHandle texture) override { alive.erase(texture); }

  TextureHandle made = 0;
  std::set<TextureHandle> alive;
};

// Files whose first byte is their grey level; a file that begins with 'x' cannot be decoded. A
// closed gate holds the worker in its next decode.
class FakeDecoder {
 public:
  PictureDecoder Function() {
    return [this](const platform::Path& file, platform::Size size, platform::Size* source) {
      {
        std::unique_lock hold(lock_);
        ++started_;
        opened_.wait(hold, [&] { return open_ || passes_ > 0; });
        if (!open_) --passes_;
      }
      const std::string bytes = test::ReadFile(file);
      decoded_.push_back(platform::Utf8FromPath(file.filename()));
      if (bytes.empty() || bytes[0] == 'x') return std::optional<platform::Image>();
      *source = {640, 480};
      platform::Image image = platform::Image::Blank(size.width, size.height);
      std::fill(image.pixels.begin(), image.pixels.end(), static_cast<uint8_t>(bytes[0]));
      return std::optional(std::move(image));
    };
  }
  void Close() {
    const std::scoped_lock hold(lock_);
    open_ = false;
  }
  void Open() {
    {
      const std::scoped_lock hold(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Lets the decode held at the closed gate through, and holds the next one again.
  void LetOneThrough() {
    {
      const std::scoped_lock hold(lock_);
      ++passes_;
    }
    opened_.notify_all();
  }
  int started() {
    const std::scoped_lock hold(lock_);
    return started_;
  }
  // Only read once the worker is idle or gone.
  std::vector<std::string> decoded_;

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = true;
  int passes_ = 0;
  int started_ = 0;
};

class PictureScannerTest : public testing::Test {
 protected:
  void Write(std::string_view name, char grey) {
    test::WriteFile(folder_ / name, std::string(1, grey));
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const HighwayPicture& p : scanner_->pictures()) names.push_back(p.name);
    return names;
  }

  // Until every listed picture has its thumbnail or is marked.
  void WaitForThumbnails() {
    ASSERT_TRUE(test::Eventually([&] {
      scanner_->TakeResults();
      return std::all_of(scanner_->pictures().begin(), scanner_->pictures().end(),
                         [](const HighwayPicture& p) { return p.thumbnail_done; });
    }));
  }

  void List(double now = 0) { scanner_->SetFolder(platform::Utf8FromPath(folder_.path()), now); }

  test::TempFolder folder_;
  RecordedTextures textures_;
  FakeDecoder decoder_;
  std::optional<HighwayPictureScanner> scanner_{std::in_place, textures_, decoder_.Function()};
};

TEST_F(PictureScannerTest, ListsPicturesByNameAndMeasuresThem) {
  Write("Photo.JPG", char(255));
  Write("photo.jpeg", 0);
  Write("b.PNG", 0);
  Write("a1.bmp", 0);
  Write("A.tga", 'x');
  Write("broken.png", 'x');
  for (const char* other : {"a.gif", "a.jpg.txt", ".png"}) Write(other, 0);
  ASSERT_FALSE(platform::CreateFolders(folder_ / "x.png"));

  List();
  EXPECT_TRUE(scanner_->folder_exists());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.tga", "a1.bmp", "b.PNG", "broken.png",
                                               "photo.jpeg", "Photo.JPG"}));
  WaitForThumbnails();
  const auto& pictures = scanner_->pictures();
  EXPECT_TRUE(pictures[0].tga);
  EXPECT_FALSE(pictures[0].unreadable);
  EXPECT_TRUE(pictures[3].unreadable);
  EXPECT_FALSE(pictures[3].tga);
  EXPECT_EQ(pictures[4].brightness, 0);
  EXPECT_FLOAT_EQ(pictures[5].brightness, 1);
  EXPECT_EQ(pictures[5].source_size, (platform::Size{640, 480}));
  EXPECT_TRUE(pictures[5].thumbnail);
  EXPECT_EQ(scanner_->Find("PHOTO.jpg"), 5);
  EXPECT_EQ(scanner_->Find("photo"), -1);

  scanner_->SetFolder(platform::Utf8FromPath(folder_ / "missing"), 0);
  EXPECT_FALSE(scanner_->folder_exists());
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(textures_.alive.empty());
}

TEST_F(PictureScannerTest, RelistsEveryTwoSecondsAndRedecodesOnlyWhatChanged) {
  Write("a.png", 10);
  Write("b.png", 20);
  List(0);
  WaitForThumbnails();
  scanner_->PictureTexture("b.png");
  ASSERT_TRUE(test::Eventually([&] {
    scanner_->TakeResults();
    return scanner_->PictureTexture("a.png") != nullptr;
  }));

  Write("c.png", 30);
  List(1.9);
  EXPECT_EQ(Names().size(), 2u);  // Too soon.
  test::WriteFile(folder_ / "a.png", std::string(1, char(40)));
  ASSERT_FALSE(platform::SetModifiedTime(
      folder_ / "a.png", platform::CurrentFileTime() + platform::kFileTimeUnitsPerSecond));
  List(2.1);
  EXPECT_EQ(Names().size(), 3u);
  // The full picture went with the old file; asking again decodes the new one.
  EXPECT_EQ(scanner_->PictureTexture("a.png"), nullptr);
  ASSERT_TRUE(test::Eventually([&] {
    scanner_->TakeResults();
    return scanner_->PictureTexture("a.png") != nullptr;
  }));
  WaitForThumbnails();
  EXPECT_EQ(std::count(decoder_.decoded_.begin(), decoder_.decoded_.end(), "b.png"), 2);
  EXPECT_EQ(std::count(decoder_.decoded_.begin(), decoder_.decoded_.end(), "a.png"), 4);
}

TEST_F(PictureScannerTest, KeepsTheLastSixFullPictures) {
  const std::string names[] = {"1.png", "2.png", "3.png", "4.png", "5.png", "6.png", "7.png"};
  for (const std::string& name : names) Write(name, 50);
  List();
  WaitForThumbnails();
  for (const std::string& name : names) {
    ASSERT_TRUE(test::Eventually([&] {
      scanner_->TakeResults();
      return scanner_->PictureTexture(name) != nullptr;
    }));
  }
  const size_t decodes = decoder_.decoded_.size();
  EXPECT_NE(scanner_->PictureTexture("7.png"), nullptr);
  EXPECT_EQ(scanner_->PictureTexture("1.png"), nullptr);  // Evicted, and asked for again.
  ASSERT_TRUE(test::Eventually([&] {
    scanner_->TakeResults();
    return scanner_->PictureTexture("1.png") != nullptr;
  }));
  EXPECT_EQ(decoder_.decoded_.size(), decodes + 1);
  // 7 thumbnails and the 6 full pictures that are kept.
  EXPECT_EQ(textures_.alive.size(), 13u);
}

TEST_F(PictureScannerTest, DropsWhatComesForAnOldFolder) {
  Write("a.png", 10);
  decoder_.Close();
  List();
  ASSERT_TRUE(test::Eventually([&] { return decoder_.started() == 1; }));
  // The new folder holds a picture of the same name, so only the generation tells them apart.
  test::TempFolder other;
  test::WriteFile(other / "a.png", std::string(1, char(20)));
  scanner_->SetFolder(platform::Utf8FromPath(other.path()), 0);
  decoder_.LetOneThrough();
  // The worker holds the new folder's decode, so the old one's result is all there is to take.
  ASSERT_TRUE(test::Eventually([&] { return decoder_.started() == 2; }));
  scanner_->TakeResults();
  EXPECT_FALSE(scanner_->pictures().at(0).thumbnail_done);
  EXPECT_TRUE(textures_.alive.empty());

  decoder_.Open();
  WaitForThumbnails();
  ASSERT_EQ(scanner_->pictures().size(), 1u);
  EXPECT_NEAR(scanner_->pictures()[0].brightness, 20 / 255.0, 1e-4);
  EXPECT_EQ(textures_.alive.size(), 1u);
}

TEST_F(PictureScannerTest, StopsWithoutDecodingWhatWaits) {
  for (const char* name : {"1.png", "2.png", "3.png"}) Write(name, 10);
  decoder_.Close();
  List();
  ASSERT_TRUE(test::Eventually([&] { return decoder_.started() == 1; }));
  // The decode under way ends once the worker has been told to stop: this thread tells it as it
  // ends the scanner, and then sleeps in the join; it may sleep before, as the opener starts. A
  // decode that ended at a moment's notice instead would let the worker take the next, had this
  // thread not yet been let run.
#ifdef __linux__
  const pid_t stopper = gettid();
  std::atomic<bool> stopping = false;
  std::thread opener([&] {
    EXPECT_TRUE(test::Eventually([&] { return stopping && test::SleepsOf(stopper).asleep; }));
    decoder_.Open();
  });
  stopping = true;
#else
  // Windows tells no thread's state without its debugging interfaces.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    decoder_.Open();
  });
#endif
  scanner_.reset();
  opener.join();
  EXPECT_EQ(decoder_.started(), 1);
  EXPECT_TRUE(textures_.alive.empty());
}

}  // namespace
}  // namespace launcher::highway
