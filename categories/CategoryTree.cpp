#include "categories/CategoryTree.h"
#include "store/CategoryStore.h"
#include "categories/TreeDragData.h"
#include "categories/TreeKeys.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "ui/ImageLists.h"
#include "core/ErrorReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QHeaderView>
#include <QScrollBar>
#include <QHelpEvent>
#include <QToolTip>
#include <memory>
#include <optional>

namespace {
const QColor kCategoryColor(0, 0, 192);
} // namespace

QString playingTimeSuffix(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral(" (%1:%2)").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

CategoryTree::CategoryTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    // A drag starts only from a category or an entry (set at each press); it offers copying.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setHelpTopic(this, HelpTopic::Tree);
    // Long names are not cut: the one column is as wide as the widest name shown, at least as
    // wide as the view (a drop beside a short name still lands on it), and scrolls sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    connect(this, &QTreeWidget::itemExpanded, this, &CategoryTree::TreeView_Expand);
    connect(this, &QTreeWidget::itemCollapsed, this, &CategoryTree::TreeView_Collapse);
    // While something is dragged over the tree and it scrolls (the auto-scroll near its edges),
    // the drop place follows the node that comes under the pointer.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_drag.data && m_dropTarget)
            showIndicator(m_dropTarget->dragOver(m_drag.data, m_drag.pos, m_drag.modifiers));
    });
}

void CategoryTree::fitColumn()
{
    const int wanted = std::max(viewport()->width(), sizeHintForColumn(0));
    if (header()->sectionSize(0) != wanted)
        header()->resizeSection(0, wanted);
}

void CategoryTree::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    fitColumn();
}

