#pragma once

class QMainWindow;
class QRect;
class QSize;
class QWidget;

// The window's form stays as it was laid out, inside a scroll area: on a screen smaller than the
// form the window scrolls instead of squashing its widgets or pushing the log off the screen.
void putFormInScrollArea(QMainWindow* window);

// Resizes the window to the form's designed size, no larger than the available area; once shown
// with a window manager's frame round it, the window shrinks and moves so that the frame too lies
// within the area.
void fitWindowToArea(QWidget* window, const QSize& designed, const QRect& available);
