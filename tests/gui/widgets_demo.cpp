// A small program that shows the launcher's widgets for the view tests under a real X
// server:
//   widgets_demo buttons [--expect DIR]   a window of image buttons over a known skin;
//                                          clicks are printed as "command <id>"; lines
//                                          on stdin act on them (see OnInputLine)
//   widgets_demo box CAPTION TEXT [--no-text] [--owner X Y W H] [--hidden-owner]
//                                          a message box (over an owner window when
//                                          given); its answer is printed as "answer <n>"
// With --expect, the faces the buttons should show are written to DIR as PPM files,
// composed from the same skin by the portable face code.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "widgets/image.h"
#include "widgets/messagebox.h"
#include "widgets/skin_linux.h"
#include "widgets/touchbutton.h"
#include "widgets/touchbuttonmodel.h"

namespace {

using namespace qelmar;

constexpr int kWindowW = 320, kWindowH = 160;

// The owner's skin: every pixel tells where it is, so a misplaced capture shows.
Bitmap& Skin() {
    static Bitmap skin = [] {
        Bitmap b(kWindowW, kWindowH);
        for (int y = 0; y < kWindowH; ++y)
            for (int x = 0; x < kWindowW; ++x)
                b.At(x, y) = 0xFF000000u | (x & 0xff) << 16 | (y & 0xff) << 8 | 0x80;
        return b;
    }();
    return skin;
}

void PaintSkin(cairo_t* cr) {
    static cairo_surface_t* surface = SurfaceOverBitmap(Skin());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
}

struct ButtonSpec {
    int id;
    int images[3];  // normal, hover, pressed; 0 = no SetImages call
    int x, y, w, h;
    const char* tip;
    bool ownerSkin = true;  // the button is given the owner's painter
};

// The login window's minimise gem, the box's close cross in a button larger than its
// image, a game-window button with a tip, one button that never gets images, one that
// asks a question from its click, one that deletes itself when clicked, and the cross
// again without the owner's painter (composed over transparency, painted over the skin).
const ButtonSpec kButtons[] = {
    {1018, {310, 311, 312}, 12, 10, 20, 20, ""},
    {1001, {318, 318, 318}, 48, 10, 15, 15, ""},
    {1023, {226, 219, 236}, 80, 60, 78, 24, "刷新"},
    {1099, {0, 0, 0}, 200, 60, 30, 30, ""},
    {1029, {307, 308, 309}, 240, 10, 25, 25, ""},
    {1097, {307, 308, 309}, 280, 10, 25, 25, ""},
    {1098, {318, 318, 318}, 48, 40, 15, 15, "", false},
};

std::map<int, std::unique_ptr<CTouchButton>> g_buttons;
GtkWidget* g_window = nullptr;
GtkWidget* g_cover = nullptr;

void WritePpm(const std::string& path, const Bitmap& face) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << face.width << " " << face.height << "\n255\n";
    for (std::uint32_t p : face.pixels) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                             static_cast<char>(p)};
        out.write(rgb, 3);
    }
}

void WriteExpectedFaces(const std::string& dir) {
    for (const ButtonSpec& b : kButtons) {
        Bitmap background(b.w, b.h);
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) background.At(x, y) = Skin().At(b.x + x, b.y + y);
        if (!b.images[0]) {  // no faces: the skin itself shows
            WritePpm(dir + "/" + std::to_string(b.id) + "_normal.ppm", background);
            continue;
        }
        const char* names[] = {"normal", "hover", "pressed"};
        for (int i = 0; i < 3; ++i) {
            auto image = LoadPngImage(b.images[i]);
            Bitmap face = ComposeFace(background, image.get(), i == 1 ? &kHoverMatrix : nullptr);
            WritePpm(dir + "/" + std::to_string(b.id) + "_" + names[i] + ".ppm", face);
        }
    }
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void OnCommand(int id) {
    Say("command " + std::to_string(id));
    if (id == 1029) {  // a question asked from inside the click, as the close buttons do
        CCustomMessageBox box(g_window);
        box.SetText("关闭提示", "是否退出Qelmar极速登录器？");
        Say("answer " + std::to_string(box.DoModal()));
    } else if (id == 1097) {
        g_buttons.erase(id);  // the owner deletes the button from its own click
    }
}

