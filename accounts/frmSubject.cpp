/*
 * Shows the accounts of one class as a tree and starts adding, changing and deleting them. A tab
 * picks the class and fill() rebuilds the tree, dropping the selection; SubTree_NodeClick then
 * copies the chosen node into nodeCode_, subjectId_ and isParent_ for the buttons and the edit
 * dialog. Add and change set isAdd_ before opening frmSubModify, which refills this tree as it
 * closes, while a delete removes its node directly. Because the window hides during the edit
 * dialog, exec() runs an event loop of its own that done() ends.
 */
#include "accounts/frmSubject.h"

#include "accounts/Chart.h"
#include "accounts/frmSubModify.h"
#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Item data on column 0: the key that nodeByKey compares, the code as the chart gave it, and the
// name of the image shown, which is also its key in images_.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kCodeRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

const QString kClosed = QStringLiteral("closed");
const QString kOpen = QStringLiteral("open");
const QString kLeaf = QStringLiteral("leaf");

}  // namespace

frmSubject::frmSubject(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("会计科目维护"));
    buildWindow();

    LoadSteps steps;
    // fill() rather than FillTree, whose message box would open before the window is there; the
    // error waits in openError_ for showEvent.
    steps([&] { fill(selectedClass()); });
    if (steps.failed()) {
        openError_ = steps.firstError();
        steps.logFailure();
    }
}

frmSubject::~frmSubject() = default;

void frmSubject::buildWindow() {
    setFixedSize(forms::twipsToPixels(QSize(7620, 5040)));
    const QStyle* style = this->style();
    images_.insert(kClosed, style->standardIcon(QStyle::SP_DirClosedIcon));
    images_.insert(kOpen, style->standardIcon(QStyle::SP_DirOpenIcon));
    images_.insert(kLeaf, style->standardIcon(QStyle::SP_FileIcon));

    subTab_ = new QTabBar(this);
    subTab_->setObjectName(QStringLiteral("SubTab"));
    subTab_->setExpanding(false);
    subTab_->setDrawBase(true);
    // The tabs go in before the signals are connected: the first one added becomes current, and a
    // refill at that point would find no tree. Tab index 0 is class 1, so index 2 makes FillTree
    // get "3".
    for (const char* cls : {"1", "2", "3", "4", "5"})
        subTab_->addTab(AccountClassName(QString::fromLatin1(cls)));
    forms::setGeometryTwips(subTab_, 120, 120, 5880, 360);
    connect(subTab_, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            SubTab_Click(index);
    });
    // Keys and the wheel move the tab without a click: the tree follows whatever moved it.
    connect(subTab_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            FillTree(QString::number(index + 1));
    });

    subTree_ = new QTreeWidget(this);
    subTree_->setObjectName(QStringLiteral("SubTree"));
    subTree_->setHeaderHidden(true);
    subTree_->setColumnCount(1);
    subTree_->setUniformRowHeights(true);
    subTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    subTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    forms::setGeometryTwips(subTree_, 120, 480, 5880, 4440);
    // A click on the node already selected changes no selection, so this signal is needed too. A
    // click that does move it runs SubTree_NodeClick twice, which just sets the same fields again.
    connect(subTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { SubTree_NodeClick(node); });
    // Moving the selection with the keys selects as a click does.
    connect(subTree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = subTree_->selectedItems();
        if (!selected.isEmpty())
            SubTree_NodeClick(selected.first());
    });
    connect(subTree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) { setImage(node, kOpen); });
    connect(subTree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { setImage(node, kClosed); });

    const struct {
        const char* name;
        QString caption;
        void (frmSubject::*handler)();
    } buttons[] = {
        {"cmdClose", QStringLiteral("关 闭"), &frmSubject::cmdClose_Click},
        {"cmdAdd", QStringLiteral("增 加"), &frmSubject::cmdAdd_Click},
        {"cmdModify", QStringLiteral("修 改"), &frmSubject::cmdModify_Click},
        {"cmdDelete", QStringLiteral("删 除"), &frmSubject::cmdDelete_Click},
    };
    int top = 480;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        forms::setGeometryTwips(button, 6240, top, 1200, 375);
        connect(button, &QPushButton::clicked, this, b.handler);
        top += 540;
    }
}

void frmSubject::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centerOnScreen(this);
    ReportLoadFailure(this, openError_);
}

void frmSubject::setSubjectID(const QString& value) { subjectId_ = ProperCase(value); }

// subjectId_ has passed through ProperCase and may be spelled unlike the stored code. While it
// still stands for the chosen node, the node's own code is returned, so that lookups and deletes
// get the chart's spelling; a SubjectID set to something else wins.
QString frmSubject::SubjectCode() const {
    return !nodeCode_.isEmpty() && ProperCase(nodeCode_) == subjectId_ ? nodeCode_ : subjectId_;
}

QString frmSubject::selectedClass() const { return QString::number(subTab_->currentIndex() + 1); }

void frmSubject::FillTree(const QString& accountClass) {
    try {
        fill(accountClass);
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
    }
}

