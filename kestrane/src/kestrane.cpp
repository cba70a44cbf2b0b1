#include "kestrane/src/kestrane.h"

#include "kestrane/src/capture/call_capture.h"
#include "kestrane/src/capture/call_recorder.h"
#include "qor/logging.h"

namespace kestrane {

const char* VersionText() {
  return "Kestrane 0.10 (--kestrane draws with Kestrane, the Xenos path otherwise; trace and "
         "observer)";
}

void Initialize(const Profile& profile, qor::system::IGraphicsSystem* graphics,
                qor::ui::Window* /*window*/, const std::filesystem::path& /*cache_root*/) {
  QOR_LOG_INFO("[kestrane] profile: {} (XDK {})", profile.title, profile.xdk_version);
  StartCapture(profile, graphics);
}

void Shutdown() {
  StopCapture();
}

bool RendererOn() {
  return ActiveRecorder() != nullptr;
}

double CameraWidening() {
  return RendererOn() ? ActiveRecorder()->CameraWidening() : 1.0;
}

void ViewFlag(uint8_t value) {
  if (RendererOn()) ActiveRecorder()->RecordViewFlag(value);
}

void BeginView(const ViewMatrix* view_matrix) {
  if (RendererOn()) ActiveRecorder()->RecordBeginView(view_matrix);
}

void EndView() {
  if (RendererOn()) ActiveRecorder()->RecordEndView();
}

void FlagNextCommand() {
  if (RendererOn()) ActiveRecorder()->MarkView();
}

void SetStatisticsTag(uint8_t tag) {
  if (RendererOn()) ActiveRecorder()->SetMeasuring(tag != 0);
}

}  // namespace kestrane
