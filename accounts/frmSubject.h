#pragma once
// The chart of accounts as a tree, one class per tab: adds and changes accounts through the edit
// dialog frmSubModify, deletes them here. Opened modally (exec); it hides itself while the edit
// dialog is open and stays modal after it closes.
#include "app/modMain.h"

#include <QDialog>
#include <QHash>
#include <QIcon>

class QEventLoop;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

class frmSubject : public QDialog {
    Q_OBJECT
public:
    explicit frmSubject(QWidget* parent = nullptr);
    ~frmSubject() override;

    // What the edit dialog reads.
    bool IsAdd() const { return isAdd_; }
    bool IsParent() const { return isParent_; }
    QString SubjectID() const { return subjectId_; }
    // Stored trimmed and in proper case.
    void setSubjectID(const QString& value);
    // The selected account's code as stored (SubjectID unless proper case changed it).
    QString SubjectCode() const;

    // Rebuilds the tree for the class digit "1" to "5"; a failure is reported and leaves the
    // tree empty.
    Q_INVOKABLE void FillTree(const QString& accountClass);
    Q_INVOKABLE void PrintReport() {}

    // The class digit of the selected tab.
    QString selectedClass() const;

    // Hiding the window for the edit dialog must not end its modal loop.
    int exec() override;
    void done(int result) override;

    // The events of the window, callable as the user would trigger them.
    void SubTab_Click(int index);
    void SubTree_NodeClick(QTreeWidgetItem* node);
    void cmdAdd_Click();
    void cmdModify_Click();
    void cmdDelete_Click();
    void cmdClose_Click();

    QTabBar* SubTab() const { return subTab_; }
    QTreeWidget* SubTree() const { return subTree_; }
    QPushButton* button(const QString& name) const;

    // The image key of a node ("closed", "open", "leaf") and its account code.
    static QString imageKey(const QTreeWidgetItem* node);
    static QString nodeCode(const QTreeWidgetItem* node);
    static QString nodeKey(const QTreeWidgetItem* node);
    // The node whose key is "A" and the code; nullptr when none.
    QTreeWidgetItem* nodeByKey(const QString& key) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void fill(const QString& accountClass);
    void setImage(QTreeWidgetItem* node, const QString& key);
    void openEditDialog();

    bool isAdd_ = false;
    bool isParent_ = false;
    QString subjectId_;
    QString nodeCode_;  // the clicked node's code as stored
    modMain::HeldConnection connection_;  // the shared connection this window opened
    QString openError_;
    QEventLoop* loop_ = nullptr;

    QTabBar* subTab_ = nullptr;
    QTreeWidget* subTree_ = nullptr;
    QHash<QString, QIcon> images_;
};
