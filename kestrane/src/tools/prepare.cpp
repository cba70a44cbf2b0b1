// Preparing pipelines: every shader, translation and pipeline that the pipeline list and the
// title's storage name is compiled on a device without a window, the driver's cache is saved, and
// the stamp tells the launcher what was prepared.
#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/replace_file.h"
#include "kestrane/src/device/device.h"
#include "kestrane/src/device/options.h"
#include "kestrane/src/pipelines/list_making.h"
#include "kestrane/src/pipelines/pipeline_cache.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "kestrane/src/pipelines/shader_cache.h"
#include "kestrane/src/pipelines/timing.h"
#include "kestrane/src/tools/preparation_files.h"
#include "kestrane/src/tools/tool_modes.h"
#include "platform/files.h"
#include "qorlith-sdk/src/base/log.h"

QOR_DECLARE_STRING(kestrane_prepare_pipelines);

namespace kestrane {
namespace {

using Clock = Timing::Clock;
// The least time between two progress writes while compiling, the same as the launcher's reading
// interval.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Compilation runs on other threads, so the polling loop sleeps between passes to leave them the
// processor.
constexpr auto kPassPause = std::chrono::milliseconds(2);

// The paths of one run, worked out once by FilesOf. All but the progress file follow from the
// title.
struct Files {
  platform::Path progress;
  platform::Path storage;
  platform::Path driver_cache;
  platform::Path stamp;
  platform::Path list;
};

Files FilesOf(const Profile& profile, const platform::Path& cache_root) {
  const platform::Path storage = PipelineStorage::PathFor(cache_root, profile.title_id);
  // replace_extension changes the path it is called on, hence the copy: the storage path itself
  // must keep its extension.
  const auto beside = [&](const char* extension) {
    return platform::Path(storage).replace_extension(extension);
  };
  // The list is looked for beside the program, not in the cache folder, under the title in eight
  // hexadecimal digits: title 0x1234 gives "00001234.pipelines.list".
  return {platform::PathFromUtf8(QOR_FLAG(kestrane_prepare_pipelines)), storage, beside(".vkcache"),
          beside(".prepared"),
          platform::ExecutableFolder() / fmt::format("{:08X}.pipelines.list", profile.title_id)};
}

// Returns the exit code, so that a caller can log, report and leave with one return statement.
int Fail(const Files& files, std::string_view message) {
  QOR_LOG_ERROR("[kestrane] prepare_pipelines: {}", message);
  WriteProgress(files.progress, "failed", 0, 0, message);
  return 1;
}

// The first reason not to start, or nothing when the run can go on. The reasons are string
// literals, so the returned view stays valid.
std::optional<std::string_view> FirstFailedCheck(const Profile& profile,
                                                 const platform::Path& cache_root) {
  if (profile.title_id == 0) return "the profile names no title";
  if (!cvars::kestrane()) return "Kestrane is off: the Xenos path draws";
  if (cache_root.empty() || !cvars::kestrane_pipeline_storage()) return "no pipeline storage";
  // CompileAndSave sets up its shader cache with scale_in_constants fixed to true, so the run is
  // refused when the option says otherwise.
  if (!cvars::kestrane_scale_in_constants()) return "kestrane_scale_in_constants is off";
  return std::nullopt;
}

// What the list names and the game's files can make again; nothing without a usable list.
StoredRecords ReadPipelineList(const Files& files, const Profile& profile,
                               const platform::Path& game_data) {
  // Stays empty on each early return below. An unusable list is not a failure of the run, which
  // goes on with what the storage file already holds.
  StoredRecords rebuilt;
  const std::string path = platform::Utf8FromPath(files.list);
  PipelineList list;
  std::string error;
  if (!PipelineList::Read(list, files.list, error)) {
    QOR_LOG_INFO(
        "[kestrane] prepare_pipelines: no pipeline list ({}: {}); the stored pipelines only", path,
        error);
    return rebuilt;
  }
  // Compared before the game's files are loaded, so that a list for another title costs no shader
  // search.
  if (list.title != profile.title_id) {
    QOR_LOG_WARN("[kestrane] prepare_pipelines: {} is another title's ({:08X}); not used", path,
                 list.title);
    return rebuilt;
  }
  GameShaders game;
  if (!game.Load(game_data, profile)) {
    QOR_LOG_WARN("[kestrane] prepare_pipelines: no shader found in the game's files");
    return rebuilt;
  }
  RebuildStats stats;
  RebuildListedShaders(list, game, rebuilt, stats);
  QOR_LOG_INFO(
      "[kestrane] prepare_pipelines: list {}: {} of {} shaders rebuilt from the game's files ({} "
      "not found, {} with another hash), {} translations, {} pipelines",
      path, stats.rebuilt, list.shaders.size(), stats.not_found, stats.other_hash,
      stats.translations, stats.pipelines);
  return rebuilt;
}

// Adds the list's records to the storage file. False when they cannot be written.
bool StoreRecords(const platform::Path& path, const StoredRecords& records) {
  // Open fills `known` with what the file already has, which is not needed here: Prepare reads the
  // whole file again afterwards, and so gets old and new records together.
  PipelineStorage storage;
  StoredRecords known;
  if (!storage.Open(path, known)) return false;
  for (const StoredShader& shader : records.shaders) {
    storage.RecordShader(shader.type, shader.hash, shader.ucode);
  }
  for (const auto& [type, hash, modification] : records.translations) {
    storage.RecordTranslation(type, hash, modification);
  }
  for (const StoredPipeline& pipeline : records.pipelines) storage.RecordPipeline(pipeline);
  storage.Flush();
  // Asked after the flush, so that a write that failed there counts too. The storage object ends
  // with this return, before Prepare opens the same file for reading.
  return storage.storing();
}

struct TranslationItem {
  GuestShader* shader = nullptr;
  uint64_t modification = 0;
  bool done = false;
};

// A pipeline on its way through Step. `pipeline` stays null until both shaders are there, and the
// shader fields of `key` are not filled before then.
struct PipelineItem {
  GuestShader* vertex = nullptr;
  uint64_t vertex_modification = 0;
  GuestShader* pixel = nullptr;  // May have none.
  uint64_t pixel_modification = 0;
  PipelineKey key;
  PipelineCache::Pipeline* pipeline = nullptr;
  bool done = false;
};

// The stored work, with the shaders analysed and fed to the cache.
class Work {
 public:
  Work(ShaderCache& shaders, PipelineCache& pipelines) : shaders_(shaders), pipelines_(pipelines) {}