bool CategoryTree::viewportEvent(QEvent* event)
{
    // The whole text of the node under the pointer, however wide the view is.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const QTreeWidgetItem* item = itemAt(help->pos()))
            QToolTip::showText(help->globalPos(), item->text(0), viewport(), visualItemRect(item));
        else
            QToolTip::hideText();
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

CategoryTree::~CategoryTree() = default;

QString CategoryTree::keyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

void CategoryTree::clearNodes()
{
    m_index.clear();
    m_unfilled.clear();
    m_categoryById.clear();
    clear();
}

QTreeWidgetItem* CategoryTree::node(const QString& key) const
{
    if (QTreeWidgetItem* item = m_index.value(key))
        return item;
    if (m_unfilled.isEmpty() || TreeKeys::kindOf(key) != TreeKeys::Kind::Entry)
        return nullptr;
    // An entry of a category not expanded since the last rebuild: its category is filled first.
    const qint64 fileCategoryId = TreeKeys::entryId(key);
    if (fileCategoryId == 0)
        return nullptr;
    try {
        const std::optional<CategoryStore::EntryRow> row = CategoryStore(Db()).entry(fileCategoryId);
        QTreeWidgetItem* category = row ? m_categoryById.value(row->categoryId) : nullptr;
        if (!category || !m_unfilled.contains(category))
            return nullptr;
        fillCategory(category);
    } catch (const std::exception&) {
        logCurrentError("tree node");
        return nullptr; // the rows behind the key cannot be read: no such node
    }
    return m_index.value(key);
}

bool CategoryTree::hasEntries(const QTreeWidgetItem* category) const
{
    return category && (category->childCount() > 0 || m_unfilled.contains(category));
}

void CategoryTree::fillCategory(QTreeWidgetItem* category) const
{
    const auto unfilled = m_unfilled.constFind(category);
    if (unfilled == m_unfilled.constEnd())
        return;
    std::vector<std::unique_ptr<QTreeWidgetItem>> made;
    std::vector<QString> keys;
    CategoryStore(Db()).forEachTreeEntry(unfilled.value(), [&](const CategoryStore::TreeEntry& e) {
        QString key = QStringLiteral("file") + QString::number(e.fileCategoryId) + QStringLiteral("pos")
            + QString::number(e.position);
        if (m_index.contains(key))
            return;
        auto item = std::make_unique<QTreeWidgetItem>();
        item->setText(0, e.fileName);
        item->setData(0, KeyRole, key);
        item->setIcon(0, m_fileIcon);
        made.push_back(std::move(item));
        keys.push_back(std::move(key));
    });
    m_unfilled.erase(unfilled);
    QList<QTreeWidgetItem*> children;
    children.reserve(qsizetype(made.size()));
    for (std::size_t i = 0; i < made.size(); ++i) {
        m_index.insert(keys[i], made[i].get());
        children.append(made[i].release()); // owned by the category from here on
    }
    category->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    category->addChildren(children);
}

QIcon CategoryTree::iconFor(const QString& image, const QString& selectedImage) const
{
    if (!m_images)
        return {};
    QIcon icon;
    if (m_images->contains(image)) {
        icon.addPixmap(m_images->picture(image), QIcon::Normal);
        // A category shows its open folder when it is selected.
        icon.addPixmap(m_images->picture(selectedImage.isEmpty() ? image : selectedImage), QIcon::Selected);
    }
    return icon;
}

QTreeWidgetItem* CategoryTree::addNode(const QString& parentKey, const QString& key, const QString& text,
                                       const QString& image, const QString& selectedImage)
{
    if (m_index.contains(key))
        return nullptr;
    QTreeWidgetItem* parentItem = nullptr;
    if (!parentKey.isEmpty()) {
        parentItem = m_index.value(parentKey);
        if (!parentItem)
            return nullptr;
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, KeyRole, key);
    item->setIcon(0, iconFor(image, selectedImage));
    if (parentItem)
        parentItem->addChild(item);
    else
        addTopLevelItem(item);
    m_index.insert(key, item);
    return item;
}

void CategoryTree::LoadTree()
{
    if (m_building) {
        // A rebuild asked for while one runs (messages are let through): redo it after.
        m_rebuildAgain = true;
        return;
    }
    m_building = true;
    struct Done {
        CategoryTree* t;
        ~Done() { t->m_building = false; }
    } done{this};
    do {
        m_rebuildAgain = false;
        rebuild();
    } while (m_rebuildAgain);
    G().TreeLoaded = true;
}

void CategoryTree::rebuild()
{
    clearNodes();
    const QString root = QStringLiteral("Parent");
    QTreeWidgetItem* rootItem = addNode(QString(), root, GetResString(TextId::LibraryRoot), QStringLiteral("parent"));
    QFont bold = rootItem->font(0);
    bold.setBold(true);
    rootItem->setFont(0, bold);
    rootItem->setExpanded(true);

    CategoryStore store(Db());
    m_fileIcon = iconFor(QStringLiteral("file"), QString());
    // A category's entries are made when it is expanded (or one of them is looked up); until
    // then it shows its expand sign and carries the playing time of all its entries.
    const QHash<qint64, CategoryStore::CategoryTotal> totals = store.categoryTotals();
    // Window messages go through while the categories are added, at most every 50 ms: a
    // pass per category would repaint the tree a thousand times.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const std::vector<CategoryStore::CategoryName> categories = store.categoriesInTreeOrder();
    m_categoryById.reserve(qsizetype(categories.size()));
    for (const CategoryStore::CategoryName& category : categories) {
        if (m_rebuildAgain)
            return;
        const CategoryStore::CategoryTotal total = totals.value(category.id);
        // A name that collides with one already listed is shown once.
        QTreeWidgetItem* c = addNode(root, QStringLiteral("CAT_") + category.name,
                                     total.entries > 0 ? category.name + playingTimeSuffix(total.seconds) : category.name,
                                     QStringLiteral("close"), QStringLiteral("open"));
        if (c) {
            c->setForeground(0, kCategoryColor);
            c->setFont(0, bold);
            m_categoryById.insert(category.id, c);
            if (total.entries > 0) {
                c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                m_unfilled.insert(c, category.id);
            }
        }
        if (sinceEvents.elapsed() >= 50) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    }
    if (m_rebuildAgain)
        return;

    QCoreApplication::processEvents();
    if (m_rebuildAgain)
        return;

    // Keys of nodes that no longer exist (a renamed or deleted category) are passed over.
    const QStringList expanded = G().ExpandedNodes;
    for (const QString& key : expanded)
        if (QTreeWidgetItem* n = m_index.value(key)) {
            fillCategory(n);
            n->setExpanded(true);
        }
    fitColumn();
}

void CategoryTree::TreeView_Expand(QTreeWidgetItem* item)
{
    try {
        fillCategory(item);
    } catch (const std::exception&) {
        // The entries cannot be read: the category stays unfilled and shows none.
        logCurrentError("category entries");
    }
    if (m_building)
        return;
    fitColumn();
    const QString key = keyOf(item);
    if (!key.isEmpty() && !G().ExpandedNodes.contains(key))
        G().ExpandedNodes.append(key);
}

void CategoryTree::TreeView_Collapse(QTreeWidgetItem* item)
{
    if (m_building)
        return;
    fitColumn();
    G().ExpandedNodes.removeAll(keyOf(item));
}

QString CategoryTree::GetTreeViewFirstVisibleNode() const
{
    return keyOf(itemAt(QPoint(1, 1)));
}

void CategoryTree::SetTreeViewFirstVisibleNode(QTreeWidgetItem* node)
{
    if (node)
        scrollToItem(node, QAbstractItemView::PositionAtTop);
}

void CategoryTree::LockRedraw()
{
    setUpdatesEnabled(false);
}

void CategoryTree::UnlockRedraw()
{
    setUpdatesEnabled(true);
}

std::optional<TreeNodeInfo> CategoryTree::selectedNode() const
{
    const QTreeWidgetItem* item = currentItem();
    if (!item || !item->isSelected())
        return std::nullopt;
    return nodeByKey(keyOf(item));
}

std::optional<TreeNodeInfo> CategoryTree::nodeByKey(const QString& key) const
{
    const QTreeWidgetItem* item = node(key);
    if (!item)
        return std::nullopt;
    return TreeNodeInfo{key, item->text(0), keyOf(item->parent())};
}

QString CategoryTree::selectedKey() const
{
    const QTreeWidgetItem* item = currentItem();
    return item && item->isSelected() ? keyOf(item) : QString();
}

void CategoryTree::scrollOneLine(bool up)
{
    QScrollBar* bar = verticalScrollBar();
    bar->triggerAction(up ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

void CategoryTree::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    TreePressInfo info;
    info.leftButton = event->button() != Qt::RightButton;
    if (info.leftButton && item) {
        info.entryName = item->text(0);
        info.entryPos = TreeKeys::positionText(keyOf(item));
        info.entryCategory = TreeKeys::categoryName(keyOf(item->parent()));
    }
    Q_EMIT pressed(info);

    if (event->button() == Qt::RightButton) {
        event->accept();
        if (!item)
            return;
        setCurrentItem(item);
        Q_EMIT menuRequested(keyOf(item), event->globalPosition().toPoint());
        return;
    }
    // Only a category or an entry can be dragged; the root and empty space cannot.
    const TreeKeys::Kind kind = TreeKeys::kindOf(keyOf(item));
    setDragEnabled(kind == TreeKeys::Kind::Category || kind == TreeKeys::Kind::Entry);
    QTreeWidget::mousePressEvent(event);
}

void CategoryTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    Q_EMIT released();
}

void CategoryTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && TreeKeys::kindOf(selectedKey()) == TreeKeys::Kind::Entry)
        Q_EMIT entryActivated();
}

