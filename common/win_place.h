// Top-level windows placed by their outer rectangle, frame included, the way
// the settings files keep it.
#pragma once

#include <QRect>
#include <Qt>

class QWidget;

// The window's outer rectangle in screen coordinates: the frame the window
// manager put around it included (on a platform without frames, the window's
// own rectangle).
QRect OuterRect(const QWidget* window);

// Gives the window the outer rectangle r, then shows it. A window manager
// frames a window only after it is shown; whenever its frame becomes known or
// changes during the first moments, the rectangle is applied again with the
// frame taken into account, so that OuterRect ends up exactly r and a window
// that is closed and reopened without being touched keeps its rectangle.
void ShowAtOuterRect(QWidget* window, const QRect& r);

// The owner of a program's own windows (display, list, scan display): the
// application's main window set with SetMainWindow, else fallback. A window
// created with this parent and the flag kOwnedWindow stays above the main
// window and comes to the front with it.
QWidget* OwnerWindow(QWidget* fallback);

// A top-level window of its own that the window manager knows as owned by its
// parent (on X11 a plain Qt::Window carries no WM_TRANSIENT_FOR; a dialog-type
// window does).
constexpr Qt::WindowType kOwnedWindow = Qt::Dialog;
