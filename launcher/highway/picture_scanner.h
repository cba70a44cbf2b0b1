#pragma once

// The player's own highway pictures: the list of a folder's pictures with small thumbnails, and up
// to six full-size pictures, decoded by a worker thread of its own. Everything but the worker runs
// on the UI thread, which also makes and drops the textures. A change of folder starts a new
// generation, and whatever the worker still does for an older one is dropped on both sides.
//
//   HighwayPictureScanner scanner(textures, LoadImageWicScaled);
//   scanner.SetFolder(folder, now);   // Each frame while pictures are shown; lists every 2 s.
//   scanner.TakeResults();            // Each frame: decoded pictures become textures.
//   scanner.PictureTexture(name);     // A full-size picture, a few frames after it is first asked.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "launcher/highway/highway_texture.h"
#include "platform/paths.h"

namespace launcher::highway {

inline constexpr platform::Size kThumbnailSize{96, 192};
inline constexpr platform::Size kFullPictureSize{512, 1024};
inline constexpr size_t kFullPicturesKept = 6;
inline constexpr double kRelistSeconds = 2;

struct HighwayPicture {
  std::string name;  // Within the folder, UTF-8.
  int64_t modified = INT64_MIN;
  bool thumbnail_done = false;
  bool unreadable = false;
  bool tga = false;  // Not decodable here, but the game shows it.
  platform::Size source_size;
  float brightness = 0;  // Mean, 0 black to 1 white.
  HighwayTexture thumbnail;
};

struct FullPicture {
  HighwayTexture texture;
  bool unreadable = false;
  bool requested = false;
};

// Decodes the picture stretched to exactly `size`, and reports its own size. For the worker.
using PictureDecoder = std::function<std::optional<platform::Image>(
    const platform::Path& file, platform::Size size, platform::Size* source_size)>;

class HighwayPictureScanner {
 public:
  // Starts the worker, which waits for work.
  HighwayPictureScanner(TextureMaker& textures, PictureDecoder decode);
  HighwayPictureScanner(const HighwayPictureScanner&) = delete;
  HighwayPictureScanner& operator=(const HighwayPictureScanner&) = delete;
  // Stops the worker without decoding what waits, and joins it.
  ~HighwayPictureScanner();

  // Lists the folder at once when it is another one, else at most every kRelistSeconds of `now`.
  void SetFolder(std::string_view folder, double now);
  // Turns the worker's finished decodes into textures.
  void TakeResults();
  // The full-size picture when its texture is there; asks the worker for it when it is not. Keeps
  // the kFullPicturesKept last asked for.
  const FullPicture* PictureTexture(std::string_view name);
  void ReleaseTextures();

  // The first picture of the name without regard to ASCII letter case; -1 when none.
  int Find(std::string_view name) const;
  const std::vector<HighwayPicture>& pictures() const { return pictures_; }
  bool folder_exists() const { return folder_exists_; }
  int64_t generation() const { return generation_; }

 private:
  enum class Kind { kThumbnail, kFull };
  struct HighwayPictureRequest {
    int64_t generation;
    std::string name;
    Kind kind;
  };
  struct HighwayPictureResult {
    int64_t generation;
    std::string name;
    Kind kind;
    std::optional<platform::Image> image;
    platform::Size source_size;
    float brightness;
  };

  void Rescan();
  void Work();
  void Decode(const HighwayPictureRequest& request, const platform::Path& folder);
  void TakeThumbnail(HighwayPictureResult& result);
  void TakeFullPicture(HighwayPictureResult& result);
  void ForgetFullPicture(const std::string& name);

  TextureMaker& textures_;
  const PictureDecoder decode_;

  // The UI thread's.
  std::string folder_;
  platform::Path folder_path_;
  bool folder_exists_ = false;
  double last_listing_ = -100;
  int64_t generation_ = 0;
  std::vector<HighwayPicture> pictures_;
  std::map<std::string, FullPicture> full_pictures_;
  std::list<std::string> use_order_;  // Of full_pictures_, the latest first.

  // Shared with the worker, under lock_.
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  platform::Path worker_folder_;
  int64_t worker_generation_ = 0;
  std::deque<HighwayPictureRequest> requests_;  // Full pictures go first, thumbnails to the back.
  std::vector<HighwayPictureResult> results_;

  std::thread worker_;
};

// Byte by byte with ASCII letters folded, a prefix first.
bool PictureNameLess(std::string_view a, std::string_view b);

}  // namespace launcher::highway
