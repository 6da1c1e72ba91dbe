/*
 * Shows one worker's month in a dialog. `prepare` reads the month through `WorkerMonth::read` into
 * `month_`, and `fill()` then writes the title, the closed notice, the strip, the three tabbed
 * lists, the totals table and the agreement text from that one copy. The strip keeps a pointer to
 * `month_`. It repaints by laying out the report engine's strip in millimetres and painting that
 * page into an image scaled to the widget, so screen and print share one drawing. Printing and the
 * workbook are built from the same `month_`. `openWorkerMonthFrom` wires a grid's Enter, double
 * click and context menu to read the current row's worker and month and run the window modally.
 */
#include "timesheets/WorkerMonthForm.h"

#include "db/DataModule6.h"
#include "db/DbError.h"
#include "db/Instances.h"
#include "forms/DbGrid.h"
#include "reportengine/ReportPainter.h"
#include "reportengine/ReportPreview.h"
#include "spreadsheet/ExcelExport.h"
#include "timesheets/WorkerMonthSheet.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// MarkedGround colours lines and records that carry a mark, DiffersGround colours days whose
// timesheet differs, and DayOffText colours the day number of a Saturday or Sunday.
const QColor MarkedGround{255, 232, 232};
const QColor DiffersGround{255, 196, 196};
const QColor DayOffText{200, 0, 0};

// Builds a read-only table where one whole row is selected at a time, with 20 px rows and no row
// numbers; callers set the row count and then fill rows with setRow.
QTableWidget* table(QWidget* parent, const char* name, const QString& accessible, const QStringList& titles) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setAccessibleName(accessible);
    t->setColumnCount(int(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(20);
    t->horizontalHeader()->setStretchLastSection(true);
    // Column widths from the first rows: a busy month's hundreds of lines need not all be measured.
    t->horizontalHeader()->setResizeContentsPrecision(40);
    return t;
}

// Creates a fresh item for every cell, so the table's row count must already cover the row. An
// invalid (default) colour leaves the background alone. The tip goes on each cell, so hovering
// anywhere on a marked row shows the mark.
void setRow(QTableWidget* t, int row, const QStringList& cells, const QList<int>& rightAligned,
            const QColor& ground = {}, const QString& tip = {}) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (rightAligned.contains(c)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (ground.isValid()) item->setBackground(ground);
        if (!tip.isEmpty()) item->setToolTip(tip);
        t->setItem(row, c, item);
    }
}

// A price as the lists show it: the line's own decimals, at least two, with a comma.
QString priceText(QString p) {
    // Pads to two decimals, then trims trailing zeros only beyond two: "12" becomes "12,00",
    // "12.5" becomes "12,50", "3.100" becomes "3,10" and "0.1250" becomes "0,125".
    if (!p.contains(u'.')) p += QStringLiteral(".00");
    while (p.size() - p.indexOf(u'.') - 1 < 2)
        p += u'0';
    while (p.size() - p.indexOf(u'.') - 1 > 2 && p.endsWith(u'0'))
        p.chop(1);
    return p.replace(u'.', u',');
}
} // namespace

WorkerMonthStrip::WorkerMonthStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Strip"));
    setAccessibleName(QStringLiteral("Дни месяца"));
    setFixedHeight(130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Only the pointer is kept, so the Month must outlive the strip's painting; the form passes its
// own member month_, which lasts as long as the form.
void WorkerMonthStrip::setMonth(const WorkerMonth::Month* month) {
    month_ = month;
    update();
}

QSize WorkerMonthStrip::sizeHint() const {
    return {800, 130};
}

namespace {
// The strip takes the widget's whole width and height: its width in millimetres is chosen so
// that the paper's height of the strip fills the widget's height.
double stripWidthMm(const QWidget* w) {
    // Scales the width by the widget's aspect ratio so a millimetre covers the same pixels both
    // ways: a 1000×130 px widget gives StripHeight×1000/130 mm. The 60 mm floor keeps a narrow
    // widget's layout usable, and max(1, height) avoids dividing by zero.
    return std::max(60.0, WorkerMonthSheet::StripHeight * w->width() / std::max(1, w->height()));
}
} // namespace

void WorkerMonthStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Without a month, or below 10 px wide, the widget stays blank white.
    if (!month_ || width() < 10) return;
    report::PageModel model;
    model.pages.emplace_back();
    const double widthMm = stripWidthMm(this);
    const report::FontMeasurer measurer;
    WorkerMonthSheet::drawStrip(*month_, QRectF(0, 0, widthMm, WorkerMonthSheet::StripHeight), model.pages[0],
                                measurer);
    // scale is pixels per millimetre; times the device pixel ratio and 1000 it gives the image's
    // dots per metre. With an 800 px widget and ratio 2, the image is 1600 px wide at
    // 2000×800/widthMm dots per metre.
    const double scale = double(width()) / widthMm;
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(int(width() * ratio), int(height() * ratio)), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(scale * ratio * 1000));
    image.setDotsPerMeterY(int(scale * ratio * 1000));
    {
        // The inner block destroys this painter, ending its painting on the image before the image
        // is marked and drawn.
        QPainter p(&image);
        report::paintPage(model, 0, p);
    }
    // The ratio is set after painting, so drawImage puts the device-pixel image at the widget's
    // logical size.
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(0, 0), image);
}

