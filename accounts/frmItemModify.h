#pragma once
// Entry of one common summary into the list window; stays open for the next one.
#include <QDialog>

class FrmItem;
class QLineEdit;
class QPushButton;

class frmItemModify : public QDialog {
    Q_OBJECT
public:
    explicit frmItemModify(QWidget* parent = nullptr);

    // The window prints nothing.
    Q_INVOKABLE void PrintReport() {}

    // The buttons: 0 "确定" (adds the text to the list), 1 "取消".
    void cmdItem_Click(int index);
    QLineEdit* Text1() const { return text1_; }
    QPushButton* button(int index) const { return cmdItem_[index]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    FrmItem* list() const;

    QLineEdit* text1_ = nullptr;
    QPushButton* cmdItem_[2] = {};
};
