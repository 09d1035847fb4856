/*
 * Draws a string-grid style table over a GridModel and keeps its column widths, header height and
 * pinned footer in step with what the lines show. Painting goes through a delegate that measures
 * numbers against their cell, draws "#" where one does not fit and asks the grid for a wider
 * column. The grid never resizes during that paint: requests and model changes are collected in
 * flags and sets and handled once on the next event loop turn, widths first, then header height
 * and footer captions. The footer is painted by a second table over a one-row proxy, whose widths
 * and sideways scroll follow the main list.
 */
#include "ui/grid.h"

#include "ui/field_edit.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// The footer row of a GridModel as a one-row model, for the strip under the lines.
class FooterRowModel : public QAbstractProxyModel
{
public:
    FooterRowModel(GridModel* source, QObject* parent) : QAbstractProxyModel(parent)
    {
        setSourceModel(source);
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    // The footer is the source's last row. With 10 source rows it is row 9: a
                    // change of rows 3 to 9 is passed on as proxy row 0, a change of rows 3 to 8
                    // is not.
                    const int footer = sourceModel()->rowCount() - 1;
                    if (from.row() <= footer && to.row() >= footer)
                        Q_EMIT dataChanged(index(0, from.column()), index(0, to.column()), roles);
                });
        // The footer moves when rows come and go; one row is cheap to reset.
        auto again = [this] {
            beginResetModel();
            endResetModel();
        };
        connect(source, &QAbstractItemModel::modelReset, this, again);
        connect(source, &QAbstractItemModel::rowsInserted, this, again);
        connect(source, &QAbstractItemModel::rowsRemoved, this, again);
        connect(source, &QAbstractItemModel::layoutChanged, this, again);
    }

    // A text spread over empty cells to its left shows in the first of them.
    void setShownFrom(QHash<int, int> from)
    {
        // spreadFooter hands over its result on every pass, so an unchanged map must not cause a
        // repaint.
        if (from == m_from)
            return;
        m_from = std::move(from);
        if (columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(0, columnCount() - 1));
    }

    // The row is looked up afresh on each call, so it follows a growing list. With m_from holding
    // 1 -> 3, strip column 1 reads footer column 3; a column without an entry reads itself.
    QModelIndex mapToSource(const QModelIndex& proxy) const override
    {
        if (!proxy.isValid())
            return {};
        return sourceModel()->index(sourceModel()->rowCount() - 1,
                                    m_from.value(proxy.column(), proxy.column()));
    }
    // The reverse of mapToSource: with 1 -> 3 in m_from, source column 3 gives strip column 1.
    // Source rows other than the last have no place in the strip and give an invalid index.
    QModelIndex mapFromSource(const QModelIndex& source) const override
    {
        if (!source.isValid() || source.row() != sourceModel()->rowCount() - 1)
            return {};
        return index(0, m_from.key(source.column(), source.column()));
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || row != 0 || column < 0 || column >= columnCount())
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : sourceModel()->columnCount();
    }
    // Enabled only, neither selectable nor editable: the strip shows the footer, and the row's own
    // state stays with the source model.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    QHash<int, int> m_from; // shown column -> footer column
};

