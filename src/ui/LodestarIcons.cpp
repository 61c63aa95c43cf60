/*
 * Draws the logo from SVG artwork held in the library's Qt resources, registering those resources
 * the first time a path is asked for. Pixmaps are rendered at the physical size for a device pixel
 * ratio, and the icon gathers seven fixed sizes.
 */
#include "ui/LodestarIcons.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources of a static library must be registered by name, outside any namespace.
static void InitLodestarResources() {
    Q_INIT_RESOURCE(lodestar);
}

namespace lodestar {
namespace {

QString LogoPath(bool enabled) {
    // The static local runs the registration once, on the first call, before any resource path is
    // used.
    static const bool registered = (InitLodestarResources(), true);
    (void)registered;
    return enabled ? QStringLiteral(":/lodestar/LOGO.svg") : QStringLiteral(":/lodestar/LOGO_RED.svg");
}

}  // namespace

QPixmap LogoPixmap(bool AHostsEnabled, int ASize, qreal ADevicePixelRatio) {
    QSvgRenderer renderer(LogoPath(AHostsEnabled));
    // The pixmap is sized in physical pixels, so 16 at a ratio of 1.5 gives 24 pixels, shown as 16
    // logical units once the ratio is set below.
    const int pixels = qRound(ASize * ADevicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ADevicePixelRatio);
    return pixmap;
}

QIcon LogoIcon(bool AHostsEnabled) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(LogoPixmap(AHostsEnabled, size, 1.0));
    return icon;
}

}  // namespace lodestar
