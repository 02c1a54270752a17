#include "text_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace graph3d {
namespace {

// fontconfig and FreeType are opened when the first label is drawn, not linked: loading them
// and the libraries they pull in costs a command-line run without labels more than its
// drawing. By their sonames, from the system's library path as linking would.
class FontLibraries {
 public:
  static const FontLibraries* Get() {
    static const FontLibraries libraries;
    return libraries.loaded_ ? &libraries : nullptr;
  }

  decltype(&FcNameParse) NameParse = nullptr;
  decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&FcFontMatch) FontMatch = nullptr;
  decltype(&FcPatternGetString) PatternGetString = nullptr;
  decltype(&FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&FT_Init_FreeType) InitFreeType = nullptr;
  decltype(&FT_New_Face) NewFace = nullptr;
  decltype(&FT_Set_Pixel_Sizes) SetPixelSizes = nullptr;
  decltype(&FT_Done_Face) DoneFace = nullptr;
  decltype(&FT_Load_Char) LoadChar = nullptr;

 private:
  // Kept open to the end of the process, as the font is.
  FontLibraries() {
    void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    void* freetype = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    if (fontconfig == nullptr || freetype == nullptr) return;
    loaded_ = Find(fontconfig, "FcNameParse", NameParse) &&
              Find(fontconfig, "FcConfigSubstitute", ConfigSubstitute) &&
              Find(fontconfig, "FcDefaultSubstitute", DefaultSubstitute) &&
              Find(fontconfig, "FcFontMatch", FontMatch) &&
              Find(fontconfig, "FcPatternGetString", PatternGetString) &&
              Find(fontconfig, "FcPatternDestroy", PatternDestroy) &&
              Find(freetype, "FT_Init_FreeType", InitFreeType) &&
              Find(freetype, "FT_New_Face", NewFace) &&
              Find(freetype, "FT_Set_Pixel_Sizes", SetPixelSizes) &&
              Find(freetype, "FT_Done_Face", DoneFace) && Find(freetype, "FT_Load_Char", LoadChar);
  }
  template <class Function>
  static bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
  }

  bool loaded_ = false;
};

struct Glyph {
  bool Rendered = false;
  int Left = 0;  // bitmap's left edge from the pen
  int Top = 0;   // bitmap's top row above the baseline
  int Width = 0;
  int Rows = 0;
  int Advance = 0;
  std::vector<std::uint8_t> Coverage;  // Rows x Width, 0 (none) to 255 (full)
};

// Labels are numbers and axis letters: printable ASCII covers them all.
constexpr unsigned char kFirstGlyph = 32;
constexpr unsigned char kLastGlyph = 126;

// Loaded once per process; FreeType objects are not thread-safe, so every use holds the lock.
class LabelFont {
 public:
  static LabelFont& Get() {
    static LabelFont font;
    return font;
  }

  std::mutex& Lock() { return lock_; }
  bool Available() const { return face_ != nullptr; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }

  // Null for a character the labels never use or the font cannot render.
  const Glyph* GlyphFor(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (face_ == nullptr || code < kFirstGlyph || code > kLastGlyph) return nullptr;
    Glyph& glyph = glyphs_[code - kFirstGlyph];
    if (!glyph.Rendered) Render(code, glyph);
    return &glyph;
  }

 private:
  LabelFont() : libraries_(FontLibraries::Get()) {
    if (libraries_ == nullptr) return;
    const std::string file = FontFile(*libraries_);
    if (file.empty() || libraries_->InitFreeType(&library_) != 0) return;
    if (libraries_->NewFace(library_, file.c_str(), 0, &face_) != 0 ||
        libraries_->SetPixelSizes(face_, 0, kLabelPixelSize) != 0) {
      if (face_ != nullptr) libraries_->DoneFace(face_);
      face_ = nullptr;
      return;
    }
    ascent_ = static_cast<int>((face_->size->metrics.ascender + 32) >> 6);
    descent_ = static_cast<int>((-face_->size->metrics.descender + 32) >> 6);
  }
  // The process keeps the font to its end; the window's own font code shares the libraries.
  ~LabelFont() = default;