// A caption wider than its section goes onto more lines: between words where it can,
// between syllables where a word alone is too wide (a Korean heading has few spaces).
QTextOption captionOption()
{
    QTextOption o(Qt::AlignCenter);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

// Asks the style for the label area so that its margins are taken off. Both the line count and the
// painting use this, so the header grows for the same width the caption is later wrapped to.
QRect captionRect(const QHeaderView& header, int section, const QRect& rect)
{
    QStyleOptionHeader opt;
    opt.initFrom(&header);
    opt.rect = rect;
    opt.section = section;
    return header.style()->subElementRect(QStyle::SE_HeaderLabel, &opt, &header);
}

// Counts lines by laying the caption out as paintSection will draw it. A caption 100 pixels wide
// in a 40-pixel label needs at least three lines; an empty or fitting one counts as one.
int captionLines(const QString& caption, const QFont& font, int width)
{
    if (caption.isEmpty() || QFontMetrics(font).horizontalAdvance(caption) <= width)
        return 1;
    QTextLayout layout(caption, font);
    layout.setTextOption(captionOption());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it is set before the next line is
        // created. A section narrower than its margins can give a label width of zero or less,
        // hence the minimum of 1.
        line.setLineWidth(std::max(width, 1));
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

// Leaves captions that fit to QHeaderView and wraps the others itself. It only paints and counts
// lines; Grid::fitHeaderHeight turns the count into a height.
class GridHeader : public QHeaderView
{
public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    int linesOf(int section) const
    {
        const QRect label = captionRect(*this, section, QRect(0, 0, sectionSize(section), height()));
        return captionLines(model()->headerData(section, Qt::Horizontal).toString(), font(), label.width());
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override
    {
        const QString caption = model() ? model()->headerData(section, Qt::Horizontal).toString() : QString();
        const QRect label = captionRect(*this, section, rect);
        if (!rect.isValid() || fontMetrics().horizontalAdvance(caption) <= label.width()) {
            QHeaderView::paintSection(painter, rect, section);
            return;
        }
        QStyleOptionHeaderV2 opt;
        initStyleOption(&opt);
        initStyleOptionForIndex(&opt, section);
        opt.rect = rect;
        // With the text emptied the style draws just the section's frame and background; the
        // caption is then drawn on top with wrapping.
        opt.text.clear();
        // Style drawing may move the painter's brush origin, and the painter is shared with the
        // sections painted after this one.
        const QPointF origin = painter->brushOrigin();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->setBrushOrigin(origin);
        painter->save();
        // Until fitHeaderHeight has run, the wrapped caption can be taller than the header, so it
        // is held inside its own section. The save and restore keep clip, font and pen from
        // reaching the next section.
        painter->setClipRect(rect);
        painter->setFont(font());
        painter->setPen(opt.palette.color(QPalette::ButtonText));
        painter->drawText(QRectF(label), caption, captionOption());
        painter->restore();
    }
};

// A number in a cell too narrow for it would show as a different number (the string grid
// clips). A cell whose text is a number therefore widens its column to fit, and where the
// column may not widen (the user sized it) shows a run of "#" instead of a cut number.
//
// A cell that the view's left or right edge runs through (a list scrolled sideways) has its
// number drawn in the part in sight: true when that part cannot hold it either.
bool numberCutByEdge(const Grid& grid, QStyleOptionViewItem& opt)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget);
    if (!view || !Grid::isNumberText(opt.text))
        return false;
    // The rectangle takes the cell's own top and height, so only the left and right edges of the
    // view count; a line cut at the top or bottom is left alone.
    const QRect sight(0, opt.rect.top(), view->viewport()->width(), opt.rect.height());
    if (sight.contains(opt.rect))
        return false;
    // This changes the caller's option, so the number is then drawn in the visible part. In a view
    // 300 pixels wide, a cell at 260 with width 80 is reduced to the 40 pixels from 260 to 299.
    opt.rect = opt.rect.intersected(sight);
    return grid.numberShortfall(opt) > 0;
}

// Serves both the list and the footer strip. In the list it may leave the footer row blank; in the
// strip it paints that row. Grid also uses its styleOption to measure cells without painting them.
class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(Grid* grid, bool blankFooter, QObject* parent)
        : QStyledItemDelegate(parent), m_grid(grid), m_blankFooter(blankFooter)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GridModel& m = m_grid->grid();
        // The flag is tested first because the strip's row 0 is not a view row of the GridModel
        // and must not be converted with gridRow.
        if (m_blankFooter && m.isFooterRow(m.gridRow(index.row())))
            return;
        QStyleOptionViewItem opt = styleOption(option, index);
        // The whole column is tested before the view's edge: only a shortfall of the column asks
        // for more width, while a number cut by scrolling leaves the width alone. "#" stands in
        // until the queued widening has run.
        const int shortBy = m_grid->numberShortfall(opt);
        if (shortBy > 0) {
            m_grid->requestWiderColumn(index.column());
            opt.text = Grid::overflowMark(opt);
        } else if (numberCutByEdge(*m_grid, opt)) {
            opt.text = Grid::overflowMark(opt);
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }
    // Right-aligned columns hold amounts and counts: their editors bypass the input
    // method, so a quantity typed in Hangul mode still comes out as digits.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor);
            line && (m_grid->grid().columnAlignment(index.column()) & Qt::AlignRight))
            LatinField(line);
        return editor;
    }
    // Fills in text, font and alignment from the index as painting does, so that measurements made
    // by Grid agree with what paint draws.
    QStyleOptionViewItem styleOption(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        return opt;
    }

