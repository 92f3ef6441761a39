// icon-pack: turns the pictures rsvg-convert drew into a C++ source of pixel arrays.
//
// Usage: icon-pack <list> <header> <type> <symbol> <output.cpp>. Each line
// of the list is "name width height picture.png"; the output includes the
// header, which defines <type> as { const char *name; int width, height;
// const unsigned int *argb; }, and defines `const <type> <symbol>[]` and
// `const int <symbol>Count`. Pixels are 0xAARRGGBB, unpremultiplied. A
// missing or unreadable picture, or one of another size, fails the build
// with a message naming it.
#include <SafeSave.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Icon {
  std::string name;
  int width = 0, height = 0;
  std::vector<unsigned int> argb;
};

bool readPicture(const std::string& path, Icon* icon) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  if ((int)image.width != icon->width || (int)image.height != icon->height) {
    png_image_free(&image);
    return false;
  }
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
  icon->argb.resize((size_t)icon->width * (size_t)icon->height);
  for (size_t i = 0; i < icon->argb.size(); i++) {
    const unsigned char* p = &rgba[i * 4];
    icon->argb[i] = (unsigned)p[3] << 24 | (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: icon-pack <list> <header> <type> <symbol> <output.cpp>\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    fprintf(stderr, "icon-pack: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<Icon> icons;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    Icon icon;
    std::string png;
    if (!(fields >> icon.name >> icon.width >> icon.height >> png)) continue;
    if (!readPicture(png, &icon)) {
      fprintf(stderr, "icon-pack: %s is not a %d x %d picture\n", png.c_str(), icon.width,
              icon.height);
      return 1;
    }
    icons.push_back(icon);
  }
  std::ostringstream out;
  out << "// The built-in icons, drawn from their SVG files at build time (made by icon-pack).\n";
  out << "#include \"" << argv[2] << "\"\n\n";
  for (size_t i = 0; i < icons.size(); i++) {
    out << "static const unsigned int icon" << i << "[] = {";
    for (size_t p = 0; p < icons[i].argb.size(); p++) {
      if (p % 8 == 0) out << "\n   ";
      char word[16];
      snprintf(word, sizeof word, " 0x%08X,", icons[i].argb[p]);
      out << word;
    }
    out << "};\n";
  }
  out << "\nextern const " << argv[3] << " " << argv[4] << "[];\n";
  out << "const " << argv[3] << " " << argv[4] << "[] = {\n";
  for (size_t i = 0; i < icons.size(); i++)
    out << "    {\"" << icons[i].name << "\", " << icons[i].width << ", " << icons[i].height
        << ", icon" << i << "},\n";
  out << "};\n";
  out << "extern const int " << argv[4] << "Count;\n";
  out << "const int " << argv[4] << "Count = " << icons.size() << ";\n";
  // Whole or not at all: a refused write (a full disk, the file-size
  // limit) leaves no half source for the build to compile.
  const std::string text = out.str();
  if (safe_save_file(argv[5], text.data(), text.size()) != B_OK) {
    fprintf(stderr, "icon-pack: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
