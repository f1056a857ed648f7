// SPDX-License-Identifier: MIT
// EmbedIcon.cpp: a build step that decodes the icon PNG and writes its RGBA pixels as a C++
// source, so that the program shows its icon without decoding PNG at run time.
// usage: embed_icon INPUT.png OUTPUT.cpp
#include <png.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_icon INPUT.png OUTPUT.cpp\n");
    return 2;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, argv[1]) == 0) {
    std::fprintf(stderr, "embed_icon: %s: %s\n", argv[1], png.message);
    return 1;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "embed_icon: %s: %s\n", argv[1], png.message);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out, "// Generated from %s by embed_icon; do not edit.\n#include \"IconData.h\"\n\n",
               argv[1]);
  std::fprintf(out,
               "namespace velmira {\nconst int kIconWidth = %u;\nconst int kIconHeight = %u;\n",
               png.width, png.height);
  std::fprintf(out, "const unsigned char kIconRgba[] = {");
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n    " : "", pixels[i]);
  }
  std::fprintf(out, "\n};\n}  // namespace velmira\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