private:
    Grid* m_grid;
    bool m_blankFooter;
};

} // namespace

bool Grid::isNumberText(const QString& text)
{
    // Amounts, quantities, dates and times: digits with their separators, maybe signed.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\d[\\d,.:/-]*\\s*$"));
    // "-1,200", "2024-01-05" and "12:30" match. "12kg", ".5" and a lone "-" do not: a digit must
    // follow the optional sign, and letters are not accepted.
    return number.match(text).hasMatch();
}

int Grid::numberShortfall(const QStyleOptionViewItem& opt) const
{
    if (opt.text.isEmpty() || !isNumberText(opt.text))
        return 0;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // Item views keep this margin free on each side of the text inside the text rectangle, so it
    // is counted twice. A 70-pixel number with a margin of 3 needs 76 and lacks 16 in a 60-pixel
    // rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const int needed = opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin;
    return std::max(0, needed - textRect.width());
}

QString Grid::overflowMark(const QStyleOptionViewItem& opt)
{
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).width() -
                     2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
    // The minimum keeps the division below from dividing by zero. With room for 37 pixels and an
    // 8-pixel "#", four are shown; with no room at all there is still one.
    const int hash = std::max(1, opt.fontMetrics.horizontalAdvance(u'#'));
    return QString(std::max(1, room / hash), u'#');
}

QString Grid::shownText(int col, int row) const
{
    // The row comes in grid numbers and is turned into a view row for the index.
    const QModelIndex i = m_model->index(m_model->viewRow(row), col);
    if (!i.isValid() || isColumnHidden(col))
        return {};
    const auto* delegate = dynamic_cast<const CellDelegate*>(itemDelegate());
    if (!delegate)
        return i.data().toString();
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    // As painted: the cell is the column less its grid line, where the view has it.
    base.rect = QRect(columnViewportPosition(col), 0, columnWidth(col) - (showGrid() ? 1 : 0),
                      verticalHeader()->defaultSectionSize());
    base.widget = this;
    QStyleOptionViewItem opt = delegate->styleOption(base, i);
    // The order matters: numberCutByEdge may shrink opt.rect, and overflowMark then fills that
    // smaller part. Unlike painting, asking for the text does not request a wider column.
    return numberShortfall(opt) > 0 || numberCutByEdge(*this, opt) ? overflowMark(opt) : opt.text;
}

int Grid::widthForColumns() const
{
    // Room for the vertical scroll bar is counted whether or not it is showing.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_model->ColCount(); ++c)
        if (!isColumnHidden(c))
            width += columnWidth(c);
    return width;
}

void Grid::requestWiderColumn(int col)
{
    if (m_userSized.contains(col))
        return;
    // A non-empty set means widenWanted is already queued, so many cells painted in one go lead to
    // one call. This runs inside a paint, where changing the width directly would disturb the
    // layout being drawn.
    const bool queued = !m_tooNarrow.isEmpty();
    m_tooNarrow.insert(col);
    if (!queued)
        QMetaObject::invokeMethod(this, &Grid::widenWanted, Qt::QueuedConnection);
}

void Grid::widenWanted()
{
    // Measured on the lines in sight now, not on what the paint saw: the lines may have
    // changed since, and a paint that came before the lines settled still counts.
    const QSet<int> narrow = std::exchange(m_tooNarrow, {});
    const QList<int> rows = linesInSight();
    for (int c : narrow) {
        // The column may have been hidden or sized by the user between the paint and this call.
        if (isColumnHidden(c) || m_userSized.contains(c))
            continue;
        const int width = columnWidth(c);
        int lacking = 0;
        for (int r : rows)
            lacking = std::max(lacking, numberShortfallAt(c, r, width));
        if (lacking > 0) {
            // Marks the resize as the grid's own, so the sectionResized handler does not enter the
            // column in m_userSized. If two lines lack 4 and 16 pixels at width 60, the column
            // becomes 76.
            m_ownResize = true;
            setColumnWidth(c, width + lacking);
            m_ownResize = false;
        }
    }
}

Grid::Grid(int columns, int fixedRows, int footerRows, QWidget* parent)
    : QTableView(parent), m_model(new GridModel(columns, fixedRows, footerRows, this))
{
    setUp();
}

