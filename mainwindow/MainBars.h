#pragma once
#include <QHash>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>

class QAction;
class QLabel;

// The toolbar whose buttons are addressed by key; a separator between groups.
class KeyedToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit KeyedToolBar(QWidget* parent = nullptr);
    QAction* addButton(const QString& key, const QIcon& icon);
    // The button of a key; null for a key the bar does not have.
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    QStringList keys() const { return m_keys; }

Q_SIGNALS:
    void ButtonClick(const QString& key);

private:
    QHash<QString, QAction*> m_buttons;
    QStringList m_keys;
};

// The status bar whose panels are addressed by key, in the order they were added.
class KeyedStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit KeyedStatusBar(QWidget* parent = nullptr);
    // `stretch` > 0 lets the panel take the spare width.
    QLabel* addPanel(const QString& key, int minimumWidth, int stretch = 0);
    QLabel* panel(const QString& key) const { return m_panels.value(key); }
    QStringList keys() const { return m_keys; }
    void setPanelText(const QString& key, const QString& text);
    QString panelText(const QString& key) const;

private:
    QHash<QString, QLabel*> m_panels;
    QStringList m_keys;
};
