#include "ui/Banner.h"

#include <QLinearGradient>
#include <QPainter>

namespace lumo::ui {

Banner::Banner(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {}

void Banner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(70, 116, 164));
    g.setColorAt(1, QColor(173, 200, 226));
    p.fillRect(rect(), g);
    if (m_caption.isEmpty()) return;
    QFont f = font();
    f.setPixelSize(qMax(14, height() / 4));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
}

} // namespace lumo::ui
