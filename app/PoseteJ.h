#pragma once

#include "platform/controls/edit.h"
#include "platform/controls/memo.h"

#include <QDialog>
#include <QFrame>
#include <QPushButton>

namespace belvora {

// The editor of one visit: its label and its text. It knows nothing of files
// or records: the caller fills the two inputs, sets Status to 0, shows it
// modally and reads the outcome.
class TPosetaF : public QDialog {
    Q_OBJECT
public:
    explicit TPosetaF(QWidget* parent = nullptr);

    controls::Edit* const EdVremePosete;
    controls::Memo* const TekstPosete;
    QFrame* const Panel1;
    QPushButton* const SnimiB;
    QPushButton* const OtkaziB;

    // 0: closed without one of the buttons; 1: "Snimi"; 2: "Otkaži".
    int Status = 0;

    void SnimiBClick();
    void OtkaziBClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace belvora
