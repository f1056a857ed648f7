// SPDX-License-Identifier: MIT
// ImageDecode.cpp: libpng and giflib readers.
#include "ImageDecode.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>

namespace velmira::test {

// Failure is reported through Error. A file that can't be opened or decoded returns with no size
// and no pixels, while one in another format is converted, so it comes back with both Error and
// pixels.
RgbImage ReadPng(const std::string& path) {
  RgbImage image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    image.Error = png.message;
    return image;
  }
  if (png.format != PNG_FORMAT_RGB) image.Error = "not 8-bit RGB";
  png.format = PNG_FORMAT_RGB;
  // PNG_IMAGE_SIZE depends on the format, so this must follow the line that sets it: a 4x2 image
  // takes 4 * 2 * 3 = 24 bytes.
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
    image.Error = png.message;
    return image;
  }
  image.Width = static_cast<int>(png.width);
  image.Height = static_cast<int>(png.height);
  image.Pixels.resize(bytes.size() / 3);
  for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
    // Red goes in the lowest byte, so bytes 255, 128, 0 become 0x0080FF. ReadGif packs its colours
    // the same way.
    image.Pixels[i] = bytes[3 * i] | (bytes[3 * i + 1] << 8U) | (bytes[3 * i + 2] << 16U);
  }
  return image;
}

// Composes each image onto one canvas and stores a full-size copy per frame, with one delay for
// each.
GifAnimation ReadGif(const std::string& path) {
  GifAnimation animation;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (gif == nullptr) {
    animation.Error = GifErrorString(code);
    return animation;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    // The error is read before closing, which frees gif.
    animation.Error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return animation;
  }
  animation.Width = gif->SWidth;
  animation.Height = gif->SHeight;
  std::vector<std::uint32_t> canvas;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    for (int e = 0; e < frame.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = frame.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < frame.ExtensionBlockCount) {
        const ExtensionBlock& loop = frame.ExtensionBlocks[e + 1];
        // The sub-block after the name holds an id byte, then the loop count, low byte first. Zero
        // means endless: 1, 0, 0 gives true and 1, 5, 0 false.
        animation.LoopsForever = loop.ByteCount == 3 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
      }
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    animation.DelaysCs.push_back(control.DelayTime);

    // Each image is drawn over what the frame before left, as a viewer does.
    const ColorMapObject* map =
        frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (canvas.empty()) {
      const GifColorType b = gif->SColorMap->Colors[gif->SBackGroundColor];
      canvas.assign(static_cast<std::size_t>(gif->SWidth) * static_cast<std::size_t>(gif->SHeight),
                    b.Red | (b.Green << 8U) | (b.Blue << 16U));
    }
    // Copied before drawing, so that DISPOSE_PREVIOUS can bring it back.
    const std::vector<std::uint32_t> before = canvas;
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = frame.RasterBits[static_cast<std::size_t>(y * d.Width + x)];
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        // The image may cover only part of the screen: on a screen 10 wide, with Top 2 and Left 3,
        // its pixel (1, 0) lands at 2 * 10 + 4 = 24.
        canvas[static_cast<std::size_t>(d.Top + y) * static_cast<std::size_t>(gif->SWidth) +
               static_cast<std::size_t>(d.Left + x)] = c.Red | (c.Green << 8U) | (c.Blue << 16U);
      }
    }
    RgbImage image;
    image.Width = gif->SWidth;
    image.Height = gif->SHeight;
    image.Pixels = canvas;
    animation.Frames.push_back(std::move(image));
    // Disposal comes after the frame is stored, so it changes only what the next one is drawn
    // over.
    if (control.DisposalMode == DISPOSE_PREVIOUS) canvas = before;
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      const GifColorType b = gif->SColorMap->Colors[gif->SBackGroundColor];
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          canvas[static_cast<std::size_t>(d.Top + y) * static_cast<std::size_t>(gif->SWidth) +
                 static_cast<std::size_t>(d.Left + x)] = b.Red | (b.Green << 8U) | (b.Blue << 16U);
        }
      }
    }
  }
  DGifCloseFile(gif, &code);
  return animation;
}

}  // namespace velmira::test
