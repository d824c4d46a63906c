#pragma once

// Linked into every window test: before the test's QApplication exists, Qt WebEngine is told to share
// OpenGL contexts and, as root, to run Chromium without its sandbox.
