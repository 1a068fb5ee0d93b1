#pragma once

#include "output/PrintLayout.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace lumo::ui {

// Widths of texts in the fonts the pages are printed with, for laying out a print grid.
output::PrintLayout::Measure printedTextWidth();

// Draws the pages of a print layout: every cell's lines in its font and alignment, the ruled
// edges, the title centred over the columns of the page.
class PrintPainter
{
public:
    explicit PrintPainter(const output::PrintLayout& layout) : m_layout(layout) {}

    // Draws page `index` (from 0) with a painter whose origin is the paper's top-left corner and
    // whose device has `dotsPerTenthMm` dots in 0.1 mm.
    void paintPage(QPainter& painter, int index, double dotsPerTenthMm) const;

    // Sets the device's page to the layout's paper without margins and draws every page on it.
    // False when the device cannot be painted on (for example a file that cannot be written).
    bool paintAll(QPagedPaintDevice& device) const;

private:
    const output::PrintLayout& m_layout;
};

// Writes every page of the layout into a PDF file with the document title `title`; on failure the
// reason goes into `error`.
bool writePdf(const output::PrintLayout& layout, const QString& path, const QString& title, QString& error);

} // namespace lumo::ui
