#include "ui/PrintPainter.h"

#include "text/GbkText.h"
#include "ui/ChineseFont.h"
#include "ui/GbkString.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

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

// Draws lines of text as QPainter::drawText does in a box with an alignment, but from the font's
// own character map and advances: a table's plain texts need no shaping, which is most of the cost
// of drawing a text. The glyphs of a page are gathered per font and drawn in one run each at the
// end of the page, which also keeps the page's content small. A text with a character the font
// lacks, or not aligned left, is left to drawText, which finds another font for it; so is every
// text on a device other than a PDF file or printer (the print preview records texts as texts, but
// glyphs as outlines).
class GlyphWriter
{
public:
    explicit GlyphWriter(const QPainter& painter)
        : m_enabled(painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf)
    {
    }

    // Texts from now on are in `font` (as set on the painter of `device`).
    void use(const QFont& font, QPaintDevice* device)
    {
        if (!m_enabled) return;
        const QFont deviceFont(font, device);
        const auto same = [&](const Run& r) { return r.font == deviceFont; };
        m_run = std::find_if(m_runs.begin(), m_runs.end(), same) - m_runs.begin();
        if (m_run < m_runs.size()) return;
        Run& run = m_runs.emplace_back();
        run.font = deviceFont;
        run.raw = QRawFont::fromFont(deviceFont);
        // The line as drawText lays it out in this font on this device.
        QTextLayout probe(QStringLiteral("x"), font, device);
        probe.beginLayout();
        const QTextLine line = probe.createLine();
        probe.endLayout();
        run.ascent = line.ascent();
        run.height = line.ascent() + line.descent();
    }

    void draw(QPainter& painter, const QRectF& box, Qt::Alignment align, const QString& text)
    {
        if (!m_enabled || !(align & Qt::AlignLeft)) {
            painter.drawText(box, static_cast<int>(align) | Qt::TextDontClip, text);
            return;
        }
        Run& run = m_runs[m_run];
        const QList<quint32> glyphs = run.raw.glyphIndexesForString(text);
        if (!run.raw.isValid() || glyphs.contains(0u)) {
            painter.drawText(box, static_cast<int>(align) | Qt::TextDontClip, text);
            return;
        }
        const QList<QPointF> advances = run.raw.advancesForGlyphIndexes(glyphs);
        const double baseline = box.top() + (box.height() - run.height) / 2 + run.ascent;
        double x = 0;
        for (const QPointF& advance : advances) {
            run.positions.push_back(QPointF(box.left() + x, baseline));
            x += advance.x();
        }
        run.glyphs.append(glyphs);
    }

