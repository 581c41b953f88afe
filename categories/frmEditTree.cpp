/*
 * Lets the user add, rename and delete categories in a modal window. It is either browsing, with
 * the name box locked, or taking a name, with New, Edit and Delete locked at the start; EditMode
 * and NewMode tell the save whether to rename or to add. Each change is written through
 * CategoryStore at once and the list is then read again, so closing the window takes nothing back.
 * Keys for the name box pass the event filter first, and text that gets in another way is cleaned
 * after the edit. The caller's tree is rebuilt once, when the window is done.
 */
#include "categories/frmEditTree.h"
#include "store/CategoryStore.h"
#include "categories/TreeKeys.h"
#include "core/Globals.h"
#include "core/Resources.h"
#include "core/TextIds.h"
#include "ui/CommandHost.h"
#include "platform/Database.h"
#include "platform/DialogService.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmEditTree::frmEditTree(QWidget* owner, std::function<void()> rebuildTree)
    : QDialog(owner), m_rebuildTree(std::move(rebuildTree))
{
    setObjectName(QStringLiteral("frmEditTree"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(Frame1);
    lstCategories = new QListWidget(Frame1);
    txtEdit = new QLineEdit(Frame1);
    cmdNew = new QPushButton(Frame1);
    cmdEdit = new QPushButton(Frame1);
    cmdDelete = new QPushButton(Frame1);
    cmdSave = new QPushButton(Frame1);
    cmdOK = new QPushButton(this);

    Frame1->setObjectName(QStringLiteral("Frame1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    lstCategories->setObjectName(QStringLiteral("lstCategories"));
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    cmdNew->setObjectName(QStringLiteral("cmdNew"));
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter belongs to the list (new) and the name box (save), never to a default button.
    for (QPushButton* b : {cmdNew, cmdEdit, cmdDelete, cmdSave, cmdOK})
        b->setAutoDefault(false);
    Label1->setBuddy(lstCategories);
    lstCategories->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(Label1, 0, 0);
    // The list spans rows 1 to 5 beside the buttons. Row 4 holds no button and takes the spare
    // height, which keeps New, Edit and Delete at the top, while row 6 puts Save level with the
    // name box.
    frame->addWidget(lstCategories, 1, 0, 5, 1);
    frame->addWidget(txtEdit, 6, 0);
    frame->addWidget(cmdNew, 1, 1);
    frame->addWidget(cmdEdit, 2, 1);
    frame->addWidget(cmdDelete, 3, 1);
    frame->setRowStretch(4, 1);
    frame->addWidget(cmdSave, 6, 1);
    frame->setColumnStretch(0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(buttons);
    resize(420, 360);

    connect(cmdNew, &QPushButton::clicked, this, &frmEditTree::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmEditTree::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmEditTree::cmdDelete_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmEditTree::cmdSave_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmEditTree::cmdOK_Click);
    // Bound to the selection rather than to a click, so moving through the list with the keyboard
    // enables the buttons too.
    connect(lstCategories, &QListWidget::itemSelectionChanged, this, [this] { lstCategories_Click(); });
    // Both filters are needed: key presses reach the list itself, mouse presses its viewport.
    lstCategories->installEventFilter(this);
    lstCategories->viewport()->installEventFilter(this);
    txtEdit->installEventFilter(this);
    // Text that comes in at once (pasted, dropped, the selection's middle click) keeps only
    // what could have been typed. The text before the edit is remembered for it: a name loaded
    // for editing stays as it is stored.
    connect(txtEdit, &QLineEdit::textEdited, this, &frmEditTree::txtEdit_Edited);
    // Read from the box: a signal of the edit under way may still carry the text before the filter.
    connect(txtEdit, &QLineEdit::textChanged, this, [this] { m_boxText = txtEdit->text(); });
    setHelpTopic(this, HelpTopic::EditTree);

    Form_Load();
}

void frmEditTree::Form_Load()
{
    setWindowTitle(GetResString(TextId::EditTreeTitle));
    Label1->setText(GetResString(TextId::CategoriesLabel));
    cmdNew->setText(GetResString(TextId::ButtonNew));
    cmdEdit->setText(GetResString(TextId::ButtonEdit));
    cmdDelete->setText(GetResString(TextId::ButtonDelete));
    cmdSave->setText(GetResString(TextId::ButtonSave));
    cmdOK->setText(GetResString(TextId::ButtonOK));
    browseState();
    // browseState has just enabled both buttons; they stay off until a row is selected.
    cmdEdit->setEnabled(false);
    cmdDelete->setEnabled(false);
    runReported(this, [this] { LoadCategories(); });
    if (selectedRow() >= 0) {
        cmdEdit->setEnabled(true);
        cmdDelete->setEnabled(true);
    }
}

// Goes by the selection, not by the current row; -1 when nothing is selected.
int frmEditTree::selectedRow() const
{
    const QList<QListWidgetItem*> selected = lstCategories->selectedItems();
    return selected.isEmpty() ? -1 : lstCategories->row(selected.first());
}

QString frmEditTree::selectedName() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : lstCategories->item(row)->text();
}

void frmEditTree::LoadCategories()
{
    // Keeps itemSelectionChanged from reaching lstCategories_Click while rows go and come. The
    // list is emptied before the store is read, so a failed read leaves it empty.
    const QSignalBlocker quiet(lstCategories);
    lstCategories->clear();
    lstCategories->addItems(CategoryStore(Db()).categoryNames());
    lstCategories->setCurrentRow(-1);
}

// Edit and Delete are enabled here even when no row is selected, so their handlers must check for
// that themselves. EditMode and NewMode keep their last values; cmdEdit_Click and cmdNew_Click set
// both again on entering the input state.
void frmEditTree::browseState()
{
    txtEdit->clear();
    txtEdit->setEnabled(false);
    cmdSave->setEnabled(false);
    cmdNew->setEnabled(true);
    cmdEdit->setEnabled(true);
    cmdDelete->setEnabled(true);
}

void frmEditTree::inputState()
{
    txtEdit->setEnabled(true);
    cmdSave->setEnabled(true);
    cmdNew->setEnabled(false);
    cmdEdit->setEnabled(false);
    cmdDelete->setEnabled(false);
}

void frmEditTree::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The name box takes the focus when it can.
    if (txtEdit->isEnabled())
        txtEdit->setFocus();
}

void frmEditTree::lstCategories_Click()
{
    if (selectedRow() >= 0) {
        cmdEdit->setEnabled(true);
        cmdDelete->setEnabled(true);
    }
}

void frmEditTree::lstCategories_MouseDown()
{
    // A press on the list drops what the name box holds.
    browseState();
}

// Matches the exact text, letter case included, and returns false with the selection unchanged
// when no row has it. The click handler is called directly because selecting the row that is
// already selected emits no signal.
bool frmEditTree::selectCategory(const QString& name)
{
    for (int i = 0; i < lstCategories->count(); ++i) {
        if (lstCategories->item(i)->text() == name) {
            lstCategories->setCurrentRow(i);
            lstCategories_Click();
            return true;
        }
    }
    return false;
}

void frmEditTree::cmdEdit_Click()
{
    const QString name = selectedName();
    if (selectedRow() < 0)
        return;
    // The id is fetched before the window changes state: if the read fails or the category is gone
    // from the store, the window simply stays in browsing.
    std::optional<qint64> id;
    runReported(this, [&] { id = CategoryStore(Db()).categoryId(name); });
    if (!id)
        return;
    inputState();
    EditMode = true;
    NewMode = false;
    // The save renames by this id; the old name serves to recognise the category's own row and its
    // key among the expanded nodes.
    m_editId = *id;
    m_editName = name;
    // setText does not emit textEdited, so the character filter leaves the stored name alone,
    // while textChanged copies it to m_boxText as the base for the next edit.
    txtEdit->setText(m_editName);
    txtEdit->setFocus();
    txtEdit->selectAll();
}

void frmEditTree::cmdNew_Click()
{
    inputState();
    NewMode = true;
    EditMode = false;
    txtEdit->clear();
    txtEdit->setFocus();
}

// Checks the name against the list first and then lets the store decide, since it makes its own
// check. A refusal or a failure leaves the input state as it is, so the typed name can be
// corrected.
void frmEditTree::cmdSave_Click()
{
    const QString name = txtEdit->text();
    auto refuse = [&](int text) {
        platform::msgBox(GetResString(text), platform::MsgIcon::Critical, platform::MsgButtons::OK, GetResString(TextId::SaveCancelledTitle),
                         this);
    };
    // Trimming serves this test only; the name is stored with its blanks.
    if (name.trimmed().isEmpty()) {
        refuse(TextId::EnterAName);
        return;
    }
    // Names are compared as the store compares them: letter case and umlauts ignored. The
    // category being renamed may take another case of its own name, but not the same name.
    const QString folded = platform::foldKey(name);
    // Each row is selected as it is compared, so after a refusal the row that clashes is the one
    // left selected.
    for (int i = 0; i < lstCategories->count(); ++i) {
        lstCategories->setCurrentRow(i);
        lstCategories_Click();
        const QString listed = lstCategories->item(i)->text();
        if (platform::foldKey(listed) != folded)
            continue;
        // With "Rock" being renamed, "ROCK" passes its own row here, but an unchanged "Rock" goes
        // on to the refusal. When adding, "rock" is refused as soon as "Rock" is listed.
        if (EditMode && listed == m_editName && listed != name)
            continue;
        refuse(TextId::DuplicateEntries);
        return;
    }

    CategoryStore::NameCheck why = CategoryStore::NameCheck::Ok;
    bool saved = false;
    const bool ran = runReported(this, [&] {
        CategoryStore store(Db());
        if (EditMode) {
            saved = store.renameCategory(m_editId, name, &why);
            if (saved) {
                // The renamed category stays open in the tree if it was.
                QStringList& expanded = G().ExpandedNodes;
                // Expanded nodes are remembered by keys that contain the name, so the old key
                // would no longer match after the rename. With "CAT_Rock" at index 2, renaming to
                // "Pop" puts "CAT_Pop" at index 2, unless that key is in the list already.
                const qsizetype at = expanded.indexOf(TreeKeys::categoryKey(m_editName));
                if (at >= 0) {
                    expanded.removeAt(at);
                    if (!expanded.contains(TreeKeys::categoryKey(name)))
                        expanded.insert(at, TreeKeys::categoryKey(name));
                }
            }
        } else if (NewMode) {
            saved = store.addCategory(name, &why).has_value();
        }
    });
    // The call was cut short by a failure, so neither saved nor why can be relied on.
    if (!ran)
        return;
    if (!saved && why != CategoryStore::NameCheck::Ok) {
        refuse(why == CategoryStore::NameCheck::Empty ? TextId::EnterAName : TextId::DuplicateEntries);
        return;
    }
    browseState();
    runReported(this, [this] { LoadCategories(); });
}

// An empty name covers the case of no selected row. The steps run in order and stop at the first
// failure, so a failed delete keeps both the expanded key and the listed row. A category already
// gone from the store still has its key removed and the list refreshed.
void frmEditTree::cmdDelete_Click()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    runReported(this, [&] {
        CategoryStore store(Db());
        if (const std::optional<qint64> id = store.categoryId(name))
            store.deleteCategory(*id);
        G().ExpandedNodes.removeAll(TreeKeys::categoryKey(name));
        LoadCategories();
    });
    // The reload leaves nothing selected, so the first row is chosen to keep Edit and Delete
    // usable.
    if (lstCategories->count() > 0) {
        lstCategories->setCurrentRow(0);
        lstCategories_Click();
    }
}

void frmEditTree::cmdOK_Click()
{
    accept();
}

// OK and the close box both end up here. The tree is rebuilt after the base class has hidden the
// dialog, which is why failures are reported over the parent, and m_unloaded keeps a second call
// from rebuilding again.
void frmEditTree::done(int result)
{
    if (isMinimized())
        showNormal();
    QDialog::done(result);
    if (!m_unloaded) {
        m_unloaded = true;
        if (m_rebuildTree)
            runReported(parentWidget(), m_rebuildTree);
    }
}

void frmEditTree::keyPressEvent(QKeyEvent* event)
{
    // Esc is a character of the name box here, not a way to close the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {
// The characters a name can be typed with: letters A to Z, digits and the blank.
bool typeable(char16_t c)
{
    return c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
} // namespace

// Returns true when the box may handle the key itself and false when the key is to be swallowed.
// Enter saves and goes no further.
bool frmEditTree::txtEdit_KeyPress(int ascii)
{
    if (ascii == 13) {
        cmdSave_Click();
        return false;
    }
    // Characters above 255 are let through here and removed by txtEdit_Edited: the euro sign,
    // 8364, enters the box and is taken out again at once.
    if (ascii < 0 || ascii > 255)
        return true;
    if (ascii == 8 || ascii == 27)
        return true;
    return typeable(char16_t(ascii));
}

// Relies on QLineEdit emitting textEdited before textChanged, so m_boxText still holds the text
// from before the edit. Pasting "a-1" into "Rock" after "Ro" gives "Roa-1ck": head is 2, tail is
// 2, the three characters between them are reduced to "a1", and the box ends up with "Roa1ck" and
// the cursor at 4.
void frmEditTree::txtEdit_Edited(const QString& text)
{
    // What the edit put in lies between what stayed before and after it.
    const QString& old = m_boxText;
    qsizetype head = 0;
    while (head < old.size() && head < text.size() && old.at(head) == text.at(head))
        ++head;
    // The tail must not run into the head. When "aa" becomes "aaa", head is 2 and tail has to stay
    // 0; counting the same letters twice would make the inserted length -1.
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < text.size() - head
           && old.at(old.size() - 1 - tail) == text.at(text.size() - 1 - tail))
        ++tail;
    const QStringView inserted = QStringView(text).mid(head, text.size() - head - tail);
    QString kept;
    for (const QChar c : inserted)
        if (typeable(c.unicode()))
            kept += c;
    // Nothing was filtered out. A plain deletion ends here too, as it inserts nothing.
    if (kept.size() == inserted.size())
        return;
    // This setText overwrites m_boxText through textChanged, and old refers to that string, so old
    // must not be read afterwards. It does not emit textEdited, so the slot is not entered again.
    txtEdit->setText(text.left(head) + kept + text.right(tail));
    // setText moves the cursor to the end; this puts it back behind the characters that were kept.
    txtEdit->setCursorPosition(int(head + kept.size()));
}

bool frmEditTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstCategories->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Runs before the list handles the press, which is then passed on, so the row under the
        // pointer still gets selected.
        lstCategories_MouseDown();
    } else if (watched == lstCategories && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            cmdNew_Click();
            return true;
        }
    } else if (watched == txtEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // -1 stands for a key without a character to check. Ctrl+V stays at -1 and reaches the
        // box, where txtEdit_Edited filters what was pasted.
        int ascii = -1;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            ascii = 13;
        else if (key->key() == Qt::Key_Backspace)
            ascii = 8;
        else if (key->key() == Qt::Key_Escape)
            ascii = 27;
        else if (key->text().size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
            ascii = key->text().at(0).unicode();
        // Keys without a character (arrows, Delete, Ctrl+ shortcuts) are the box's own.
        if (ascii >= 0 && !txtEdit_KeyPress(ascii))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
