// CTouchButton: the skinned push button of the launcher's windows. Three PNG images
// (normal, hover, pressed) give its faces; their transparent parts show the owner's skin
// behind the button, taken once from the owner's painting. It draws no text, can carry a
// tool tip, and reports a click as its command id.
//
// Linux: the button is a child widget of a GtkFixed or GtkLayout that the owner puts over
// (or into) its own drawing. The owner's skin reaches the button through `SkinPainter`:
// called once, before the first paint, with a cairo_t whose origin is the container's
// origin, it paints what the owner paints there (clipped to the button). Without a
// painter the button composes its images over transparency and paints them over
// whatever lies beneath it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qelmar {

using NativeWidget = void*;  // GtkWidget* on Linux
using PaintContext = void*;  // cairo_t* on Linux
using SkinPainter = std::function<void(PaintContext)>;
using CommandHandler = std::function<void(int commandId)>;

class CTouchButton {
public:
    CTouchButton();
    ~CTouchButton();
    CTouchButton(const CTouchButton&) = delete;
    CTouchButton& operator=(const CTouchButton&) = delete;

    // Makes the button inside `container` (GtkFixed or GtkLayout), at (0, 0) with no size
    // and hidden. A click calls `onCommand(commandId)`, as the last thing the button does
    // in that event (the handler may run a modal box or delete the button). False when
    // the container is neither a GtkFixed nor a GtkLayout, or the button exists already.
    bool Create(NativeWidget container, int commandId, CommandHandler onCommand,
                SkinPainter background = nullptr);

    // PNG resources of the three faces; true when the hover image loaded. Must come before
    // the button first paints: the faces are made once, so later images are not shown.
    bool SetImages(int normalId, int hoverId, int pressedId);
    // Empty text is ignored (no tip). The tip shows after the pointer rests 2 seconds.
    void SetToolTipText(const std::string& text, bool activate = true);
    // Drops the images and the tool tip; the faces already made stay in use.
    void ReleaseImages();

    // Placement in the container's coordinates; the button never resizes itself.
    void SetWindowPos(int x, int y, int width, int height);
    void Show(bool visible);
    bool IsVisible() const;
    // Above every sibling present now, windowed ones (a web view) included, for drawing
    // and for the pointer. A sibling shown for the first time later (a page kept hidden
    // until it has loaded) gets its window above the button: call this again after it.
    void BringToTop();

    int CommandId() const;
    NativeWidget Widget() const;  // GtkWidget*; null before Create

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelmar
