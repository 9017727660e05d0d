/*
 * Shows a recorder-count solution as a list of drawn blocks, one per recorder. showSolution hands
 * the result to a list model whose rows are the recorder blocks in result.packing. The model also
 * keeps each camera row's rates in a hash keyed by row number, along with the translated captions.
 * A delegate paints each row from the model's accessors instead of using child widgets, and takes
 * the row height from blockHeight through Qt::SizeHintRole. retranslate refreshes the captions and
 * makes every block repaint.
 */
#include "calculator/ui/RecorderAssignmentView.h"

#include "base/Language.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace {
// Pixel sizes shared by blockHeight and the delegate's paint; both must add them up the same way,
// or the last table lines would be clipped.
constexpr int padding = 10;
constexpr int titleHeight = 24;
constexpr int barLineHeight = 22;
constexpr int tableLineHeight = 20;

// The height counts two bar lines, a 6-pixel gap, two table header lines and one line per
// placement. With 3 placements: 10 + 24 + 44 + 6 + 100 + 10 = 194 pixels.
int blockHeight(int placements)
{
    return padding + titleHeight + 2 * barLineHeight + 6 + (2 + placements) * tableLineHeight + padding;
}

// Filled by RecorderAssignmentModel::retranslate and read by the delegate, so painting never looks
// up language texts itself.
struct Captions
{
    QString camera, bitrate, primary, secondary, number, channels, bandwidth;
};
} // namespace

class RecorderAssignmentModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // The reset wraps the whole swap, so attached views drop their cached rows and sizes. Rates
    // are keyed by rowNumber; a number that appears twice keeps the later entry.
    void setSolution(const CalculatorPlans::RecorderCount& result, const QString& modelName)
    {
        beginResetModel();
        m_result = result;
        m_modelName = modelName;
        m_rowRates.clear();
        for (const TableData& row : result.cameras)
            m_rowRates.insert(row.rowNumber, row);
        endResetModel();
    }

    void retranslate()
    {
        // The order must match the Captions fields: camera, bitrate, primary, secondary, number,
        // channels, bandwidth.
        m_captions = {langText(100023, QStringLiteral("Camera")),
                      langText(101006, QStringLiteral("Bitrate(kbps)")),
                      langText(100010, QStringLiteral("Primary Rate:")),
                      langText(100011, QStringLiteral("Second Rate:")),
                      langText(100005, QStringLiteral("Number(pcs)")),
                      langText(990872, QStringLiteral("Channels")),
                      langText(990871, QStringLiteral("Bandwidth"))};
        // dataChanged over all rows makes the view repaint. With no rows, index(rowCount() - 1)
        // would be index(-1), hence the check.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // One row per recorder block in packing; loads is indexed by the same block number.
        return parent.isValid() ? 0 : int(m_result.packing.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        // The display, accessibility and tooltip roles all use the text summary, because the block
        // itself is only painted.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return summary(index.row());
        if (role == Qt::SizeHintRole)
            return QSize(0, blockHeight(int(m_result.packing[index.row()].size())));
        return {};
    }

    QString summary(int block) const
    {
        const CalculatorPlans::RecorderLoad& load = m_result.loads[block];
        // For block 0 with 12 of 32 channels and 8000 of 64000 kbps, this starts "NVR 1: channels
        // 12/32, bandwidth 8000/64000 kbps".
        QString text = QStringLiteral("NVR %1: channels %2/%3, bandwidth %4/%5 kbps")
                           .arg(block + 1)
                           .arg(load.channelsUsed)
                           .arg(m_result.channels)
                           .arg(load.bandwidthUsedKbps)
                           .arg(m_result.bandwidthKbps);
        for (const RowPlacement& placement : m_result.packing[block]) {
            // placement.first is the camera row number and placement.second the count; a row
            // number missing from the hash yields a default TableData.
            const TableData row = m_rowRates.value(placement.first);
            text += QStringLiteral("; camera %1: %2 x %3+%4 kbps")
                        .arg(placement.first)
                        .arg(placement.second)
                        .arg(row.primaryKbps)
                        .arg(row.secondaryKbps);
        }
        return text;
    }

    const CalculatorPlans::RecorderCount& result() const { return m_result; }
    const QString& modelName() const { return m_modelName; }
    // Returns a default TableData for an unknown row number.
    TableData rowRates(int rowNumber) const { return m_rowRates.value(rowNumber); }
    const Captions& captions() const { return m_captions; }

private:
    CalculatorPlans::RecorderCount m_result;
    QString m_modelName;
    QHash<int, TableData> m_rowRates;
    Captions m_captions;
};

namespace {
class RecorderBlockDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width follows the view through option.rect, and the height comes from the model's
        // block height.
        return QSize(option.rect.width(), index.data(Qt::SizeHintRole).toSize().height());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The static_cast relies on this delegate being installed only on the view that the
        // constructor pairs with a RecorderAssignmentModel.
        const auto* model = static_cast<const RecorderAssignmentModel*>(index.model());
        const CalculatorPlans::RecorderCount& result = model->result();
        const int block = index.row();
        const CalculatorPlans::RecorderLoad& load = result.loads[block];
        const Captions& captions = model->captions();

        // save and restore keep the pen, brush, font and render hint from leaking into the
        // painting of later items.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The 1.5 inset puts the 1-pixel pen on pixel centres and keeps the border inside the item
        // rectangle.
        const QRectF frame = QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->setPen(QPen(QColor(0xc5, 0xce, 0xd8), 1));
        painter->setBrush(QColor(0xff, 0xff, 0xff));
        painter->drawRoundedRect(frame, 6, 6);