// The model is held by a plain pointer and used without a check, so it must be there for as long
// as the grid is.
Grid::Grid(GridModel* model, QWidget* parent) : QTableView(parent), m_model(model)
{
    setUp();
}

void Grid::setUp()
{
    // The header is replaced before anything is set on it or connected to it, as settings and
    // connections belong to the header object. Likewise setModel comes before the connection to
    // selectionModel() below, because it creates that object.
    setHorizontalHeader(new GridHeader(this));
    setModel(m_model);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The column widths of the lists are set for a 12-pixel grid font; at the desktop's
    // larger default a date no longer fits its column.
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    horizontalHeader()->setFont(small);
    setTextElideMode(Qt::ElideNone); // a string grid clips, it does not shorten with "…"

    // Fixed row heights keep the first layout of a long list cheap: no per-row sizing.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // Measured after setFont, so it follows the 12-pixel font. The strip's row and the cell
    // measurements use this same height.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);

    QHeaderView* cols = horizontalHeader();
    cols->setHighlightSections(false);
    cols->setSectionsClickable(true);
    cols->setMinimumSectionSize(1);
    // Height for a one-line caption; fitHeaderHeight takes it as its base when captions wrap.
    cols->setFixedHeight(fontMetrics().height() + 8);

    if (m_model->FooterRows() > 0) {
        // The footer row stays in sight: a one-row strip over the bottom of the list.
        // The list keeps the row itself, blank, so its last line scrolls clear of the strip.
        m_footerStrip = new QTableView(this);
        m_footerStrip->setModel(new FooterRowModel(m_model, m_footerStrip));
        m_footerStrip->setFont(small);
        m_footerStrip->setWordWrap(false);
        m_footerStrip->setTextElideMode(Qt::ElideNone);
        m_footerStrip->horizontalHeader()->hide();
        m_footerStrip->verticalHeader()->hide();
        m_footerStrip->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_footerStrip->verticalHeader()->setMinimumSectionSize(1);
        m_footerStrip->verticalHeader()->setDefaultSectionSize(rows->defaultSectionSize());
        // The same minimum as the list's header, so that a very narrow column is not wider in the
        // strip than above it.
        m_footerStrip->horizontalHeader()->setMinimumSectionSize(1);
        m_footerStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_footerStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A scroll value means pixels or columns depending on this mode, and values are copied
        // from one bar to the other, so both tables need the same mode.
        m_footerStrip->setHorizontalScrollMode(horizontalScrollMode());
        m_footerStrip->setFrameShape(QFrame::NoFrame);
        m_footerStrip->setFocusPolicy(Qt::NoFocus);
        m_footerStrip->setSelectionMode(NoSelection);
        m_footerStrip->setEditTriggers(NoEditTriggers);

        // Pixel steps let the last line end exactly on the strip at the bottom.
        setVerticalScrollMode(ScrollPerPixel);
        // Passes on each width change of the list, whether by the user or the grid, so the footer
        // cells stay under their columns.
        connect(cols, &QHeaderView::sectionResized, m_footerStrip,
                [this](int col, int, int width) { m_footerStrip->setColumnWidth(col, width); });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footerStrip->horizontalScrollBar(),
                &QScrollBar::setValue);
        // placeFooterStrip copies the scroll value again, as a value set under an older range may
        // have been limited by it.
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &Grid::placeFooterStrip);
    }
    setItemDelegate(new CellDelegate(this, m_footerStrip != nullptr, this));
    if (m_footerStrip)
        m_footerStrip->setItemDelegate(new CellDelegate(this, false, m_footerStrip));
    // A column the user has sized (a drag on the header) keeps its width: its numbers
    // that do not fit show "#". Model resets and layout also resize sections; those do not count.
    cols->viewport()->installEventFilter(this);
    // A resize counts as the user's only while a mouse button is down on the header and the grid
    // is not resizing by itself.
    connect(cols, &QHeaderView::sectionResized, this, [this](int col, int, int) {
        if (m_headerDragged && !m_ownResize)
            m_userSized.insert(col);
    });
    // columnWidthChanged reports later changes only, so the widths the model already has are
    // applied here.
    for (int c = 0; c < m_model->ColCount(); ++c)
        applyColumnWidth(c, m_model->columnWidth(c));

    connect(m_model, &GridModel::columnWidthChanged, this, &Grid::applyColumnWidth);
    // What the lines show decides the widths the grid gave its columns for numbers.
    auto linesChanged = [this] { settleLater(true); };
    connect(m_model, &QAbstractItemModel::modelReset, this, linesChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, linesChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, linesChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, linesChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, this, linesChanged);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] { settleLater(false); });
    // A resize made by settle itself lands here and queues one more pass. That pass has no refit
    // and so resizes no column, which ends the chain.
    connect(cols, &QHeaderView::sectionResized, this, [this] { settleLater(false); });
    settleLater(false);
    // Without a fixed row the model has no header row for row 0 to name, so header clicks are not
    // reported.
    connect(cols, &QHeaderView::sectionClicked, this, [this](int col) {
        if (m_model->FixedRows() > 0)
            Q_EMIT cellClicked(col, 0);
    });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { Q_EMIT cellClicked(i.column(), m_model->gridRow(i.row())); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        Q_EMIT cellDoubleClicked(i.column(), m_model->gridRow(i.row()));
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                const int oldRow = before.isValid() ? m_model->gridRow(before.row()) : -1;
                const int newRow = now.isValid() ? m_model->gridRow(now.row()) : -1;
                // A model change can move the current index while its grid number stays the same;
                // listeners hear only of a different number.
                if (oldRow != newRow)
                    Q_EMIT rowChanged(oldRow, newRow);
            });
}

