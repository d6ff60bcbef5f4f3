#pragma once
// The common voucher summaries: a list edited here and stored whole by "保存".
#include "app/modMain.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class FrmItem : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Item READ Item WRITE setItem)
public:
    explicit FrmItem(QWidget* parent = nullptr);
    ~FrmItem() override;

    // The current summary; setting it stores the text trimmed and in proper case.
    QString Item() const { return item_; }
    void setItem(const QString& text);
    // Appends the current summary to the list.
    Q_INVOKABLE void AddItem();
    // The window prints nothing.
    Q_INVOKABLE void PrintReport() {}

    // False when the summaries could not be read: the window then reports it and closes when shown.
    bool isLoaded() const { return loaded_; }
    // The list as it stands.
    QStringList entries() const;

    // The buttons: 0 "增加", 1 "删除", 2 "保存", 3 "退出"; a click on the list's row.
    void cmdItem_Click(int index);
    void lstItem_Click(int row);
    QListWidget* lstItem() const { return lstItem_; }
    QPushButton* button(int index) const { return cmdItem_[index]; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Save();

    modMain::HeldConnection connection_;  // the shared connection this window opened
    bool loaded_ = false;
    QString openError_;
    QString item_;
    QListWidget* lstItem_ = nullptr;
    QPushButton* cmdItem_[4] = {};
};
