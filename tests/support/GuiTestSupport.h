#pragma once

// Helpers shared by the GUI tests.
