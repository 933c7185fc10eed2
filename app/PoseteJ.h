// SPDX-License-Identifier: GPL-3.0-or-later
// The visit editor TPosetaF: a modal dialog with a visit's label and text.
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
    explicit TPosetaF(QWidget* roditelj = nullptr);

    // 0: closed without one of the buttons; 1: "Snimi"; 2: "Otkaži".
    int Status = 0;

    // The two inputs, for the caller to fill before and read after.
    [[nodiscard]] QString Vreme() const { return EdVremePosete->text(); }
    void PostaviVreme(const QString& vreme) { EdVremePosete->setText(vreme); }
    [[nodiscard]] QString Tekst() const { return TekstPosete->text(); }
    void PostaviTekst(const QString& tekst) { TekstPosete->setText(tekst); }

protected:
    void keyPressEvent(QKeyEvent* dogadjaj) override;
    void showEvent(QShowEvent* dogadjaj) override;

private:
    void SnimiBClick();
    void OtkaziBClick();

    controls::Edit* const EdVremePosete;
    controls::Memo* const TekstPosete;
    QFrame* const Panel1;
    QPushButton* const SnimiB;
    QPushButton* const OtkaziB;
};

} // namespace belvora