  // The shaders go in first, because the translations and pipelines name them by hash and are
  // looked up with Find. A record whose shader is not found is left out, and counts neither in the
  // total nor as failed.
  void Add(const StoredRecords& records, const gpu::Device& device) {
    for (const StoredShader& shader : records.shaders) {
      shaders_.GetByMicrocode(shader.type, shader.ucode);
    }
    for (const StoredTranslation& translation : records.translations) {
      if (GuestShader* shader = shaders_.Find(translation.type, translation.hash)) {
        AddTranslation(shader, translation.modification);
      }
    }
    for (const StoredPipeline& pipeline : records.pipelines) AddPipeline(pipeline, device);
  }

  // Fixed once Add has returned. Compile loops until done() reaches it, which works because each
  // item is finished exactly once.
  uint64_t total() const { return translations_.size() + pipelines_items_.size(); }
  uint64_t done() const { return done_; }
  uint64_t failed() const { return failed_; }
  size_t translation_count() const { return translations_.size(); }
  size_t pipeline_count() const { return pipelines_items_.size(); }

  // Asks everything that is not done once, without waiting.
  void Pass() {
    // A translation is done as soon as it is no longer pending, with or without a shader. A shader
    // that is missing shows up as a failure of the pipelines that use it.
    for (TranslationItem& item : translations_) {
      if (!item.done && !shaders_.HostShader(*item.shader, item.modification).pending) {
        Finish(item.done, false);
      }
    }
    for (PipelineItem& item : pipelines_items_) {
      if (!item.done) Step(item);
    }
  }

 private:
  void AddTranslation(GuestShader* shader, uint64_t modification) {
    // Pipelines add the translations they need, so the same pair comes up often. One stored
    // translation and two pipelines that share it, without pixel shaders, make a total of 3 and
    // not 5.
    for (const TranslationItem& item : translations_) {
      if (item.shader == shader && item.modification == modification) return;
    }
    translations_.push_back({shader, modification});
  }