  // DejaVu Sans as fontconfig resolves the name; whatever it substitutes if it is missing.
  static std::string FontFile(const FontLibraries& fc) {
    std::string file;
    FcPattern* pattern = fc.NameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    if (pattern == nullptr) return file;
    fc.ConfigSubstitute(nullptr, pattern, FcMatchPattern);
    fc.DefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc.FontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    if (match != nullptr && fc.PatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
      file = reinterpret_cast<const char*>(path);
    if (match != nullptr) fc.PatternDestroy(match);
    fc.PatternDestroy(pattern);
    return file;
  }

  void Render(unsigned char code, Glyph& glyph) {
    glyph.Rendered = true;
    if (libraries_->LoadChar(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return;
    const FT_GlyphSlot slot = face_->glyph;
    glyph.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    glyph.Left = slot->bitmap_left;
    glyph.Top = slot->bitmap_top;
    glyph.Width = static_cast<int>(bitmap.width);
    glyph.Rows = static_cast<int>(bitmap.rows);
    glyph.Coverage.resize(static_cast<std::size_t>(glyph.Width) * glyph.Rows);
    for (int row = 0; row < glyph.Rows; ++row) {
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      std::copy(source, source + glyph.Width,
                glyph.Coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.Width);
    }
  }

  const FontLibraries* libraries_;
  std::mutex lock_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  int ascent_ = 0;
  int descent_ = 0;
  std::array<Glyph, kLastGlyph - kFirstGlyph + 1> glyphs_;
};

}  // namespace

bool TextAvailable() {
  LabelFont& font = LabelFont::Get();
  std::lock_guard<std::mutex> hold(font.Lock());
  return font.Available();
}

TextExtent MeasureText(std::string_view text) {
  LabelFont& font = LabelFont::Get();
  std::lock_guard<std::mutex> hold(font.Lock());
  TextExtent extent;
  if (!font.Available()) return extent;
  extent.Ascent = font.Ascent();
  extent.Descent = font.Descent();
  for (char c : text)
    if (const Glyph* glyph = font.GlyphFor(c)) extent.Width += glyph->Advance;
  return extent;
}

namespace {

// A text's coverage in one box relative to its pen origin: where two glyphs touch a pixel, the
// larger of the two, so that it is blended once.
struct TextCoverage {
  int Left = 0;
  int Top = 0;  // from the baseline, negative above it
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Alpha;  // Height x Width
};

// The box of the text's glyph bitmaps; empty when no glyph has one.
TextCoverage CoverageBox(LabelFont& font, std::string_view text) {
  int left = 0, right = 0, top = 0, bottom = 0, pen = 0;
  bool any = false;
  for (char c : text) {
    const Glyph* glyph = font.GlyphFor(c);
    if (glyph == nullptr) continue;
    if (glyph->Width > 0 && glyph->Rows > 0) {
      const int glyphLeft = pen + glyph->Left;
      if (!any) {
        left = glyphLeft;
        right = glyphLeft + glyph->Width;
        top = -glyph->Top;
        bottom = -glyph->Top + glyph->Rows;
        any = true;
      }
      left = std::min(left, glyphLeft);
      right = std::max(right, glyphLeft + glyph->Width);
      top = std::min(top, -glyph->Top);
      bottom = std::max(bottom, -glyph->Top + glyph->Rows);
    }
    pen += glyph->Advance;
  }
  TextCoverage coverage;
  if (!any) return coverage;
  coverage.Left = left;
  coverage.Top = top;
  coverage.Width = right - left;
  coverage.Height = bottom - top;
  return coverage;
}

TextCoverage GatherCoverage(LabelFont& font, std::string_view text) {
  TextCoverage coverage = CoverageBox(font, text);
  coverage.Alpha.assign(static_cast<std::size_t>(coverage.Width) * coverage.Height, 0);
  int pen = 0;
  for (char c : text) {
    const Glyph* glyph = font.GlyphFor(c);
    if (glyph == nullptr) continue;
    for (int row = 0; row < glyph->Rows; ++row) {
      const int y = -glyph->Top + row - coverage.Top;
      for (int column = 0; column < glyph->Width; ++column) {
        const int xInBox = pen + glyph->Left + column - coverage.Left;
        std::uint8_t& target =
            coverage.Alpha[static_cast<std::size_t>(y) * coverage.Width + xInBox];
        target = std::max(target,
                          glyph->Coverage[static_cast<std::size_t>(row) * glyph->Width + column]);
      }
    }
    pen += glyph->Advance;
  }
  return coverage;
}

// Blends the coverage in grey into the white pixels under it, the pen origin at (x, baseline).
void BlendOverWhite(ImageBuffer& image, int x, int baseline, const TextCoverage& coverage,
                    std::uint8_t grey) {
  const int darkness = 255 - grey;
  for (int row = 0; row < coverage.Height; ++row) {
    const int y = baseline + coverage.Top + row;
    if (y < 0 || y >= image.Height()) continue;
    std::uint8_t* line = image.ScanLine(y);
    for (int column = 0; column < coverage.Width; ++column) {
      const int imageX = x + coverage.Left + column;
      if (imageX < 0 || imageX >= image.Width()) continue;
      const int alpha = coverage.Alpha[static_cast<std::size_t>(row) * coverage.Width + column];
      if (alpha == 0) continue;
      std::uint8_t* pixel = line + 3 * static_cast<std::ptrdiff_t>(imageX);
      if (pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255) continue;
      const auto value = static_cast<std::uint8_t>(255 - (darkness * alpha + 127) / 255);
      pixel[0] = pixel[1] = pixel[2] = value;
    }
  }
}

}  // namespace

void DrawText(ImageBuffer& image, int x, int baseline, std::string_view text, std::uint8_t grey) {
  LabelFont& font = LabelFont::Get();
  std::lock_guard<std::mutex> hold(font.Lock());
  if (!font.Available()) return;
  const TextCoverage coverage = GatherCoverage(font, text);
  if (coverage.Width == 0) return;
  BlendOverWhite(image, x, baseline, coverage, grey);
  const int left = x + coverage.Left;
  const int top = baseline + coverage.Top;
  image.MarkChanged(left, top, left + coverage.Width - 1, top + coverage.Height - 1);
}

}  // namespace graph3d

// fontconfig keeps the configuration it loads on first use until FcFini, which the program
// cannot call while Qt may still use the same library; LeakSanitizer would report it at exit.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRAPH3D_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(GRAPH3D_ADDRESS_SANITIZER)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
