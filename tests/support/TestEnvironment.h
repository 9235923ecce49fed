#pragma once
// The environment every test and fuzz program runs in: the user's folders redirected into a
// folder of the run, and the offscreen platform with one 1280x1024 screen, the smallest the
// programs must fit. Called before the application object is made.
#include <QString>

// False (with the reason in `error`) when the screen's description cannot be written.
bool UseTestEnvironment(const QString& home, QString& error);
