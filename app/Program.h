// The program's frame: readies the application, creates the three windows
// and runs the message loop.
#pragma once

// Runs the program with the application object that `Application` points
// to; returns 0 on every path. In the headless back end the message loop
// returns as soon as the main window is shown, and the caller drives the
// clock.
int VarnixMain();
