/*
 * Shows a stack of pages in a scroll area, with a gap before each page, and has a caller-supplied
 * painter draw each page at a scale in dots per tenth of a millimetre. setPages gives the page
 * count, paper size and painter. The zoom is either fixed or refitted to the width or the whole
 * page whenever the viewport resizes. The current page follows the scroll position and is reported
 * through currentPageChanged, except while the view scrolls itself. Small pages are kept as
 * images, up to four of them, and larger ones are painted straight into the viewport.
 */
#include "ui/PageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumo::ui {

namespace {

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
// Pages drawn as images are kept while each holds no more pixels than this; a page zoomed larger
// is drawn straight into the viewport, only its part that shows.
constexpr qint64 kMaxCachedPixels = 3'000'000;
// The oldest cached image, at the front of the cache, is dropped first when a fifth page needs
// caching.
constexpr std::size_t kCachedPages = 4;
const QColor kGround(0x8c, 0x8c, 0x8c);
const QColor kShadow(0, 0, 0, 70);
const QColor kEdge(0x70, 0x70, 0x70);
constexpr int kShadowOffset = 3;

// Scroll targets above the top become 0, and content taller than an int stops at the largest int.
int toInt(qint64 v)
{
    return static_cast<int>(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

} // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::setPages(int count, QSize paper, PagePainter painter)
{
    m_count = std::max(count, 0);
    // An empty paper size falls back to 2100 by 2970 tenths of a millimetre, that is 210 by 297
    // mm.
    m_paper = paper.isEmpty() ? QSize(2100, 2970) : paper;
    m_painter = std::move(painter);
    m_cache.clear();
    const int previous = m_current;
    // With no pages the current index is 0.
    m_current = std::clamp(m_current, 0, std::max(m_count - 1, 0));
    applyFit();
    updateScrollBars();
    scrollToPage(m_current);
    viewport()->update();
    // A change of the current page is reported only when the new count forces it.
    if (m_current != previous) emit currentPageChanged(currentPage());
}

void PageView::setCurrentPage(int page)
{
    // page is numbered from 1: 0 or less selects the first page, and anything past the count
    // selects the last.
    const int index = std::clamp(page - 1, 0, std::max(m_count - 1, 0));
    const bool changed = index != m_current;
    m_current = index;
    scrollToPage(index);
    if (changed) emit currentPageChanged(currentPage());
}

void PageView::fitToWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void PageView::fitInView()
{
    m_fit = Fit::Page;
    applyFit();
}

void PageView::zoomIn(double step)
{
    setZoom(m_zoom * step, Fit::None);
}

void PageView::zoomOut(double step)
{
    setZoom(m_zoom / step, Fit::None);
}

double PageView::dotsPerTenthMm() const
{
    // An inch is 254 tenths of a millimetre. At 96 dpi and zoom 1, a 2100-wide paper is 2100 × 96
    // / 254 ≈ 794 pixels.
    return m_zoom * logicalDpiX() / 254.0;
}

QSize PageView::pageSize() const
{
    const double dots = dotsPerTenthMm();
    return {std::max(1, static_cast<int>(std::lround(m_paper.width() * dots))),
            std::max(1, static_cast<int>(std::lround(m_paper.height() * dots)))};
}

qint64 PageView::pageTop(int index) const
{
    // Each page has a gap above it, so page index i starts at kGap + i × (page height + kGap).
    return kGap + static_cast<qint64>(index) * (pageSize().height() + kGap);
}

QRect PageView::pageRect(int page) const
{
    const QSize size = pageSize();
    // When the viewport is wider than a page and its two gaps, the page is centred; otherwise the
    // horizontal scroll value shifts it.
    const int contentWidth = size.width() + 2 * kGap;
    const int left =
        std::max(0, (viewport()->width() - contentWidth) / 2) + kGap - horizontalScrollBar()->value();
    const qint64 top = pageTop(page - 1) - verticalScrollBar()->value();
    // The top is clamped to half the int range, so adding the height in QRect cannot overflow.
    return {left,
            static_cast<int>(std::clamp<qint64>(top, std::numeric_limits<int>::min() / 2,
                                                std::numeric_limits<int>::max() / 2)),
            size.width(), size.height()};
}

void PageView::setZoom(double zoom, Fit fit)
{
    m_fit = fit;
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // With the zoom unchanged, only the fit mode and the scroll ranges are updated.
    if (zoom == m_zoom) {
        updateScrollBars();
        return;
    }
    // The page at the top of the viewport stays there, as far down it as it was.
    const qint64 step = pageSize().height() + kGap;
    const qint64 top = verticalScrollBar()->value();
    // The anchor is the page at the top of the viewport, and within is how far into that page's
    // step the top lies. across is the horizontal position as a fraction, with 0.5 (centred) when
    // there is nothing to scroll.
    const int anchor = static_cast<int>(std::clamp<qint64>((top - kGap) / step, 0, std::max(m_count - 1, 0)));
    const double within = static_cast<double>(top - pageTop(anchor)) / static_cast<double>(step);
    const double across =
        horizontalScrollBar()->maximum() > 0
            ? static_cast<double>(horizontalScrollBar()->value()) / horizontalScrollBar()->maximum()
            : 0.5;

    m_zoom = zoom;
    m_cache.clear();
    updateScrollBars();
    const qint64 newStep = pageSize().height() + kGap;
    // m_goingTo keeps scrollContentsBy from recomputing the current page during these set moves.
    m_goingTo = true;
    verticalScrollBar()->setValue(
        toInt(pageTop(anchor) + std::llround(within * static_cast<double>(newStep))));
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(across * horizontalScrollBar()->maximum())));
    m_goingTo = false;
    viewport()->update();
}

