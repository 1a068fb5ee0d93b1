#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QSize>

#include <functional>
#include <vector>

namespace lumo::ui {

// Printed pages one below the other on a grey ground, each as white paper with a light shadow, for
// a print preview. Only the pages that show in the viewport are drawn, through a function that
// draws one page, so a document of any length opens at once and takes little memory; the last few
// pages drawn are kept as images while they fit in a few megabytes.
//
// The scale is a zoom factor (1 is the paper's own size on the screen) or follows the viewport:
// the width of a page fills it, or a whole page fits in it. The current page is the page that takes
// up most of the viewport, or the page last gone to until the view scrolls.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Draws page `index` (from 0) with the painter's origin at the paper's top-left corner, at
    // `dotsPerTenthMm` dots in 0.1 mm.
    using PagePainter = std::function<void(QPainter& painter, int index, double dotsPerTenthMm)>;

    enum class Fit
    {
        None,
        Width,
        Page
    };

    // Gap between the pages and around them, in pixels.
    static constexpr int kGap = 12;

    explicit PageView(QWidget* parent = nullptr);

    // Shows `count` pages of `paper` (0.1 mm) drawn by `painter`; the current page stays where it
    // was as far as there are pages.
    void setPages(int count, QSize paper, PagePainter painter);

    int pageCount() const { return m_count; }
    // From 1; 1 when there are no pages.
    int currentPage() const { return m_current + 1; }
    // Scrolls page `page` (from 1, kept within the pages) to the top of the viewport.
    void setCurrentPage(int page);

    void fitToWidth();
    void fitInView();
    void zoomIn(double step);
    void zoomOut(double step);
    Fit fit() const { return m_fit; }
    double zoomFactor() const { return m_zoom; }

    // Where page `page` (from 1) is in the viewport.
    QRect pageRect(int page) const;
    // How many times a page has been drawn through the page painter so far.
    int pagesDrawn() const { return m_pagesDrawn; }

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Cached
    {
        int index;
        QImage image;
    };

    double dotsPerTenthMm() const;
    QSize pageSize() const;
    // Top of page `index` (from 0) in the content, in pixels.
    qint64 pageTop(int index) const;
    void setZoom(double zoom, Fit fit);
    void applyFit();
    void updateScrollBars();
    void scrollToPage(int index);
    int mostVisiblePage() const;
    void drawPage(QPainter& painter, int index, const QRect& rect, const QRect& exposed);

    int m_count = 0;
    QSize m_paper{2100, 2970};
    PagePainter m_painter;
    double m_zoom = 1.0;
    Fit m_fit = Fit::Width;
    int m_current = 0;
    // Set while the view scrolls to a page chosen, which then stays the current page.
    bool m_goingTo = false;
    std::vector<Cached> m_cache;
    int m_pagesDrawn = 0;
};

} // namespace lumo::ui
