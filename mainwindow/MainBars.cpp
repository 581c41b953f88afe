#include "mainwindow/MainBars.h"

#include <QAction>
#include <QLabel>

KeyedToolBar::KeyedToolBar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QAction* KeyedToolBar::addButton(const QString& key, const QIcon& icon)
{
    QAction* a = addAction(icon, QString());
    a->setObjectName(key);
    m_buttons.insert(key, a);
    m_keys << key;
    connect(a, &QAction::triggered, this, [this, key] { Q_EMIT ButtonClick(key); });
    return a;
}

KeyedStatusBar::KeyedStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

QLabel* KeyedStatusBar::addPanel(const QString& key, int minimumWidth, int stretch)
{
    auto* label = new QLabel(this);
    label->setObjectName(key);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMouseTracking(true);
    // The stretching panel shows long texts (a path, a scan status) cut rather than
    // widening the window; the others grow with their counts.
    // In a narrow window it gives up room first, down to a third of its width, so that the
    // counts stay whole.
    if (stretch > 0) {
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(minimumWidth / 3);
    } else {
        label->setMinimumWidth(minimumWidth);
    }
    addPermanentWidget(label, stretch);
    m_panels.insert(key, label);
    m_keys << key;
    return label;
}

void KeyedStatusBar::setPanelText(const QString& key, const QString& text)
{
    if (QLabel* p = panel(key))
        p->setText(text);
}

QString KeyedStatusBar::panelText(const QString& key) const
{
    const QLabel* p = panel(key);
    return p ? p->text() : QString();
}
