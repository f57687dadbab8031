/*
 * Turns PNG resources into cairo surfaces cached per resource and scale, and draws skin text with
 * Pango through the shared line layout. PngSurface decodes a resource, premultiplies it for
 * cairo's ARGB32 format, enlarges it and wraps the pixels with SurfaceOverBitmap. Its cache keeps
 * both the pixels and the surface alive for the process, and it also caches misses. SkinFont is
 * the TextMeasure behind LayOutSkinText and DrawSkinText: one Pango layout, configured once, whose
 * text every Width call overwrites, so drawing must set each line's text again before showing it.
 */
#include "widgets/skin_linux.h"

#include <pango/pangocairo.h>

#include <map>
#include <utility>

namespace qelmar {

namespace {

// Keeps the surface together with the pixels it reads.
struct KeptSurface {
    // The surface is created over this vector's buffer, so the vector must not be resized or
    // reallocated while the surface exists.
    Bitmap pixels;
    cairo_surface_t* surface = nullptr;
};

// cairo's ARGB32 expects colour already multiplied by alpha; e.g. red 200 at alpha 128 becomes
// (200*128+127)/255 = 100, and alpha itself is kept as is.
Bitmap Premultiplied(const RgbaImage& image) {
    Bitmap out(image.width, image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        const std::uint32_t a = p >> 24;
        std::uint32_t q = a << 24;
        // Adding 127 before dividing by 255 rounds to nearest, so alpha 255 leaves every channel
        // unchanged and alpha 0 zeroes them.
        for (int shift : {16, 8, 0}) q |= (((p >> shift) & 0xff) * a + 127) / 255 << shift;
        out.pixels[i] = q;
    }
    return out;
}

class SkinFont : public TextMeasure {
public:
    // Measures for drawing on `target`, or on an image surface when there is none.
    SkinFont(const TextStyle& style, cairo_t* target) {
        // Without a target, a 1x1 scratch surface and context give Pango something to measure
        // against; both are owned and freed in the destructor.
        if (!target) {
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
            cr_ = cairo_create(surface_);
            target = cr_;
        }
        layout_ = pango_cairo_create_layout(target);
        Configure(layout_, style);
        PangoContext* context = pango_layout_get_context(layout_);
        PangoFontMetrics* metrics =
            pango_context_get_metrics(context, pango_layout_get_font_description(layout_), nullptr);
        ascent_ = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
        lineHeight_ = pango_font_metrics_get_height(metrics) / double(PANGO_SCALE);
        // Some fonts report no line height; ascent plus descent then stands in for it.
        if (lineHeight_ <= 0)
            lineHeight_ = ascent_ + pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
        pango_font_metrics_unref(metrics);
    }
    ~SkinFont() override {
        // Only the layout is always owned; the scratch context and surface exist just when the
        // constructor got no target.
        g_object_unref(layout_);
        if (cr_) cairo_destroy(cr_);
        if (surface_) cairo_surface_destroy(surface_);
    }
    SkinFont(const SkinFont&) = delete;
    SkinFont& operator=(const SkinFont&) = delete;

    static void Configure(PangoLayout* layout, const TextStyle& style) {
        PangoFontDescription* font = pango_font_description_from_string("arial,sans-serif");
        pango_font_description_set_weight(font,
                                          style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        // Absolute size is in Pango units of device pixels, so a 12 px style becomes 12 *
        // PANGO_SCALE.
        pango_font_description_set_absolute_size(font, style.pixelSize * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
    }

    // Overwrites the layout's text on each call, even though the method is const; callers that
    // draw must set their own text afterwards.
    double Width(const std::string& utf8) const override {
        pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout_, nullptr, &logical);
        return logical.width / double(PANGO_SCALE);
    }
    double LineHeight() const override { return lineHeight_; }
    double Ascent() const { return ascent_; }
    PangoLayout* Layout() const { return layout_; }

private:
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    PangoLayout* layout_;
    double ascent_ = 0;
    double lineHeight_ = 0;
};

}  // namespace

int DeviceScaleOf(cairo_t* cr) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    // Rounds the horizontal device scale to the nearest integer, e.g. 1.5 gives 2 and 1.4 gives 1;
    // anything below 1 is treated as 1.
    const int scale = static_cast<int>(sx + 0.5);
    return scale > 1 ? scale : 1;
}

cairo_surface_t* SurfaceOverBitmap(Bitmap& bitmap, int scale) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(bitmap.pixels.data()), CAIRO_FORMAT_ARGB32, bitmap.width,
        bitmap.height, bitmap.width * 4);
    // With a device scale, cairo treats the surface as width/scale logical pixels, so a
    // pre-enlarged bitmap is copied one to one.
    if (scale > 1) cairo_surface_set_device_scale(surface, scale, scale);
    return surface;
}

