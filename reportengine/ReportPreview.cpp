/*
 * A print-preview dialog over a report::Layout that may still be laying out. A zero-interval timer
 * lays out slices while the window shows the pages finished so far. Saving to PDF and printing
 * become available only once the layout is done, and both run behind a cancellable progress
 * dialog. The dialog's toolbar is relabelled, the orientation and page setup buttons are hidden,
 * and its print button is rerouted through printClick. reportViewer() hands out either a viewer
 * installed by setReportViewer or the default one, which opens this dialog modally.
 */
#include "reportengine/ReportPreview.h"

#include "db/Messages.h"
#include "reportengine/ReportPainter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace {

// The default viewer: a modal preview over the active window that lives only while exec() runs, so
// the layout it is given only has to outlive the call.
class PreviewWindowViewer final : public ReportViewer {
public:
    void preview(report::Layout& layout, const PreviewRequest& request) override {
        ReportPreview preview(layout, request, QApplication::activeWindow());
        preview.exec();
    }
};

PreviewWindowViewer windowViewer;
// While null, reportViewer() returns windowViewer.
ReportViewer* installed = nullptr;

// A file name without the characters file systems refuse.
QString safeFileName(QString name) {
    // Each of these characters, and each control character below 32, becomes '-', so "a/b:c" turns
    // into "a-b-c". The result is then trimmed and may be empty.
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (refused.contains(c) || c.unicode() < 32) c = u'-';
    return name.trimmed();
}

} // namespace

ReportViewer& reportViewer() {
    return installed ? *installed : windowViewer;
}

// Returns the viewer that was installed before, so a caller can put it back; passing nullptr
// restores the window viewer.
ReportViewer* setReportViewer(ReportViewer* viewer) {
    ReportViewer* previous = installed;
    installed = viewer;
    return previous;
}

// Delegates with a Layout built from the finished model, then hands it to owned_ so it is deleted
// with the dialog. Such a layout is already done, so the slicer never starts.
ReportPreview::ReportPreview(const report::PageModel& model, const PreviewRequest& request, QWidget* parent)
    : ReportPreview(*new report::Layout(model), request, parent) {
    owned_.reset(layout_);
}

ReportPreview::~ReportPreview() = default;

ReportPreview::ReportPreview(report::Layout& layout, const PreviewRequest& request, QWidget* parent)
    : QPrintPreviewDialog(parent), layout_(&layout), request_(request) {
    setObjectName(QStringLiteral("ReportPreview"));
    // The cleaned name serves both as the printer's document name and as the suggested save path.
    request_.fileName = safeFileName(request_.fileName);
    setWindowTitle(request.title);
    // Maximized; its normal size is the whole screen too, for desktops that do not maximize.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    // The dialog paints its pages only when it is first shown: the printer is set up before.
    report::setUpPrinter(layout_->model(), *printer());
    printer()->setDocName(QFileInfo(request_.fileName).completeBaseName());
    // The dialog's internal preview widget; showEvent, layOutSlice and printClick all work through
    // it.
    view_ = findChild<QPrintPreviewWidget*>();
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { paint(*printer); });
    // The page count sits beside the page number's box.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (QWidget* box = edit->parentWidget())
            if (auto* label = box->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                pageCount_ = label;
    // While pages are still being added the total is unknown, so after each re-layout the widget's
    // count is overwritten with "/ …".
    connect(view_, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageCount);
    // With interval 0 the timer fires whenever the event loop is idle, and each timeout lays out
    // one slice.
    slicer_.setInterval(0);
    connect(&slicer_, &QTimer::timeout, this, &ReportPreview::layOutSlice);

    save_ = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Сохранить в PDF"),
                        this);
    save_->setObjectName(QStringLiteral("saveAction"));
    connect(save_, &QAction::triggered, this, &ReportPreview::saveClick);
    if (auto* toolbar = findChild<QToolBar*>()) {
        toolbar->addSeparator();
        toolbar->addAction(save_);
    }
    translateActions();
    // Printing goes through the preview's own steps, with their progress.
    for (QAction* action : findChildren<QAction*>()) {
        // The action is found by the text translateActions gave it, so that call has to come
        // first. The dialog's own print handler is disconnected so that printing runs through
        // printClick.
        if (action->text() != QStringLiteral("Печать")) continue;
        print_ = action;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, &ReportPreview::printClick);
    }
    // Both actions stay disabled until layOutSlice sees the layout finish.
    save_->setEnabled(layout_->done());
    if (print_) print_->setEnabled(layout_->done());

    // A replaceable member, so the file choice can be swapped without changing saveClick.
    chooseFile = [](QWidget*, const QString& suggested) {
        return messages().saveFileName(QStringLiteral("Сохранить отчет"), suggested,
                                       QStringLiteral("PDF (*.pdf)"));
    };
}

