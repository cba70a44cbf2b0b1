/*
 * Reads the size of an encoded image, decodes a part of it to RGBA pixels at a chosen size, and
 * encodes pixels as PNG, all through the Windows Imaging Component. Each public call creates its
 * own Imaging, which must outlive every other COM object of the call. Decoding builds a chain of
 * sources, frame, clip, scale and conversion, in which a failure travels on as null, so the caller
 * checks once at the end. Encoding writes to a stream in memory and then copies the bytes out.
 */
#include "platform/images.h"

#include "platform/windows/win32.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <climits>
#include <utility>

namespace platform {
namespace {

using Microsoft::WRL::ComPtr;

// MinGW's header lacks this one, which Windows 10 added.
constexpr auto kHighQualityCubic = static_cast<WICBitmapInterpolationMode>(4);

// COM for this thread and an imaging factory, for the length of one call. Declare it before every
// other COM object, so that it goes last.
class Imaging {
 public:
  // A thread already set up for another COM model makes this fail, yet COM works there; only a
  // successful start may be matched by CoUninitialize, so the result is kept.
  Imaging() : com_started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                     IID_PPV_ARGS(&factory_));
  }
  Imaging(const Imaging&) = delete;
  ~Imaging() {
    // Members are destroyed after this body runs, so the factory is released by hand before COM
    // shuts down.
    factory_.Reset();
    if (com_started_) CoUninitialize();
  }

  explicit operator bool() const { return factory_ != nullptr; }
  IWICImagingFactory* operator->() const { return factory_.Get(); }

 private:
  bool com_started_;
  ComPtr<IWICImagingFactory> factory_;
};

// Each of these steps gives null when it fails, and when it is given null.
using Source = ComPtr<IWICBitmapSource>;

Source DecodeFirstFrame(const Imaging& imaging, std::span<const uint8_t> file) {
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  // A missing factory gives null here, and the later steps test their source before using the
  // factory, so they never reach a null one. InitializeFromMemory doesn't copy the file, so its
  // bytes must stay valid as long as the returned source is used.
  if (!imaging || file.empty() || file.size() > MAXDWORD ||
      FAILED(imaging->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.data()),
                                          static_cast<DWORD>(file.size()))) ||
      FAILED(imaging->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame))) {
    return nullptr;
  }
  return frame;
}

Source Clipped(const Imaging& imaging, const Source& source, PixelRect part) {
  const WICRect rect{part.x, part.y, part.size.width, part.size.height};
  ComPtr<IWICBitmapClipper> clipper;
  if (!source || FAILED(imaging->CreateBitmapClipper(&clipper)) ||
      FAILED(clipper->Initialize(source.Get(), &rect))) {
    return nullptr;
  }
  return clipper;
}

Source Scaled(const Imaging& imaging, const Source& source, Size size, Resampling resampling) {
  const WICBitmapInterpolationMode mode =
      resampling == Resampling::kCubic ? kHighQualityCubic : WICBitmapInterpolationModeFant;
  ComPtr<IWICBitmapScaler> scaler;
  if (!source || FAILED(imaging->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(source.Get(), size.width, size.height, mode))) {
    return nullptr;
  }
  return scaler;
}

Source AsRgba(const Imaging& imaging, const Source& source) {
  ComPtr<IWICFormatConverter> converter;
  if (!source || FAILED(imaging->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(source.Get(), GUID_WICPixelFormat32bppRGBA,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom))) {
    return nullptr;
  }
  return converter;
}

bool WritePng(const Imaging& imaging, const Image& image, IStream* stream) {
  std::vector<uint8_t> bgra = image.pixels;
  // RGBA to BGRA: a red pixel FF 00 00 FF becomes 00 00 FF FF.
  for (size_t i = 0; i < bgra.size(); i += Image::kBytesPerPixel) std::swap(bgra[i], bgra[i + 2]);

  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // SetPixelFormat writes back the format the encoder chose; any other than BGRA would make it
  // misread the bytes, so that counts as failure.
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  return SUCCEEDED(imaging->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
         SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
         SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) &&
         SUCCEEDED(frame->Initialize(nullptr)) &&
         SUCCEEDED(frame->SetSize(image.width, image.height)) &&
         SUCCEEDED(frame->SetPixelFormat(&format)) && format == GUID_WICPixelFormat32bppBGRA &&
         SUCCEEDED(frame->WritePixels(image.height, image.row_bytes(),
                                      static_cast<UINT>(bgra.size()), bgra.data())) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

std::optional<std::vector<uint8_t>> ContentsOf(IStream* stream) {
  STATSTG status;
  if (FAILED(stream->Stat(&status, STATFLAG_NONAME))) return std::nullopt;
  std::vector<uint8_t> bytes(status.cbSize.LowPart);
  ULONG read = 0;
  // Writing left the position at the end of the stream.
  if (FAILED(stream->Seek({}, STREAM_SEEK_SET, nullptr)) ||
      FAILED(stream->Read(bytes.data(), status.cbSize.LowPart, &read)) || read != bytes.size()) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<Size> ReadImageSize(std::span<const uint8_t> file) {
  const Imaging imaging;
  const Source frame = DecodeFirstFrame(imaging, file);
  UINT width = 0;
  UINT height = 0;
  if (!frame || FAILED(frame->GetSize(&width, &height))) return std::nullopt;
  // Size holds ints, so a larger value would not survive the casts.
  if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return std::nullopt;
  return Size{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<Image> DecodeImage(std::span<const uint8_t> file, PixelRect source, Size size,
                                 Resampling resampling) {
  const Imaging imaging;
  // Clipping comes first, so scaling never blends in pixels from outside the part.
  Source picture = Clipped(imaging, DecodeFirstFrame(imaging, file), source);
  if (size != source.size) picture = Scaled(imaging, picture, size, resampling);
  picture = AsRgba(imaging, picture);

  Image image = Image::Blank(size.width, size.height);
  // CopyPixels pulls the pixels through the whole chain; a null rectangle means all of them.
  if (!picture ||
      FAILED(picture->CopyPixels(nullptr, image.row_bytes(), static_cast<UINT>(image.pixels.size()),
                                 image.pixels.data()))) {
    return std::nullopt;
  }
  return image;
}

std::optional<std::vector<uint8_t>> EncodePng(const Image& image) {
  const Imaging imaging;
  ComPtr<IStream> stream;
  // WritePng uses the factory unchecked and swaps bytes i and i + 2 of each pixel, so the factory
  // and the image are tested first.
  if (!imaging || !image.IsWhole() ||
      FAILED(CreateStreamOnHGlobal(nullptr, /*fDeleteOnRelease=*/TRUE, &stream)) ||
      !WritePng(imaging, image, stream.Get())) {
    return std::nullopt;
  }
  // The stream frees its memory when released, so the bytes are copied out first.
  return ContentsOf(stream.Get());
}

}  // namespace platform
