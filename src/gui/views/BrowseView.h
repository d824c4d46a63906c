#pragma once

#include <QWebEngineView>
#include <string>

#include "gui/views/WebView.h"

// A web page inside the program. Only http and https addresses are navigated.
class BrowseView final : public QWebEngineView, public IWebView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowseView)
public:
    explicit BrowseView(CWebViewHooks hooks, QWidget* parent = nullptr);

    void SetTitleSink(std::function<void(const QString&)> sink) override;
    void OnInitialUpdate() override;
    bool Navigate2(const std::string& url) override;

    using IWebView::IsWebAddress;

private:
    void OnTitleChange(const QString& title);

    CWebViewHooks m_hooks;
    std::function<void(const QString&)> m_titleSink;
};
