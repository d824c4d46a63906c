#pragma once

#include <memory>
#include <vector>

#include "gui/views/Documents.h"

// The kinds of window, in the order of the New list: "Web", "Sector", "Industry", "Security", "Tallyvane"; then
// "History", which New does not list.
std::vector<std::unique_ptr<CDocTemplate>> MakeDocTemplates();