    // Draws the glyphs gathered and starts afresh.
    void flush(QPainter& painter)
    {
        for (Run& r : m_runs) {
            if (r.glyphs.isEmpty()) continue;
            QGlyphRun run;
            run.setRawFont(r.raw);
            run.setGlyphIndexes(r.glyphs);
            run.setPositions(r.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
            r.glyphs.clear();
            r.positions.clear();
        }
    }

private:
    struct Run
    {
        QFont font;
        QRawFont raw;
        double ascent = 0;
        double height = 0;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    bool m_enabled;
    std::vector<Run> m_runs;
    std::size_t m_run = 0;
};

} // namespace

PrintLayout::Measure printedTextWidth()
{
    // The advance of every character met, per font name, kept for the layout's life: a text's
    // width is the sum of its characters' advances (kerning is off in the printed fonts). The
    // advances sit in flat tables by the character's GBK bytes, so a text is measured with one
    // look-up per character; a character not met before is measured once.
    struct Font
    {
        std::string name;
        std::unique_ptr<QFontMetricsF> metrics;
        std::vector<double> advances; // by the character's GBK bytes; negative: not measured yet

        double advance(std::string_view character, std::uint32_t key)
        {
            if (advances.empty()) advances.assign(0x10000, -1.0);
            double& known = advances[key];
            if (known < 0) known = metrics->horizontalAdvance(fromGbk(std::string(character)));
            return known;
        }
    };
    auto fonts = std::make_shared<std::vector<Font>>();
    return [fonts](std::string_view gbk, const std::string& fontName, int size) {
        Font* font = nullptr;
        for (Font& f : *fonts)
            if (f.name == fontName) font = &f;
        if (!font) {
            QFont f = fontFor(fontName, true);
            f.setPixelSize(kMeasureSize);
            fonts->push_back({fontName, std::make_unique<QFontMetricsF>(f), {}});
            font = &fonts->back();
        }
        double advance = 0;
        for (std::size_t pos = 0; pos < gbk.size();) {
            const std::size_t len = text::charLength(gbk, pos);
            // A character of more than two bytes (four-byte GB18030) is measured as it comes.
            if (len > 2) {
                advance += font->metrics->horizontalAdvance(fromGbk(std::string(gbk.substr(pos, len))));
            } else {
                std::uint32_t key = static_cast<unsigned char>(gbk[pos]);
                if (len == 2) key = key << 8 | static_cast<unsigned char>(gbk[pos + 1]);
                advance += font->advance(gbk.substr(pos, len), key);
            }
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
    const auto point = [&](int x, int y) { return QPointF(origin.x() + x * unit, origin.y() + y * unit); };

    painter.save();
    painter.setPen(Qt::black);
    // The ruled edges of the page's cells, in layout units: a horizontal edge at `at` from `from`
    // to `to`, or a vertical one. Edges that meet in a line are drawn as one line, once.
    struct Edge
    {
        int at, from, to;
        bool operator<(const Edge& o) const { return std::tie(at, from, to) < std::tie(o.at, o.from, o.to); }
    };
    std::vector<Edge> horizontal, vertical;
    // The families of the grid's fonts, looked up once for the page; a font is set when it changes.
    std::vector<QString> families;
    for (const std::string& name : grid.fontNames())
        families.push_back(installedFamily(QString::fromStdString(name)));
    std::optional<std::tuple<std::uint16_t, bool, int>> fontSet;
    GlyphWriter glyphs(painter);

    for (const PrintLayout::PlacedCell& placed :
         m_layout.place(m_layout.pages()[static_cast<std::size_t>(index)])) {
        const PrintGrid::Cell cell = grid.cell(placed.row, placed.column);
        const QRectF box(origin.x() + placed.x * unit, origin.y() + placed.y * unit, placed.width * unit,
                         placed.height * unit);

        const std::vector<std::string_view> all =
            cell.text.empty() ? std::vector<std::string_view>() : m_layout.lines(placed.row, placed.column);
        const std::size_t first = std::min(all.size(), static_cast<std::size_t>(placed.firstLine));
        const std::size_t count =
            placed.lineCount < 0 ? all.size() - first
                                 : std::min(all.size() - first, static_cast<std::size_t>(placed.lineCount));
        const auto lines = std::span(all).subspan(first, count);
        if (!lines.empty()) {
            const bool bold = PrintGrid::secondStyleOf(cell.style) == 1;
            const int pixels = std::max(1, static_cast<int>(std::lround(cell.size * unit)));
            if (fontSet != std::tuple(cell.font, bold, pixels)) {
                QFont font(families[cell.font]);
                font.setBold(bold);
                font.setKerning(false);
                font.setPixelSize(pixels);
                painter.setFont(font);
                fontSet = std::tuple(cell.font, bold, pixels);
                glyphs.use(font, painter.device());
            }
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
                glyphs.draw(painter, lineBox, align, fromGbk(std::string(line)));
                y += lineHeight;
            }
        }

        const std::uint32_t edges = PrintGrid::edgesOf(cell.style);
        const int left = placed.x, top = placed.y;
        const int right = placed.x + placed.width, bottom = placed.y + placed.height;
        if (edges & output::kLeftEdge) vertical.push_back({left, top, bottom});
        if (edges & output::kTopEdge) horizontal.push_back({top, left, right});
        if (edges & output::kRightEdge) vertical.push_back({right, top, bottom});
        if (edges & output::kBottomEdge) horizontal.push_back({bottom, left, right});
    }

    glyphs.flush(painter);

    QVector<QLineF> ruled;
    const auto join = [&](std::vector<Edge>& edges, bool across) {
        std::sort(edges.begin(), edges.end());
        for (std::size_t i = 0; i < edges.size();) {
            Edge line = edges[i];
            for (++i; i < edges.size() && edges[i].at == line.at && edges[i].from <= line.to; ++i)
                line.to = std::max(line.to, edges[i].to);
            ruled.push_back(across ? QLineF(point(line.from, line.at), point(line.to, line.at))
                                   : QLineF(point(line.at, line.from), point(line.at, line.to)));
        }
    };
    join(horizontal, true);
    join(vertical, false);
    if (!ruled.isEmpty()) {
        QPen pen(Qt::black);
        pen.setWidthF(kLineWidth * unit);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLines(ruled);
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
