#pragma once
// User administration and address book: browses, adds, changes and deletes the people of the
// account set. Every user may browse; only the administrator stores and deletes. No password is
// shown or edited here.
#include "app/modMain.h"

#include <QComboBox>
#include <QDialog>
#include <functional>
#include <memory>

class CPersons;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;

// A combo box that tells when its list is about to drop down, so the list can be refilled.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void droppingDown();
};

class frmPerson : public QDialog {
    Q_OBJECT
public:
    // The boxes of the record by their index; 1 (the password) does not exist.
    enum Box {
        Name = 0, Address = 2, City = 3, State = 4, ZipCode = 5, Company = 6, Title = 7,
        Department = 8, Phone = 9, Fax = 10, EMail = 11, Notes = 12
    };

    explicit frmPerson(QWidget* parent = nullptr);
    ~frmPerson() override;

    // The window prints nothing.
    Q_INVOKABLE void PrintReport() {}

    // False when opening failed: the window then reports the error and closes when shown.
    bool isLoaded() const { return persons_ != nullptr; }

    // The commands of the window.
    void ShowPersonByID(qint64 id);
    void SavePerson();
    void NewPerson();
    void DeletePerson();

    // For the tests and the commands: the box texts and the current state.
    QString boxText(int box) const;
    void setBoxText(int box, const QString& text);  // as if typed
    QString levelText() const;
    void setLevelText(const QString& text);  // as if typed
    bool isDirty() const;
    qint64 shownId() const;
    QAction* command(const QString& key) const;
    DropDownComboBox* picker() const { return cboPerson_; }
    DropDownComboBox* levelBox() const { return cboLevel_; }
    QWidget* box(int index) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildWindow();
    void fillPicker();
    void fillLevels();
    void markDirty();
    void StorePerson();
    // StorePerson, then the record into the books; a refusal is said. False when the change would
    // take away the last administrator who can log in: the record is read back as stored.
    bool storeShown();
    void ShowPerson();
    void updateCommands();
    void runCommand(const std::function<void()>& command);
    void release();

    modMain::HeldConnection connection_;  // the shared connection this window opened
    std::unique_ptr<CPersons> persons_;
    QString openError_;
    bool loading_ = false;
    bool closed_ = false;

    DropDownComboBox* cboPerson_ = nullptr;
    DropDownComboBox* cboLevel_ = nullptr;
    QLineEdit* txtPerson_[12] = {};
    QPlainTextEdit* notes_ = nullptr;
    QToolBar* tbToolBar_ = nullptr;
};