void Grid::settleLater(bool refit)
{
    // Requests add up: a call with false followed by one with true before the event loop turns
    // gives a single settle that does refit.
    m_refitPending = m_refitPending || refit;
    if (m_settleQueued)
        return;
    m_settleQueued = true;
    QMetaObject::invokeMethod(this, &Grid::settle, Qt::QueuedConnection);
}

void Grid::settle()
{
    // Cleared before the work, so that a request raised by the steps below queues another pass.
    // Widths come first because both the header's wrapping and the footer's spreading are measured
    // against them.
    m_settleQueued = false;
    if (std::exchange(m_refitPending, false))
        refitColumns();
    fitHeaderHeight();
    spreadFooter();
}

// Measures at a width passed in rather than the column's present one, so refitColumns can ask what
// would be lacking at the width the model gave.
int Grid::numberShortfallAt(int col, int viewRow, int width) const
{
    const auto* delegate = dynamic_cast<const CellDelegate*>(itemDelegate());
    if (!delegate)
        return 0;
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    base.rect = QRect(0, 0, width - (showGrid() ? 1 : 0), verticalHeader()->defaultSectionSize());
    base.widget = this;
    return numberShortfall(delegate->styleOption(base, m_model->index(viewRow, col)));
}

QList<int> Grid::linesInSight() const
{
    QList<int> rows;
    const int count = m_model->rowCount();
    // rowAt gives -1 where there is no row. At the top that means no lines in sight; at the bottom
    // it means the list ends above the viewport's edge, so the last row closes the range.
    const int top = rowAt(0);
    if (top >= 0) {
        const int bottom = rowAt(viewport()->height() - 1);
        for (int r = top; r <= (bottom < 0 ? count - 1 : bottom); ++r)
            rows << r;
    }
    // The strip shows the footer at any scroll position. With 100 rows and rows 0 to 19 in sight,
    // the result is 0 to 19 and 99.
    if (m_model->FooterRows() > 0 && count > 0 && !rows.contains(count - 1))
        rows << count - 1;
    return rows;
}

void Grid::refitColumns()
{
    const QList<int> rows = linesInSight();
    for (int c = 0; c < m_model->ColCount(); ++c) {
        const int given = m_model->columnWidth(c);
        // Only columns now wider than their given width are looked at; one that is too narrow is
        // reported by its next paint and handled in widenWanted.
        if (isColumnHidden(c) || m_userSized.contains(c) || columnWidth(c) <= given)
            continue;
        int lacking = 0;
        for (int r : std::as_const(rows))
            lacking = std::max(lacking, numberShortfallAt(c, r, given));
        // For a given width of 60 and a column widened to 76, numbers that now lack 4 bring it to
        // 64, and none lacking brings it back to 60.
        if (given + lacking != columnWidth(c)) {
            m_ownResize = true;
            setColumnWidth(c, given + lacking);
            m_ownResize = false;
        }
    }
}

