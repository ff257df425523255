#pragma once

#include <QString>

// The folder of the application module (the code linked with this function), where the programs
// and modules that ship beside it sit: the sound module, the HTTP program. In a test program, the
// test program's own folder.
QString pastaDoModulo();
