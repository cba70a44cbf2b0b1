/*
 * Finds recording devices by name and measures how loud the chosen one is. UpdateMicrophoneMeter
 * is meant to be called repeatedly: it opens or changes the stream, lets the level fall with time,
 * then raises it to the highest peak among the samples that have arrived. PeakLevel works on a
 * linear scale from 0 to 1, which LevelDecibels and MeterFraction turn into a length for display.
 */
#include "launcher/controls/microphone.h"

#include <SDL3/SDL_init.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "launcher/options/launcher_options.h"

namespace launcher {
namespace {

constexpr float kMeterRangeDb = 60;
constexpr float kDecibelsPerDecade = 20;

std::vector<SDL_AudioDeviceID> RecordingDevices() {
  int count = 0;
  const std::unique_ptr<SDL_AudioDeviceID, decltype(&SDL_free)> ids(
      AudioAvailable() ? SDL_GetAudioRecordingDevices(&count) : nullptr, SDL_free);
  return {ids.get(), ids.get() + (ids ? count : 0)};
}

}  // namespace

bool AudioAvailable() {
  return SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> RecordingDeviceNames() {
  std::vector<std::string> names;
  for (const SDL_AudioDeviceID id : RecordingDevices()) {
    if (const char* name = SDL_GetAudioDeviceName(id); name && *name) names.emplace_back(name);
  }
  return names;
}

SDL_AudioDeviceID FindRecordingDevice(std::string_view setting) {
  if (setting.empty()) return 0;
  for (const SDL_AudioDeviceID id : RecordingDevices()) {
    // Inside the loop, so the default is returned only if there is a recording device at all.
    if (setting == kDefaultMicrophone) return SDL_AUDIO_DEVICE_DEFAULT_RECORDING;
    if (const char* name = SDL_GetAudioDeviceName(id); name && name == setting) return id;
  }
  return 0;
}

int RecordingChannelCount(SDL_AudioDeviceID device) {
  if (device == 0) return 0;
  SDL_AudioSpec format;
  if (!SDL_GetAudioDeviceFormat(device, &format, nullptr)) return 1;
  return std::clamp(format.channels, 1, kMaxMicrophoneChannel);
}

float PeakLevel(std::span<const int16_t> samples, int channel_count, int channel, int gain_db) {
  constexpr float kFullScale = 32768;
  // Channels count from 1, and 0 means their average. For a frame of 100 and 300, channel 0 gives
  // 200, channel 2 gives 300, and channel 5 falls back to the last one, 300.
  channel = std::min(channel, channel_count);
  int peak = 0;
  for (; std::ssize(samples) >= channel_count; samples = samples.subspan(channel_count)) {
    const auto frame = samples.first(channel_count);
    const int sample = channel > 0 ? frame[channel - 1]
                                   : std::accumulate(frame.begin(), frame.end(), 0) / channel_count;
    peak = std::max(peak, std::abs(sample));
  }
  // A gain of 20 dB multiplies by ten: a peak of 1024 rises from 0.03125 to 0.3125.
  return std::min(peak * std::pow(10.f, gain_db / kDecibelsPerDecade) / kFullScale, 1.f);
}

float MeterFraction(float decibels) {
  // -60 dB gives 0, -30 dB gives 0.5 and 0 dB gives 1.
  return std::clamp(1 + decibels / kMeterRangeDb, 0.f, 1.f);
}

float LevelDecibels(float level) {
  // Silence has no logarithm, so it gets the bottom of the meter.
  return level > 0 ? kDecibelsPerDecade * std::log10(level) : -kMeterRangeDb;
}

void MicrophoneMeter::UpdateMicrophoneMeter(const std::string& setting, int channel, int gain_db,
                                            double now) {
  constexpr double kHalfLifeSeconds = 0.25;
  if (mic_stream_ && setting != mic_stream_device_) StopMicrophoneMeter();
  if (!mic_stream_ && !setting.empty() && now >= mic_retry_at_) Open(setting, now);
  // Depends on the time passed and not on the number of calls: half a second leaves a quarter of
  // the level.
  mic_level_ *= static_cast<float>(std::exp2((mic_last_update_ - now) / kHalfLifeSeconds));
  mic_last_update_ = now;
  if (!mic_stream_) return;

  std::array<int16_t, 4096> block;
  // Whole frames keep the channels aligned between reads. With 3 channels, 4095 of the 4096
  // samples are asked for.
  const int wanted = (block.size() - block.size() % mic_channels_) * sizeof(int16_t);
  for (int bytes; (bytes = SDL_GetAudioStreamData(mic_stream_.get(), block.data(), wanted)) > 0;) {
    const std::span samples(block.data(), bytes / sizeof(int16_t));
    mic_level_ = std::max(mic_level_, PeakLevel(samples, mic_channels_, channel, gain_db));
  }
}

void MicrophoneMeter::Open(const std::string& setting, double now) {
  constexpr int kSampleRate = 48000;
  constexpr double kRetrySeconds = 1;
  // Set before anything can fail, so a missing device is looked for once a second and not on each
  // update.
  mic_retry_at_ = now + kRetrySeconds;
  const SDL_AudioDeviceID device = FindRecordingDevice(setting);
  if (device == 0) return;
  mic_channels_ = RecordingChannelCount(device);
  const SDL_AudioSpec format{SDL_AUDIO_S16LE, mic_channels_, kSampleRate};
  mic_stream_.reset(SDL_OpenAudioDeviceStream(device, &format, nullptr, nullptr));
  // SDL opens such a stream paused, and no samples would arrive without this.
  if (mic_stream_) SDL_ResumeAudioStreamDevice(mic_stream_.get());
  mic_stream_device_ = setting;
}

}  // namespace launcher
