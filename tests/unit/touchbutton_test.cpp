#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/image.h"
#include "widgets/touchbuttonmodel.h"

namespace qelmar {
namespace {

std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

TEST(ColourMatrix, HoverBrighteningAndOrientation) {
    ColourMatrix redToBlue{};  // red input feeds the blue output; alpha kept
    redToBlue.m[0][2] = 1;
    redToBlue.m[3][3] = 1;
    const struct {
        const ColourMatrix* matrix;
        std::uint32_t in, out;
    } cases[] = {
        {&kHoverMatrix, 0xFF000000, 0xFF0D0D0D},  // black gains 0.05
        {&kHoverMatrix, 0xFFFFFFFF, 0xFFFFFFFF},  // clamped at white
        {&kHoverMatrix, 0x80C86432, 0x80DF7641},  // x1.05 + 0.05 each, alpha unchanged
        {&kHoverMatrix, 0x00000000, 0x000D0D0D}, {&redToBlue, 0xFF102030, 0xFF000010},
        {&redToBlue, 0x7F102030, 0x7F000010},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(ApplyColourMatrix(*c.matrix, c.in)), Hex(c.out)) << Hex(c.in);
}

RgbaImage MakeImage(int w, int h, std::vector<std::uint32_t> pixels) {
    RgbaImage image;
    image.width = w;
    image.height = h;
    image.pixels = std::move(pixels);
    return image;
}

TEST(ComposeFace, ImageOverBackgroundAtItsOwnSize) {
    const std::uint32_t bg = 0xFF102030;
    const Bitmap background(4, 3, bg);
    // Opaque red, half-transparent blue / fully transparent white, opaque green.
    const RgbaImage image = MakeImage(2, 2, {0xFFFF0000, 0x800000FF, 0x00FFFFFF, 0xFF00FF00});
    const Bitmap face = ComposeFace(background, &image);
    ASSERT_EQ(face.width, 4);
    ASSERT_EQ(face.height, 3);
    const struct {
        int x, y;
        std::uint32_t expected;
    } cases[] = {
        {0, 0, 0xFFFF0000}, {1, 0, 0xFF081098},  // blue at alpha 128 over the background
        {0, 1, bg},         {1, 1, 0xFF00FF00},  // transparent pixel keeps the background
        {2, 0, bg},         {3, 2, bg},          // beyond the smaller image
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(face.At(c.x, c.y)), Hex(c.expected)) << c.x << "," << c.y;
}

TEST(ComposeFace, EdgeCases) {
    const Bitmap background(2, 2, 0xFF204060);
    const RgbaImage big = MakeImage(3, 3, std::vector<std::uint32_t>(9, 0xFF000000));
    const RgbaImage empty;

    Bitmap cut = ComposeFace(background, &big);  // a larger image is cut at the edges
    EXPECT_EQ(cut.width, 2);
    EXPECT_EQ(cut.pixels, std::vector<std::uint32_t>(4, 0xFF000000));

    EXPECT_EQ(ComposeFace(background, nullptr).pixels, background.pixels);
    EXPECT_EQ(ComposeFace(background, &empty).pixels, background.pixels);

    // The matrix recolours the image before it is blended.
    Bitmap bright = ComposeFace(background, &big, &kHoverMatrix);
    EXPECT_EQ(Hex(bright.At(1, 1)), "FF0D0D0D");

    // Over a transparent background (no owner skin) the face stays premultiplied.
    const RgbaImage half = MakeImage(1, 1, {0x800000FF});
    EXPECT_EQ(Hex(ComposeFace(Bitmap(1, 1), &half).At(0, 0)), "80000080");
}

TEST(ScaledUp, EachPixelBecomesABlockOfItsOwnColour) {
    const RgbaImage image = MakeImage(2, 2, {0xFF00FF00, 0x80102030, 0x00FFFFFF, 0xFFFF0000});
    const struct {
        int scale;
        std::vector<std::uint32_t> rows;  // the enlarged picture, row by row
    } cases[] = {
        {1, {0xFF00FF00, 0x80102030, 0x00FFFFFF, 0xFFFF0000}},
        {0, {0xFF00FF00, 0x80102030, 0x00FFFFFF, 0xFFFF0000}},  // nonsense: unchanged
        {2,
         {0xFF00FF00, 0xFF00FF00, 0x80102030, 0x80102030,  //
          0xFF00FF00, 0xFF00FF00, 0x80102030, 0x80102030,  //
          0x00FFFFFF, 0x00FFFFFF, 0xFFFF0000, 0xFFFF0000,  //
          0x00FFFFFF, 0x00FFFFFF, 0xFFFF0000, 0xFFFF0000}},
    };
    for (const auto& c : cases) {
        const RgbaImage big = ScaledUp(image, c.scale);
        const int side = c.scale < 2 ? 2 : 2 * c.scale;
        EXPECT_EQ(big.width, side) << c.scale;
        EXPECT_EQ(big.height, side) << c.scale;
        EXPECT_EQ(big.pixels, c.rows) << c.scale;
    }
    // Three times, a picture that is not square: every pixel of a block is its source's.
    Bitmap strip(3, 1);
    for (int x = 0; x < 3; ++x) strip.At(x, 0) = 0xFF000000u + x;
    const Bitmap big = ScaledUp(strip, 3);
    ASSERT_EQ(big.width, 9);
    ASSERT_EQ(big.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(big.At(x, y), strip.At(x / 3, 0)) << x << "," << y;
    EXPECT_TRUE(ScaledUp(RgbaImage{}, 2).Empty());
}

// Records what the model asks of its window.
class RecordingHost : public TouchButtonHost {
public:
    std::vector<std::string> log;
    int clicks = 0;
    std::string Take() {
        std::string all;
        for (const auto& entry : log) all += (all.empty() ? "" : " ") + entry;
        log.clear();
        return all;
    }
    void Repaint() override { log.push_back("repaint"); }
    void StartTimer(ButtonTimer t, int ms) override {
        log.push_back("start" + Name(t) + std::to_string(ms));
    }
    void StopTimer(ButtonTimer t) override { log.push_back("stop" + Name(t)); }
    void ShowToolTip(const std::string& text) override { log.push_back("show:" + text); }
    void HideToolTip() override { log.push_back("hide"); }
    void Clicked() override {
        ++clicks;
        log.push_back("click");
    }

private:
    static std::string Name(ButtonTimer t) {
        return t == ButtonTimer::kHover         ? ":hover:"
               : t == ButtonTimer::kToolTipShow ? ":tip:"
                                                : ":autopop:";
    }
};

class TouchButtonStates : public ::testing::Test {
protected:
    TouchButtonStates() : model(host) {
        auto pixel = [](std::uint32_t p) {
            return std::make_shared<const RgbaImage>(MakeImage(1, 1, {p}));
        };
        model.SetImages(pixel(0xFF0000FF), pixel(0xFF00FF00), pixel(0xFFFF0000));
        model.PrepareFaces(Bitmap(1, 1, 0xFF000000));
        host.log.clear();
    }
    std::uint32_t Shown() const { return model.CurrentFace()->At(0, 0); }
    void Hover() {
        model.PointerAt(true);
        model.TimerFired(ButtonTimer::kHover);
        host.log.clear();
    }

    RecordingHost host;
    TouchButtonModel model;
};

TEST_F(TouchButtonStates, FacesComeFromTheThreeImages) {
    EXPECT_EQ(Hex(model.Face(ButtonFace::kNormal).At(0, 0)), "FF0000FF");
    EXPECT_EQ(Hex(model.Face(ButtonFace::kHover).At(0, 0)), "FF0DFF0D");  // brightened
    EXPECT_EQ(Hex(model.Face(ButtonFace::kPressed).At(0, 0)), "FFFF0000");
    EXPECT_EQ(Hex(Shown()), "FF0000FF");
}

TEST_F(TouchButtonStates, HoverComesAfterTheRestNotOnEntry) {
    model.PointerAt(true);
    EXPECT_EQ(model.CurrentLook(), ButtonFace::kNormal);
    EXPECT_EQ(host.Take(), "start:hover:1");
    model.PointerAt(true);  // still moving: the rest starts again, nothing repaints
    EXPECT_EQ(host.Take(), "start:hover:1");
    model.TimerFired(ButtonTimer::kHover);
    EXPECT_EQ(model.CurrentLook(), ButtonFace::kHover);
    EXPECT_EQ(host.Take(), "repaint");
    model.PointerAt(true);  // moving on a hovered button repaints nothing
    EXPECT_EQ(host.Take(), "");
}

TEST_F(TouchButtonStates, LeaveReturnsToNormalAndRearms) {
    Hover();
    model.PointerAt(false);
    EXPECT_EQ(model.CurrentLook(), ButtonFace::kNormal);
    EXPECT_EQ(host.Take(), "repaint stop:hover: stop:tip:");
    model.TimerFired(ButtonTimer::kHover);  // a late timer after leaving changes nothing
    EXPECT_EQ(model.CurrentLook(), ButtonFace::kNormal);
    model.PointerAt(true);  // the next entry waits for its own rest
    EXPECT_EQ(host.Take(), "start:hover:1");
}

TEST_F(TouchButtonStates, PressedWhileHeldAndClickOnReleaseInside) {
    const struct {
        const char* name;
        std::vector<const char*> steps;  // in, out, press, release, hover
        ButtonFace look;
        int clicks;
    } cases[] = {
        {"click", {"hover", "press", "release"}, ButtonFace::kHover, 1},
        {"held while hovering", {"hover", "press"}, ButtonFace::kPressed, 0},
        {"held before the rest", {"in", "press"}, ButtonFace::kPressed, 0},
        {"dragged off", {"hover", "press", "out"}, ButtonFace::kNormal, 0},
        {"released off", {"hover", "press", "out", "release"}, ButtonFace::kNormal, 0},
        {"dragged back", {"hover", "press", "out", "in"}, ButtonFace::kPressed, 0},
        {"released back", {"hover", "press", "out", "in", "release"}, ButtonFace::kNormal, 1},
        {"double click", {"hover", "press", "release", "press", "release"}, ButtonFace::kHover, 2},
        {"release alone", {"hover", "release"}, ButtonFace::kHover, 0},
    };
    for (const auto& c : cases) {
        RecordingHost h;
        TouchButtonModel m(h);
        m.SetImages(nullptr, nullptr, nullptr);
        m.PrepareFaces(Bitmap(1, 1));
        for (std::string step : c.steps) {
            if (step == "in") m.PointerAt(true);
            if (step == "out") m.PointerAt(false);
            if (step == "press") m.Press();
            if (step == "release") m.Release();
            if (step == "hover") {
                m.PointerAt(true);
                m.TimerFired(ButtonTimer::kHover);
            }
        }
        EXPECT_EQ(m.CurrentLook(), c.look) << c.name;
        EXPECT_EQ(h.clicks, c.clicks) << c.name;
    }
}

TEST_F(TouchButtonStates, RepaintsOnlyWhenTheFaceChanges) {
    Hover();
    model.Press();
    EXPECT_EQ(host.Take(), "repaint stop:tip:");
    model.PointerAt(true);
    model.Release();
    EXPECT_EQ(host.Take(), "repaint click");
    model.CancelPress();
    EXPECT_EQ(host.Take(), "");
}

TEST_F(TouchButtonStates, ToolTipTimings) {
    model.SetToolTipText("刷新", true);
    model.PointerAt(true);
    model.TimerFired(ButtonTimer::kHover);
    EXPECT_EQ(host.Take(), "start:hover:1 repaint start:tip:2000");
    model.PointerAt(true);  // moving restarts the two seconds
    EXPECT_EQ(host.Take(), "start:tip:2000");
    model.TimerFired(ButtonTimer::kToolTipShow);
    EXPECT_TRUE(model.ToolTipShown());
    EXPECT_EQ(host.Take(), "show:刷新 start:autopop:20000");
    model.TimerFired(ButtonTimer::kToolTipHide);
    EXPECT_FALSE(model.ToolTipShown());
    EXPECT_EQ(host.Take(), "stop:autopop: hide");
    model.PointerAt(true);  // gone for this stay
    EXPECT_EQ(host.Take(), "");
    model.PointerAt(false);
    host.log.clear();
    model.PointerAt(true);  // a new stay brings it back
    model.TimerFired(ButtonTimer::kHover);
    EXPECT_EQ(host.Take(), "start:hover:1 repaint start:tip:2000");
}

TEST_F(TouchButtonStates, ToolTipHidesOnPressAndLeave) {
    model.SetToolTipText("清除缓存", true);
    for (const char* ending : {"press", "leave"}) {
        model.PointerAt(true);
        model.TimerFired(ButtonTimer::kHover);
        model.TimerFired(ButtonTimer::kToolTipShow);
        ASSERT_TRUE(model.ToolTipShown()) << ending;
        host.log.clear();
        if (std::string(ending) == "press") {
            model.Press();
            EXPECT_EQ(host.Take(), "repaint stop:tip: stop:autopop: hide");
            model.Release();
            model.PointerAt(true);  // resting again after the click brings it back
            EXPECT_EQ(host.Take(), "repaint click start:tip:2000");
        } else {
            model.PointerAt(false);
            EXPECT_EQ(host.Take(), "repaint stop:hover: stop:tip: stop:autopop: hide");
        }
        EXPECT_FALSE(model.ToolTipShown()) << ending;
    }
}

TEST_F(TouchButtonStates, NoToolTipWithoutText) {
    model.SetToolTipText("", true);  // empty text is ignored
    Hover();
    model.PointerAt(true);
    model.TimerFired(ButtonTimer::kToolTipShow);
    EXPECT_FALSE(model.ToolTipShown());
    EXPECT_EQ(host.Take(), "");
}

TEST_F(TouchButtonStates, ToolTipTextAndActivation) {
    model.SetToolTipText("选服", true);
    Hover();
    model.TimerFired(ButtonTimer::kToolTipShow);
    host.log.clear();
    model.SetToolTipText("选择新的服务器", true);  // a shown tip takes the new text
    EXPECT_EQ(host.Take(), "show:选择新的服务器");
    model.SetToolTipText("选择新的服务器", false);  // deactivated: hidden at once
    EXPECT_EQ(host.Take(), "stop:autopop: hide");
    model.PointerAt(false);
    model.PointerAt(true);
    model.TimerFired(ButtonTimer::kHover);  // the next rest brings it back, active
    host.log.clear();
    model.TimerFired(ButtonTimer::kToolTipShow);
    EXPECT_EQ(host.Take(), "show:选择新的服务器 start:autopop:20000");
}

TEST(TouchButtonFaces, MadeOnceAndOnlyWithImages) {
    RecordingHost host;
    TouchButtonModel model(host);
    EXPECT_FALSE(model.NeedsFaces());  // no images set: nothing is made, nothing drawn
    model.PrepareFaces(Bitmap(1, 1, 0xFF000000));
    EXPECT_EQ(model.CurrentFace(), nullptr);

    // Failed loads (null images) still give faces: the background alone.
    model.SetImages(nullptr, nullptr, nullptr);
    ASSERT_TRUE(model.NeedsFaces());
    model.PrepareFaces(Bitmap(1, 1, 0xFF123456));
    ASSERT_NE(model.CurrentFace(), nullptr);
    EXPECT_EQ(Hex(model.Face(ButtonFace::kNormal).At(0, 0)), "FF123456");
    EXPECT_EQ(Hex(model.Face(ButtonFace::kHover).At(0, 0)), "FF123456");

    // Images set afterwards, or another background, change nothing visible.
    auto red = std::make_shared<const RgbaImage>(MakeImage(1, 1, {0xFFFF0000}));
    model.SetImages(red, red, red);
    EXPECT_FALSE(model.NeedsFaces());
    model.PrepareFaces(Bitmap(1, 1, 0xFF000000));
    EXPECT_EQ(Hex(model.CurrentFace()->At(0, 0)), "FF123456");

    // Releasing the images keeps the faces in use.
    model.ReleaseImages();
    EXPECT_FALSE(model.HasImages());
    EXPECT_EQ(Hex(model.CurrentFace()->At(0, 0)), "FF123456");
}

// On a screen of two device pixels per pixel the faces are made from the background in
// device pixels: each is the face a plain screen gets, every pixel a 2 x 2 block, whatever
// the sizes of the images against the button (cut at the same edges, blended the same).
TEST(TouchButtonFaces, AtTwiceTheScaleTheyAreThePlainFacesInBlocks) {
    Bitmap background(3, 2);
    for (int i = 0; i < 6; ++i) background.pixels[i] = 0xFF000000u | 0x253545u * (i + 1);
    auto image = [](int w, int h) {
        std::vector<std::uint32_t> pixels;
        for (int i = 0; i < w * h; ++i)
            pixels.push_back(std::uint32_t(40 * i % 256) << 24 |
                             ((0xC86432u + 0x0A0B0Cu * i) & 0xFFFFFFu));
        return std::make_shared<const RgbaImage>(MakeImage(w, h, pixels));
    };
    const struct {
        const char* name;
        std::shared_ptr<const RgbaImage> normal, hover, pressed;
    } cases[] = {
        {"images as large as the button", image(3, 2), image(3, 2), image(3, 2)},
        {"smaller and larger images", image(2, 1), image(4, 3), image(1, 2)},
        {"a failed image", nullptr, image(3, 2), image(3, 2)},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        TouchButtonModel plain(host), doubled(host);
        for (TouchButtonModel* m : {&plain, &doubled}) m->SetImages(c.normal, c.hover, c.pressed);
        plain.PrepareFaces(background);
        doubled.PrepareFaces(ScaledUp(background, 2), 2);
        for (ButtonFace face : {ButtonFace::kNormal, ButtonFace::kHover, ButtonFace::kPressed}) {
            const Bitmap expected = ScaledUp(plain.Face(face), 2);
            EXPECT_EQ(doubled.Face(face).width, 6) << c.name;
            EXPECT_EQ(doubled.Face(face).pixels, expected.pixels)
                << c.name << " face " << static_cast<int>(face);
        }
    }
}

// A change of the screen's scale makes the faces again while the images are there; once
// they are released the faces made stay.
TEST(TouchButtonFaces, RemadeForANewScaleOnlyWithTheirImages) {
    RecordingHost host;
    TouchButtonModel model(host);
    auto red = std::make_shared<const RgbaImage>(MakeImage(1, 1, {0xFFFF0000}));
    model.SetImages(red, red, red);
    model.PrepareFaces(Bitmap(1, 1, 0xFF000000));
    model.RemakeFaces();
    ASSERT_TRUE(model.NeedsFaces());
    model.PrepareFaces(Bitmap(2, 2, 0xFF000000), 2);
    EXPECT_EQ(model.CurrentFace()->pixels, std::vector<std::uint32_t>(4, 0xFFFF0000));

    model.ReleaseImages();
    model.RemakeFaces();
    EXPECT_FALSE(model.NeedsFaces());
    ASSERT_NE(model.CurrentFace(), nullptr);
    EXPECT_EQ(model.CurrentFace()->width, 2);
}

// The launcher's own artwork through the edition's PNG decoder.
TEST(SkinImages, DecodedFromTheProgramsResources) {
    auto cross = LoadPngImage(318);
    ASSERT_TRUE(cross);
    ASSERT_EQ(cross->width, 9);
    ASSERT_EQ(cross->height, 9);
    EXPECT_EQ(Hex(cross->At(4, 4)), "FFFAA439");  // the orange cross
    EXPECT_EQ(cross->At(1, 4) >> 24, 0u);         // transparent beside it
    EXPECT_EQ(Hex(cross->At(0, 0)), "10FEC456");  // straight, not premultiplied
    EXPECT_EQ(LoadPngImage(318), cross);          // decoded once

    auto box = LoadPngImage(306);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, 256);
    EXPECT_EQ(box->height, 110);
    EXPECT_EQ(Hex(box->At(0, 0)), "FF220402");

    EXPECT_EQ(LoadPngImage(4242), nullptr);  // no such resource

    EXPECT_TRUE(
        DecodePng(reinterpret_cast<const unsigned char*>("\x89PNG\r\n\x1a\nbroken"), 14).Empty());

    // The close cross over the box's own background: cross where opaque, skin elsewhere.
    Bitmap skin(9, 9, 0xFF5C0A0A);
    Bitmap face = ComposeFace(skin, cross.get());
    EXPECT_EQ(Hex(face.At(4, 4)), "FFFAA439");
    EXPECT_EQ(Hex(face.At(1, 4)), "FF5C0A0A");
}

}  // namespace
}  // namespace qelmar