// Lines on stdin: "raise ID", "hide ID", "show ID", "release ID", "images ID N H P",
// "tip ID TEXT", "cover" (shows a black windowed sibling over part of button 1023).
// Each is answered "ok <line>".
gboolean OnInputLine(GIOChannel* channel, GIOCondition, gpointer) {
    gchar* raw = nullptr;
    if (g_io_channel_read_line(channel, &raw, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        gtk_main_quit();
        return FALSE;
    }
    std::string line = g_strchomp(raw);
    g_free(raw);
    std::istringstream in(line);
    std::string verb;
    int id = 0;
    in >> verb >> id;
    auto found = g_buttons.find(id);
    CTouchButton* button = found != g_buttons.end() ? found->second.get() : nullptr;
    if (verb == "cover") {
        gtk_widget_show(g_cover);
    } else if (button && verb == "raise") {
        button->BringToTop();
    } else if (button && verb == "hide") {
        button->Show(false);
    } else if (button && verb == "show") {
        button->Show(true);
    } else if (button && verb == "release") {
        button->ReleaseImages();
    } else if (button && verb == "images") {
        int n = 0, h = 0, p = 0;
        in >> n >> h >> p;
        button->SetImages(n, h, p);
    } else if (button && verb == "tip") {
        std::string text;
        std::getline(in >> std::ws, text);
        button->SetToolTipText(text, true);
    }
    gdk_display_flush(gdk_display_get_default());
    Say("ok " + line);
    return TRUE;
}

int RunButtons() {
    GtkWidget* window = g_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Qelmar widgets demo");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), kWindowW, kWindowH);
    gtk_window_move(GTK_WINDOW(window), 40, 40);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                         PaintSkin(cr);
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);

    for (const ButtonSpec& b : kButtons) {
        auto button = std::make_unique<CTouchButton>();
        SkinPainter painter = nullptr;
        if (b.ownerSkin) painter = [](PaintContext cr) { PaintSkin(static_cast<cairo_t*>(cr)); };
        button->Create(fixed, b.id, OnCommand, painter);
        button->SetWindowPos(b.x, b.y, b.w, b.h);
        if (b.images[0]) button->SetImages(b.images[0], b.images[1], b.images[2]);
        button->SetToolTipText(b.tip, true);
        button->Show(true);
        button->BringToTop();
        g_buttons[b.id] = std::move(button);
    }
    // A sibling with its own window, shown later: it then lies above the buttons.
    g_cover = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(g_cover), TRUE);
    gtk_widget_set_app_paintable(g_cover, TRUE);
    g_signal_connect(g_cover, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                         cairo_set_source_rgb(cr, 0, 0, 0);
                         cairo_paint(cr);
                         return TRUE;
                     }),
                     nullptr);
    gtk_widget_set_size_request(g_cover, 40, 40);
    gtk_widget_set_no_show_all(g_cover, TRUE);
    gtk_fixed_put(GTK_FIXED(fixed), g_cover, 140, 52);

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), OnInputLine, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    g_buttons.clear();
    return 0;
}

int RunBox(int argc, char** argv) {
    std::string caption = argc > 2 ? argv[2] : "";
    std::string text = argc > 3 ? argv[3] : "";
    bool setText = true;
    GtkWidget* owner = nullptr;
    bool hideOwner = false;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-text")) setText = false;
        if (!std::strcmp(argv[i], "--hidden-owner")) hideOwner = true;
        if (!std::strcmp(argv[i], "--owner") && i + 4 < argc) {
            owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_title(GTK_WINDOW(owner), "Qelmar owner");
            gtk_window_set_decorated(GTK_WINDOW(owner), FALSE);
            gtk_window_move(GTK_WINDOW(owner), std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
            gtk_window_set_default_size(GTK_WINDOW(owner), std::atoi(argv[i + 3]),
                                        std::atoi(argv[i + 4]));
            i += 4;
        }
    }
    if (owner && !hideOwner) {
        gtk_widget_show_all(owner);
        while (!gtk_widget_get_mapped(owner) || gtk_events_pending()) gtk_main_iteration();
    }
    CCustomMessageBox box(owner);
    if (setText) box.SetText(caption, text);
    int answer = box.DoModal();
    Say("answer " + std::to_string(answer));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    std::string mode = argc > 1 ? argv[1] : "buttons";
    if (mode == "buttons") {
        if (argc > 3 && !std::strcmp(argv[2], "--expect")) WriteExpectedFaces(argv[3]);
        return RunButtons();
    }
    if (mode == "box") return RunBox(argc, argv);
    std::fprintf(stderr, "usage: widgets_demo buttons [--expect DIR] | box CAPTION TEXT ...\n");
    return 2;
}