// Lets a NumberedError through to the caller. The tree and fields are cleared before the
// connection opens, so a failure leaves an empty tree, not the accounts of another class.
void frmSubject::fill(const QString& accountClass) {
    subTree_->clear();
    isParent_ = false;
    nodeCode_.clear();
    subjectId_.clear();
    // The window's connection: the one of the last fill.
    const QList<Chart::TabAccount> accounts = Chart::TabAccounts(connection_.open(), accountClass.toInt());

    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(accounts.size());
    QList<QTreeWidgetItem*> tops;
    // a.parent is the position of the parent in this same list, below 0 for a top account. A
    // parent must come before its children, because nodes holds just those already made. Parents
    // -1, 0, 0, -1 give two top nodes, the first with two children.
    for (const Chart::TabAccount& a : accounts) {
        auto* node = a.parent < 0 ? new QTreeWidgetItem : new QTreeWidgetItem(nodes[a.parent]);
        node->setText(0, Chart::NodeText(a.code, a.name));
        node->setData(0, kKeyRole, Chart::NodeKey(a.code));
        node->setData(0, kCodeRole, a.code);
        setImage(node, a.children > 0 ? kClosed : kLeaf);
        nodes.append(node);
        if (a.parent < 0)
            tops.append(node);
    }
    subTree_->addTopLevelItems(tops);
}

void frmSubject::setImage(QTreeWidgetItem* node, const QString& key) {
    node->setData(0, kImageRole, key);
    node->setIcon(0, images_.value(key));
}

QString frmSubject::imageKey(const QTreeWidgetItem* node) { return node->data(0, kImageRole).toString(); }

QString frmSubject::nodeCode(const QTreeWidgetItem* node) { return node->data(0, kCodeRole).toString(); }

QString frmSubject::nodeKey(const QTreeWidgetItem* node) { return node->data(0, kKeyRole).toString(); }

QTreeWidgetItem* frmSubject::nodeByKey(const QString& key) const {
    for (QTreeWidgetItemIterator it(subTree_); *it; ++it)
        if (nodeKey(*it) == key)
            return *it;
    return nullptr;
}

QPushButton* frmSubject::button(const QString& name) const { return findChild<QPushButton*>(name); }

void frmSubject::SubTab_Click(int index) {
    // Moving to another tab refills through currentChanged; a click on the shown one refills too.
    if (subTab_->currentIndex() != index)
        subTab_->setCurrentIndex(index);
    else
        FillTree(QString::number(index + 1));
}

void frmSubject::SubTree_NodeClick(QTreeWidgetItem* node) {
    if (!node)
        return;
    nodeCode_ = nodeCode(node);
    setSubjectID(nodeCode_);
    isParent_ = node->childCount() > 0;
}

void frmSubject::cmdAdd_Click() {
    isAdd_ = true;
    openEditDialog();
}

void frmSubject::cmdModify_Click() {
    isAdd_ = false;
    if (subjectId_.isEmpty()) {
        forms::msgBox(Chart::kSelectToChangeText, forms::Icon::Information);
        return;
    }
    openEditDialog();
}

// isAdd_ must be set before this call, as the dialog's constructor reads it. The inner block
// destroys the dialog before the window shows again.
void frmSubject::openEditDialog() {
    const bool wasVisible = isVisible();
    hide();
    {
        // On closing it refills this window's tree and clears SubjectID.
        frmSubModify dialog(this);
        dialog.exec();
    }
    if (wasVisible)
        show();
}

void frmSubject::cmdDelete_Click() {
    const QList<QTreeWidgetItem*> selected = subTree_->selectedItems();
    if (selected.isEmpty()) {
        forms::msgBox(Chart::kSelectToDeleteText, forms::Icon::Information);
        return;
    }
    QTreeWidgetItem* node = selected.first();
    // The fields may have been cleared while the node stayed selected, so they are read again
    // before isParent_ and SubjectCode() are used.
    SubTree_NodeClick(node);
    if (isParent_) {
        forms::msgBox(Chart::kHasSubAccountsText);
        return;
    }
    const QString code = SubjectCode();
    try {
        // A connection of its own for the delete, released at its end.
        const Chart::Verdict verdict = Chart::DeleteAccount(connection_.open(), code);
        // Released ahead of the message boxes, so the connection is not held while one waits for
        // an answer.
        connection_.release();
        switch (verdict) {
        // An account already gone loses its node like a deleted one, but only a real delete is
        // announced. The fields are cleared after the node goes, since removing the selected item
        // can move the selection and set them through SubTree_NodeClick.
        case Chart::Verdict::Done:
        case Chart::Verdict::NotFound:
            // The parent's node keeps its image until the next fill.
            delete node;
            nodeCode_.clear();
            subjectId_.clear();
            isParent_ = false;
            if (verdict == Chart::Verdict::Done)
                WindowRegistry::InvokeEach("ChartChanged");
            break;
        // The tree can be older than the books: sub-accounts added since the last fill show up
        // here.
        case Chart::Verdict::HasSubAccounts:
            forms::msgBox(Chart::kHasSubAccountsText);
            break;
        default:
            forms::msgBox(Chart::RefusalText(Chart::Operation::Delete, verdict, code), forms::Icon::Information);
            break;
        }
    } catch (const NumberedError& e) {
        connection_.release();
        ShowAppError(e.description());
    }
}

void frmSubject::cmdClose_Click() { close(); }

int frmSubject::exec() {
    // QDialog::exec ends when the window hides; this window hides for the edit dialog.
    QPointer<frmSubject> self(this);
    setResult(0);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    loop_ = &loop;
    show();
    loop.exec(QEventLoop::DialogExec);
    // WA_DeleteOnClose may have destroyed the window while the loop ran; then neither loop_ nor
    // result() may be touched.
    if (!self)
        return QDialog::Rejected;
    loop_ = nullptr;
    return result();
}

void frmSubject::done(int result) {
    connection_.release();
    QDialog::done(result);
    // The loop quits after QDialog::done has set the result that exec() returns; the test covers a
    // window shown without exec().
    if (loop_)
        loop_->quit();
}

