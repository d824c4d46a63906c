#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string>

class QWidget;

// The web view lives in a library of its own (libtallyvane_web), loaded at the first article, so that
// Qt WebEngine and OpenGL stay out of the program until then. This header is all the two sides share.
class IWebView
{
public:
    virtual ~IWebView() = default;
    // The page title, whenever it changes and is not empty.
    virtual void SetTitleSink(std::function<void(const QString&)> sink) = 0;
    // Goes to the home page.
    virtual void OnInitialUpdate() = 0;
    // Shows the address; any other scheme than http and https is refused through the hooks.
    virtual bool Navigate2(const std::string& url) = 0;

    static bool IsWebAddress(const QUrl& url)
    {
        const QString scheme = url.scheme().toLower();
        return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
    }
};

struct CWebViewHooks
{
    std::string homePage;
    std::function<void(const std::string& url)> refused;
    // Stored bytes as text, by the program's one rule.
    std::function<QString(const std::string& bytes)> decode;
};

// The one symbol the library exports: a new view (a QWidget that is also an IWebView).
using MakeWebViewFunction = QWidget* (*)(const CWebViewHooks& hooks, QWidget* parent);
inline constexpr const char kMakeWebViewSymbol[] = "TallyvaneMakeWebView";
