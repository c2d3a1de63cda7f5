#pragma once

// The user's own input on the app's window: a button or a key pressed, on the main loop's
// clock. A page may hand one address to another app for each such action: the engine tells a
// click apart from a script, but not one click from the timers and script clicks it started.
namespace ui {

// Called by the window's host for every press of a button or a key.
void noteUserAction();
// Takes the latest user action when it is at most `window` seconds old and nothing has taken
// it yet.
bool takeUserAction(double window);

} // namespace ui
