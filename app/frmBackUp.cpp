/*
 * Provides a dialog for choosing a folder and copying the books' file, with the backup itself as
 * one use of it. A folder picked in the tree or passed to showFolder goes through folderChosen,
 * which fills the path field and the file list; the copy then reads the path field, so a typed
 * path counts too. Start of the derived class works out the target and passes its copy function to
 * copyWithDialogs, which supplies the replace question, the progress display and the error
 * message. Until the user takes over the tree, two flags keep it scrolled to the folder shown at
 * opening.
 */
#include "app/frmBackUp.h"

#include "app/AppErrors.h"
#include "app/BackupRestore.h"
#include "app/InstallationSettings.h"
#include "app/modMain.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

FolderCopyDialog::FolderCopyDialog(const QString& caption, const QString& label,
                                   const QString& startText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(caption);

    auto* outer = new QVBoxLayout(this);
    label1_ = new QLabel(label, this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    outer->addWidget(label1_);

    auto* lists = new QHBoxLayout;
    outer->addLayout(lists, 1);

    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The tree is for choosing only; folders cannot be renamed or deleted through it.
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());
    backupDir_ = new QTreeView(this);
    backupDir_->setObjectName(QStringLiteral("backupDir"));
    backupDir_->setModel(folders_);
    // Column 0 holds the name; size, type and date are hidden.
    for (int column = 1; column < folders_->columnCount(); ++column)
        backupDir_->hideColumn(column);
    backupDir_->setHeaderHidden(true);
    backupDir_->setMinimumSize(forms::twipsToPixels(QSize(3600, 3000)));
    lists->addWidget(backupDir_, 3);

    backupFile_ = new QListWidget(this);
    backupFile_->setObjectName(QStringLiteral("backupFile"));
    backupFile_->setSelectionMode(QAbstractItemView::NoSelection);  // for orientation only
    backupFile_->setMinimumSize(forms::twipsToPixels(QSize(2400, 3000)));
    lists->addWidget(backupFile_, 2);

    txtPath_ = new QLineEdit(this);
    txtPath_->setObjectName(QStringLiteral("txtPath"));
    outer->addWidget(txtPath_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdSelect_[0] = new QPushButton(startText, this);
    cmdSelect_[0]->setObjectName(QStringLiteral("cmdSelect_0"));
    cmdSelect_[1] = new QPushButton(QStringLiteral("退出"), this);
    cmdSelect_[1]->setObjectName(QStringLiteral("cmdSelect_1"));
    for (QPushButton* b : cmdSelect_) {
        // Without this, Enter typed in the path field could press a button and start the copy or
        // close the dialog.
        b->setAutoDefault(false);
        b->setMinimumSize(forms::twipsToPixels(QSize(1200, 375)));
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    // The lambda calls the virtual Start at click time, when the derived object is complete, so
    // the derived class's copy runs.
    connect(cmdSelect_[0], &QPushButton::clicked, this, [this] { Start(); });
    connect(cmdSelect_[1], &QPushButton::clicked, this, &QDialog::reject);
    // The selection model exists only once setModel has been called, and a new model would bring a
    // new one, so this connection must follow setModel.
    connect(backupDir_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    folderChosen(folders_->filePath(current));
            });

    // The tree fills and sorts itself as folders are read, after the dialog is shown: bring the
    // chosen folder into view each time its rows move, until the user chooses another one.
    const auto follow = [this] {
        if (followShownFolder_)
            QMetaObject::invokeMethod(this, [this] { bringShownFolderIntoView(); }, Qt::QueuedConnection);
    };
    connect(folders_, &QFileSystemModel::directoryLoaded, this, follow);
    connect(folders_, &QAbstractItemModel::rowsInserted, this, follow);
    connect(folders_, &QAbstractItemModel::layoutChanged, this, follow);
    // Scrolling, opening or closing folders by hand also makes the tree the user's.
    const auto stopFollowing = [this] {
        if (!scrolling_)
            followShownFolder_ = false;
    };
    // actionTriggered comes from the user's handling of the scroll bar, not from setting its value
    // in code.
    connect(backupDir_->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, stopFollowing);
    connect(backupDir_, &QTreeView::expanded, this, stopFollowing);
    connect(backupDir_, &QTreeView::collapsed, this, stopFollowing);
    // Comes after all widgets and connections are made, because folderChosen writes to the path
    // field and the file list.
    showFolder(modMain::ProgramFolder());
}

void FolderCopyDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a laid-out tree knows where its middle is.
    QMetaObject::invokeMethod(this, [this] { bringShownFolderIntoView(); }, Qt::QueuedConnection);
}

void FolderCopyDialog::bringShownFolderIntoView() {
    if (!followShownFolder_ || shownFolder_.isEmpty())
        return;
    const QModelIndex index = folders_->index(shownFolder_);
    if (!index.isValid())
        return;
    // scrollTo opens the closed parents of the folder, which emits expanded. The flag keeps
    // stopFollowing from taking that for the user's doing and ending the following too early.
    scrolling_ = true;
    backupDir_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    scrolling_ = false;
}

