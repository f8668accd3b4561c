#pragma once

#include "framework/Runtime.h"

#include <QByteArray>

#include <cstdlib>

// The framework's runtime on Qt's offscreen platform, set up once for the
// whole fuzzing run (controls need a QApplication, and fuzz inputs run on
// the thread that made it).
inline void StartFuzzApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    fw::RuntimeInit();
    // The application goes before Qt's own globals do, as in the program.
    std::atexit([] { fw::RuntimeExit(); });
}
