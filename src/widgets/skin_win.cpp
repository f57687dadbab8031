/*
 * Provides the Windows skins' PNG bitmaps, DIB sections and GDI+ text, using the same portable
 * line layout as the Linux side. PngBitmap decodes each resource once into a GDI+ bitmap that
 * reads the decoded pixels in place, and caches it, or null on failure, together with the image
 * that backs it. GdiplusMeasure is the TextMeasure for LayOutText: it picks the skin font through
 * SkinFontOf and measures with a typographic, non-wrapping string format. It measures either on a
 * 1x1 scratch graphics (LayOutSkinText) or on the very graphics that DrawSkinText then draws on,
 * with the same font and format.
 */
#include "widgets/skin_win.h"

#include <map>
#include <memory>

#include "base/winstr.h"

namespace qelmar {

namespace {

struct KeptPng {
    // Holding the shared image here keeps the pixel buffer alive as long as the bitmap that points
    // into it.
    std::shared_ptr<const RgbaImage> image;  // the pixels the GDI+ bitmap reads
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
};

// Tries arial, then the generic sans-serif family, then Tahoma, accepting the first whose status
// is Ok; the Tahoma font is returned without a status check. Sizes are in pixels, matching the
// Pango side.
std::unique_ptr<Gdiplus::Font> SkinFontOf(const TextStyle& style) {
    const INT fontStyle = style.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
    const auto size = static_cast<Gdiplus::REAL>(style.pixelSize);
    Gdiplus::FontFamily arial(L"arial");
    if (arial.GetLastStatus() == Gdiplus::Ok) {
        auto font = std::make_unique<Gdiplus::Font>(&arial, size, fontStyle, Gdiplus::UnitPixel);
        if (font->GetLastStatus() == Gdiplus::Ok) return font;
    }
    auto font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size,
                                                fontStyle, Gdiplus::UnitPixel);
    if (font->GetLastStatus() == Gdiplus::Ok) return font;
    // A system without either (Wine without font replacements) still has Tahoma.
    Gdiplus::FontFamily tahoma(L"Tahoma");
    return std::make_unique<Gdiplus::Font>(&tahoma, size, fontStyle, Gdiplus::UnitPixel);
}

// Measures with the skin font on a graphics of its own or the one drawn on.
class GdiplusMeasure : public TextMeasure {
public:
    GdiplusMeasure(const TextStyle& style, Gdiplus::Graphics* graphics) : font_(SkinFontOf(style)) {
        if (!graphics) {
            // No target graphics: measure on a 1x1 scratch bitmap. The members are declared so
            // that own_ is destroyed before the bitmap it draws on.
            scratch_ = std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppARGB);
            own_ = std::make_unique<Gdiplus::Graphics>(scratch_.get());
            graphics = own_.get();
        }
        graphics_ = graphics;
        // GenericTypographic is shared by GDI+, so a clone is changed instead of the shared
        // object.
        format_.reset(Gdiplus::StringFormat::GenericTypographic()->Clone());
        // Trailing spaces count towards width, and NoWrap keeps MeasureString from wrapping, since
        // the portable layout does all the breaking.
        format_->SetFormatFlags(format_->GetFormatFlags() |
                                Gdiplus::StringFormatFlagsMeasureTrailingSpaces |
                                Gdiplus::StringFormatFlagsNoWrap);
        // The line height comes from the graphics the text is measured on, in its units.
        lineHeight_ = font_->GetHeight(graphics_);
    }

    double Width(const std::string& utf8) const override {
        // Empty text returns 0 without calling GDI+.
        if (utf8.empty()) return 0;
        const std::wstring text = Widen(utf8);
        Gdiplus::RectF box;
        graphics_->MeasureString(text.c_str(), static_cast<INT>(text.size()), font_.get(),
                                 Gdiplus::PointF(0, 0), format_.get(), &box);
        return box.Width;
    }
    double LineHeight() const override { return lineHeight_; }

    Gdiplus::Font* Font() const { return font_.get(); }
    Gdiplus::StringFormat* Format() const { return format_.get(); }

private:
    std::unique_ptr<Gdiplus::Font> font_;
    std::unique_ptr<Gdiplus::Bitmap> scratch_;
    std::unique_ptr<Gdiplus::Graphics> own_;
    Gdiplus::Graphics* graphics_ = nullptr;
    std::unique_ptr<Gdiplus::StringFormat> format_;
    double lineHeight_ = 0;
};

}  // namespace