void FolderCopyDialog::showFolder(const QString& folder) {
    // Both fields are set before the tree's current index, because that change calls folderChosen
    // at once, and it compares the new folder with shownFolder_.
    shownFolder_ = QDir::cleanPath(folder);
    followShownFolder_ = true;
    const QModelIndex index = folders_->index(shownFolder_);
    if (index.isValid())
        backupDir_->setCurrentIndex(index);  // folderChosen follows
    bringShownFolderIntoView();
    // Called directly as well, since setCurrentIndex signals nothing when the folder is already
    // current, and is skipped when the tree has no index for it.
    folderChosen(folder);
}

void FolderCopyDialog::folderChosen(const QString& folder) {
    // The user has gone elsewhere: the tree is his now.
    if (QDir::cleanPath(folder) != shownFolder_)
        followShownFolder_ = false;
    txtPath_->setText(QDir::toNativeSeparators(folder));
    backupFile_->clear();
    backupFile_->addItems(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void FolderCopyDialog::reportError(const QString& description) {
    ShowAppError(description);
}

// Wraps one copy in its dialogs. The two callbacks refer to local variables of this call, so the
// copy must use them only while it runs and not keep them.
BackupRestore::Result FolderCopyDialog::copyWithDialogs(const Copy& copy, bool askReplace) {
    const BackupRestore::AskReplace ask = [askReplace] {
        // When askReplace is false the answer is yes without a question, so an existing file may
        // be replaced silently.
        return !askReplace ||
               forms::msgBox(QStringLiteral("文件已存在，是否替换？"), forms::Icon::Question,
                             forms::Buttons::YesNo) == forms::Answer::Yes;
    };
    std::unique_ptr<QProgressDialog> progressDialog;
    const forms::CopyProgress progress = [this, &progressDialog](qint64 done, qint64 total) {
        // Small files go on without a dialog. This also keeps a total of 0 away from the division
        // below.
        if (total < kLargeFile)
            return true;
        if (!progressDialog) {
            progressDialog = std::make_unique<QProgressDialog>(
                QStringLiteral("正在复制数据文件……"), QStringLiteral("取消"), 0, 1000, this);
            progressDialog->setWindowTitle(windowTitle());
            progressDialog->setWindowModality(Qt::WindowModal);
            progressDialog->setMinimumDuration(0);
            // Otherwise the dialog would reset and hide itself on reaching 1000, although the copy
            // may not have returned yet; it stays until the reset after the copy.
            progressDialog->setAutoClose(false);
            progressDialog->setAutoReset(false);
        }
        // In a modal dialog this also lets the cancel button be pressed.
        progressDialog->setValue(static_cast<int>(done * 1000 / total));
        return !progressDialog->wasCanceled();
    };
    const BackupRestore::Result result = copy(ask, progress);
    // Takes the progress dialog away before an error message can appear.
    progressDialog.reset();
    if (result.status == BackupRestore::Status::Failed)
        reportError(result.error);
    return result;
}

frmBackUp::frmBackUp(QWidget* parent)
    : FolderCopyDialog(QStringLiteral("数据备份"), QStringLiteral("请登记数据备份的目标盘及目录"),
                       QStringLiteral("开始备份"), parent) {}

// Works from the text of the path field, not from the tree's selection. An empty result means the
// reason has already been shown, so the caller simply returns.
std::optional<QString> FolderCopyDialog::booksFileInChosenFolder() const {
    const QString folder = txtPath()->text();
    if (const QString error = BackupRestore::FolderError(folder); !error.isEmpty()) {
        reportError(error);
        return std::nullopt;
    }
    return BackupRestore::FileInFolder(folder, modMain::gDbName);
}

void frmBackUp::Start() {
    const std::optional<QString> target = booksFileInChosenFolder();
    if (!target)
        return;
    // The folder offered first is the program's own, where the books themselves lie.
    if (forms::sameFile(*target, modMain::gDbName)) {
        forms::msgBox(QStringLiteral("备份文件不能覆盖正在使用的帐套文件，请选择其他文件夹！"), forms::Icon::Warning);
        return;
    }
    const QString password = InstallationSettings::load(modMain::ProgramFolder()).databasePassword;
    const engine::Database open = modMain::SharedDb();
    // Captures by reference, which holds because copyWithDialogs runs it before this method
    // returns.
    const auto backup = [&](const BackupRestore::AskReplace& ask, const forms::CopyProgress& progress) {
        return BackupRestore::Backup(modMain::gDbName, *target, password, open, ask, progress);
    };
    const BackupRestore::Result result = copyWithDialogs(backup, true);
    // Ends without the completion message; a failure has already been reported by copyWithDialogs.
    if (result.status != BackupRestore::Status::Copied)
        return;
    // The file was copied in both cases; a warning takes the place of the completion message.
    if (result.warning.isEmpty())
        forms::msgBox(QStringLiteral("备份完成，请妥善保存备份数据！"));
    else
        forms::msgBox(BackupRestore::BackupWarningText(result.warning), forms::Icon::Warning);
}
