#include "app/frmBackUp.h"

#include "app/AppErrors.h"
#include "app/BackupRestore.h"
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
    folders_->setReadOnly(true);
    folders_->setRootPath(QDir::rootPath());
    backupDir_ = new QTreeView(this);
    backupDir_->setObjectName(QStringLiteral("backupDir"));
    backupDir_->setModel(folders_);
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
        b->setAutoDefault(false);
        b->setMinimumSize(forms::twipsToPixels(QSize(1200, 375)));
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    connect(cmdSelect_[0], &QPushButton::clicked, this, [this] { Start(); });
    connect(cmdSelect_[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(backupDir_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    folderChosen(folders_->filePath(current));
            });

    // The tree fills as folders are read: bring the chosen one into view when its parents come.
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (!shownFolder_.isEmpty() && shownFolder_.startsWith(loaded))
            backupDir_->scrollTo(folders_->index(shownFolder_), QAbstractItemView::PositionAtCenter);
    });
    showFolder(modMain::ProgramFolder());
}

void FolderCopyDialog::showFolder(const QString& folder) {
    shownFolder_ = QDir::cleanPath(folder);
    const QModelIndex index = folders_->index(shownFolder_);
    if (index.isValid()) {
        backupDir_->setCurrentIndex(index);  // folderChosen follows
        backupDir_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    folderChosen(folder);
}

void FolderCopyDialog::folderChosen(const QString& folder) {
    txtPath_->setText(QDir::toNativeSeparators(folder));
    backupFile_->clear();
    backupFile_->addItems(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void FolderCopyDialog::reportError(const QString& description) {
    ShowAppError(description);
}

bool FolderCopyDialog::copyWithDialogs(const QString& source, const QString& target,
                                       bool askReplace) {
    const BackupRestore::AskReplace ask = [askReplace] {
        return !askReplace ||
               forms::msgBox(QStringLiteral("文件已存在，是否替换？"), forms::Icon::Question,
                             forms::Buttons::YesNo) == forms::Answer::Yes;
    };
    std::unique_ptr<QProgressDialog> progressDialog;
    const forms::CopyProgress progress = [this, &progressDialog](qint64 done, qint64 total) {
        if (total < kLargeFile)
            return true;
        if (!progressDialog) {
            progressDialog = std::make_unique<QProgressDialog>(
                QStringLiteral("正在复制数据文件……"), QStringLiteral("取消"), 0, 1000, this);
            progressDialog->setWindowTitle(windowTitle());
            progressDialog->setWindowModality(Qt::WindowModal);
            progressDialog->setMinimumDuration(0);
            progressDialog->setAutoClose(false);
            progressDialog->setAutoReset(false);
        }
        // In a modal dialog this also lets the cancel button be pressed.
        progressDialog->setValue(static_cast<int>(done * 1000 / total));
        return !progressDialog->wasCanceled();
    };
    const BackupRestore::Result result = BackupRestore::CopyWithReplace(source, target, ask, progress);
    progressDialog.reset();
    switch (result.status) {
    case BackupRestore::Status::Copied: return true;
    case BackupRestore::Status::Failed: reportError(result.error); return false;
    case BackupRestore::Status::Declined:
    case BackupRestore::Status::Cancelled: break;
    }
    return false;
}

frmBackUp::frmBackUp(QWidget* parent)
    : FolderCopyDialog(QStringLiteral("数据备份"), QStringLiteral("请登记数据备份的目标盘及目录"),
                       QStringLiteral("开始备份"), parent) {}

void frmBackUp::Start() {
    const QString folder = txtPath()->text();
    if (const QString error = BackupRestore::FolderError(folder); !error.isEmpty()) {
        reportError(error);
        return;
    }
    const QString target = BackupRestore::FileInFolder(folder, modMain::gDbName);
    if (copyWithDialogs(modMain::gDbName, target, true))
        forms::msgBox(QStringLiteral("备份完成，请妥善保存备份数据！"));
}
