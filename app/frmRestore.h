#pragma once
// The restore dialog: copies a backup of the ledger database back over the books.
#include "app/frmBackUp.h"

class frmRestore : public FolderCopyDialog {
    Q_OBJECT
public:
    explicit frmRestore(QWidget* parent = nullptr);
    // Checks the backup in the folder of txtPath, closes what holds the books open, copies the
    // backup over them and asks for a new login.
    void Start() override;

private:
    // Closes the ledger and opening-balance windows, which hold the books open while shown;
    // false when one of them refuses to close.
    bool closeConnectedWindows();
    // The login after the books changed; cancelling it ends the program.
    void loginAgain();
};
