/*
 * Helpers shared by catalogue windows: a case-insensitive prefix filter over one record field,
 * built from typed search text and set on or cleared from a Query; arrow keys in a search box that
 * move the current record; callbacks looked up by tag to hand back a picked text and id; and
 * placing a window, bolding a group title and switching the default button.
 */
#include "catalogues/CatalogueSupport.h"

#include <algorithm>
#include <QApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace Catalogue {

Query::RowFilter prefixFilter(const QString& field, const QString& typed) {
    // Field and text are captured by value, so the filter stays valid after the caller's strings
    // are gone.
    return [field, typed](const QSqlRecord& row) {
        return startsWithIgnoringCase(row.value(field).toString(), typed);
    };
}

void applySearch(Query& query, const QString& field, const QString& typed) {
    // Empty text removes the filter instead of installing one.
    if (typed.isEmpty())
        query.clearFilter();
    else
        query.setFilter(prefixFilter(field, typed));
}

void standOn(Query& query, int recNo) {
    // On an empty query the record number is left alone.
    if (!query.isEmpty()) query.setRecNo(recNo);
}

bool searchBoxKey(QKeyEvent* key, Query& query) {
    switch (key->key()) {
    case Qt::Key_Up:
        query.prior();
        return true;
    case Qt::Key_Down:
        query.next();
        return true;
    // Other keys return false so the search box still receives them for typing.
    default:
        return false;
    }
}

void PickHandlers::set(int tag, PickHandler handler) {
    // A null handler removes the tag's entry; a non-null one replaces any earlier one.
    if (handler)
        handlers_[tag] = std::move(handler);
    else
        handlers_.remove(tag);
}

bool PickHandlers::handBack(int tag, const QString& text, int id) const {
    const auto it = handlers_.find(tag);
    if (it == handlers_.end()) return false;
    (*it)(text, id);
    return true;
}

void centreOverOpener(QWidget* window) {
    QWidget* opener = QApplication::activeWindow();
    const bool overOpener = opener && opener != window && opener->isVisible();
    QScreen* screen = overOpener ? opener->screen() : window->screen();
    if (overOpener) {
        // The screen the opener mostly stands on.
        if (QScreen* at = QGuiApplication::screenAt(opener->frameGeometry().center())) screen = at;
    }
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect over = overOpener ? opener->frameGeometry() : available;
    // With no visible opener and no screen geometry, the window is not moved.
    if (!over.isValid()) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(over.center());
    // Wholly on that screen: an opener near an edge does not push the list past it; a list
    // larger than the screen keeps its title bar and its left edge on it.
    if (available.isValid()) {
        // For example, with left 0, right 1919 and width 800, the left edge is capped at 1120; a
        // width of 2000 gives -80 from the min, raised to 0 by the max.
        frame.moveLeft(
            std::max(available.left(), std::min(frame.left(), available.right() - frame.width() + 1)));
        frame.moveTop(
            std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height() + 1)));
        if (screen && window->screen() != screen) window->setScreen(screen);
    }
    window->move(frame.topLeft());
}

void boldTitle(QGroupBox* box) {
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    // The weight is set explicitly, or the children would inherit the bold one.
    QFont normal = QApplication::font();
    normal.setBold(false);
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setFont(normal);
}

void makeDefault(QPushButton* button, QPushButton* previous) {
    // The old button is cleared first, so only the new one stays default.
    if (previous) previous->setDefault(false);
    if (button) button->setDefault(true);
}

} // namespace Catalogue