int LogicalWidth(cairo_surface_t* surface) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    // Rounds pixels over device scale, e.g. 64 pixels at scale 2 give 32.
    return static_cast<int>(cairo_image_surface_get_width(surface) / sx + 0.5);
}

int LogicalHeight(cairo_surface_t* surface) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    return static_cast<int>(cairo_image_surface_get_height(surface) / sy + 0.5);
}

cairo_surface_t* PngSurface(int id, int scale) {
    if (scale < 1) scale = 1;
    // A null value records an id that failed to load, so a failed resource is not decoded again on
    // every call.
    static std::map<std::pair<int, int>, KeptSurface*> kept;  // for the life of the process
    auto found = kept.find({id, scale});
    if (found != kept.end()) return found->second ? found->second->surface : nullptr;
    std::shared_ptr<const RgbaImage> image = LoadPngImage(id);
    KeptSurface* entry = nullptr;
    if (image && !image->Empty()) {
        // Premultiplies before enlarging, so the enlarged copy is already in cairo's format; the
        // entry is never freed, which keeps the pixels alive as long as the surface.
        entry = new KeptSurface{ScaledUp(Premultiplied(*image), scale), nullptr};
        entry->surface = SurfaceOverBitmap(entry->pixels, scale);
    }
    kept.emplace(std::make_pair(id, scale), entry);
    return entry ? entry->surface : nullptr;
}

std::vector<TextLine> LayOutSkinText(const std::string& text, const TextRect& box,
                                     const TextStyle& style) {
    SkinFont font(style, nullptr);
    return LayOutText(text, box, style.align, style.trimming, font);
}

void DrawSkinText(cairo_t* cr, const std::string& text, const TextRect& box,
                  const TextStyle& style) {
    // Empty text returns before cairo_save, so there is nothing to restore.
    if (text.empty()) return;
    cairo_save(cr);
    SkinFont font(style, cr);
    // The layout comes from cr itself, so lines are measured on the same context they are drawn
    // with.
    std::vector<TextLine> lines = LayOutText(text, box, style.align, style.trimming, font);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    // The clip is set after layout and undone by cairo_restore, along with the source colour.
    cairo_clip(cr);
    // Splits the 0xAARRGGBB style colour into 0..1 channels; the default 0xff000000 gives opaque
    // black.
    cairo_set_source_rgba(cr, ((style.argb >> 16) & 0xff) / 255.0,
                          ((style.argb >> 8) & 0xff) / 255.0, (style.argb & 0xff) / 255.0,
                          (style.argb >> 24) / 255.0);
    PangoLayout* layout = font.Layout();
    for (const TextLine& line : lines) {
        pango_layout_set_text(layout, line.text.data(), static_cast<int>(line.text.size()));
        // Every line on the skin font's baseline, whatever fallback font draws it.
        const double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        // Shifts each line so its baseline lands at the skin font's ascent; e.g. line.y 10, ascent
        // 11 and a fallback baseline of 12 move to 9, putting the baseline at 21.
        cairo_move_to(cr, line.x, line.y + font.Ascent() - baseline);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_restore(cr);
}

}  // namespace qelmar
