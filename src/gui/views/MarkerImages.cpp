#include "gui/views/MarkerImages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVector>

// The resource file lives in a static library; registering it again is harmless.
static void InitResources()
{
    Q_INIT_RESOURCE(tallyvane);
}

namespace {
// Pixmaps belong to the application's lifetime, so the cut images hang off it rather than off a static.
class CMarkerStore final : public QObject
{
public:
    explicit CMarkerStore(QObject* parent) : QObject(parent)
    {
        InitResources();
        const QPixmap strip(":/res/markers.png");
        for (int i = 0; i < CMarkerImages::kCount; ++i) {
            QPixmap image = strip.copy(i * CMarkerImages::kSize, 0, CMarkerImages::kSize, CMarkerImages::kSize);
            pixmaps.push_back(image);
            icons.push_back(QIcon(image));
        }
    }
    QVector<QPixmap> pixmaps;
    QVector<QIcon> icons;
};

CMarkerStore& Store()
{
    static QPointer<CMarkerStore> store;
    if (!store) {
        store = new CMarkerStore(QCoreApplication::instance());
    }
    return *store;
}
} // namespace

QPixmap CMarkerImages::Image(int index)
{
    if (index < 0 || index >= kCount) {
        return QPixmap();
    }
    return Store().pixmaps[index];
}

QIcon CMarkerImages::Icon(int index)
{
    if (index < 0 || index >= kCount) {
        return QIcon();
    }
    return Store().icons[index];
}
