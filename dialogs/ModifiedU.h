// The "Game Modified" dialog: asks before a changed game is thrown away.
// Show it with ShowModal, then read Confirmed: true only when "Yes" was
// pressed.
#pragma once

#include "toolkit/Vcl.h"

class TModifiedForm : public TForm {
public:
    explicit TModifiedForm(TComponent* Owner);
    ~TModifiedForm() override;

    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TButton* OKButton = nullptr;      // "Yes"
    TButton* CancelButton = nullptr;  // "No"

    bool Confirmed = false;

    void FormActivate(TObject* Sender);
    void OKButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);
};

extern TModifiedForm* ModifiedForm;
