#pragma once

// Which window of another program had the keyboard when a window of this program took it, and
// handing the keyboard back there through the window manager. On X11 the window managers keep
// the window with the keyboard in the root window's _NET_ACTIVE_WINDOW and activate a window on
// the request of that name. Elsewhere (the offscreen platform), and without such a window
// manager, nothing is known and nothing happens.
namespace platform {

// Starts watching which window has the keyboard; later calls do nothing. Needs the application.
void FensterfokusVerfolgen();

// Asks the window manager to give the keyboard to the window of another program that had it when
// a window of this program last took it; false when no such window is known.
bool TastaturZurueckgeben();

}
