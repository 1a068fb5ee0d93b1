#pragma once

#include "ui/PrintDialogs.h"

#include <QPageLayout>
#include <QPrinter>
#include <QString>

#include <optional>

namespace lumo::test {

// Print dialogs answered from a script: printing goes into a PDF file when one is planned, page
// setup takes the planned page layout, the page number is the planned one. Nothing planned is a
// cancel.
class FakePrintDialogs : public ui::PrintDialogs
{
public:
    bool choosePrinter(QWidget*, QPrinter& printer) override
    {
        ++printerAsked;
        if (pdfFile.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
        return true;
    }
    bool setUpPage(QWidget*, QPrinter& printer) override
    {
        ++setUpAsked;
        shownLayout = printer.pageLayout();
        if (!pageLayout) return false;
        printer.setPageLayout(*pageLayout);
        return true;
    }
    std::optional<int> pageNumber(QWidget*, int current, int count) override
    {
        askedCurrent = current;
        askedCount = count;
        return page;
    }

    QString pdfFile;
    std::optional<QPageLayout> pageLayout;
    std::optional<int> page;
    int printerAsked = 0;
    int setUpAsked = 0;
    QPageLayout shownLayout;
    int askedCurrent = 0;
    int askedCount = 0;
};

} // namespace lumo::test
