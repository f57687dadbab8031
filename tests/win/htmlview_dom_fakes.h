// Stand-ins for a page's elements and click events, for the game page view's tests. Wine has
// no HTML engine: its browser control never makes a document, so the real objects cannot be
// had there. Written in C, where an interface's method table can be filled in part: only the
// methods the view reads are there; any other is null, and a test that reached one would crash
// (and so fail).
#pragma once

#include <windows.h>
// (after windows.h)
#include <unknwn.h>

#ifdef __cplusplus
extern "C" {
#endif

// How an element answers getAttribute("href", 0).
enum FakeHref {
    kFakeHrefAbsent,  // S_OK with VT_NULL: the element has no such attribute
    kFakeHrefText,    // S_OK with the text as a BSTR
    kFakeHrefNumber,  // S_OK with the text's number as a VT_I4
    kFakeHrefFails    // E_FAIL
};

// An element (IHTMLElement) with tag name `tag` (null: reading it fails), the given "href"
// answer, and `parent` (null: none; it gets a reference of its own). `parentFails`: reading the
// parent fails. getAttribute answers only flags 0 (E_INVALIDARG otherwise) and only for "href"
// in any case (VT_NULL for other names). Returned with one reference.
IUnknown* FakeElementNew(const wchar_t* tag, enum FakeHref href, const wchar_t* hrefText,
                         IUnknown* parent, int parentFails);

// A click event (IHTMLEventObj) whose source element is `source` (null: none; it gets a
// reference of its own). `sourceFails`: reading it fails. Returned with one reference.
IUnknown* FakeClickEventNew(IUnknown* source, int sourceFails);

// How many fake elements and events are alive (each freed with its last reference).
LONG FakeDomObjectsAlive(void);

#ifdef __cplusplus
}
#endif
