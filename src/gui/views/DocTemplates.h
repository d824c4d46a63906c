#pragma once

#include <memory>
#include <vector>

#include "gui/views/Documents.h"

// The five kinds of window, in the order of the New list: "Web", "Sector", "Industry", "Security", "Tallyvane".
std::vector<std::unique_ptr<CDocTemplate>> MakeDocTemplates();
