// The look of a sub-window that cannot be closed by itself: its title bar
// shows no close button. Qt's styles draw one whenever a sub-window has a
// system menu, whatever its close-button hint says.
#pragma once

#include <QProxyStyle>

namespace herd {

class NoCloseButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    NoCloseButtonStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace herd
