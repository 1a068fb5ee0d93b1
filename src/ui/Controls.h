#pragma once

#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QStringList>

namespace lumo::ui {

// The windows are laid out by the pixel, each control with its name as object name, so that the
// logic and the tests find it by that name.

template <class T> T* placed(T* control, const char* name, QRect geometry)
{
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(geometry);
    return control;
}

inline QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    return placed(new QLabel(caption, parent), name, geometry);
}

// A password edit shows "*" for every character typed: the theme says so (ui/Theme.cpp).
inline QLineEdit* makeEdit(QWidget* parent, const char* name, QRect geometry, bool password = false)
{
    auto* edit = placed(new QLineEdit(parent), name, geometry);
    if (password) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

inline QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = placed(new QPushButton(caption, parent), name, geometry);
    button->setAutoDefault(false);
    return button;
}

inline QComboBox* makeList(QWidget* parent, const char* name, const QStringList& items, QRect geometry,
                           bool editable = false)
{
    auto* list = placed(new QComboBox(parent), name, geometry);
    list->addItems(items);
    list->setEditable(editable);
    return list;
}

inline QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    return placed(new QGroupBox(caption, parent), name, geometry);
}

// Lets a date box take every day the data files can hold, 1 January 100 to 31 December 9999; left
// as it is made, it would turn back any day before 14 September 1752.
inline void takeEveryStoredDay(QDateTimeEdit* box)
{
    box->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
}

} // namespace lumo::ui
