// The application's style, except that a sub-window that cannot be closed
// by itself shows no close button. Qt's styles draw one on any title bar
// with a system menu, whatever its close-button hint says; this one honours
// the hint: a sub-window whose flags customize its buttons (Qt's
// CustomizeWindowHint) and leave out WindowCloseButtonHint gets none. It also
// reads the style's icons only when they are first drawn.
#pragma once

#include <QProxyStyle>

namespace herd {

class NoCloseButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    NoCloseButtonStyle();

    // Makes it the application's style, once: one style for every widget,
    // so nothing is polished or cached twice.
    static void install();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget = nullptr) const override;
    // The style's icons are read from its files when first drawn, not when
    // asked for: the menu bar and each sub-window ask for several while the
    // program starts and show them only when a menu opens.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace herd
