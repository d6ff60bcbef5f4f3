#pragma once
// The backup dialog, and the folder-browsing frame it shares with the restore dialog.
#include "app/BackupRestore.h"

#include <QDialog>
#include <functional>
#include <optional>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

// A folder tree, the files of the chosen folder, the path the copy uses and the two buttons.
class FolderCopyDialog : public QDialog {
    Q_OBJECT
public:
    // The dialogs print nothing.
    Q_INVOKABLE void PrintReport() {}

    QLineEdit* txtPath() const { return txtPath_; }
    QTreeView* folderTree() const { return backupDir_; }
    QListWidget* fileList() const { return backupFile_; }
    QPushButton* startButton() const { return cmdSelect_[0]; }
    QPushButton* exitButton() const { return cmdSelect_[1]; }

    // Makes `folder` the chosen folder: the tree, the file list and txtPath follow.
    void showFolder(const QString& folder);

    // Files at least this large are copied under a progress dialog.
    static constexpr qint64 kLargeFile = 4 * 1024 * 1024;

protected:
    FolderCopyDialog(const QString& caption, const QString& label, const QString& startText,
                     QWidget* parent);
    // The copy of button 0.
    virtual void Start() = 0;

    // Runs `copy` with the replace question (when `askReplace`), a progress dialog for large
    // files and an error message; its result.
    using Copy = std::function<BackupRestore::Result(const BackupRestore::AskReplace&,
                                                     const forms::CopyProgress&)>;
    BackupRestore::Result copyWithDialogs(const Copy& copy, bool askReplace);
    static void reportError(const QString& description);
    // The books' file name in the chosen folder; nothing (after reporting why) when the folder
    // cannot be used.
    std::optional<QString> booksFileInChosenFolder() const;
    void showEvent(QShowEvent* event) override;

private:
    void folderChosen(const QString& folder);
    // Scrolls the tree to the folder shown at opening, until another folder is chosen.
    void bringShownFolderIntoView();

    QString shownFolder_;
    bool followShownFolder_ = true;
    bool scrolling_ = false;  // the tree moves by itself, not by the user
    QFileSystemModel* folders_ = nullptr;
    QTreeView* backupDir_ = nullptr;
    QListWidget* backupFile_ = nullptr;
    QLineEdit* txtPath_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* cmdSelect_[2] = {};
};

class frmBackUp : public FolderCopyDialog {
    Q_OBJECT
public:
    explicit frmBackUp(QWidget* parent = nullptr);
    // Copies the ledger database into the folder of txtPath.
    void Start() override;
};