void Grid::fitHeaderHeight()
{
    // GridHeader has no Q_OBJECT macro, so qobject_cast cannot be used for it; the same goes for
    // CellDelegate.
    auto* header = dynamic_cast<GridHeader*>(horizontalHeader());
    if (!header || header->isHidden())
        return;
    int lines = 1;
    for (int c = 0; c < m_model->ColCount(); ++c)
        if (!isColumnHidden(c))
            lines = std::max(lines, header->linesOf(c));
    // Zero in m_headerOneLine means the header has not been made taller yet, so one line needs no
    // work.
    if (lines == 1 && m_headerOneLine == 0)
        return;
    if (m_headerOneLine == 0)
        m_headerOneLine = header->height();
    // Always counted from the stored one-line height, so repeated passes do not add up. With 22
    // pixels, three lines and a spacing of 14, the height is 50; back at one line it is 22 again.
    const int height = m_headerOneLine + (lines - 1) * header->fontMetrics().lineSpacing();
    if (header->height() != height)
        header->setFixedHeight(height);
}

void Grid::spreadFooter()
{
    if (!m_footerStrip)
        return;
    // A word of the footer (a caption such as "합계 금액") wider than its column spreads over
    // the empty footer cells beside it: to the left when it keeps to the right, else to the right.
    const int footer = m_model->rowCount() - 1;
    // The same row in the other numbering: footer is its view row, last its grid row, which cell()
    // expects.
    const int last = m_model->RowCount() - 1;
    const int cols = m_model->ColCount();
    auto blank = [&](int c) { return m_model->cell(c, last).isEmpty(); };
    // Like numberShortfall, but for words and with the strip's font. It gives the pixels missing
    // at a trial width, and zero or less once the text fits.
    auto lacking = [&](int c, int width) {
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        opt.rect = QRect(0, 0, width - (showGrid() ? 1 : 0), verticalHeader()->defaultSectionSize());
        opt.widget = this;
        opt.font = m_footerStrip->font();
        opt.fontMetrics = QFontMetrics(opt.font);
        opt.text = m_model->cell(c, last);
        opt.displayAlignment = m_model->columnAlignment(c);
        QStyle* style = this->style();
        const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, this).width();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        return opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin - room;
    };
    // Spans from the previous pass would otherwise remain where captions or widths have changed.
    m_footerStrip->clearSpans();
    QHash<int, int> from;
    // Columns already inside a span, so that two captions never claim the same cell.
    QSet<int> taken;
    for (int c = 0; c < cols && footer >= 0; ++c) {
        const QString text = m_model->cell(c, last);
        if (isColumnHidden(c) || text.isEmpty() || isNumberText(text) || taken.contains(c))
            continue;
        int width = columnWidth(c);
        if (lacking(c, width) <= 0)
            continue;
        const int step = (m_model->columnAlignment(c) & Qt::AlignRight) ? -1 : 1;
        int first = c, end = c;
        // A right-aligned caption in column 3 lacks 60 pixels at width 50. Taking column 2 (40)
        // leaves 20 lacking, and column 1 (30) makes it fit: first is 1, end is 3. An edge, a
        // filled cell or a taken one stops the search, and the cells gained so far are kept.
        while (lacking(c, width) > 0) {
            int next = (step < 0 ? first : end) + step;
            // Hidden columns add no width and are stepped over, but still lie inside the span,
            // which counts them.
            while (next >= 0 && next < cols && isColumnHidden(next))
                next += step;
            if (next < 0 || next >= cols || !blank(next) || taken.contains(next))
                break;
            (step < 0 ? first : end) = next;
            width += columnWidth(next);
        }
        if (first == end)
            continue;
        for (int s = first; s <= end; ++s)
            taken.insert(s);
        m_footerStrip->setSpan(0, first, 1, end - first + 1);
        // A span shows the content of its first cell, so a caption spread to the left has to be
        // read through that cell. One spread to the right already starts in its own.
        if (first != c)
            from.insert(first, c);
    }
    static_cast<FooterRowModel*>(m_footerStrip->model())->setShownFrom(std::move(from));
}