        const QRect inner = option.rect.adjusted(padding, padding, -padding, -padding);
        int y = inner.top();
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(QColor(0x1f, 0x29, 0x33));
        // The title and the model name share one rectangle, one aligned left and the other right.
        painter->drawText(QRect(inner.left(), y, inner.width(), titleHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("NVR %1").arg(block + 1));
        painter->setFont(option.font);
        painter->setPen(QColor(0x61, 0x6e, 0x7c));
        painter->drawText(QRect(inner.left(), y, inner.width(), titleHeight),
                          Qt::AlignRight | Qt::AlignVCenter, model->modelName());
        y += titleHeight;

        drawBar(painter, QRect(inner.left(), y, inner.width(), barLineHeight), captions.channels,
                load.channelsUsed, result.channels, QString());
        y += barLineHeight;
        drawBar(painter, QRect(inner.left(), y, inner.width(), barLineHeight), captions.bandwidth,
                load.bandwidthUsedKbps, result.bandwidthKbps, QStringLiteral(" kbps"));
        y += barLineHeight + 6;

        // Four equal columns: camera, primary rate, secondary rate and count. The bitrate caption
        // spans columns 1 and 2, above the two rates.
        const int column = inner.width() / 4;
        auto cell = [&](int col, int span, const QString& text) {
            painter->drawText(QRect(inner.left() + col * column, y, column * span, tableLineHeight),
                              Qt::AlignCenter, text);
        };
        painter->setPen(QColor(0x61, 0x6e, 0x7c));
        // The shaded band covers both header lines.
        painter->fillRect(QRect(inner.left(), y, inner.width(), 2 * tableLineHeight),
                          QColor(0xee, 0xf2, 0xf6));
        cell(1, 2, captions.bitrate);
        y += tableLineHeight;
        cell(0, 1, captions.camera);
        cell(1, 1, captions.primary);
        cell(2, 1, captions.secondary);
        cell(3, 1, captions.number);
        y += tableLineHeight;
        painter->setPen(QColor(0x1f, 0x29, 0x33));
        // One line per placement; blockHeight already reserved these lines through the size hint.
        for (const RowPlacement& placement : result.packing[block]) {
            const TableData rates = model->rowRates(placement.first);
            cell(0, 1, QString::number(placement.first));
            cell(1, 1, QString::number(rates.primaryKbps) + QStringLiteral("kbps"));
            cell(2, 1, QString::number(rates.secondaryKbps) + QStringLiteral("kbps"));
            cell(3, 1, QString::number(placement.second));
            y += tableLineHeight;
        }
        painter->restore();
    }

private:
    static void drawBar(QPainter* painter, const QRect& line, const QString& caption, qint64 used,
                        qint64 total, const QString& unit)
    {
        // The share is clamped to 0..1. A total of 0 gives 0, so the bar stays empty instead of
        // dividing by zero.
        const double share = total > 0 ? qBound(0.0, double(used) / double(total), 1.0) : 0.0;
        // With used 40, total 64 and unit " kbps", this reads "40/64 kbps (63%)", since
        // qRound(62.5) is 63.
        const QString value =
            QStringLiteral("%1/%2%3 (%4%)").arg(used).arg(total).arg(unit).arg(qRound(share * 100));
        const int captionWidth = 90;
        const int valueWidth = painter->fontMetrics().horizontalAdvance(value) + 12;
        painter->setPen(QColor(0x3e, 0x4c, 0x59));
        painter->drawText(QRect(line.left(), line.top(), captionWidth, line.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, caption);
        painter->drawText(QRect(line.right() - valueWidth, line.top(), valueWidth, line.height()),
                          Qt::AlignRight | Qt::AlignVCenter, value);
        // The track fills the space between the caption and the value, but keeps at least 20
        // pixels when the value text is wide.
        const QRectF track(line.left() + captionWidth, line.center().y() - 5,
                           qMax(20, line.width() - captionWidth - valueWidth), 10);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xe3, 0xe8, 0xee));
        painter->drawRoundedRect(track, 5, 5);
        if (share > 0) {
            // A share of 0.999 or more counts as full and gets the darker fill.
            painter->setBrush(share >= 0.999 ? QColor(0x1c, 0x6d, 0xd0) : QColor(0x4d, 0x9b, 0xf0));
            painter->drawRoundedRect(QRectF(track.left(), track.top(), track.width() * share, track.height()),
                                     5, 5);
        }
    }
};
} // namespace

RecorderAssignmentView::RecorderAssignmentView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("recorderAssignmentView"));
    // retranslate runs before setModel, so the captions exist at the first paint.
    m_model = new RecorderAssignmentModel(this);
    m_model->retranslate();
    setModel(m_model);
    setItemDelegate(new RecorderBlockDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    // Adjust re-lays out the items on resize, so the blocks follow the view width. Batched layout
    // handles 200 items per step, so many blocks do not stall the view.
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setSpacing(4);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Blocks are exactly as wide as the view, so horizontal scrolling is never needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void RecorderAssignmentView::showSolution(const CalculatorPlans::RecorderCount& result,
                                          const QString& modelName)
{
    m_model->setSolution(result, modelName);
}

void RecorderAssignmentView::clearSolution()
{
    // An empty result gives zero rows and clears the view.
    m_model->setSolution({}, QString());
}

int RecorderAssignmentView::blockCount() const
{
    return m_model->rowCount();
}

QString RecorderAssignmentView::blockSummary(int block) const
{
    // A block out of range gives an empty string rather than reaching into the model's lists.
    return block >= 0 && block < blockCount() ? m_model->summary(block) : QString();
}

void RecorderAssignmentView::retranslate()
{
    m_model->retranslate();
}
