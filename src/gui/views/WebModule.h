#pragma once

#include <QString>

#include "gui/views/WebView.h"

// Loads the web view's library at the first call and makes a view from it; nullptr, with the reason in
// *problem, when the library cannot be loaded.
QWidget* MakeWebView(const CWebViewHooks& hooks, QWidget* parent, QString* problem = nullptr);