bool WorkerMonthStrip::event(QEvent* e) {
    // A day's figures in the tooltip over its column.
    if (e->type() == QEvent::ToolTip && month_ && !month_->days.isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(e);
        // Treats the days as equal shares of the width: with 30 days in a 900 px strip, x = 455
        // gives 455×30/900 = 15, the sixteenth day.
        const int i = int(help->pos().x() * month_->days.size() / std::max(1, width()));
        if (i >= 0 && i < month_->days.size()) {
            const WorkerMonth::Day& d = month_->days[i];
            QString tip = QStringLiteral("%1: %2 ч., %3 р.; в табеле %4 ч.")
                              .arg(WorkerMonth::daysWords({d.day}, month_->month))
                              .arg(d.hours)
                              .arg(d.money.rounded().money())
                              .arg(d.timesheetHours);
            if (d.dayOff) tip += QStringLiteral("; выходной");
            if (d.differs) tip += QStringLiteral("; табель расходится с журналом");
            QToolTip::showText(help->globalPos(), tip, this);
        } else {
            QToolTip::hideText();
        }
        // Every tooltip event is consumed here, even off the days, so the base class shows no
        // other tip.
        return true;
    }
    return QWidget::event(e);
}

WorkerMonthForm::WorkerMonthForm(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("WorkerMonthForm"));
    setWindowTitle(WorkerMonthSheet::Caption);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    Label1->setFont(bold);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    // Hidden until fill() finds the month closed.
    Label2->hide();
    Strip = new WorkerMonthStrip(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Lines =
        table(this, "Lines", QStringLiteral("Строки журнала"),
              {QStringLiteral("Дата"), QStringLiteral("Смена"), QStringLiteral("Изделие"),
               QStringLiteral("Операция"), QStringLiteral("Вид"), QStringLiteral("Цвет"),
               QStringLiteral("Шт."), QStringLiteral("Брак"), QStringLiteral("Ч."), QStringLiteral("Цена"),
               QStringLiteral("Надбавки"), QStringLiteral("Сумма"), QStringLiteral("Отметка")});
    Records = table(this, "Records", QStringLiteral("Хоз. работы и среднесдельная"),
                    {QStringLiteral("Дата"), QStringLiteral("Вид работ"), QStringLiteral("Дн./ноч."),
                     QStringLiteral("Вых."), QStringLiteral("Ч."), QStringLiteral("Цена"),
                     QStringLiteral("Сумма"), QStringLiteral("Отметка")});
    Days = table(this, "Days", QStringLiteral("По дням"),
                 {QStringLiteral("День"), QStringLiteral("Ч."), QStringLiteral("Табель (ч.)"),
                  QStringLiteral("Сумма"), QStringLiteral("Отметка")});
    PageControl1->addTab(Lines, QStringLiteral("Строки журнала"));
    PageControl1->addTab(Records, QStringLiteral("Хоз. работы и среднесдельная"));
    PageControl1->addTab(Days, QStringLiteral("По дням"));
    Kinds = table(this, "Kinds", QStringLiteral("Итоги"),
                  {QStringLiteral("Итоги"), QStringLiteral("Строк"), QStringLiteral("Часы"),
                   QStringLiteral("Сумма (р.)")});
    // Sized from the 20 px row height plus the header, so the totals show without scrolling.
    Kinds->setFixedHeight(5 * 20 + Kinds->horizontalHeader()->sizeHint().height() + 4);
    Kinds->setSelectionMode(QAbstractItemView::NoSelection);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAccessibleName(QStringLiteral("Сверка с общим табелем"));
    Label3->setWordWrap(true);
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Button1 = formButton(this, QStringLiteral("Печать"), "Button1");
    Button2 = formButton(this, QStringLiteral("Excel"), "Button2");
    Button3 = formButton(this, QStringLiteral("Выход"), "Button3");

    auto* top = new QHBoxLayout;
    top->addWidget(Label1, 1);
    top->addWidget(Label2);
    auto* foot = new QHBoxLayout;
    foot->addWidget(Kinds, 1);
    foot->addWidget(Label3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addWidget(Strip);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(foot);
    layout->addLayout(buttons);
    makeResizable(QSize(1100, 680));

    // Print and Excel run inside guarded; Exit only rejects the dialog.
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

void WorkerMonthForm::prepare(int worker, int month, int year) {
    // Replaces the whole month; the strip's pointer still points at this member, so it needs only
    // the repaint that fill() requests.
    month_ = WorkerMonth::read(the<DataModule6>().ADO_DB(), worker, month, year);
    fill();
}

void WorkerMonthForm::openMonth(int worker, int month, int year) {
    prepare(worker, month, year);
    centreOnScreen(this);
    exec();
}

void WorkerMonthForm::fill() {
    const WorkerMonth::Month& m = month_;
    setWindowTitle(QStringLiteral("%1: %2, %3")
                       .arg(WorkerMonthSheet::Caption, m.name, WorkerMonth::monthTitle(m.month, m.year)));
    Label1->setText(QStringLiteral("%1, таб. № %2 — %3")
                        .arg(m.name)
                        .arg(m.worker)
                        .arg(WorkerMonth::monthTitle(m.month, m.year)));
    Label1->setAccessibleName(Label1->text());
    Label2->setText(m.closed);
    Label2->setAccessibleName(m.closed);
    Label2->setVisible(!m.closed.isEmpty());
    Strip->setMonth(&month_);

    // Each line's amount is rounded on its own for display, so these figures need not add up to
    // the total row. That row shows m.money, built from per-source sums each rounded once.
    Lines->setRowCount(int(m.lines.size()));
    for (int i = 0; i < m.lines.size(); ++i) {
        const WorkerMonth::Line& l = m.lines[i];
        setRow(Lines, i,
               {l.date.toString(QStringLiteral("dd.MM.yyyy")),
                l.shift == 4 ? QStringLiteral("Переработка") : QString::number(l.shift), l.product,
                l.operation, l.kind, l.colour, QString::number(l.pieces),
                l.rejects ? QString::number(l.rejects) : QString(), QString::number(l.hours),
                priceText(l.price), l.surcharges, l.amount.rounded().money(), l.mark},
               {6, 7, 8, 9, 11}, l.mark.isEmpty() ? QColor() : MarkedGround, l.mark);
    }
    Records->setRowCount(int(m.records.size()));
    for (int i = 0; i < m.records.size(); ++i) {
        const WorkerMonth::Record& r = m.records[i];
        setRow(Records, i,
               {r.date.toString(QStringLiteral("dd.MM.yyyy")), r.kindName,
                r.night ? QStringLiteral("ноч.") : QStringLiteral("дн."),
                r.dayOff ? QStringLiteral("+") : QString(), QString::number(r.hours), priceText(r.price),
                r.amount.rounded().money(), r.mark},
               {4, 5, 6}, r.mark.isEmpty() ? QColor() : MarkedGround, r.mark);
    }
    Days->setRowCount(int(m.days.size()));
    for (int i = 0; i < m.days.size(); ++i) {
        const WorkerMonth::Day& d = m.days[i];
        QStringList marks;
        if (d.dayOff) marks << QStringLiteral("выходной");
        if (d.differs) marks << QStringLiteral("табель расходится с журналом");
        // Zero hours, zero timesheet hours and zero money show as blank cells, so only working
        // days stand out.
        setRow(Days, i,
               {QString::number(d.day), d.hours ? QString::number(d.hours) : QString(),
                d.timesheetHours ? QString::number(d.timesheetHours) : QString(),
                d.money.isZero() ? QString() : d.money.rounded().money(), marks.join(QStringLiteral(", "))},
               {1, 2, 3}, d.differs ? DiffersGround : QColor());
        // A day off only reddens the day number, while a differing day colours the whole row.
        if (d.dayOff) Days->item(i, 0)->setForeground(DayOffText);
    }
    // Pointers let one loop fill the three kind rows; row 3 is the month's total.
    const WorkerMonth::KindTotal* kinds[] = {&m.piecework, &m.household, &m.averageRate};
    Kinds->setRowCount(4);
    for (int i = 0; i < 3; ++i)
        setRow(Kinds, i,
               {kinds[i]->name, QString::number(kinds[i]->count), QString::number(kinds[i]->hours),
                kinds[i]->money.rounded().money()},
               {1, 2, 3});
    // The row count is lines plus records. m.money is already rounded text and is parsed back into
    // an Exact only to format it with spaces and a comma.
    setRow(Kinds, 3,
           {QStringLiteral("Итого за месяц"), QString::number(m.lines.size() + m.records.size()),
            QString::number(m.hours), WorkerMonth::Exact::parse(m.money).money()},
           {1, 2, 3}, QColor(225, 228, 255));
    // The total row is bolded item by item, starting from each item's own font.
    for (int c = 0; c < 4; ++c) {
        QFont f = Kinds->item(3, c)->font();
        f.setBold(true);
        Kinds->item(3, c)->setFont(f);
    }
    PageControl1->setTabText(0, QStringLiteral("Строки журнала (%1)").arg(m.lines.size()));
    PageControl1->setTabText(1, QStringLiteral("Хоз. работы и среднесдельная (%1)").arg(m.records.size()));
    QString agreement = WorkerMonth::agreementText(m);
    if (const int marked = m.markedLines())
        agreement += QStringLiteral(" Отмечено строк без цены или без норматива: %1.").arg(marked);
    Label3->setText(agreement);
    // Red and bold when the totals differ from the general timesheet or any day differs; an empty
    // style sheet restores the default look.
    Label3->setStyleSheet(m.agreesWithSheet() && m.differingDays().isEmpty()
                              ? QString()
                              : QStringLiteral("color: #a00000; font-weight: bold"));
    // Runs after all rows are filled; the precision set in table() limits measuring to the first
    // rows.
    for (QTableWidget* t : {Lines, Records, Days, Kinds})
        t->resizeColumnsToContents();
}

void WorkerMonthForm::Button1Click() {
    const report::FontMeasurer measurer;
    // The pages come from the same month_ the window shows, so print and screen agree.
    report::Layout layout(WorkerMonthSheet::pages(month_, measurer));
    PreviewRequest request;
    request.title = windowTitle();
    request.fileName = WorkerMonthSheet::fileName(month_);
    request.wholePage = true;
    reportViewer().preview(layout, request);
}

void WorkerMonthForm::Button2Click() {
    ExcelExport excel;
    // When the export returns false, the application's override cursor is restored here.
    if (!WorkerMonthSheet::exportWorkbook(excel, month_)) QApplication::restoreOverrideCursor();
}

namespace {
// Enter on the grid opens the month (and nothing else: the window's buttons stay unpressed).
class EnterOpens : public QObject {
public:
    EnterOpens(QObject* parent, std::function<void()> open) : QObject(parent), open_(std::move(open)) {}
    // Consumes only a plain Return or Enter press, so neither the grid nor the dialog's default
    // button receives it. Enter with a modifier, and every other event, passes on.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                k->modifiers() == Qt::NoModifier) {
                open_();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> open_;
};
} // namespace

void openWorkerMonthFrom(DbGrid* grid, std::function<int()> worker, std::function<QDate()> month) {
    // The worker and month callables are copied in and called only when opening, so each open
    // reads the grid's current row at that moment.
    auto open = [worker, month] {
        guarded([&] {
            const int w = worker();
            const QDate m = month();
            // No worker, an invalid month or no form instance quietly does nothing.
            if (w == 0 || !m.isValid()) return;
            auto* form = instanceOf<WorkerMonthForm>();
            if (!form) return;
            form->openMonth(w, m.month(), m.year());
        });
    };
    // The grid is the filter's parent, so the filter is deleted with the grid.
    grid->installEventFilter(new EnterOpens(grid, open));
    QObject::connect(grid, &QAbstractItemView::doubleClicked, grid, [open](const QModelIndex& i) {
        if (i.isValid()) open();
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid, [grid, open](const QPoint& at) {
        const QModelIndex i = grid->indexAt(at);
        if (!i.isValid()) return;
        // Right-clicking first makes the clicked row current, so worker() reads that row; a click
        // outside the rows shows no menu.
        grid->setCurrentIndex(i);
        QMenu menu(grid);
        QAction* action = menu.addAction(WorkerMonthSheet::Caption);
        // Shows Return beside the item, the key EnterOpens handles on the grid.
        action->setShortcut(QKeySequence(Qt::Key_Return));
        if (menu.exec(grid->viewport()->mapToGlobal(at)) == action) open();
    });
}
