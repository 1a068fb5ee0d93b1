#include "ui/PrintPainter.h"

#include "text/GbkText.h"
#include "ui/ChineseFont.h"
#include "ui/GbkString.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <unordered_map>

namespace lumo::ui {

namespace {

using output::PrintGrid;
using output::PrintLayout;

// Ruled lines are 0.15 mm wide.
constexpr double kLineWidth = 1.5;
// Fonts are measured at this pixel size and the widths scaled to the character height asked for.
constexpr int kMeasureSize = 1000;

QFont fontFor(const std::string& name, bool bold)
{
    QFont font(installedFamily(QString::fromStdString(name)));
    font.setBold(bold);
    font.setKerning(false);
    return font;
}

} // namespace

PrintLayout::Measure printedTextWidth()
{
    // The advance of every character met, per font name, kept for the layout's life: a text's
    // width is the sum of its characters' advances (kerning is off in the printed fonts).
    struct Font
    {
        std::unique_ptr<QFontMetricsF> metrics;
        std::unordered_map<std::uint32_t, double> advances; // by the character's GBK bytes
    };
    auto fonts = std::make_shared<std::unordered_map<std::string, Font>>();
    return [fonts](std::string_view gbk, const std::string& fontName, int size) {
        Font& font = (*fonts)[fontName];
        if (!font.metrics) {
            QFont f = fontFor(fontName, true);
            f.setPixelSize(kMeasureSize);
            font.metrics = std::make_unique<QFontMetricsF>(f);
        }
        double advance = 0;
        for (std::size_t pos = 0; pos < gbk.size();) {
            const std::size_t len = text::charLength(gbk, pos);
            std::uint32_t key = 0;
            for (std::size_t i = 0; i < len; ++i)
                key = key << 8 | static_cast<unsigned char>(gbk[pos + i]);
            auto found = font.advances.find(key);
            if (found == font.advances.end())
                found =
                    font.advances
                        .emplace(key,
                                 font.metrics->horizontalAdvance(fromGbk(std::string(gbk.substr(pos, len)))))
                        .first;
            advance += found->second;
            pos += len;
        }
        // Measured bold, the wider of the two, with a little room for the printer's hinting.
        return static_cast<int>(std::ceil(advance * size / kMeasureSize * 1.03));
    };
}

void PrintPainter::paintPage(QPainter& painter, int index, double dotsPerTenthMm) const
{
    if (index < 0 || index >= static_cast<int>(m_layout.pages().size())) return;
    const PrintGrid& grid = m_layout.grid();
    const double unit = dotsPerTenthMm * m_layout.scale();
    const QPointF origin(m_layout.leftMargin() * dotsPerTenthMm, m_layout.topMargin() * dotsPerTenthMm);

    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(kLineWidth * unit);
    pen.setCapStyle(Qt::SquareCap);
    for (const PrintLayout::PlacedCell& placed :
         m_layout.place(m_layout.pages()[static_cast<std::size_t>(index)])) {
        const PrintGrid::Cell cell = grid.cell(placed.row, placed.column);
        const QRectF box(origin.x() + placed.x * unit, origin.y() + placed.y * unit, placed.width * unit,
                         placed.height * unit);

        const std::vector<std::string_view> all = m_layout.lines(placed.row, placed.column);
        const std::size_t first = std::min(all.size(), static_cast<std::size_t>(placed.firstLine));
        const std::size_t count =
            placed.lineCount < 0 ? all.size() - first
                                 : std::min(all.size() - first, static_cast<std::size_t>(placed.lineCount));
        const auto lines = std::span(all).subspan(first, count);
        if (!lines.empty()) {
            QFont font = fontFor(grid.fontNames()[cell.font], PrintGrid::secondStyleOf(cell.style) == 1);
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(cell.size * unit))));
            painter.setFont(font);
            painter.setPen(Qt::black);
            Qt::Alignment align = Qt::AlignVCenter;
            switch (PrintGrid::alignmentOf(PrintGrid::firstStyleOf(cell.style))) {
            case PrintGrid::Alignment::Left: align |= Qt::AlignLeft; break;
            case PrintGrid::Alignment::Centre: align |= Qt::AlignHCenter; break;
            case PrintGrid::Alignment::Right: align |= Qt::AlignRight; break;
            }
            const double lineHeight = PrintLayout::lineHeight(cell.size) * unit;
            const double padding = PrintLayout::kPaddingX * unit;
            // A row printed in parts starts each part at the top; a whole row is centred.
            double y = placed.lineCount < 0
                           ? box.center().y() - lineHeight * static_cast<double>(lines.size()) / 2
                           : box.top() + PrintLayout::kPaddingY * unit;
            for (std::string_view line : lines) {
                const QRectF lineBox(box.left() + padding, y, box.width() - 2 * padding, lineHeight);
                painter.drawText(lineBox, static_cast<int>(align) | Qt::TextDontClip,
                                 fromGbk(std::string(line)));
                y += lineHeight;
            }
        }

        const std::uint32_t edges = PrintGrid::edgesOf(cell.style);
        if (edges != 0) {
            painter.setPen(pen);
            if (edges & output::kLeftEdge) painter.drawLine(box.topLeft(), box.bottomLeft());
            if (edges & output::kTopEdge) painter.drawLine(box.topLeft(), box.topRight());
            if (edges & output::kRightEdge) painter.drawLine(box.topRight(), box.bottomRight());
            if (edges & output::kBottomEdge) painter.drawLine(box.bottomLeft(), box.bottomRight());
        }
    }
    painter.restore();
}

bool PrintPainter::paintAll(QPagedPaintDevice& device) const
{
    const output::PaperSize paper = m_layout.paper();
    device.setPageLayout(
        QPageLayout(QPageSize(QSizeF(paper.width / 10.0, paper.height / 10.0), QPageSize::Millimeter),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const double dotsPerTenthMm = device.logicalDpiX() / 254.0;
    for (int i = 0; i < static_cast<int>(m_layout.pages().size()); ++i) {
        if (i > 0) device.newPage();
        paintPage(painter, i, dotsPerTenthMm);
    }
    return painter.end();
}

bool writePdf(const output::PrintLayout& layout, const QString& path, const QString& title, QString& error)
{
    {
        // QPdfWriter says nothing of a file it cannot create: try it first.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly)) {
            error = probe.errorString();
            return false;
        }
    }
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Lumo"));
    if (!PrintPainter(layout).paintAll(writer)) {
        error = QStringLiteral("无法绘制打印页面");
        return false;
    }
    return true;
}

} // namespace lumo::ui
