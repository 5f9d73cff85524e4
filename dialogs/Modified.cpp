// The "Game Modified" dialog: "Yes" confirms that the changed game may be
// thrown away; "No", the caption's close button and anything else leave
// Confirmed false.
#include "dialogs/ModifiedU.h"

TModifiedForm* ModifiedForm = nullptr;

TModifiedForm::TModifiedForm(TComponent* Owner) : TForm(Owner) {
    Name = "ModifiedForm";
    Caption = "Game Modified";
    BorderStyle = bsDialog;
    FormStyle = fsStayOnTop;
    Position = poDesktopCenter;
    Color = clBtnFace;
    Font->Name = "MS Sans Serif";
    Font->Height = -11;
    Font->Color = clWindowText;
    ClientWidth = 306;
    ClientHeight = 120;

    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->Parent = this;
    Label1->Font->Name = "Comic Sans MS";
    Label1->Font->Height = -19;
    Label1->Font->Color = clWindowText;
    Label1->Caption = "This game has not been saved!";
    Label1->SetBounds(24, 8, 263, 26);

    Label2 = new TLabel(this);
    Label2->Name = "Label2";
    Label2->Parent = this;
    Label2->Font->Name = "Comic Sans MS";
    Label2->Font->Height = -19;
    Label2->Font->Color = clWindowText;
    Label2->Caption = "Are you sure?";
    Label2->SetBounds(96, 40, 122, 26);

    OKButton = new TButton(this);
    OKButton->Name = "OKButton";
    OKButton->Parent = this;
    OKButton->Caption = "Yes";
    OKButton->SetBounds(64, 80, 75, 25);

    CancelButton = new TButton(this);
    CancelButton->Name = "CancelButton";
    CancelButton->Parent = this;
    CancelButton->Caption = "No";
    CancelButton->SetBounds(168, 80, 75, 25);

    // "No" comes first, so that Enter pressed as soon as the dialog first
    // opens answers "No". Neither button is a default or cancel button:
    // Escape does not close the dialog.
    CancelButton->TabOrder = 0;
    OKButton->TabOrder = 1;

    OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
    OKButton->OnClick = [this](TObject* Sender) { OKButtonClick(Sender); };
    CancelButton->OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };
}

TModifiedForm::~TModifiedForm() = default;

// Every showing starts without an answer.
void TModifiedForm::FormActivate(TObject*) { Confirmed = false; }

void TModifiedForm::OKButtonClick(TObject*) {
    Confirmed = true;
    Close();
}

void TModifiedForm::CancelButtonClick(TObject*) {
    Confirmed = false;
    Close();
}