void CategoryTree::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && TreeKeys::kindOf(selectedKey()) == TreeKeys::Kind::Entry) {
        event->accept();
        Q_EMIT entryActivated();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CategoryTree::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        const TreeKeys::Kind kind = TreeKeys::kindOf(selectedKey());
        event->accept();
        if (kind == TreeKeys::Kind::Category || kind == TreeKeys::Kind::Entry)
            Q_EMIT deleteRequested();
        return;
    }
    QTreeWidget::keyReleaseEvent(event);
}

void CategoryTree::startDrag(Qt::DropActions)
{
    const QString key = selectedKey();
    const TreeKeys::Kind kind = TreeKeys::kindOf(key);
    if (kind != TreeKeys::Kind::Category && kind != TreeKeys::Kind::Entry)
        return;
    QMimeData* data = nullptr;
    try {
        data = TreeDragData::create(key);
    } catch (const std::exception&) {
        // The rows behind the node cannot be read: no drag.
        logCurrentError("drag from the tree");
        data = nullptr;
    }
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (m_images && m_images->contains(QStringLiteral("drag"))) {
        const QPixmap pointer = m_images->picture(QStringLiteral("drag"));
        drag->setPixmap(pointer);
        drag->setDragCursor(pointer, Qt::CopyAction);
    }
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    Q_EMIT released();
}

void CategoryTree::setDropTarget(TreeDropTarget* target)
{
    m_dropTarget = target;
    setAcceptDrops(target != nullptr);
    viewport()->setAcceptDrops(target != nullptr);
}

void CategoryTree::showIndicator(const DropIndicator& indicator)
{
    if (indicator.where == m_indicator.where && indicator.key == m_indicator.key)
        return;
    m_indicator = indicator;
    viewport()->update();
}

void CategoryTree::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag the tree takes is taken wherever it goes over the tree, so that a drop on a
    // node that refuses it does not fall through to the window's own drop of files.
    if (!m_dropTarget || !m_dropTarget->takes(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    dragMoveEvent(event);
    // The enter itself stays accepted: the moves say where a drop is possible.
    event->accept();
}

void CategoryTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_dropTarget) {
        event->ignore();
        return;
    }
    m_drag = {event->mimeData(), event->position().toPoint(), event->modifiers()};
    const DropIndicator indicator = m_dropTarget->dragOver(m_drag.data, m_drag.pos, m_drag.modifiers);
    showIndicator(indicator);
    if (indicator.where == DropIndicator::Where::None) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CategoryTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_drag = {};
    showIndicator({});
    if (m_dropTarget)
        m_dropTarget->dragLeft();
    event->accept();
}

void CategoryTree::dropEvent(QDropEvent* event)
{
    m_drag = {};
    showIndicator({});
    if (!m_dropTarget) {
        event->ignore();
        return;
    }
    if (m_dropTarget->drop(event->mimeData(), event->position().toPoint(), event->modifiers())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CategoryTree::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (m_indicator.where == DropIndicator::Where::None)
        return;
    const QTreeWidgetItem* item = m_index.value(m_indicator.key);
    if (!item)
        return;
    QRect rect = visualItemRect(item);
    if (!rect.isValid())
        return;
    rect.setLeft(0);
    rect.setRight(viewport()->width() - 1);
    if (m_indicator.where == DropIndicator::Where::Above)
        rect.setBottom(rect.top());
    else if (m_indicator.where == DropIndicator::Where::Below)
        rect.setTop(rect.bottom());
    // The style's own drop indicator: a line between two nodes, a frame round a node.
    QPainter painter(viewport());
    QStyleOption option;
    option.initFrom(this);
    option.rect = m_indicator.where == DropIndicator::Where::On ? rect : QRect(rect.left(), rect.top(), rect.width(), 0);
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
}