void Grid::applyColumnWidth(int col, int width)
{
    // Set before setColumnHidden, since showing or hiding a section also reports a resize.
    m_ownResize = true;
    setColumnHidden(col, width == 0);
    if (width > 0)
        setColumnWidth(col, width);
    m_ownResize = false;
    // A width from the model replaces the user's, and the column may again be widened for its
    // numbers.
    m_userSized.remove(col);
    settleLater(false);
    if (m_footerStrip) {
        // The resize connection carries only widths, so hiding is applied to the strip separately.
        m_footerStrip->setColumnHidden(col, width == 0);
        if (width > 0)
            m_footerStrip->setColumnWidth(col, width);
    }
}

void Grid::updateGeometries()
{
    // The base call places the viewport, from which the strip takes its position.
    QTableView::updateGeometries();
    placeFooterStrip();
}

void Grid::placeFooterStrip()
{
    if (!m_footerStrip)
        return;
    const QRect list = viewport()->geometry();
    // A list less than one row high gets a strip cut to its height, not one reaching over the
    // header.
    const int height = std::min(verticalHeader()->defaultSectionSize(), list.height());
    // QRect::bottom() is the last pixel row inside, hence the + 1. A viewport at 22 with height
    // 200 ends at 221, so a 20-pixel strip starts at 202.
    m_footerStrip->setGeometry(list.left(), list.bottom() + 1 - height, list.width(), height);
    m_footerStrip->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_footerStrip->raise();
}

int Grid::currentGridRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? m_model->gridRow(i.row()) : -1;
}

int Grid::currentCol() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void Grid::setCurrentCell(int col, int row)
{
    const QModelIndex i = m_model->index(m_model->viewRow(row), col);
    // Where the model has no index for the cell, the current one stays.
    if (i.isValid())
        setCurrentIndex(i);
}

QList<int> Grid::selectedGridRows() const
{
    QList<int> rows;
    // With whole rows selected there is an index for each column, so a row's repeats are dropped.
    // The indexes follow the order of selecting, which is why the list is sorted at the end.
    if (selectionModel())
        for (const QModelIndex& i : selectionModel()->selectedIndexes())
            if (const int r = m_model->gridRow(i.row()); !rows.contains(r))
                rows.append(r);
    if (rows.isEmpty() && currentGridRow() >= 0)
        rows.append(currentGridRow());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Grid::setMultiSelect(bool on)
{
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
}

void Grid::setEnterMovesToNextEditable(bool on)
{
    m_enterMoves = on;
}

void Grid::moveToNextEditable()
{
    const QModelIndex now = currentIndex();
    if (!now.isValid())
        return;
    const int rows = m_model->rowCount();
    const int cols = m_model->columnCount();
    // The search starts one cell to the right of the current one; c returns to 0 for each
    // following row, also after a hidden one. If no editable cell is left, the current cell stays.
    for (int r = now.row(), c = now.column() + 1; r < rows; ++r, c = 0) {
        if (isRowHidden(r))
            continue;
        for (; c < cols; ++c) {
            const QModelIndex i = m_model->index(r, c);
            if (!isColumnHidden(c) && (m_model->flags(i) & Qt::ItemIsEditable)) {
                setCurrentIndex(i);
                return;
            }
        }
    }
}

void Grid::keyPressEvent(QKeyEvent* event)
{
    // While a cell is being edited, Enter is left to the base class; closeEditor then does the
    // moving.
    if (m_enterMoves && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        moveToNextEditable();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void Grid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The item delegate ends typing with Enter by submitting: that Enter moves on too.
    if (m_enterMoves && hint == QAbstractItemDelegate::SubmitModelCache) {
        // The editor is closed first, without a hint of its own, so that moving to the next cell
        // is done here alone.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        moveToNextEditable();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        // The filter sees the press before the header does, so the flag is already set when a drag
        // starts to resize sections. The event is still passed on.
        if (event->type() == QEvent::MouseButtonPress)
            m_headerDragged = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_headerDragged = false;
    }
    return QTableView::eventFilter(watched, event);
}

void Grid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QModelIndex i = indexAt(event->position().toPoint());
        if (i.isValid()) {
            // Made current before the signal, so a slot reading currentGridRow gets the clicked
            // line. The base class does not see right presses, and one on empty space is accepted
            // without a signal.
            setCurrentIndex(i);
            Q_EMIT cellRightClicked(i.column(), m_model->gridRow(i.row()), event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

} // namespace velmora
