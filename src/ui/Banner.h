#pragma once

#include <QWidget>

namespace lumo::ui {

// The decorative picture at the top of a window: a soft gradient with the program's name.
class Banner : public QWidget
{
public:
    Banner(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};

} // namespace lumo::ui