void PageView::applyFit()
{
    // Both directions use the horizontal dpi. The fit zooms leave a gap on each side of the page.
    const double paperWidth = m_paper.width() * logicalDpiX() / 254.0;
    const double paperHeight = m_paper.height() * logicalDpiX() / 254.0;
    const double byWidth = (viewport()->width() - 2 * kGap) / paperWidth;
    const double byHeight = (viewport()->height() - 2 * kGap) / paperHeight;
    switch (m_fit) {
    case Fit::None: updateScrollBars(); break;
    case Fit::Width: setZoom(byWidth, Fit::Width); break;
    case Fit::Page: setZoom(std::min(byWidth, byHeight), Fit::Page); break;
    }
}

void PageView::updateScrollBars()
{
    const QSize size = pageSize();
    const QSize view = viewport()->size();
    // The content runs to the gap after the last page; toInt keeps the range at 0 or more when the
    // content is shorter than the viewport.
    const qint64 contentHeight = pageTop(m_count);
    verticalScrollBar()->setRange(0, toInt(contentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    // One arrow step is a twentieth of a page, but never under 20 pixels.
    verticalScrollBar()->setSingleStep(std::max(20, size.height() / 20));
    horizontalScrollBar()->setRange(0, std::max(0, size.width() + 2 * kGap - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
}

void PageView::scrollToPage(int index)
{
    m_goingTo = true;
    // The target leaves the page's gap above it in view at the top.
    verticalScrollBar()->setValue(toInt(pageTop(index) - kGap));
    m_goingTo = false;
}

int PageView::mostVisiblePage() const
{
    if (m_count == 0) return 0;
    const qint64 step = pageSize().height() + kGap;
    const qint64 top = verticalScrollBar()->value();
    const qint64 bottom = top + viewport()->height();
    // The search starts at the page under the top edge. It measures how much of each page, without
    // its gap, lies in the viewport; ties go to the earlier page.
    int best = static_cast<int>(std::clamp<qint64>((top - kGap) / step, 0, m_count - 1));
    qint64 bestShown = -1;
    for (int i = best; i < m_count && pageTop(i) < bottom; ++i) {
        const qint64 shown = std::min(bottom, pageTop(i) + step - kGap) - std::max(top, pageTop(i));
        if (shown > bestShown) {
            best = i;
            bestShown = shown;
        }
    }
    return best;
}

void PageView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
    // Set moves choose m_current themselves, so only moves by the person change it here.
    if (m_goingTo) return;
    const int page = mostVisiblePage();
    if (page == m_current) return;
    m_current = page;
    emit currentPageChanged(currentPage());
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    applyFit();
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    painter.fillRect(exposed, kGround);
    if (m_count == 0 || !m_painter) return;

    const qint64 step = pageSize().height() + kGap;
    const qint64 top = verticalScrollBar()->value() + exposed.top();
    // The shadow offset is added so that the shadow of a page just above the exposed area is still
    // drawn.
    const qint64 bottom = verticalScrollBar()->value() + exposed.bottom() + kShadowOffset;
    const int first =
        static_cast<int>(std::clamp<qint64>((top - kGap - kShadowOffset) / step, 0, m_count - 1));
    for (int i = first; i < m_count && pageTop(i) <= bottom; ++i) {
        const QRect rect = pageRect(i + 1);
        if (rect.adjusted(0, 0, kShadowOffset, kShadowOffset).intersects(exposed))
            drawPage(painter, i, rect, exposed);
    }
}

void PageView::drawPage(QPainter& painter, int index, const QRect& rect, const QRect& exposed)
{
    painter.fillRect(rect.translated(kShadowOffset, kShadowOffset), kShadow);
    painter.fillRect(rect, Qt::white);

    const double ratio = devicePixelRatioF();
    const QSize pixels = rect.size() * ratio;
    // Pixels are counted at the device pixel ratio: 794 × 1123 at ratio 1 is about 0.9 million and
    // is cached, while a page zoomed about twice as large is not.
    if (static_cast<qint64>(pixels.width()) * pixels.height() <= kMaxCachedPixels) {
        auto cached =
            std::find_if(m_cache.begin(), m_cache.end(), [&](const Cached& c) { return c.index == index; });
        if (cached == m_cache.end()) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter imagePainter(&image);
            imagePainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            // The painter gets the page's index from 0 and the current scale.
            m_painter(imagePainter, index, dotsPerTenthMm());
            imagePainter.end();
            ++m_pagesDrawn;
            if (m_cache.size() >= kCachedPages) m_cache.erase(m_cache.begin());
            m_cache.push_back({index, std::move(image)});
            cached = m_cache.end() - 1;
        }
        painter.drawImage(rect.topLeft(), cached->image);
    } else {
        painter.save();
        // Only the page's exposed part is painted, so a large zoom costs no more than the
        // viewport.
        painter.setClipRect(rect & exposed);
        painter.translate(rect.topLeft());
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        m_painter(painter, index, dotsPerTenthMm());
        ++m_pagesDrawn;
        painter.restore();
    }

    painter.setPen(kEdge);
    painter.setBrush(Qt::NoBrush);
    // The edge is drawn one pixel in on the right and bottom, so it stays inside the page's
    // rectangle.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace lumo::ui