  void AddPipeline(const StoredPipeline& record, const gpu::Device& device) {
    GuestShader* vertex = shaders_.Find(ShaderKind::kVertex, record.vertex_hash);
    GuestShader* pixel =
        record.pixel_hash ? shaders_.Find(ShaderKind::kPixel, record.pixel_hash) : nullptr;
    // A pixel hash of 0 means a pipeline without a pixel shader, which is kept. A hash that is set
    // but not found drops the record, as the pipeline would otherwise be built without its pixel
    // stage.
    if (!vertex || (record.pixel_hash && !pixel)) return;
    AddTranslation(vertex, record.vertex_modification);
    if (pixel) AddTranslation(pixel, record.pixel_modification);
    pipelines_items_.push_back({vertex, record.vertex_modification, pixel,
                                record.pixel_modification, KeyForDevice(record.key, device)});
  }

  // Moves one pipeline on as far as it can go without waiting. Returning without Finish leaves it
  // for the next pass, which starts again at the first `if`.
  void Step(PipelineItem& item) {
    if (!item.pipeline) {
      // Both shaders are asked for before either answer is looked at, so that the second is not
      // held back until the first is ready.
      const HostShaderAnswer vertex = shaders_.HostShader(*item.vertex, item.vertex_modification);
      const HostShaderAnswer pixel = item.pixel
                                         ? shaders_.HostShader(*item.pixel, item.pixel_modification)
                                         : HostShaderAnswer{};
      if (vertex.pending || pixel.pending) return;
      if (!vertex.shader || (item.pixel && !pixel.shader)) return Finish(item.done, true);
      // The host shaders are objects of this run, so the stored key gets them only now, just
      // before the lookup.
      item.key.vertex_shader = vertex.shader;
      item.key.pixel_shader = pixel.shader;
      item.pipeline = pipelines_.Get(item.key, *item.vertex, item.pixel);
      if (!item.pipeline) return Finish(item.done, true);
    }
    if (!item.pipeline->pipeline) return Finish(item.done, true);
    if (pipelines_.Ready(*item.pipeline)) return Finish(item.done, false);
    // Neither ready nor failed means still compiling: the item is asked again in the next pass.
    if (item.pipeline->failed) Finish(item.done, true);
  }

  // Callers test item.done first; a second call for one item would push done_ past the total.
  // `failed` adds 0 or 1.
  void Finish(bool& done, bool failed) {
    done = true;
    ++done_;
    failed_ += failed;
  }

