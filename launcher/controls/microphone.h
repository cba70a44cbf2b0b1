// The PC's recording devices, and a level meter on one of them. A setting is empty for none,
// kDefaultMicrophone, or a device's name. SDL's audio is started when it is first needed.
#pragma once

#include <SDL3/SDL_audio.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

inline constexpr std::string_view kDefaultMicrophone = "default";

bool AudioAvailable();
std::vector<std::string> RecordingDeviceNames();
// 0 when it is not connected.
SDL_AudioDeviceID FindRecordingDevice(std::string_view setting);
// From 1 to 8, or 0 for the device 0.
int RecordingChannelCount(SDL_AudioDeviceID device);

// The loudest of some interleaved frames, from 0 to 1. Channels count from 1; 0 mixes them all.
float PeakLevel(std::span<const int16_t> samples, int channel_count, int channel, int gain_db);
// Where a level lies on a scale from -60 dBFS (0) to full scale (1).
float MeterFraction(float decibels);
float LevelDecibels(float level);

class MicrophoneMeter {
 public:
  // Once a frame; `now` is in seconds. Opens the device, and tries again every second if it fails.
  void UpdateMicrophoneMeter(const std::string& setting, int channel, int gain_db, double now);
  void StopMicrophoneMeter() { *this = {}; }

  bool IsOpen() const { return mic_stream_ != nullptr; }
  float mic_level() const { return mic_level_; }

 private:
  struct StreamDestroyer {
    void operator()(SDL_AudioStream* stream) const { SDL_DestroyAudioStream(stream); }
  };

  void Open(const std::string& setting, double now);

  std::unique_ptr<SDL_AudioStream, StreamDestroyer> mic_stream_;
  std::string mic_stream_device_;
  int mic_channels_ = 1;
  float mic_level_ = 0;
  double mic_last_update_ = 0;
  double mic_retry_at_ = 0;
};

}  // namespace launcher
