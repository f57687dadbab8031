/* A plain X window for the end-to-end tests: it fills a rectangle of the screen with one
 * colour, stays below every other window, and reports each mouse press on stdout as
 * "press X Y" (root coordinates), one line per press, flushed. It prints "ready" once it
 * is mapped.
 *
 *   qelmar_probe_window RRGGBB [X Y WIDTH HEIGHT]     (default: the whole screen)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        fprintf(stderr, "usage: %s RRGGBB [X Y WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "probe: cannot open the display\n");
        return 1;
    }
    int screen = DefaultScreen(dpy);
    unsigned long rgb = strtoul(argv[1], NULL, 16);
    int x = 0, y = 0;
    unsigned w = (unsigned)DisplayWidth(dpy, screen), h = (unsigned)DisplayHeight(dpy, screen);
    if (argc == 6) {
        x = atoi(argv[2]);
        y = atoi(argv[3]);
        w = (unsigned)atoi(argv[4]);
        h = (unsigned)atoi(argv[5]);
    }
    XColor colour;
    colour.red = (unsigned short)(((rgb >> 16) & 0xFF) * 257);
    colour.green = (unsigned short)(((rgb >> 8) & 0xFF) * 257);
    colour.blue = (unsigned short)((rgb & 0xFF) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(dpy, DefaultColormap(dpy, screen), &colour);

    XSetWindowAttributes attrs;
    attrs.background_pixel = colour.pixel;
    attrs.override_redirect = True; /* no window manager frame, no focus stealing */
    attrs.event_mask = ButtonPressMask | ExposureMask | StructureNotifyMask;
    Window win =
        XCreateWindow(dpy, RootWindow(dpy, screen), x, y, w, h, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
    XStoreName(dpy, win, "qelmar-probe");
    XMapWindow(dpy, win);
    XLowerWindow(dpy, win);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify) {
            printf("ready\n");
            fflush(stdout);
        } else if (ev.type == ButtonPress) {
            printf("press %d %d\n", ev.xbutton.x_root, ev.xbutton.y_root);
            fflush(stdout);
        }
    }
}
