#pragma once
// The program's pictures, drawn from its own SVG artwork at every size asked for: "LOGO" while
// the hosts file is enabled, "LOGO_RED" (icon 101) while it is not.

#include <QIcon>
#include <QPixmap>

namespace lodestar {

QIcon LogoIcon(bool AHostsEnabled);
QPixmap LogoPixmap(bool AHostsEnabled, int ASize, qreal ADevicePixelRatio);

}  // namespace lodestar