// Compares each action's text with Qt's translation of the English source in the
// QPrintPreviewDialog context, so the match holds whichever Qt translation is loaded. An entry
// with a null text hides its action.
void ReportPreview::translateActions() {
    // The toolbar speaks the program's language. The page is fixed by the report, so the
    // orientation and page setup buttons are not offered.
    struct Text {
        const char* source;
        const char* text;
    };
    static const Text texts[] = {
        {"Next page", "Следующая страница"},
        {"Previous page", "Предыдущая страница"},
        {"First page", "Первая страница"},
        {"Last page", "Последняя страница"},
        {"Fit width", "По ширине страницы"},
        {"Fit page", "Страница целиком"},
        {"Zoom in", "Увеличить"},
        {"Zoom out", "Уменьшить"},
        {"Show single page", "Одна страница"},
        {"Show facing pages", "Две страницы рядом"},
        {"Show overview of all pages", "Все страницы"},
        {"Print", "Печать"},
        {"Portrait", nullptr},
        {"Landscape", nullptr},
        {"Page setup", nullptr},
    };
    for (QAction* action : findChildren<QAction*>()) {
        for (const Text& t : texts) {
            if (action->text() != QCoreApplication::translate("QPrintPreviewDialog", t.source)) continue;
            if (t.text)
                action->setText(QString::fromUtf8(t.text));
            else
                action->setVisible(false);
        }
    }
}

// Empty when no page-count label was found.
QString ReportPreview::pageCountText() const {
    return pageCount_ ? pageCount_->text() : QString();
}

// Once the layout is done the text is left alone, so the widget's own count stays.
void ReportPreview::updatePageCount() {
    if (pageCount_ && !layout_->done()) pageCount_->setText(QStringLiteral("/ …"));
}

// There are three cases. Before the layout is done, it makes sure the first page exists and paints
// only the pages that no longer change. Once done, a preview repaint prints every page without
// progress. A real print, with printing_ set, runs with cancellable progress, and printStopped_
// records a cancel.
void ReportPreview::paint(QPrinter& printer) {
    if (!layout_->done()) {
        // The pages laid out so far (the first one at least).
        try {
            // A ReportError is ignored here because layOutSlice shows it.
            layout_->firstPageReady();
        } catch (const report::ReportError&) {
            // Reported by the slices.
        }
        QPainter painter(&printer);
        // Say three pages are laid out and the third can still grow: finishedPages() is 2, so
        // pages 0 and 1 are painted.
        for (int i = 0; i < layout_->finishedPages(); ++i) {
            if (i > 0) printer.newPage();
            report::paintPage(layout_->model(), i, painter);
        }
        return;
    }
    if (!printing_) {
        report::printPages(layout_->model(), printer);
        return;
    }
    std::unique_ptr<QProgressDialog> dialog;
    printStopped_ =
        !report::printPages(layout_->model(), printer, progress(QStringLiteral("Печать отчета…"), dialog));
}

// Advances 20 rows at a time until the report is done or 30 ms have passed, so each timeout takes
// about 30 ms plus one step. On an error the timer stops and the message is shown; the layout
// stays unfinished, so save and print stay disabled. When done, it refreshes the preview to show
// every page and enables the actions.
void ReportPreview::layOutSlice() {
    // Slices short enough to keep the window answering.
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    try {
        while (!(done = layout_->advance(20)) && clock.elapsed() < 30) {
        }
    } catch (const report::ReportError& e) {
        slicer_.stop();
        messages().error(Caption::Error, e.message());
        return;
    }
    if (!done) return;
    slicer_.stop();
    view_->updatePreview();
    save_->setEnabled(true);
    if (print_) print_->setEnabled(true);
    emit layoutFinished();
}