  ShaderCache& shaders_;
  PipelineCache& pipelines_;
  std::vector<TranslationItem> translations_;
  std::vector<PipelineItem> pipelines_items_;
  uint64_t done_ = 0;
  uint64_t failed_ = 0;
};

// Polls until each item is finished, on the calling thread. With nothing to do the loop is
// skipped, and the progress file reads "compiling 0 0".
void Compile(Work& work, const Files& files) {
  const uint64_t total = work.total();
  WriteProgress(files.progress, "compiling", 0, total);
  Clock::time_point last_write = Clock::now();
  while (work.done() < total) {
    work.Pass();
    // The last counts may fall inside the interval and go unwritten here; the "saving" line that
    // follows carries them.
    if (Clock::now() - last_write > kProgressInterval) {
      WriteProgress(files.progress, "compiling", work.done(), total);
      last_write = Clock::now();
    }
    if (work.done() < total) std::this_thread::sleep_for(kPassPause);
  }
}

// The driver's cache, made from nothing in this run. Its size in bytes, or nothing when it could
// not be saved; a driver that gives no blob has nothing to save.
std::optional<size_t> SaveDriverCache(const gpu::PipelineCache* cache, const platform::Path& path) {
  // No cache object and an empty blob are treated alike: 0 is returned, which is a success, and
  // the file is left untouched.
  const std::vector<uint8_t> blob = cache ? cache->GetData() : std::vector<uint8_t>();
  if (blob.empty()) return 0;
  if (const std::error_code error = common::ReplaceFile(path, blob)) {
    QOR_LOG_ERROR("[kestrane] prepare_pipelines: cannot save {}: {}", platform::Utf8FromPath(path),
                  platform::ErrorMessage(error));
    return std::nullopt;
  }
  return blob.size();
}

// Has to run before SaveDriverCache, which replaces the file whose size is logged.
void LogOldDriverCache(const platform::Path& path) {
  const auto info = platform::Stat(path);
  if (!info) return;
  QOR_LOG_INFO("[kestrane] prepare_pipelines: the pipeline cache of {} KB made again",
               info->size >> 10);
}

// Compiles everything stored, saves the driver's cache and writes the stamp.
int CompileAndSave(Device& device, const StoredRecords& stored, const Files& files,
                   Clock::time_point start, const ThreadSplit& split) {
  gpu::Device& render_device = device.render_device();
  ShaderCache shaders;
  shaders.Initialize(render_device, {1.0f, 1.0f}, /*scale_in_constants=*/true,
                     split.shader_workers);
  PipelineCache pipelines;
  pipelines.Initialize(render_device, {}, device.pipeline_library());
  LogOldDriverCache(files.driver_cache);
  // Starts empty and is handed over before any work is added, so that the saved blob comes from
  // the pipelines of this run.
  const gpu::Ref<gpu::PipelineCache> driver_cache = render_device.CreatePipelineCache();
  pipelines.set_pipeline_state_cache(driver_cache);

  Work work(shaders, pipelines);
  work.Add(stored, render_device);
  Compile(work, files);
  // `start` was taken in Prepare, so this time includes reading the list, the storage and creating
  // the device.
  const double compile_ms = Timing::MillisecondsSince(start);
  // An item can be ready while the device still compiles. Waiting here, ahead of SaveDriverCache,
  // lets that work reach the saved cache as well.
  render_device.WaitForCompilation();
  const double whole_ms = Timing::MillisecondsSince(start);
  const Device::PipelineLibraryCounters parts = device.PipelineLibraryStats();
  device.record_queue().Flush();
  device.context().WaitIdle();

  WriteProgress(files.progress, "saving", work.done(), work.total());
  const std::optional<size_t> saved = SaveDriverCache(driver_cache.get(), files.driver_cache);
  if (!saved) return Fail(files, "cannot save the pipeline cache");
  // Written only after the driver's cache is on disk, and "done" only after the stamp, so neither
  // announces a cache that could not be saved.
  const std::string stamp =
      PreparationStamp(platform::ExecutablePath(), files.list, device.DriverText());
  if (const std::error_code error = common::ReplaceFile(files.stamp, stamp)) {
    return Fail(files, "cannot write the preparation stamp");
  }
  WriteProgress(files.progress, "done", work.done(), work.total());

  QOR_LOG_INFO(
      "[kestrane] prepare_pipelines: {} translations and {} pipelines made in {:.0f} ms ({} "
      "failed) with {} threads; pipeline cache {} KB; {} pipelines with the resource signature, "
      "{} with their own layout (D131)",
      work.translation_count(), work.pipeline_count(), compile_ms, work.failed(),
      split.shader_workers + split.compile_threads, *saved >> 10, pipelines.signature_pipelines(),
      pipelines.own_layout_pipelines());
  if (device.pipeline_library()) {
    QOR_LOG_INFO(
        "[kestrane] prepare_pipelines: linked from parts (D132): {} parts made, {} reused, {} "
        "pipelines linked, {} made whole for want of parts; every whole pipeline compiled after "
        "{:.0f} ms",
        parts.parts_made, parts.parts_reused, parts.pipelines_linked, parts.made_whole, whole_ms);
  }
  // Pipelines that failed do not change the exit code; they appear only in the logged count.
  return 0;
}

}  // namespace

int Prepare(const Profile& profile, const platform::Path& game_data,
            const platform::Path& cache_root) {
  const Files files = FilesOf(profile, cache_root);
  // Written ahead of the checks, so that the launcher has a line from this run from the beginning.
  WriteProgress(files.progress, "starting", 0, 0);
  if (const auto failure = FirstFailedCheck(profile, cache_root)) return Fail(files, *failure);
  const Clock::time_point start = Clock::now();

  // The list's records pass through the storage file instead of going straight to the compiler.
  // The read below then yields one set, and the records stay in the storage afterwards.
  if (!StoreRecords(files.storage, ReadPipelineList(files, profile, game_data))) {
    return Fail(files, "cannot write the pipeline storage");
  }
  StoredRecords stored;
  if (!PipelineStorage::Read(files.storage, stored)) {
    return Fail(files, "cannot read the pipeline storage");
  }

  const ThreadSplit split = SplitThreads(std::thread::hardware_concurrency());
  Device device;
  if (!device.Create(nullptr, cvars::kestrane_antialiasing().starts_with("fsr"),
                     split.compile_threads)) {
    return Fail(files, "no Vulkan device");
  }
  return CompileAndSave(device, stored, files, start, split);
}

}  // namespace kestrane