Gdiplus::Bitmap* PngBitmap(int id) {
    static std::map<int, KeptPng*> kept;  // for the life of the process
    auto found = kept.find(id);
    // A null entry records a failed id, so it is not decoded again.
    if (found != kept.end()) return found->second ? found->second->bitmap.get() : nullptr;
    KeptPng* entry = nullptr;
    std::shared_ptr<const RgbaImage> image = LoadPngImage(id);
    // EnsureGdiplus must succeed before any GDI+ object is built; otherwise the id is cached as
    // null.
    if (image && !image->Empty() && EnsureGdiplus()) {
        entry = new KeptPng{image, nullptr};
        // The bitmap uses the image's pixels in place, with rows of width*4 bytes; const_cast is
        // needed only because GDI+ takes a non-const pointer. PixelFormat32bppARGB reads them as
        // straight, not premultiplied, alpha.
        entry->bitmap = std::make_unique<Gdiplus::Bitmap>(
            image->width, image->height, image->width * 4, PixelFormat32bppARGB,
            reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(image->pixels.data())));
        // A bitmap that failed to build is deleted and null is cached in its place.
        if (entry->bitmap->GetLastStatus() != Gdiplus::Ok) {
            delete entry;
            entry = nullptr;
        }
    }
    kept.emplace(id, entry);
    return entry ? entry->bitmap.get() : nullptr;
}

UniqueBitmap CreateDib(int width, int height, std::uint32_t** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row, matching Bitmap; e.g. 3 x 2 gives 6 pixels, two
    // rows of three.
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    UniqueBitmap dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
    // bits is null when CreateDIBSection failed, so callers can test either the handle or the
    // pointer.
    if (bits) *bits = dib ? static_cast<std::uint32_t*>(pixels) : nullptr;
    return dib;
}

UniqueBitmap DibFromBitmap(const Bitmap& bitmap) {
    std::uint32_t* bits = nullptr;
    UniqueBitmap dib = CreateDib(bitmap.width, bitmap.height, &bits);
    // Copies the whole pixel vector, so it relies on the bitmap holding exactly width*height
    // pixels.
    if (dib && bits) std::copy(bitmap.pixels.begin(), bitmap.pixels.end(), bits);
    return dib;
}

std::vector<TextLine> LayOutSkinText(const std::string& text, const TextRect& box,
                                     const TextStyle& style) {
    // Without GDI+ there is nothing to measure with, so no lines are returned.
    if (!EnsureGdiplus()) return {};
    GdiplusMeasure measure(style, nullptr);
    return LayOutText(text, box, style.align, style.trimming, measure);
}

void DrawSkinText(Gdiplus::Graphics& graphics, const std::string& text, const TextRect& box,
                  const TextStyle& style) {
    if (text.empty()) return;
    GdiplusMeasure measure(style, &graphics);
    const std::vector<TextLine> lines = LayOutText(text, box, style.align, style.trimming, measure);
    Gdiplus::SolidBrush brush(Gdiplus::Color(style.argb));
    // The caller's rendering hint and clip are saved here and restored after drawing.
    const Gdiplus::TextRenderingHint hint = graphics.GetTextRenderingHint();
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::Region oldClip;
    graphics.GetClip(&oldClip);
    // Intersecting with the current clip keeps text inside both the box and whatever the caller
    // had already clipped to.
    graphics.SetClip(
        Gdiplus::RectF(static_cast<Gdiplus::REAL>(box.x), static_cast<Gdiplus::REAL>(box.y),
                       static_cast<Gdiplus::REAL>(box.width),
                       static_cast<Gdiplus::REAL>(box.height)),
        Gdiplus::CombineModeIntersect);
    for (const TextLine& line : lines) {
        const std::wstring wide = Widen(line.text);
        // Each line is drawn at its top-left with the same font and format it was measured with,
        // so drawn widths agree with the layout.
        graphics.DrawString(
            wide.c_str(), static_cast<INT>(wide.size()), measure.Font(),
            Gdiplus::PointF(static_cast<Gdiplus::REAL>(line.x), static_cast<Gdiplus::REAL>(line.y)),
            measure.Format(), &brush);
    }
    graphics.SetClip(&oldClip);
    graphics.SetTextRenderingHint(hint);
}

}  // namespace qelmar
