/* Prints a window's shape as the X server holds it, for the end-to-end tests: one line per
 * rectangle of the bounding shape ("bounding X Y WIDTH HEIGHT") and of the input shape
 * ("input X Y WIDTH HEIGHT"), in the window's own device pixels. A window without a shape
 * of a kind has one rectangle of that kind covering the whole window.
 *
 *   qelmar_shape_rects WINDOW-ID
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <stdio.h>
#include <stdlib.h>

static int print_kind(Display* dpy, Window win, int kind, const char* name) {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(dpy, win, kind, &count, &ordering);
    if (!rects && count != 0) return 0;
    for (int i = 0; i < count; ++i)
        printf("%s %d %d %u %u\n", name, rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    if (rects) XFree(rects);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "shape: cannot open the display\n");
        return 1;
    }
    int event_base = 0, error_base = 0;
    if (!XShapeQueryExtension(dpy, &event_base, &error_base)) {
        fprintf(stderr, "shape: the server has no SHAPE extension\n");
        return 1;
    }
    Window win = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, win, &attrs)) {
        fprintf(stderr, "shape: no window %s\n", argv[1]);
        return 1;
    }
    if (!print_kind(dpy, win, ShapeBounding, "bounding") ||
        !print_kind(dpy, win, ShapeInput, "input")) {
        fprintf(stderr, "shape: the server did not answer\n");
        return 1;
    }
    fflush(stdout);
    XCloseDisplay(dpy);
    return 0;
}
