/*
 * Converts between stored colour values and QColor; system colour constants are looked up in the
 * application's palette at each call, so they follow the current desktop palette.
 */
#include "Colors.h"

#include <QGuiApplication>
#include <QPalette>

QColor toQColor(TColor color)
{
    const quint32 value = static_cast<quint32>(color);
    // An all-ones high byte marks a system constant: 0xFF000018 has low byte 0x18, giving
    // ToolTipBase.
    if ((value & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (value & 0xFFu) {
        case 0x05: // window background
            return palette.color(QPalette::Base);
        case 0x08: // window text
            return palette.color(QPalette::WindowText);
        case 0x0F: // button face
            return palette.color(QPalette::Button);
        case 0x18: // tooltip background
            return palette.color(QPalette::ToolTipBase);
        default:
            return palette.color(QPalette::WindowText);
        }
    }
    // 0x0000FF00 gives green 255.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Alpha is dropped and a system constant never comes out.
TColor fromQColor(const QColor &color)
{
    return static_cast<TColor>(quint32(color.red()) | (quint32(color.green()) << 8) |
                               (quint32(color.blue()) << 16));
}
