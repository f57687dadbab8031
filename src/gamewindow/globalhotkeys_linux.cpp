// Global hotkeys on X11: a passive grab of the key on the root window for each state of
// CapsLock and NumLock; the KeyPress that the grab delivers is matched to its identifier.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <map>

#include "gamewindow/globalhotkeys.h"

namespace qelmar {

struct GlobalHotkeys::Impl {
    std::function<void(int)> onHotkey;
    Display* display = nullptr;
    Window root = 0;
    GdkWindow* gdkRoot = nullptr;
    struct Grab {
        KeyCode keycode;
        unsigned xModifiers;
        std::vector<unsigned> states;
    };
    std::map<int, Grab> grabs;

    unsigned NumLockMask() const {
        unsigned mask = 0;
        KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(display);
        if (!map) return 0;
        for (int mod = 0; mod < 8; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (numLock != 0 && map->modifiermap[mod * map->max_keypermod + k] == numLock)
                    mask |= 1u << mod;
        XFreeModifiermap(map);
        return mask;
    }

    static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        XEvent* ev = static_cast<XEvent*>(xevent);
        if (ev->type != KeyPress || ev->xkey.window != self->root) return GDK_FILTER_CONTINUE;
        const unsigned significant = kXShiftMask | kXControlMask | kXMod1Mask;
        for (const auto& [id, grab] : self->grabs) {
            if (grab.keycode == ev->xkey.keycode &&
                (ev->xkey.state & significant) == grab.xModifiers) {
                if (self->onHotkey) self->onHotkey(id);
                return GDK_FILTER_REMOVE;
            }
        }
        return GDK_FILTER_CONTINUE;
    }

    void Ungrab(const Grab& grab) {
        GdkDisplay* gdisplay = gdk_display_get_default();
        gdk_x11_display_error_trap_push(gdisplay);
        for (unsigned state : grab.states) XUngrabKey(display, grab.keycode, state, root);
        XSync(display, False);
        gdk_x11_display_error_trap_pop_ignored(gdisplay);
    }
};

GlobalHotkeys::GlobalHotkeys(std::function<void(int id)> onHotkey) : impl_(new Impl) {
    impl_->onHotkey = std::move(onHotkey);
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay)) return;
    impl_->display = GDK_DISPLAY_XDISPLAY(gdisplay);
    impl_->gdkRoot = gdk_get_default_root_window();
    impl_->root = GDK_WINDOW_XID(impl_->gdkRoot);
    gdk_window_add_filter(impl_->gdkRoot, &Impl::Filter, impl_.get());
}

GlobalHotkeys::~GlobalHotkeys() {
    if (!impl_->display) return;
    for (const auto& [id, grab] : impl_->grabs) impl_->Ungrab(grab);
    gdk_window_remove_filter(impl_->gdkRoot, &Impl::Filter, impl_.get());
}

bool GlobalHotkeys::RegisterHotkey(int id, std::uint32_t modifiers, std::uint32_t key) {
    if (!impl_->display) return false;
    UnregisterHotkey(id);
    // A key with no symbol here is refused: keycode 0 would grab every key (AnyKey).
    KeySym sym = KeysymForVirtualKey(key);
    if (sym == 0) return false;
    KeyCode keycode = XKeysymToKeycode(impl_->display, sym);
    if (keycode == 0) return false;

    // One combination, one hotkey: X would grant this program the same grab twice, and the
    // key would then act for whichever came first. The first registration keeps it.
    for (const auto& [other, held] : impl_->grabs)
        if (held.keycode == keycode && held.xModifiers == XModifiersForHotkey(modifiers))
            return false;

    Impl::Grab grab{keycode, XModifiersForHotkey(modifiers),
                    GrabStates(XModifiersForHotkey(modifiers), impl_->NumLockMask())};
    GdkDisplay* gdisplay = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdisplay);
    for (unsigned state : grab.states)
        XGrabKey(impl_->display, keycode, state, impl_->root, False, GrabModeAsync, GrabModeAsync);
    XSync(impl_->display, False);
    if (gdk_x11_display_error_trap_pop(gdisplay) != 0) {
        // Another program owns the combination: take back what was granted.
        impl_->Ungrab(grab);
        return false;
    }
    impl_->grabs[id] = grab;
    return true;
}

void GlobalHotkeys::UnregisterHotkey(int id) {
    auto it = impl_->grabs.find(id);
    if (it == impl_->grabs.end()) return;
    impl_->Ungrab(it->second);
    impl_->grabs.erase(it);
}

}  // namespace qelmar