// The dialog belongs to holder, which the caller must keep alive for as long as the returned
// callback runs, because the callback holds a raw pointer. It appears only after 300 ms, and
// turning off auto-reset keeps it open once the value reaches the maximum.
report::Progress ReportPreview::progress(const QString& text, std::unique_ptr<QProgressDialog>& holder) {
    holder = std::make_unique<QProgressDialog>(text, QStringLiteral("Отмена"), 0, 1, this);
    QProgressDialog* dialog = holder.get();
    dialog->setWindowTitle(request_.title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(300);
    dialog->setAutoReset(false);
    return [dialog](int done, int total) {
        // Clamping the maximum to at least 1 means a total of 0 gives a 0..1 range instead of a
        // busy indicator.
        dialog->setMaximum(std::max(total, 1));
        dialog->setValue(done);
        // The window answers, and "Отмена" is heard, between pages.
        QCoreApplication::processEvents();
        // Returns true to go on and false once "Отмена" was pressed.
        return !dialog->wasCanceled();
    };
}

// The printer dialog edits printer() itself. view_->print() raises paintRequested, which calls
// paint with printing_ set. The preview closes only after a print that was not cancelled.
void ReportPreview::printClick() {
    if (!layout_->done()) return;
    QPrintDialog dialog(printer(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    printing_ = true;
    printStopped_ = false;
    view_->print();
    printing_ = false;
    if (!printStopped_) accept();
}

void ReportPreview::showEvent(QShowEvent* e) {
    QPrintPreviewDialog::showEvent(e);
    // Slicing starts on the first show of an unfinished layout.
    if (!layout_->done() && !slicer_.isActive()) slicer_.start();
    updatePageCount();
    // The zoom and scroll setup runs only on the first show.
    if (zoomed_) return;
    zoomed_ = true;
    // Through the dialog's own buttons, so the toolbar shows the zoom in use.
    const char* fit = request_.wholePage ? "fitPageAction" : "fitWidthAction";
    if (auto* action = findChild<QAction*>(QLatin1String(fit))) action->trigger();
    // The widget centres its current page after every re-layout, which shows the middle of a
    // page taller than the window, or the next page: the view goes back to the top.
    if (auto* pages = view_ ? view_->findChild<QGraphicsView*>() : nullptr) {
        pages->installEventFilter(this);
        pages->viewport()->installEventFilter(this);
    }
    // Deferred so it runs after the re-layout that the zoom change triggers.
    QTimer::singleShot(0, this, [this] { showFirstPageTop(); });
}

// Goes to page 1 and scrolls to its top; does nothing if the graphics view is not found.
void ReportPreview::showFirstPageTop() {
    auto* pages = view_ ? view_->findChild<QGraphicsView*>() : nullptr;
    if (!pages) return;
    view_->setCurrentPage(1);
    pages->verticalScrollBar()->setValue(pages->verticalScrollBar()->minimum());
}

// Until the user scrolls, clicks or presses a key in the pages, every resize schedules a return to
// the top of page 1; after that the user's position is kept. Every event still goes on to the base
// filter.
bool ReportPreview::eventFilter(QObject* watched, QEvent* e) {
    if (!userMoved_) {
        switch (e->type()) {
        case QEvent::Resize:
            QTimer::singleShot(0, this, [this] {
                if (!userMoved_) showFirstPageTop();
            });
            break;
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            userMoved_ = true;
            break;
        default:
            break;
        }
    }
    return QPrintPreviewDialog::eventFilter(watched, e);
}

void ReportPreview::saveClick() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggestion is the cleaned file name inside the Documents folder.
    QString path = chooseFile(this, QDir(folder).filePath(request_.fileName));
    if (path.isEmpty()) return;
    // ".pdf" is added only when there is no suffix: "report" becomes "report.pdf", but "report.v2"
    // stays as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    savePdf(path);
}

// Returns false while the layout is unfinished. A failure with an empty reason counts as a cancel
// by the user and shows no message.
bool ReportPreview::savePdf(const QString& path) {
    if (!layout_->done()) return false;
    QString reason;
    std::unique_ptr<QProgressDialog> dialog;
    if (report::writePdf(layout_->model(), path, request_.title, &reason,
                         progress(QStringLiteral("Сохранение отчета в PDF…"), dialog)))
        return true;
    if (reason.isEmpty()) return false; // stopped
    messages().error(Caption::Error,
                     QStringLiteral("Не удалось сохранить отчет в файл %1: %2").arg(path, reason));
    return false;
}
