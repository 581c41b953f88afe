#pragma once
#include <QFrame>
#include <array>

class QLabel;

// The row of 28 labels that picks the first letter of the listed names:
// "{alle}", A to Z, "Sonstige". The active one is bold, the one under the pointer white.
class LetterBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCount = 28;
    explicit LetterBar(QWidget* parent = nullptr);

    // 0 lblAll, 1..26 lblA..lblZ, 27 lblOther.
    QLabel* label(int index) const { return m_labels[std::size_t(index)]; }
    // The letter filter a label stands for: "All", "A".."Z", "other".
    static QString filterValue(int index);
    int indexOf(const QLabel* label) const;

    void resetColors();
    void resetBold();
    void setBold(int index, bool bold);
    bool isBold(int index) const;

Q_SIGNALS:
    void labelClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setColor(QLabel* label, const QColor& color);
    std::array<QLabel*, kCount> m_labels{};
};
